#include "sheets/UfrmTitleBlock.h"

#include "core/FormatFloat.h"
#include "core/Veldor.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxEditPopupMenu.h"
#include "core/ulxUtils.h"
#include "forms/Messages.h"
#include "settings/MaterialsLibrary.h"
#include "settings/UfrmEditMaterials.h"
#include "sheets/UfrmDocNameParams.h"
#include "sheets/ulxAcMtextRender.h"
#include "sheets/ulxAlignEdit.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using automation::Variant;

namespace {

constexpr int kHelpContext = 1010;
const QColor Grey(0xE0, 0xE0, 0xE0);

// The ruling of the picture: the left part's column edges and row edges (11 rows of 5 mm).
constexpr int ColX[] = {2, 31, 73, 169, 231, 276};
int RowY(int Row)
{
    return 1 + (Row * 227 + 5) / 11;
}
QRect LeftCell(int Row, int FirstCol, int LastCol)
{
    return QRect(QPoint(ColX[FirstCol], RowY(Row)), QPoint(ColX[LastCol + 1] - 1, RowY(Row + 1) - 1));
}
QRect Cell(int Left, int Top, int Right, int Bottom)
{
    return QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1));
}

// The grey cells of the main inscription by tag, as loading greys them and a present tag clears them.
struct TPictureCell {
    int Tag;
    QRect Rect;
};
const TPictureCell PictureCells[] = {
    {3, Cell(279, 64, 559, 164)},   {21, Cell(562, 84, 581, 144)}, {22, Cell(582, 84, 601, 144)},
    {23, Cell(602, 84, 621, 144)},  {24, Cell(624, 84, 691, 144)}, {25, Cell(694, 84, 766, 144)},
    {20, Cell(562, 167, 766, 226)},
};

QColor WindowColor()
{
    return QPalette().color(QPalette::Base);
}

QString TrimRight(const QString& S)
{
    qsizetype n = S.size();
    while (n > 0 && S[n - 1] <= u' ')
        --n;
    return S.left(n);
}

// The picture of the main inscription: its ruling and the captions of the fixed cells.
QImage DrawTitlePicture()
{
    QImage image(TfrmTitleBlock::PictureWidth, TfrmTitleBlock::PictureHeight, QImage::Format_RGB32);
    image.fill(WindowColor());
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    const int right = TfrmTitleBlock::PictureWidth - 2, bottom = TfrmTitleBlock::PictureHeight - 1;
    p.drawRect(0, 0, right, bottom);
    // Left part: change rows, their header, the signature rows.
    p.drawLine(277, 0, 277, bottom);
    for (int row = 1; row < 11; ++row)
        p.drawLine(0, RowY(row) - 1, 277, RowY(row) - 1);
    for (int col = 1; col < 5; ++col) {
        const int x = ColX[col] - 1;
        // The role caption spans the first two columns of the signature rows.
        p.drawLine(x, 0, x, col == 1 ? RowY(5) - 1 : bottom);
    }
    QFont small(QStringLiteral("Tahoma"));
    small.setPixelSize(10);
    p.setFont(small);
    const char* header[] = {"Изм.", "Лист", "№ докум.", "Подп.", "Дата"};
    for (int col = 0; col < 5; ++col)
        p.drawText(LeftCell(4, col, col), Qt::AlignCenter, QString::fromUtf8(header[col]));
    const char* roles[] = {"Разраб.", "Пров.", "Т.контр.", "", "Н.контр.", "Утв."};
    for (int i = 0; i < 6; ++i)
        p.drawText(LeftCell(5 + i, 0, 1).adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8(roles[i]));
    // Right part: designation, name, letters, mass, scale, sheets, material, enterprise.
    p.drawLine(277, 63, right, 63);
    p.drawLine(560, 63, 560, bottom);
    p.drawLine(277, 165, right, 165);
    p.drawLine(560, 84 - 1, right, 84 - 1);
    p.drawLine(560, 145, right, 145);
    for (int x : {581, 601}) // the three letter cells share one caption
        p.drawLine(x, 83, x, 145);
    for (int x : {622, 692})
        p.drawLine(x, 63, x, 145);
    p.drawLine(664, 145, 664, 165);
    p.drawText(Cell(562, 64, 622, 83), Qt::AlignCenter, QStringLiteral("Лит."));
    p.drawText(Cell(623, 64, 692, 83), Qt::AlignCenter, QStringLiteral("Масса"));
    p.drawText(Cell(693, 64, 768, 83), Qt::AlignCenter, QStringLiteral("Масштаб"));
    p.drawText(Cell(562, 146, 600, 165), Qt::AlignCenter, QStringLiteral("Лист"));
    p.drawText(Cell(666, 146, 712, 165), Qt::AlignCenter, QStringLiteral("Листов"));
    return image;
}

