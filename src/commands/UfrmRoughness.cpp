#include "commands/UfrmRoughness.h"

#include "commands/RoughnessSign.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcArrowheadCombo.h"
#include "core/ulxEditPopupMenu.h"
#include "core/ulxNumericEdit.h"

#include <QActionGroup>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int kHelpContext = 1020;
constexpr int PreviewWidth = 337, PreviewHeight = 134;
constexpr int LayPictureSize = 16;
constexpr std::uint32_t WinRed = 0x0000FF, WinGrey = 0xAAAAAA, WinBlack = 0;

QColor FromWinColor(std::uint32_t C)
{
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

// The hot zones of the preview: left, top, right, bottom (right and bottom not included).
constexpr QRect AroundZone(QPoint(80, 1), QPoint(93, 14));
constexpr QRect WithoutMachiningZone(QPoint(10, 98), QPoint(26, 113));
constexpr QRect MachiningZone(QPoint(1, 95), QPoint(34, 98));
constexpr QRect RemainingZone(QPoint(225, 30), QPoint(336, 129));

// Our own picture of a lay sign, 16 x 16: its character, the perpendicular one drawn as such.
QPixmap LayPicture(int Lay)
{
    QPixmap pm(LayPictureSize, LayPictureSize);
    pm.fill(Qt::transparent);
    if (Lay == rslNone)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    switch (Lay) {
    case rslParallel:
        p.drawLine(QPointF(3, 6), QPointF(13, 6));
        p.drawLine(QPointF(3, 10), QPointF(13, 10));
        break;
    case rslPerpendicular:
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 13), QPointF(13, 13));
        break;
    case rslCrossAngular:
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    default: {
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, LayPictureSize, LayPictureSize), Qt::AlignCenter, SurfaceLaySymbols.at(Lay));
        break;
    }
    }
    return pm;
}

// The remaining-surfaces sign, 112 x 100: a check mark between two bracket arcs; dark when the sign
// means the remaining surfaces, pale when not.
QPixmap RemainingPicture(bool On)
{
    QPixmap pm(112, 100);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(On ? Qt::black : QColor(0xC8, 0xC8, 0xC8), 2));
    const QPointF v(56, 78);
    p.drawLine(QPointF(44, 57), v);
    p.drawLine(v, QPointF(80, 30));
    p.drawArc(QRectF(22, 16, 70, 70), 150 * 16, 60 * 16);
    p.drawArc(QRectF(20, 16, 70, 70), -30 * 16, 60 * 16);
    return pm;
}

enum class TButtonPicture { Leader, Rotate, Corner, Inherit };

// Our own 20 x 20 pictures of the placement and copy buttons: a small sign on each.
QIcon ButtonPicture(TButtonPicture Kind)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    auto sign = [&p](QPointF v) {
        p.drawLine(v + QPointF(-3, -5), v);
        p.drawLine(v, v + QPointF(5, -9));
        p.drawLine(v + QPointF(5, -9), v + QPointF(11, -9));
    };
    switch (Kind) {
    case TButtonPicture::Leader:
        sign(QPointF(10, 12));
        p.drawLine(QPointF(2, 18), QPointF(8, 12));
        p.drawLine(QPointF(8, 12), QPointF(19, 12));
        break;
    case TButtonPicture::Rotate:
        p.save();
        p.translate(10, 10);
        p.rotate(-30);
        sign(QPointF(-3, 4));
        p.restore();
        p.drawArc(QRectF(2, 2, 16, 16), 200 * 16, 80 * 16);
        break;
    case TButtonPicture::Corner:
        p.drawLine(QPointF(1, 2), QPointF(18, 2));
        p.drawLine(QPointF(18, 2), QPointF(18, 19));
        sign(QPointF(8, 15));
        break;
    case TButtonPicture::Inherit:
        sign(QPointF(6, 17));
        p.drawRect(QRectF(12.5, 1.5, 6, 6));
        break;
    }
    return QIcon(pm);
}