// The additional fields: tag, edit, caption.
struct TAddField {
    int Tag;
    const char* Name;
    const char* Caption;
};
const TAddField AddFields[] = {
    {26, "edInvNo", "Инв. N под&л.:"},
    {27, "edInvNoDate", "Подп. и д&ата:"},
    {28, "edMutualNo", "Взам ин&в. N:"},
    {29, "edDupNo", "Инв. N ду&бл.:"},
    {30, "edDupNoDate", "Подп. и да&та:"},
    {31, "edRefNo", "С&прав. N:"},
    {32, "edPrimary", "П&ерв. примен.:"},
    {49, "edTopUserText", "Текст пользователя (свер&ху):"},
    {50, "edLeftUserText", "Текст пользователя (&слева):"},
    {51, "edBotUserText", "Текст пользователя (сни&зу):"},
    {52, "edBlockUp", "Верхни&й блок:"},
    {53, "edCustomer", "За&казчик:"},
    {54, "edDecisionSign", "Ре&шение на литеру:"},
    {55, "edDecisionDoc", "Доку&мент:"},
};

// The edits over the picture: tag, name, cell, centred.
struct TPictureEdit {
    int Tag;
    const char* Name;
    QRect Rect;
    bool Centred;
};

std::vector<TPictureEdit> PictureEdits()
{
    std::vector<TPictureEdit> out = {
        {1, "edDocDes", Cell(279, 1, 768, 63), true},         {4, "edDocKind", Cell(281, 143, 558, 164), true},
        {21, "edSign1", Cell(562, 84, 581, 145), true},       {22, "edSign2", Cell(582, 84, 601, 145), true},
        {23, "edSign3", Cell(602, 84, 622, 145), true},       {24, "edMass", Cell(623, 84, 692, 145), true},
        {25, "edScale", Cell(693, 84, 768, 145), true},       {15, "edCurPage", Cell(601, 146, 664, 165), true},
        {16, "edPagesCount", Cell(713, 146, 768, 165), true}, {20, "edEnterprise", Cell(561, 166, 768, 228), true},
    };
    // Change rows: row 4 at the top, row 1 just above the header.
    static const char* const change[4][4] = {{"edModif1", "edAction1", "edNotice1", "edNoticeDate1"},
                                             {"edModif2", "edAction2", "edNotice2", "edNoticeDate2"},
                                             {"edModif3", "edAction3", "edNotice3", "edNoticeDate3"},
                                             {"edModif4", "edAction4", "edNotice4", "edNoticeDate4"}};
    for (int n = 1; n <= 4; ++n) {
        const int row = 4 - n, tag = 33 + (n - 1) * 4;
        out.push_back({tag, change[n - 1][0], LeftCell(row, 0, 0), true});
        out.push_back({tag + 1, change[n - 1][1], LeftCell(row, 1, 1), true});
        out.push_back({tag + 2, change[n - 1][2], LeftCell(row, 2, 2), false});
        out.push_back({tag + 3, change[n - 1][3], LeftCell(row, 4, 4), true});
    }
    // Signature rows: name and date; the free row has its role text too.
    const struct {
        int Row, Name, Date;
        const char *NameEdit, *DateEdit;
    } signatures[] = {
        {5, 5, 6, "edDeveloped", "edDevDate"},    {6, 7, 8, "edChecked", "edCheckDate"},
        {7, 9, 10, "edTechContr", "edTechDate"},  {8, 18, 19, "edAuxRight", "edAuxDate"},
        {9, 11, 12, "edNormContr", "edNormDate"}, {10, 13, 14, "edApproved", "edApprDate"},
    };
    for (const auto& s : signatures) {
        out.push_back({s.Name, s.NameEdit, LeftCell(s.Row, 2, 2), false});
        out.push_back({s.Date, s.DateEdit, LeftCell(s.Row, 4, 4), true});
    }
    out.push_back({17, "edAuxLeft", LeftCell(8, 0, 1), false});
    return out;
}