// The preview's paint box. With the focus, the arrows move a frame from mark to mark (the machining
// bar, the without-machining circle, the all-around circle, the remaining surfaces) and Space does what
// a click on the framed mark does.
class TSignPreview : public QWidget {
public:
    explicit TSignPreview(TfrmRoughness* Form) : FForm(Form)
    {
        setFixedSize(PreviewWidth, PreviewHeight);
        setFocusPolicy(Qt::StrongFocus);
    }
    static constexpr QRect Marks[] = {MachiningZone, WithoutMachiningZone, AroundZone, RemainingZone};
    int CurrentMark() const { return FCurrent; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, FForm->PreviewImage());
        if (!hasFocus())
            return;
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(Marks[FCurrent].adjusted(-2, -2, 2, 2) & rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        const QPoint at = Event->position().toPoint();
        FForm->pbSignMouseDown(at.x(), at.y());
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        const int last = int(std::size(Marks)) - 1;
        switch (Event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: FCurrent = std::max(0, FCurrent - 1); break;
        case Qt::Key_Right:
        case Qt::Key_Down: FCurrent = std::min(last, FCurrent + 1); break;
        case Qt::Key_Space: {
            // The middle of the mark's zone lies in that zone alone.
            const QPoint at = Marks[FCurrent].center();
            FForm->pbSignMouseDown(at.x(), at.y());
            break;
        }
        default: QWidget::keyPressEvent(Event); return;
        }
        update();
    }
    void focusInEvent(QFocusEvent* Event) override
    {
        QWidget::focusInEvent(Event);
        update();
    }
    void focusOutEvent(QFocusEvent* Event) override
    {
        QWidget::focusOutEvent(Event);
        update();
    }

private:
    TfrmRoughness* FForm;
    int FCurrent = 0;
};

// One custom item of the edit menu above the others; "-" is a separator with an empty hint.
TulxMenuItem* NewPickItem(TulxEditPopupMenu& Menu, const QString& Caption, const QString& Hint,
                          const std::function<void(QAction*)>& OnClick)
{
    const bool line = Caption == u"-";
    TulxMenuItem* item = Menu.CreateCustomItem(Caption, QKeySequence(), false, true, OnClick, 0,
                                               line ? QString() : Hint, line ? QString() : Hint);
    item->setSeparator(line);
    return item;
}

void InsertAtTop(QMenu& Menu, QAction* Item)
{
    const QList<QAction*> actions = Menu.actions();
    Menu.insertAction(actions.isEmpty() ? nullptr : actions.front(), Item);
}

} // namespace

// One custom item per entry of a list, in reverse list order above a separator and the standard items.
void InsertListItems(const QStringList& List, TulxEditPopupMenu& Menu, const std::function<void(QAction*)>& OnClick)
{
    Menu.ClearCustomItems();
    const QStringList entries = SplitPickList(List);
    if (entries.isEmpty())
        return;
    InsertAtTop(Menu, NewPickItem(Menu, QStringLiteral("-"), QString(), nullptr));
    for (const QString& entry : entries)
        InsertAtTop(Menu, NewPickItem(Menu, entry, entry, OnClick));
}

// One submenu per parameter, each with one item per value whose hint is the parameter, the separator
// and the value.
void InsertParamValueItems(const QStringList& Params, const QStringList& Values, TulxEditPopupMenu& Menu,
                           const QString& Separator, const std::function<void(QAction*)>& OnClick)
{
    Menu.ClearCustomItems();
    const QStringList params = SplitPickList(Params), values = SplitPickList(Values);
    if (params.isEmpty() || values.isEmpty())
        return;
    InsertAtTop(Menu, NewPickItem(Menu, QStringLiteral("-"), QString(), nullptr));
    for (const QString& p : params) {
        TulxMenuItem* item = NewPickItem(Menu, p, p, nullptr);
        if (item->isSeparator()) {
            InsertAtTop(Menu, item);
            continue;
        }
        auto* sub = new QMenu(&Menu);
        QObject::connect(item, &QObject::destroyed, sub, &QObject::deleteLater);
        item->setMenu(sub);
        for (const QString& v : values) {
            auto* value = new TulxMenuItem(v, sub);
            const bool line = v == u"-";
            value->setSeparator(line);
            const QString hint = line ? QString() : p + Separator + v;
            value->setObjectName(hint);
            value->setStatusTip(hint);
            QObject::connect(value, &QAction::triggered, value, [value, OnClick] { OnClick(value); });
            InsertAtTop(*sub, value);
        }
        InsertAtTop(Menu, item);
    }
}

CommandResult RunDrawRoughness()
{
    return RunCommandFormWithPick<TfrmRoughness>(TfrmRoughness::mrInherit, &TfrmRoughness::InheritFromBlock);
}

TfrmRoughness::TfrmRoughness() : TCommandForm(kHelpContext, cr::Cancelled)
{
    BuildControls();
    setWindowTitle(QStringLiteral("Шероховатость"));
    FormCreate();
}

TfrmRoughness::~TfrmRoughness()
{
    if (FOrgRoughnessOpt && ModalResult() != forms::mrOk && VeldorOpt)
        VeldorOpt->Roughness.Assign(*FOrgRoughnessOpt);
}