// The tags whose edits offer the pick lists of the context menu.
constexpr int MenuTags[] = {1, 3, 4, 5, 7, 9, 11, 13, 18, 25, 32};

int TagOf(const QObject* Edit)
{
    return Edit ? Edit->property("Tag").toInt() : 0;
}

QString EditText(const QWidget* Edit)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(Edit))
        return line->text();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(Edit))
        return memo->toPlainText();
    return {};
}

void SetEditText(QWidget* Edit, const QString& Text)
{
    if (auto* line = qobject_cast<QLineEdit*>(Edit))
        line->setText(Text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(Edit))
        memo->setPlainText(Text);
}

} // namespace

const QRect TfrmTitleBlock::MaterialCell = Cell(279, 167, 559, 226);

void BuildFormatXData(const TFormatRecord& Record, Variant& Codes, Variant& Values)
{
    Codes = Variant::Shorts({1001, 1002, 1070, 1000, 1000, 1000, 1000, 1070, 1002});
    Values = Variant::Variants({Variant(QString::fromUtf16(FormatXDataAppName)), Variant(QStringLiteral("{")),
                                Variant::I2(1), Variant(Record.Left), Variant(Record.Up), Variant(Record.Down),
                                Variant(Record.Right), Variant::I2(static_cast<std::int16_t>(Record.StackIndex)),
                                Variant(QStringLiteral("}"))});
}

void TTitlePicture::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (OnDblClick)
        OnDblClick(event->position().toPoint());
    QLabel::mouseDoubleClickEvent(event);
}

TMaterialCell::TMaterialCell(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TMaterialCell::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (OnOpen)
            OnOpen();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMaterialCell::paintEvent(QPaintEvent*)
{
    // The picture under it shows the material; the focus is a dotted frame inside the cell.
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void TMaterialCell::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TMaterialCell::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- The command ----------------------------------------------------------------------------------

CommandResult RunEditTitle()
{
    TfrmTitleBlock Form;
    Form.FSetEnable = true;
    if (!Form.SelectBlock())
        return ReportDone(cr::Cancelled);
    Form.FSetEnable = false;
    for (;;) {
        const int result = Form.ShowModal();
        if (result == forms::mrOk)
            return Form.Execute();
        if (result != TfrmTitleBlock::mrInherit)
            return cr::DialogCancelled;
        Form.FOrgBlock = Form.FBlock;
        Form.SelectBlock();
        Form.FBlock = Form.FOrgBlock;
    }
}

CommandResult TfrmTitleBlock::Draw()
{
    UpdateLists();
    EditsToValues();
    return static_cast<CommandResult>(WriteBlock());
}

// ---- The form -------------------------------------------------------------------------------------

TfrmTitleBlock::TfrmTitleBlock() : TCommandForm(kHelpContext, cr::Cancelled)
{
    FWorkDir = QFileInfo(ModuleFileName).absolutePath() + u'/';
    BuildControls();
    setWindowTitle(QStringLiteral("Основная надпись"));
    FormCreate();
    FMaterialPresent = false;
}

void TfrmTitleBlock::BuildControls()
{
    setObjectName(QStringLiteral("frmTitleBlock"));
    setFont(QFont(QStringLiteral("Tahoma")));
    PageControl = Named(new QTabWidget, "PageControl");
    tshMain = Named(new QWidget, "tshMain");
    tshAdd = Named(new QWidget, "tshAdd");
    PageControl->addTab(tshMain, QStringLiteral("Осн&овное"));
    PageControl->addTab(tshAdd, QStringLiteral("Дополн&ительное"));

    imgTitle = Named(new TTitlePicture, "imgTitle");
    imgTitle->setFixedSize(PictureWidth, PictureHeight);
    imgTitle->OnDblClick = [this](QPoint at) {
        FCursor = at;
        imgTitleDblClick();
    };
    FPicture = DrawTitlePicture();
    ShowPicture();
    auto* main = new QVBoxLayout(tshMain);
    main->addWidget(imgTitle);
    main->addStretch();

    pmCommon = Named(new TulxEditPopupMenu(this), "pmCommon");
    connect(pmCommon, &QMenu::aboutToShow, this, &TfrmTitleBlock::pmCommonPopup);
    BuildPictureEdits();
    BuildAdditionalPage();
    for (int tag : MenuTags)
        pmCommon->Attach(FEditTags[tag]);

    QHBoxLayout* buttons = MakeCommandButtons(btnOk, btnCancel, btnSettings, btnHelp);
    btnSettings->setToolTip(QStringLiteral("Настройки команды"));
    btnInherit = Named(new QPushButton(QStringLiteral("Копировать")), "btnInherit");
    btnInherit->setToolTip(QStringLiteral("Копировать значения из другого формата"));
    SetButtonResult(btnInherit, mrInherit);
    btnClear = Named(new QPushButton(QStringLiteral("Очистить")), "btnClear");
    btnClear->setToolTip(QStringLiteral("Очистить поля на текущей вкладке"));
    connect(btnClear, &QPushButton::clicked, this, &TfrmTitleBlock::btnClearClick);
    buttons->insertWidget(2, btnInherit);
    buttons->insertWidget(3, btnClear);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmTitleBlock::Register(QWidget* Edit, int Tag)
{
    Edit->setProperty("Tag", Tag);
    Edit->installEventFilter(this);
    FEdits.push_back(Edit);
    FEditTags[Tag] = Edit;
}

QLineEdit* TfrmTitleBlock::AddEdit(QWidget* Parent, int Tag, const char* Name, bool Centred)
{
    QLineEdit* edit = nullptr;
    if (Centred) {
        auto* aligned = new TulxAlignEdit(Parent);
        aligned->SetAlignment(taCenter);
        edit = aligned;
    } else {
        edit = new QLineEdit(Parent);
    }
    Named(edit, Name);
    Register(edit, Tag);
    return edit;
}

void TfrmTitleBlock::BuildPictureEdits()
{
    // Made in the order Tab takes them, as they stand on the sheet: the name under the designation,
    // the material cell under the document kind.
    for (const TPictureEdit& e : PictureEdits()) {
        QLineEdit* edit = AddEdit(imgTitle, e.Tag, e.Name, e.Centred);
        edit->setFrame(false);
        edit->setGeometry(e.Rect.adjusted(1, 1, -1, -1));
        if (e.Tag == 1) {
            memDocName = Named(new QPlainTextEdit(imgTitle), "memDocName");
            memDocName->setFrameShape(QFrame::NoFrame);
            memDocName->setGeometry(Cell(281, 66, 558, 142));
            memDocName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            Register(memDocName, 3);
        } else if (e.Tag == 4) {
            pnlMaterial = Named(new TMaterialCell(imgTitle), "pnlMaterial");
            pnlMaterial->setGeometry(MaterialCell);
            pnlMaterial->setEnabled(false);
            pnlMaterial->OnOpen = [this] {
                FCursor = MaterialCell.center();
                imgTitleDblClick();
            };
        }
    }
    FEditTags[2] = FEditTags[1];
}

void TfrmTitleBlock::BuildAdditionalPage()
{
    auto* form = new QFormLayout(tshAdd);
    for (const TAddField& f : AddFields) {
        QLineEdit* edit = AddEdit(tshAdd, f.Tag, f.Name, false);
        form->addRow(Caption(QByteArray("lbl").append(f.Name + 2).constData(), QString::fromUtf8(f.Caption), edit),
                     edit);
    }
}

void TfrmTitleBlock::ShowPicture()
{
    imgTitle->setPixmap(QPixmap::fromImage(FPicture));
}

void TfrmTitleBlock::FillCell(const QRect& Rect, const QColor& Color)
{
    QPainter p(&FPicture);
    p.fillRect(Rect, Color);
    p.end();
    ShowPicture();
}

void TfrmTitleBlock::SetEditColor(QWidget* Edit, const QColor& Color)
{
    QPalette palette = Edit->palette();
    palette.setColor(QPalette::Base, Color);
    Edit->setPalette(palette);
}

// ---- Reading the block ----------------------------------------------------------------------------

bool TfrmTitleBlock::SelectBlock()
{
    try {
        const Variant U = AcadApp.Get(u"ActiveDocument").Get(u"Utility");
        Variant O, point;
        U.Call(u"GetEntity", Variant::ByRef(&O), Variant::ByRef(&point), QStringLiteral("\r\nВыберите блок:"));
        if (O.Get(u"EntityType").ToInt() != 7 || !O.Get(u"HasAttributes").ToBool())
            return false;
        Variant codes, values;
        O.Call(u"GetXData", QString::fromUtf16(FormatXDataAppName), Variant::ByRef(&codes), Variant::ByRef(&values));
        if (VarArrayLength(codes) == 0 || VarArrayLength(values) == 0)
            return false;
        // Items are taken only where both arrays have them and the group code is the record's, so a
        // short or foreign record leaves the fields as they stand.
        const int low = std::max(codes.LowBound(), values.LowBound());
        const int high = std::min(codes.HighBound(), values.HighBound());
        QString* parts[] = {&FMaterialParts.Left, &FMaterialParts.Up, &FMaterialParts.Down, &FMaterialParts.Right};
        for (int i = low; i <= high; ++i) {
            const int index = i - codes.LowBound();
            const int code = codes.Element(i).ToInt();
            if (index == 2 && code == 1070)
                FVersion = values.Element(i).ToInt();
            else if (index >= 3 && index <= 6 && code == 1000)
                *parts[index - 3] = values.Element(i).ToString();
            else if (index == 7 && code == 1070)
                FMaterialParts.StackIndex = values.Element(i).ToInt();
        }
        FBlock = O;
    } catch (...) {
        return false;
    }
    return LoadValues();
}

bool TfrmTitleBlock::LoadValues()
{
    if (FSetEnable) {
        FPicture = FPicture.convertToFormat(QImage::Format_RGB32);
        for (const TPictureCell& c : PictureCells)
            FillCell(c.Rect, Grey);
    }
    for (QWidget* edit : FEdits)
        if (FSetEnable) {
            SetEditColor(edit, Grey);
            edit->setEnabled(false);
        }
    FEditTags[2] = FEditTags[1];
    try {
        const Variant list = FBlock.Call(u"GetAttributes");
        for (int i = list.LowBound(); i <= list.HighBound(); ++i) {
            const Variant a = list.Element(i);
            const QString tag = a.Get(u"TagString").ToString();
            if (tag.compare(u"MATERIAL", Qt::CaseInsensitive) == 0) {
                if (FSetEnable)
                    FMaterialPresent = true;
                FMaterial = StripWidthCode(a.Get(u"MTextAttributeContent").ToString());
                FMaterialHeight = a.Get(u"Height").ToDouble();
                FMaterialWidth = a.Get(u"ScaleFactor").ToDouble();
                RenderMaterial(FMaterial, FMaterialPresent);
            } else if (tag.compare(u"DOC_NAME", Qt::CaseInsensitive) == 0) {
                const QString text = StripWidthCode(a.Get(u"MTextAttributeContent").ToString());
                FDocNameHeight = a.Get(u"Height").ToDouble();
                FDocNameWidth = a.Get(u"ScaleFactor").ToDouble();
                SetField(tag, text);
                UpdateDocNameHint();
            } else {
                const QString text = a.Get(u"MTextAttribute").ToBool() ? a.Get(u"MTextAttributeContent").ToString()
                                                                       : a.Get(u"TextString").ToString();
                SetField(tag, text);
            }
        }
    } catch (...) {
        return false;
    }
    return true;
}

bool TfrmTitleBlock::SetField(const QString& Tag, const QString& Value)
{
    const int index = TitleBlockTagIndex(Tag);
    if (index == 0)
        return false;
    QWidget* edit = FEditTags[index];
    if (FSetEnable) {
        edit->setEnabled(true);
        SetEditColor(edit, WindowColor());
        for (const TPictureCell& c : PictureCells)
            if (c.Tag == index)
                FillCell(c.Rect, WindowColor());
    }
    SetEditText(edit, Value);
    return true;
}

QString TfrmTitleBlock::StripWidthCode(const QString& Text)
{
    // A width code without its ";" is no code: the text stays whole rather than being blanked.
    if (!Text.startsWith(u"\\W"))
        return Text;
    const qsizetype end = Text.indexOf(u';');
    return end < 0 ? Text : Text.mid(end + 1);
}

// ---- Writing the block ----------------------------------------------------------------------------

void TfrmTitleBlock::EditsToValues()
{
    for (QWidget* edit : FEdits)
        if (qobject_cast<QLineEdit*>(edit))
            FAttrValues[TagOf(edit)] = EditText(edit);
    FAttrValues[3] = TrimRight(memDocName->toPlainText());
    FAttrValues[2] = EditText(FEditTags[1]);
}

bool TfrmTitleBlock::GetValueByTag(const QString& Tag, QString& Value) const
{
    const int index = TitleBlockTagIndex(Tag);
    if (index == 0)
        return false;
    Value = FAttrValues[index];
    return true;
}

int TfrmTitleBlock::WriteBlock()
{
    try {
        Variant codes, values;
        BuildFormatXData(FMaterialParts, codes, values);
        FBlock.Call(u"SetXData", codes, values);
    } catch (...) {
        return cr::XDataFailed;
    }
    const int result = WriteAttributes();
    if (result == 0 && !FMissTags.isEmpty()) {
        try {
            AcadApp.Get(u"ActiveDocument")
                .Get(u"Utility")
                .Call(u"Prompt", QStringLiteral("Значения для атрибутов %1 не найдены.").arg(FMissTags));
        } catch (...) {
        }
    }
    return result;
}

int TfrmTitleBlock::WriteAttributes()
{
    FMissTags.clear();
    try {
        const Variant list = FBlock.Call(u"GetAttributes");
        for (int i = list.LowBound(); i <= list.HighBound(); ++i) {
            const Variant a = list.Element(i);
            const QString tag = a.Get(u"TagString").ToString();
            QString value;
            if (tag.compare(u"MATERIAL", Qt::CaseInsensitive) == 0) {
                a.Put(u"TextString", FMaterial);
                a.Put(u"MTextAttributeContent", FMaterial);
                a.Put(u"Height", FMaterialHeight);
                a.Put(u"ScaleFactor", FMaterialWidth);
            } else if (GetValueByTag(tag, value)) {
                a.Put(u"TextString", value);
                if (TitleBlockTagIndex(tag) == 3) {
                    a.Put(u"MTextAttributeContent", value);
                    a.Put(u"Height", FDocNameHeight);
                    a.Put(u"ScaleFactor", FDocNameWidth);
                }
            } else {
                FMissTags += (FMissTags.isEmpty() ? QString() : QStringLiteral(", ")) + tag;
            }
        }
        FBlock.Call(u"Update");
    } catch (...) {
        return cr::TitleWriteFailed;
    }
    return 0;
}

void TfrmTitleBlock::btnClearClick()
{
    for (QWidget* edit : FEdits)
        if (PageControl->currentWidget()->isAncestorOf(edit))
            SetEditText(edit, QString());
}

// ---- Pick lists -----------------------------------------------------------------------------------

void TfrmTitleBlock::pmCommonPopup()
{
    TTitleBlockOpt& options = VeldorOpt->TitleBlock;
    switch (TagOf(pmCommon->PopupComponent())) {
    case 1:
        ListMenu(options.DocDesList, u'=');
        break;
    case 3:
        NameParamsMenu();
        break;
    case 4:
        ListMenu(options.DocKindList.List, u'=');
        break;
    case 5:
    case 7:
    case 9:
    case 11:
    case 13:
    case 18:
        ListMenu(options.NamesList, u'=');
        break;
    case 25:
        ScalesMenu();
        break;
    case 32:
        ListMenu(options.PrimaryList, u'=');
        break;
    default:
        pmCommon->ClearCustomItems();
        break;
    }
}

void TfrmTitleBlock::ListMenu(const QStringList& List, QChar Separator)
{
    pmCommon->ClearCustomItems();
    if (List.isEmpty())
        return;
    QAction* top = pmCommon->StandardItem(TulxEditPopupMenu::siUndo);
    auto insertTop = [&](QAction* item) {
        pmCommon->insertAction(top, item);
        top = item;
    };
    auto click = [this](QAction* sender) { ListItemClick(sender); };
    TulxMenuItem* separator = pmCommon->CreateCustomItem(QStringLiteral("-"), {}, false, true, {}, 0, {}, {});
    separator->setSeparator(true);
    insertTop(separator);
    for (const QString& entry : List) {
        const qsizetype at = entry.indexOf(Separator);
        const QString caption = at < 0 ? entry : entry.left(at);
        const QString hint = at < 0 ? (entry == u"-" ? QString() : entry) : entry.mid(at + 1);
        insertTop(pmCommon->CreateCustomItem(caption, {}, false, true, click, 0, {}, hint));
    }
}

void TfrmTitleBlock::ScalesMenu()
{
    ListMenu(DrawingScales, QChar());
    // Scales carry no hints.
    for (QAction* a : pmCommon->actions())
        if (dynamic_cast<TulxMenuItem*>(a))
            a->setStatusTip(QString());
}

void TfrmTitleBlock::NameParamsMenu()
{
    pmCommon->ClearCustomItems();
    QAction* top = pmCommon->StandardItem(TulxEditPopupMenu::siUndo);
    TulxMenuItem* separator = pmCommon->CreateCustomItem(QStringLiteral("-"), {}, false, true, {}, 0, {}, {});
    separator->setSeparator(true);
    pmCommon->insertAction(top, separator);
    pmCommon->insertAction(separator, pmCommon->CreateCustomItem(QStringLiteral("Параметры наименования"), {}, false,
                                                                 true, [this](QAction*) { NameParamsClick(); }, 0,
                                                                 QStringLiteral("miNameParams"), {}));
}

void TfrmTitleBlock::ListItemClick(QAction* Sender)
{
    QWidget* edit = pmCommon->PopupComponent();
    SetEditText(edit, Sender->text());
    if (TagOf(edit) == 4)
        SetEditText(FEditTags[1], EditText(FEditTags[1]) + Sender->statusTip());
}

void TfrmTitleBlock::NameParamsClick()
{
    if (EditDocNameParams(FDocNameHeight, FDocNameWidth))
        UpdateDocNameHint();
}

void TfrmTitleBlock::UpdateDocNameHint()
{
    // Four decimals with the user's separator.
    const QString f4 = QStringLiteral("0.0000");
    memDocName->setToolTip(memDocName->isEnabled()
                               ? QStringLiteral("Высота текста: %1\r\nКоэффициент сжатия: %2")
                                     .arg(FormatFloat(f4, FDocNameHeight), FormatFloat(f4, FDocNameWidth))
                               : QString());
}

void TfrmTitleBlock::UpdateLists()
{
    TTitleBlockOpt& options = VeldorOpt->TitleBlock;
    for (int tag : {5, 7, 9, 18, 11, 13})
        AddToList(options.NamesList, EditText(FEditTags[tag]), options.ListCount());
    AddToList(options.DocDesList, EditText(FEditTags[1]), options.ListCount());
    AddToList(options.PrimaryList, EditText(FEditTags[32]), options.ListCount());
}

void TfrmTitleBlock::AddToList(QStringList& List, const QString& Text, int ListCount)
{
    if (!Text.isEmpty() && !List.contains(Text))
        List.insert(0, Text);
    while (List.size() > ListCount)
        List.removeLast();
}

// ---- Material cell and highlighting ---------------------------------------------------------------

void TfrmTitleBlock::RenderMaterial(const QString& MText, bool Enabled)
{
    const QPalette palette;
    FillCell(MaterialCell, Enabled ? WindowColor() : Grey);
    QString text = TrimRight(MText) + QStringLiteral("\r\n");
    text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral("\\P"));

    QImage bitmap(1000, 200, QImage::Format_RGB32);
    bitmap.fill(Enabled ? WindowColor() : Grey);
    QRect drawn;
    {
        TMTextCanvas canvas(&bitmap);
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(11);
        canvas.SetFont(font);
        canvas.FontColor = Enabled ? palette.color(QPalette::Text) : palette.color(QPalette::Disabled, QPalette::Text);
        canvas.Painter.setPen(canvas.FontColor);
        canvas.PenPos = QPoint(0, 0);
        const QPoint extent = RenderMText(canvas, text);
        // Cut to the drawn extent, never grown past the bitmap it was drawn on.
        drawn =
            QRect(0, 0, std::clamp(extent.x() + 1, 1, bitmap.width()), std::clamp(extent.y() + 1, 1, bitmap.height()));
    }
    bitmap = bitmap.copy(drawn);
    int x = 0, y = 0;
    FitToMaterialCell(bitmap, x, y);
    QPainter p(&FPicture);
    p.drawImage(x, y, bitmap);
    p.end();
    ShowPicture();
    pnlMaterial->setEnabled(Enabled);
}

void TfrmTitleBlock::FitToMaterialCell(QImage& Bitmap, int& X, int& Y)
{
    const int w = MaterialCell.width(), h = MaterialCell.height();
    if (Bitmap.width() > w || Bitmap.height() > h) {
        QImage target(w, h, QImage::Format_RGB888);
        SmoothResize(Bitmap, target);
        Bitmap = target;
    }
    X = MaterialCell.left() + (w - Bitmap.width()) / 2;
    Y = MaterialCell.top() + (h - Bitmap.height()) / 2;
}

void TfrmTitleBlock::imgTitleDblClick()
{
    if (!FMaterialPresent || !MaterialCell.contains(CursorInTitle()))
        return;
    int count = VeldorOpt->MaterialsCount;
    auto stack = static_cast<std::uint8_t>(FMaterialParts.StackIndex);
    TFormatRecord& m = FMaterialParts;
    bool ok = false;
    try {
        ok = SelectMaterial(FWorkDir, m.Left, m.Up, m.Down, m.Right, stack, FMaterialHeight, FMaterialWidth, count,
                            VeldorOpt->RequestConfirmOnDel);
    } catch (...) {
        // A damaged library: its message, the cell unchanged.
        forms::ShowException(std::current_exception());
        return;
    }
    if (!ok)
        return;
    VeldorOpt->MaterialsCount = count;
    m.StackIndex = stack;
    FMaterial = BuildMaterialMText(m.Left, m.Up, m.Down, m.Right, stack);
    RenderMaterial(FMaterial, true);
}

bool TfrmTitleBlock::eventFilter(QObject* Watched, QEvent* Event)
{
    if (auto* edit = qobject_cast<QWidget*>(Watched); edit && TagOf(edit) > 0) {
        if (Event->type() == QEvent::FocusIn)
            EditEnter(edit);
        else if (Event->type() == QEvent::FocusOut)
            EditExit(edit);
    }
    return TCommandForm::eventFilter(Watched, Event);
}

void TfrmTitleBlock::EditEnter(QWidget* Edit)
{
    if (VeldorOpt && VeldorOpt->TitleBlock.Highlight)
        SetEditColor(Edit, ColorFromTColor(VeldorOpt->TitleBlock.HighlightColor));
}

void TfrmTitleBlock::EditExit(QWidget* Edit)
{
    SetEditColor(Edit, WindowColor());
}