void TfrmRoughness::BuildControls()
{
    setObjectName(QStringLiteral("frmRoughness"));
    setFont(QFont(QStringLiteral("Tahoma")));

    // The preview with the texts' edits laid over it where the sign carries them; the method's edit
    // stands on the shelf, above the preview's top.
    constexpr int top = 13;
    auto* signArea = new QWidget;
    signArea->setFixedSize(PreviewWidth, PreviewHeight + top);
    pbSign = Named(new TSignPreview(this), "pbSign");
    pbSign->setParent(signArea);
    pbSign->move(0, top);
    auto edit = [&](const char* name, int tag, QRect at) {
        auto* e = Named(new QLineEdit(signArea), name);
        e->setProperty("tag", tag);
        e->setGeometry(at);
        e->raise();
        return e;
    };
    edMethod = edit("edMethod", 1, QRect(88, 0, 136, 21));
    edRange = edit("edRange", 2, QRect(94, top + 35, 26, 21));
    edParamUp = edit("edParamUp", 3, QRect(122, top + 14, 98, 21));
    edParamDown = edit("edParamDown", 4, QRect(122, top + 36, 98, 21));
    edStep = edit("edStep", 5, QRect(122, top + 58, 98, 21));
    edLength = edit("edLength", 6, QRect(122, top + 80, 98, 21));
    pmCommon = Named(new TulxEditPopupMenu(this), "pmCommon");
    for (QLineEdit* e : {edMethod, edRange, edParamUp, edParamDown, edStep, edLength})
        pmCommon->Attach(e);
    connect(pmCommon, &QMenu::aboutToShow, this, &TfrmRoughness::pmCommonPopup);

    // The lay: a button showing the chosen picture and a menu of all eight.
    btnSurfaceLay = Named(new QToolButton, "btnSurfaceLay");
    btnSurfaceLay->setToolTip(QStringLiteral("Направление неровностей"));
    btnSurfaceLay->setFixedSize(23, 22);
    btnSurfaceLay->setIconSize(QSize(LayPictureSize, LayPictureSize));
    connect(btnSurfaceLay, &QToolButton::clicked, this, &TfrmRoughness::btnSurfaceLayClick);
    pmSurfLay = Named(new QMenu(this), "pmSurfLay");
    auto* lays = new QActionGroup(pmSurfLay);
    const char* layNames[] = {
        "miSLNone",     "miSLParallel", "miSLPerpendicular", "miSLCrossAngular", "miSLMultidirectional",
        "miSLCircular", "miSLRadial",   "miSLPoint"};
    const QString layCaptions[] = {QString(),
                                   QStringLiteral("Параллельное"),
                                   QStringLiteral("Перпендикулярное"),
                                   QStringLiteral("Перекрещивающеесе"),
                                   QStringLiteral("Произвольное"),
                                   QStringLiteral("Кругообразное"),
                                   QStringLiteral("Радиальное"),
                                   QStringLiteral("Точечное")};
    for (int i = 0; i < 8; ++i) {
        QAction* item = pmSurfLay->addAction(QIcon(LayPicture(i)), layCaptions[i]);
        item->setObjectName(QLatin1StringView(layNames[i]));
        item->setData(i);
        item->setCheckable(true);
        lays->addAction(item);
    }
    connect(pmSurfLay, &QMenu::aboutToShow, this, &TfrmRoughness::pmSurfLayPopup);
    connect(pmSurfLay, &QMenu::triggered, this, &TfrmRoughness::SurfLayClick);

    auto tool = [this](const char* name, const QString& hint, TButtonPicture picture) {
        auto* b = Named(new QToolButton, name);
        b->setToolTip(hint);
        b->setIcon(ButtonPicture(picture));
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(23, 22);
        return b;
    };
    btnLeader = tool("btnLeader", QStringLiteral("Знак на выноске"), TButtonPicture::Leader);
    btnRotate = tool("btnRotate", QStringLiteral("Указать угол поворота"), TButtonPicture::Rotate);
    btnCorner = tool("btnCorner", QStringLiteral("В правом верхнем углу чертежа"), TButtonPicture::Corner);
    for (QToolButton* b : {btnLeader, btnRotate, btnCorner}) {
        b->setCheckable(true);
        connect(b, &QToolButton::toggled, this, [this, b](bool down) { PlacementToggled(b, down); });
    }
    btnInherit = tool("btnInherit", QStringLiteral("Копировать свойства из другого знака"), TButtonPicture::Inherit);
    SetButtonResult(btnInherit, mrInherit);

    auto* marks = new QHBoxLayout;
    marks->addWidget(btnSurfaceLay);
    marks->addSpacing(8);
    marks->addWidget(btnLeader);
    marks->addWidget(btnRotate);
    marks->addWidget(btnCorner);
    marks->addStretch();
    marks->addWidget(btnInherit);

    gbArrow = Named(new QGroupBox(QStringLiteral(" Стрелка ")), "gbArrow");
    MakeArrowControls(gbArrow, lblArrowSize, edArrowSize, lblArrowhead, cbArrowhead);
    // Size and kind on one row, so that the group fits under the preview.
    delete gbArrow->layout();
    auto* arrow = new QHBoxLayout(gbArrow);
    arrow->setContentsMargins(6, 2, 6, 4);
    arrow->setSpacing(4);
    arrow->addWidget(lblArrowSize);
    arrow->addWidget(edArrowSize);
    arrow->addSpacing(8);
    arrow->addWidget(lblArrowhead);
    arrow->addWidget(cbArrowhead, 1);

    QHBoxLayout* buttons = MakeCommandButtons(btnOk, btnCancel, btnSettings, btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 5);
    layout->setSpacing(2);
    layout->addWidget(signArea);
    layout->addLayout(marks);
    layout->addWidget(gbArrow);
    layout->addLayout(buttons);
    setFixedSize(QSize(353, 257).expandedTo(layout->minimumSize()));
    UpdateSurfLayGlyph();
    btnOk->setFocus();
}

QImage TfrmRoughness::PreviewImage() const
{
    const TRoughnessOpt* R = VeldorOpt ? &VeldorOpt->Roughness : nullptr;
    QImage image(PreviewWidth, PreviewHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto mark = [](bool On) { return QPen(FromWinColor(On ? WinRed : WinGrey), 2); };
    {
        QPainter p(&image);
        p.setBrush(Qt::NoBrush);
        p.setPen(mark(R && R->Around));
        p.drawEllipse(QRect(QPoint(80, 1), QPoint(93, 14)));
        p.setPen(mark(R && R->Machining == rmWithoutMachining));
        p.drawEllipse(QRect(QPoint(10, 99), QPoint(26, 116)));
        p.setPen(mark(R && R->Machining == rmMachining));
        p.drawLine(1, 98, 35, 98);
    }
    DrawAALine(image, 1, 97, 18, 127, WinBlack);
    DrawAALine(image, 1, 98, 17, 127, WinBlack);
    DrawAALine(image, 18, 127, 87, 8, WinBlack);
    DrawAALine(image, 18, 126, 86, 8, WinBlack);
    DrawAALine(image, 86, 8, 224, 8, WinBlack);
    QPainter p(&image);
    p.drawPixmap(225, 31, RemainingPicture(R && R->Remaining));
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    p.drawLine(0, 128, PreviewWidth - 1, 128);
    p.setPen(QPen(palette().color(QPalette::Light), 1));
    p.drawLine(0, 129, PreviewWidth - 1, 129);
    return image;
}

void TfrmRoughness::pbSignMouseDown(int X, int Y)
{
    if (!VeldorOpt)
        return;
    TRoughnessOpt& R = VeldorOpt->Roughness;
    const QPoint at(X, Y);
    if (AroundZone.contains(at))
        R.Around = !R.Around;
    // Row 98 between x 10 and 26 lies in both machining zones: the two toggles cancel out there.
    if (WithoutMachiningZone.contains(at))
        R.Machining = R.Machining != rmNone ? rmNone : rmWithoutMachining;
    if (MachiningZone.contains(at))
        R.Machining = R.Machining != rmNone ? rmNone : rmMachining;
    if (RemainingZone.contains(at))
        R.Remaining = !R.Remaining;
    pbSign->update();
}

void TfrmRoughness::OptionsToControls()
{
    const TRoughnessOpt& R = VeldorOpt->Roughness;
    edMethod->setText(R.Method);
    edRange->setText(R.Range);
    edParamUp->setText(R.ParamUp);
    edParamDown->setText(R.ParamDn);
    edStep->setText(R.Step);
    edLength->setText(R.Length);
    CurSurfLay = R.SurfaceLay;
    UpdateSurfLayGlyph();
    FeaturesToButtons();
    ArrowToControls(R.Leader, edArrowSize, cbArrowhead);
}

void TfrmRoughness::ControlsToOptions()
{
    TRoughnessOpt& R = VeldorOpt->Roughness;
    R.Method = edMethod->text();
    R.Range = edRange->text();
    R.ParamUp = edParamUp->text();
    R.ParamDn = edParamDown->text();
    R.Step = edStep->text();
    R.Length = edLength->text();
    R.SurfaceLay = CurSurfLay;
    ControlsToArrow(R.Leader, edArrowSize, cbArrowhead);
    ButtonsToFeatures();
}

CommandResult TfrmRoughness::Draw()
{
    TRoughnessSign sign(VeldorOpt->Roughness);
    return sign.DrawRoughnessSign();
}

void TfrmRoughness::FeaturesToButtons()
{
    for (QToolButton* b : {btnLeader, btnRotate, btnCorner})
        b->setChecked(false);
    switch (VeldorOpt->Roughness.Features) {
    case rfLeader:
        btnLeader->setChecked(true);
        break;
    case rfRotate:
        btnRotate->setChecked(true);
        break;
    case rfCorner:
        btnCorner->setChecked(true);
        break;
    case rfNone:
        break;
    }
}

void TfrmRoughness::ButtonsToFeatures()
{
    TRoughnessOpt& R = VeldorOpt->Roughness;
    R.Features = btnLeader->isChecked()   ? rfLeader
                 : btnRotate->isChecked() ? rfRotate
                 : btnCorner->isChecked() ? rfCorner
                                          : rfNone;
}

void TfrmRoughness::PlacementToggled(QToolButton* Button, bool Down)
{
    // One group in which all three may be up.
    if (!Down)
        return;
    for (QToolButton* b : {btnLeader, btnRotate, btnCorner})
        if (b != Button)
            b->setChecked(false);
}

void TfrmRoughness::UpdateSurfLayGlyph()
{
    btnSurfaceLay->setIcon(QIcon(LayPicture(CurSurfLay)));
}

void TfrmRoughness::btnSurfaceLayClick()
{
    pmSurfLay->popup(btnSurfaceLay->mapToGlobal(btnSurfaceLay->rect().bottomLeft()));
}

void TfrmRoughness::pmSurfLayPopup()
{
    const QList<QAction*> items = pmSurfLay->actions();
    if (CurSurfLay < items.size())
        items[CurSurfLay]->setChecked(true);
}

void TfrmRoughness::SurfLayClick(QAction* Item)
{
    const int lay = Item->data().toInt();
    if (lay < rslNone || lay > rslPoint)
        return;
    CurSurfLay = static_cast<TRoughSurfaceLay>(lay);
    UpdateSurfLayGlyph();
    pmSurfLay->hide();
}

void TfrmRoughness::pmCommonPopup()
{
    if (!VeldorOpt)
        return;
    const TRoughnessOpt& R = VeldorOpt->Roughness;
    QWidget* edit = pmCommon->PopupComponent();
    const int tag = edit ? edit->property("tag").toInt() : 0;
    const auto click = [this](QAction* Item) { PickListItemClick(Item); };
    switch (tag) {
    case 1:
        InsertListItems(R.MethodsList, *pmCommon, click);
        break;
    case 2:
        InsertListItems(R.ParamsList, *pmCommon, click);
        break;
    case 3:
    case 4:
        InsertParamValueItems(R.ParamsList, R.ValuesList, *pmCommon, QStringLiteral(" "), click);
        break;
    default:
        pmCommon->ClearCustomItems();
        break;
    }
}

void TfrmRoughness::PickListItemClick(QAction* Item)
{
    if (auto* e = qobject_cast<QLineEdit*>(pmCommon->PopupComponent()))
        e->setText(Item->statusTip());
}

void TfrmRoughness::InheritFromBlock()
{
    const TPickedSign picked = PickRoughnessSign();
    if (picked.Kind != TPickedSign::Sign)
        return;
    TRoughnessOpt& R = VeldorOpt->Roughness;
    // The values before the first copy, for Cancel.
    if (!FOrgRoughnessOpt) {
        FOrgRoughnessOpt = std::make_unique<TRoughnessOpt>();
        FOrgRoughnessOpt->Assign(R);
    }
    R.Machining = picked.Marks.Machining;
    R.Around = picked.Marks.Around;
    R.Remaining = picked.Marks.Remaining;
    R.Features = picked.Marks.Features;
    CurSurfLay = picked.Marks.SurfaceLay;
    FeaturesToButtons();
    pbSign->update();
    UpdateSurfLayGlyph();
    if (picked.HasAttributes) {
        edMethod->setText(picked.Texts.Method);
        edParamUp->setText(picked.Texts.ParamUp);
        edParamDown->setText(picked.Texts.ParamDn);
        edRange->setText(picked.Texts.Range);
        edStep->setText(picked.Texts.Step);
        edLength->setText(picked.Texts.Length);
    }
}
