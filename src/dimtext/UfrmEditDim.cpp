#include "dimtext/UfrmEditDim.h"

#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "core/VeldorCommon.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxEditPopupMenu.h"
#include "core/ulxMath.h"
#include "dimtext/DimAssistant.h"
#include "dimtext/UdmFits.h"
#include "dimtext/UfrmAcCharMap.h"
#include "dimtext/UfrmSelFit.h"
#include "forms/Messages.h"

#include <QActionGroup>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

using automation::Variant;

namespace {

constexpr int kHelpContext = 1130;

// The sign kinds' items answer scripts by the enumeration's names.
constexpr const char* SymbolItemNames[SymbolKindHigh + 1] = {"skNone",   "skDiameter", "skDegree", "skPlusMinus",
                                                             "skMetric", "skRadius",   "skOther"};

const QString KindHints[] = {QStringLiteral("Отверстие"), QStringLiteral("Вал"), QStringLiteral("Сборка")};

constexpr QSize TolViewSize(65, 17);

const TMenuItemRec PrefixItems[] = {
    {QStringLiteral("2 отв."), QStringLiteral("2 отв."), -1, 0},
    {QStringLiteral("-"), QString(), -1, 0},
    {QStringLiteral("2 фаски"), QStringLiteral("2 фаски"), -1, 0},
    {QStringLiteral("8 фасок"), QStringLiteral("8 фасок"), -1, 0},
    {QStringLiteral("-"), QString(), -1, 0},
    {QStringLiteral("2 места"), QStringLiteral("2 места"), -1, 0},
    {QStringLiteral("8 мест"), QStringLiteral("8 мест"), -1, 0},
    {QStringLiteral("-"), QString(), -1, 0},
};

const TMenuItemRec SuffixItems[] = {
    {QStringLiteral("x30°"), QStringLiteral("x30"), 2, 0x00B0},
    {QStringLiteral("x45°"), QStringLiteral("x45"), 2, 0x00B0},
    {QStringLiteral("x90°"), QStringLiteral("x90"), 2, 0x00B0},
    {QStringLiteral("x120°"), QStringLiteral("x120"), 2, 0x00B0},
    {QStringLiteral("-"), QString(), -1, 0},
    {QStringLiteral("max"), QStringLiteral("max"), -1, 0},
    {QStringLiteral("min"), QStringLiteral("min"), -1, 0},
    {QStringLiteral("-"), QString(), -1, 0},
    {QStringLiteral("±0.05"), QStringLiteral("0.05"), 1, 0x00B1},
    {QStringLiteral("±0.1"), QStringLiteral("0.1"), 1, 0x00B1},
    {QStringLiteral("±0.15"), QStringLiteral("0.15"), 1, 0x00B1},
    {QStringLiteral("±0.2"), QStringLiteral("0.2"), 1, 0x00B1},
    {QStringLiteral("-"), QString(), -1, 0},
};

const TMenuItemRec NotesItems[] = {
    {QStringLiteral("*"), QStringLiteral("*"), -1, 0},   {QStringLiteral("**"), QStringLiteral("**"), -1, 0},
    {QStringLiteral("*1"), QStringLiteral("*1"), -1, 0}, {QStringLiteral("*2"), QStringLiteral("*2"), -1, 0},
    {QStringLiteral("*3"), QStringLiteral("*3"), -1, 0}, {QStringLiteral("-"), QString(), -1, 0},
};

// An item of the view menu: the menu-item background in the platform's style, the view's picture at the
// left edge 2 pixels below the top; a frame marks the ticked view.
class TTolViewItem : public QWidget {
public:
    TTolViewItem(QAction* Action, const QPixmap& Picture) : FAction(Action), FPicture(Picture)
    {
        setFixedSize(TolViewSize.width() + 2, TolViewSize.height() + 5);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QStyleOptionMenuItem option;
        option.initFrom(this);
        option.menuItemType = QStyleOptionMenuItem::Normal;
        option.checkType = QStyleOptionMenuItem::NotCheckable;
        option.menuRect = rect();
        if (underMouse())
            option.state |= QStyle::State_Selected;
        style()->drawControl(QStyle::CE_MenuItem, &option, &p, this);
        p.drawPixmap(0, 2, FPicture);
        if (FAction->isChecked()) {
            p.setPen(palette().color(QPalette::Highlight));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override { FAction->trigger(); }
    bool event(QEvent* Event) override
    {
        if (Event->type() == QEvent::HoverEnter || Event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(Event);
    }

private:
    QAction* FAction;
    QPixmap FPicture;
};

QPixmap Transparent(QSize Size)
{
    QPixmap pm(Size);
    pm.fill(Qt::transparent);
    return pm;
}

// The text of a small picture, at a pixel height.
void Write(QPainter& P, int X, int Baseline, int Pixels, const QString& Text)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(Pixels);
    P.setFont(f);
    P.drawText(X, Baseline, Text);
}

int TextWidth(QPainter& P, const QString& Text)
{
    return P.fontMetrics().horizontalAdvance(Text);
}

} // namespace

std::span<const TMenuItemRec> InsertItems(int Tag)
{
    switch (Tag) {
    case 1:
        return PrefixItems;
    case 2:
        return SuffixItems;
    case 3:
        return NotesItems;
    default:
        return {};
    }
}

// ---- Pictures ------------------------------------------------------------------------------------------------

QPixmap BracketPicture(TBracketKind Kind)
{
    QPixmap pm = Transparent({16, 16});
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Kind == bkNone ? QColor(160, 160, 160) : QColor(0, 0, 0), 1.5);
    if (Kind == bkNone)
        pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    if (Kind == bkRound) {
        p.drawArc(QRectF(2, 1.5, 8, 13), 100 * 16, 160 * 16);
        p.drawArc(QRectF(6, 1.5, 8, 13), -80 * 16, 160 * 16);
    } else {
        for (const double x : {3.5, 12.5}) {
            const double tip = x < 8 ? x + 2.5 : x - 2.5;
            p.drawPolyline(QPolygonF({QPointF(tip, 2), QPointF(x, 2), QPointF(x, 14), QPointF(tip, 14)}));
        }
    }
    return pm;
}

QPixmap TolViewPicture(int View)
{
    QPixmap pm = Transparent(TolViewSize);
    QPainter p(&pm);
    p.setPen(Qt::black);
    const int base = 12, small = 7;
    Write(p, 2, base, 10, QStringLiteral("20"));
    int x = 2 + TextWidth(p, QStringLiteral("20"));
    auto stack = [&](const QString& up, const QString& down, bool bar) {
        Write(p, x, 7, small, up);
        const int w = std::max(TextWidth(p, up), TextWidth(p, down));
        Write(p, x, 15, small, down);
        if (bar)
            p.drawLine(x, 8, x + w, 8);
        x += w + 1;
    };
    auto inline_ = [&](const QString& text) {
        Write(p, x, base, 10, text);
        x += TextWidth(p, text);
    };
    switch (View) {
    case 1:
        inline_(QStringLiteral("H7"));
        break;
    case 2:
        stack(QStringLiteral("H7"), QStringLiteral("g6"), true);
        break;
    case 3:
        inline_(QStringLiteral("H7/g6"));
        break;
    case 4:
        stack(QStringLiteral("+0,021"), QStringLiteral("-0,010"), false);
        break;
    case 5:
        inline_(QStringLiteral("H7("));
        stack(QStringLiteral("+0,021"), QStringLiteral("0"), false);
        inline_(QStringLiteral(")"));
        break;
    default:
        break;
    }
    return pm;
}

QPixmap FitKindPicture(TFeaturesKind Kind)
{
    QPixmap pm = Transparent({18, 18});
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor part(150, 150, 150), shaft(60, 60, 60);
    p.setPen(QPen(Qt::black, 1));
    if (Kind == fkHole || Kind == fkAsm) {
        // A part with a bore.
        QPainterPath body;
        body.addRect(QRectF(1.5, 1.5, 15, 15));
        body.addEllipse(QPointF(9, 9), 5, 5);
        p.setBrush(part);
        p.drawPath(body);
    }
    if (Kind == fkShaft || Kind == fkAsm) {
        p.setBrush(shaft);
        const double r = Kind == fkAsm ? 4.5 : 6.5;
        p.drawEllipse(QPointF(9, 9), r, r);
    }
    return pm;
}

// ---- Runner --------------------------------------------------------------------------------------------------

CommandResult RunDimEdit()
{
    DimText.CurDim = PickDimension();
    if (DimText.CurDim.IsClear())
        return cr::DialogCancelled;
    // The data module lives as long as the form, which is freed first.
    TdmFits fits;
    dmFits = &fits;
    struct Release {
        ~Release() { dmFits = nullptr; }
    } release;
    TfrmEditDim Form;
    if (!Form.ReadDimension())
        return cr::DrawFailed;
    if (Form.ShowModal() != forms::mrOk)
        return cr::DialogCancelled;
    return Form.ApplyDimEdit();
}

// ---- Form ----------------------------------------------------------------------------------------------------

TfrmEditDim::TfrmEditDim() : TCommandForm(kHelpContext, cr::DialogCancelled)
{
    BuildControls();
    // The host's icon and a fresh options object from the options file.
    TCommandForm::FormCreate();
    setWindowTitle(forms::Application::Title());
    BuildSymbolMenu();
    DimText.FitsDbPath = QFileInfo(ModuleFileName).absoluteDir().filePath(QStringLiteral("fits.s3db"));
    TFitRec& fit = DimText.Fit;
    fit = TFitRec();
    fit.Value = 25.4;
    fit.Precision = 2;
    fit.Kind = fkHole;
    fit.HoleTolCls = QStringLiteral("H12");
    fit.HoleUpDev = 0.21;
    fit.HoleDownDev = 0;
    fit.HoleDevID = 11;
    fit.HoleGradeID = 203;
    fit.ShaftTolCls = QStringLiteral("h12");
    fit.ShaftUpDev = 0;
    fit.ShaftDownDev = -0.21;
    fit.ShaftDevID = 11;
    fit.ShaftGradeID = 203;
    DimText.TolView = 0;
    BuildTolViewMenu();
}

void TfrmEditDim::BuildControls()
{
    setObjectName(QStringLiteral("frmEditDim"));
    setFont(QFont(QStringLiteral("Tahoma")));

    pmCommon = Named(new TulxEditPopupMenu(this), "pmCommon");
    connect(pmCommon, &QMenu::aboutToShow, this, [this] { CommonMenuShow(); });

    QFont editFont(QStringLiteral("Tahoma"));
    editFont.setPixelSize(12);
    auto edit = [&](QLineEdit*& e, const char* name, int tag, const char* hint, int width) {
        e = Named(new QLineEdit, name);
        e->setProperty("tag", tag);
        e->setToolTip(QString::fromUtf8(hint));
        e->setFont(editFont);
        e->setMinimumWidth(width);
        pmCommon->Attach(e);
    };
    edit(edPrefix, "edPrefix", 1, "Префикс", 70);
    edit(edValue, "edValue", 0, "Значение", 60);
    edit(edSuffix, "edSuffix", 2, "Суффикс", 60);
    edit(edTolerance, "edTolerance", 0, "Допуск", 45);
    edit(edUpDeviation, "edUpDeviation", 0, "Верхнее значение допуска", 60);
    edit(edDownDeviation, "edDownDeviation", 0, "Нижнее значение допуска", 60);
    edit(edNotes, "edNotes", 3, "Примечание", 40);
    edit(edDownText, "edDownText", 1, "Текст под размерной линией", 70);
    connect(edValue, &QLineEdit::textChanged, this, [this] { ValueChanged(); });
    edValue->installEventFilter(this);

    for (int slot = 0; slot < 3; ++slot) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("btnSymbol%1").arg(slot));
        b->setProperty("tag", slot);
        b->setToolTip(QStringLiteral("Символ %1").arg(slot));
        b->setAutoRaise(true);
        b->setIconSize({16, 16});
        b->setFixedSize(24, 24);
        // The context menu key opens the sign menu as a click does.
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QToolButton::clicked, this, [this, slot] { PopupSymbolMenu(slot); });
        connect(b, &QWidget::customContextMenuRequested, this, [this, slot] { PopupSymbolMenu(slot); });
        btnSymbol[slot] = b;
    }

    auto tool = [&](QToolButton*& b, const char* name, const char* hint) {
        b = Named(new QToolButton, name);
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
    };
    tool(btnBrackets, "btnBrackets", "Скобки");
    btnBrackets->setIconSize({16, 16});
    connect(btnBrackets, &QToolButton::clicked, this, [this] { BracketsClick(); });
    tool(btnSelFit, "btnSelFit", "Допуск...");
    btnSelFit->setText(QStringLiteral("Допуск..."));
    connect(btnSelFit, &QToolButton::clicked, this, forms::Guarded([this] { SelFitClick(); }));
    tool(btnTolView, "btnTolView", "Вид отображения допуска");
    btnTolView->setIconSize(TolViewSize);
    btnTolView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnTolView, &QToolButton::clicked, this, [this] { PopupTolViewMenu(); });
    connect(btnTolView, &QWidget::customContextMenuRequested, this, [this] { PopupTolViewMenu(); });

    imKind = Named(new QLabel, "imKind");
    imKind->setFixedSize(26, 26);
    pnlScale = Named(new QLabel, "pnlScale");
    pnlScale->setToolTip(QStringLiteral("Масштаб линейных размеров"));
    pnlScale->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlScale->setAlignment(Qt::AlignCenter);
    pnlScale->setMinimumWidth(70);

    // The parts in the order they are composed; the deviations stand one over the other.
    auto* text = new QGridLayout;
    text->setHorizontalSpacing(2);
    int col = 0;
    auto put = [&](QWidget* w) { text->addWidget(w, 0, col++, 2, 1, Qt::AlignVCenter); };
    put(edPrefix);
    put(btnSymbol[0]);
    put(edValue);
    put(btnSymbol[1]);
    put(edSuffix);
    put(btnSymbol[2]);
    put(edTolerance);
    text->addWidget(edUpDeviation, 0, col);
    text->addWidget(edDownDeviation, 1, col++);
    put(edNotes);
    text->addWidget(edDownText, 2, 0, 1, 7);

    auto* tools = new QHBoxLayout;
    tools->addWidget(btnBrackets);
    tools->addWidget(btnSelFit);
    tools->addWidget(btnTolView);
    tools->addWidget(imKind);
    tools->addStretch();
    tools->addWidget(pnlScale);

    QHBoxLayout* buttons = MakeCommandButtons(btnOk, btnCancel, btnSettings, btnHelp);
    btnOk->setText(QStringLiteral("Ок"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(text);
    layout->addLayout(tools);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmEditDim::BuildSymbolMenu()
{
    pmSymbol = Named(new QMenu(this), "pmSymbol");
    FSymbolGroup = new QActionGroup(pmSymbol);
    for (int kind = skNone; kind <= SymbolKindHigh; ++kind) {
        QAction* item = pmSymbol->addAction(QString::fromUtf16(SymbolTable[kind].Caption));
        item->setObjectName(QLatin1StringView(SymbolItemNames[kind]));
        item->setCheckable(true);
        item->setData(kind);
        FSymbolGroup->addAction(item);
        connect(item, &QAction::triggered, this, forms::Guarded([this, item] { SymbolItemClick(item); }));
    }
    FSymbolGroup->actions().front()->setChecked(true);
    QAction* separator = pmSymbol->insertSeparator(pmSymbol->actions().back());
    separator->setData(-1);
}

void TfrmEditDim::BuildTolViewMenu()
{
    pmTolView = Named(new QMenu(this), "pmTolView");
    FTolViewGroup = new QActionGroup(pmTolView);
    for (int view = 0; view < 6; ++view) {
        auto* item = new QWidgetAction(pmTolView);
        item->setObjectName(QStringLiteral("miTolView%1").arg(view));
        item->setCheckable(true);
        item->setData(view);
        item->setDefaultWidget(new TTolViewItem(item, TolViewPicture(view)));
        FTolViewGroup->addAction(item);
        pmTolView->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { TolViewItemClick(item); });
    }
}

std::array<QLineEdit*, 8> TfrmEditDim::Edits() const
{
    return {edPrefix, edValue, edSuffix, edTolerance, edUpDeviation, edDownDeviation, edNotes, edDownText};
}

bool TfrmEditDim::ReadDimension()
{
    try {
        ReadDimXData();
        LoadDimensionValue();
        ModelToForm();
    } catch (...) {
        // The message of the refusal; the dialog does not open on a half-read model.
        forms::ShowException(std::current_exception());
        return false;
    }
    return true;
}

void TfrmEditDim::ModelToForm()
{
    const TDimTextRec& m = DimText;
    setWindowTitle(DimKindCaption(m.CurDim));
    const std::array<const QString*, 8> parts = {&m.Prefix, &m.Value,   &m.Suffix, &m.Tolerance,
                                                 &m.UpDev,  &m.DownDev, &m.Notes,  &m.DownText};
    const auto edits = Edits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(*parts[i]);
    ValueChanged();
    for (int slot = 0; slot < 3; ++slot)
        DrawSymbolButton(slot);
    DrawTolView();
    DrawKindImage();
    DrawBrackets();
    if (m.LinScale < 0 || m.LinScale == 0 || !std::isfinite(m.LinScale))
        pnlScale->setText(QStringLiteral("-"));
    else
        pnlScale->setText(FormatFloat(QStringLiteral("M 0.###:1"), 1 / m.LinScale));
}

void TfrmEditDim::FormToModel()
{
    TDimTextRec& m = DimText;
    const std::array<QString*, 8> parts = {&m.Prefix, &m.Value,   &m.Suffix, &m.Tolerance,
                                           &m.UpDev,  &m.DownDev, &m.Notes,  &m.DownText};
    const auto edits = Edits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        *parts[i] = edits[i]->text();
}

// ---- Signs ---------------------------------------------------------------------------------------------------

void TfrmEditDim::DrawSymbolButton(int Slot)
{
    QToolButton* b = btnSymbol.at(Slot);
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setBrush(Qt::transparent);
        p.setPen(b->palette().color(QPalette::ButtonText));
        DrawSymbolGlyph(p, QRect(0, 0, 16, 16), b->property("tag").toInt());
    }
    b->setIcon(QIcon(pm));
}

void TfrmEditDim::PopupSymbolMenu(int Slot)
{
    const int kind = DimText.Symbols.at(Slot).Kind;
    for (QAction* item : FSymbolGroup->actions())
        if (item->data().toInt() == kind)
            item->setChecked(true);
    FSymbolSlot = Slot;
    QToolButton* b = btnSymbol.at(Slot);
    pmSymbol->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void TfrmEditDim::SymbolItemClick(QAction* Item)
{
    pmSymbol->hide();
    const int kind = Item->data().toInt();
    if (kind < skNone || kind > SymbolKindHigh)
        return;
    TSymbol& s = DimText.Symbols.at(FSymbolSlot);
    // Redrawn on every way out, also when the character map fails.
    struct Redraw {
        TfrmEditDim* form;
        int slot;
        ~Redraw() { form->DrawSymbolButton(slot); }
    } redraw{this, FSymbolSlot};
    if (kind != skOther) {
        s.Kind = TSymbolKind(kind);
        Item->setChecked(true);
        return;
    }
    // A font that is not on this machine gives "": the map opens as TrueType, and the user picks an
    // installed font there.
    QString font = GetFontPath(s.Font);
    int number = s.Number;
    if (SelectChar(font, number)) {
        s.Kind = skOther;
        s.Font = QFileInfo(font).fileName();
        s.Number = number;
        Item->setChecked(true);
        return;
    }
    // Cancelled: the tick goes back to the slot's kind.
    for (QAction* item : FSymbolGroup->actions())
        if (item->data().toInt() == s.Kind)
            item->setChecked(true);
}

// ---- Insert items --------------------------------------------------------------------------------------------

void TfrmEditDim::CommonMenuShow()
{
    QWidget* edit = pmCommon->PopupComponent();
    FInserts = InsertItems(edit ? edit->property("tag").toInt() : 0);
    if (FInserts.empty()) {
        pmCommon->ClearCustomItems();
        return;
    }
    FillSymbolPopupMenu(*pmCommon, FInserts, [this](QAction* item) { InsertItemClick(item); });
    for (QAction* item : pmCommon->actions())
        if (dynamic_cast<TulxMenuItem*>(item))
            item->setObjectName(QStringLiteral("miInsert%1").arg(item->data().toInt()));
}

void TfrmEditDim::InsertItemClick(QAction* Item)
{
    const int row = Item->data().toInt();
    if (row < 0 || row >= int(FInserts.size()))
        return;
    const TMenuItemRec& r = FInserts[std::size_t(row)];
    if (auto* edit = qobject_cast<QLineEdit*>(pmCommon->PopupComponent()))
        edit->setText(r.Insert);
    if (r.Index < 0 || r.Index > 3)
        return;
    TSymbol& s = DimText.Symbols.at(std::size_t(r.Index));
    bool isShx = false;
    const int kind = FindSymbolKindByChar(r.Index, r.CharNum, isShx);
    if (kind >= 0) {
        s.Kind = TSymbolKind(kind);
        s.Number = isShx ? SymbolTable[kind].ShxShape : SymbolTable[kind].TtfChar;
    } else {
        s.Kind = skOther;
        s.Number = r.CharNum;
    }
    if (r.Index < 3)
        DrawSymbolButton(r.Index);
}

// ---- Value ---------------------------------------------------------------------------------------------------

void TfrmEditDim::ValueChanged()
{
    const QString text = edValue->text();
    DimText.ValueOverridden = !text.isEmpty() && text != u"<>" && text != DimText.ValueText;
    // Typed text in the window text colour, the measured value in the hot-light (link) colour.
    QPalette p = edValue->palette();
    p.setColor(QPalette::Text, palette().color(DimText.ValueOverridden ? QPalette::WindowText : QPalette::Link));
    edValue->setPalette(p);
}

void TfrmEditDim::ValueMouseLeave()
{
    if (!DimText.ValueOverridden)
        edValue->setText(DimText.ValueText);
}

bool TfrmEditDim::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == edValue && Event->type() == QEvent::Leave)
        ValueMouseLeave();
    return TCommandForm::eventFilter(Watched, Event);
}

// ---- Brackets, view, fit -------------------------------------------------------------------------------------

void TfrmEditDim::BracketsClick()
{
    DimText.BracketKind = DimText.BracketKind >= bkSquare ? bkNone : TBracketKind(DimText.BracketKind + 1);
    DrawBrackets();
}

void TfrmEditDim::DrawBrackets()
{
    btnBrackets->setIcon(QIcon(BracketPicture(DimText.BracketKind)));
}

void TfrmEditDim::DrawTolView()
{
    btnTolView->setIcon(QIcon(TolViewPicture(std::min<int>(DimText.TolView, 5))));
}

void TfrmEditDim::PopupTolViewMenu()
{
    for (QAction* item : FTolViewGroup->actions())
        item->setChecked(item->data().toInt() == DimText.TolView);
    pmTolView->popup(btnTolView->mapToGlobal(QPoint(0, btnTolView->height())));
}

void TfrmEditDim::TolViewItemClick(QAction* Item)
{
    pmTolView->hide();
    Item->setChecked(true);
    DimText.TolView = quint8(Item->data().toInt());
    DrawTolView();
    ApplyFitToForm();
}

void TfrmEditDim::ApplyFitToForm()
{
    quint8 view = DimText.TolView;
    bool symmetric = false;
    QString suffix, tolerance, up, down;
    FitToStrings(DimText.Fit, view, symmetric, suffix, tolerance, up, down);
    edSuffix->setText(suffix);
    edTolerance->setText(tolerance);
    edUpDeviation->setText(up);
    edDownDeviation->setText(down);
    if (view != DimText.TolView) {
        DimText.TolView = view;
        DrawTolView();
    }
    if (symmetric) {
        DimText.Symbols[2].Kind = skPlusMinus;
        DrawSymbolButton(2);
    }
}

void TfrmEditDim::DrawKindImage()
{
    const TFeaturesKind kind = DimText.Fit.Kind <= fkAsm ? DimText.Fit.Kind : fkHole;
    QPixmap pm(imKind->size());
    pm.fill(palette().color(QPalette::Window));
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(palette().color(QPalette::Shadow));
        p.drawRoundedRect(QRectF(pm.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QPixmap picture = FitKindPicture(kind);
        p.drawPixmap((pm.width() - picture.width()) / 2, (pm.height() - picture.height()) / 2, picture);
    }
    imKind->setPixmap(pm);
    imKind->setToolTip(KindHints[kind]);
}

double TfrmEditDim::FitNominal()
{
    TDimTextRec& m = DimText;
    m.Value = edValue->text();
    // A detail drawn at 1:2 shows twice its drawn length: the size shown is the one to look up.
    const double shown = m.LinScale > 0 ? m.Measurement * m.LinScale : m.Measurement;
    const QString value = ValueOrPlaceholder();
    if (value == u"<>")
        return shown;
    QString s = FixDecimalSeparator(value).trimmed();
    s.replace(FormatSettings().DecimalSeparator, u'.');
    bool ok = false;
    const double typed = s.toDouble(&ok);
    return ok && std::isfinite(typed) ? typed : shown;
}

void TfrmEditDim::SelFitClick()
{
    if (!QFileInfo::exists(DimText.FitsDbPath))
        return;
    DimText.Fit.Value = FitNominal();
    DimText.Fit.Precision = unsigned(std::max(0, DimText.Prec));
    if (SelectFit(DimText.FitsDbPath, DimText.Fit)) {
        ApplyFitToForm();
        DrawKindImage();
    }
}

// ---- OK ------------------------------------------------------------------------------------------------------

int TfrmEditDim::ApplyDimEdit()
{
    const Variant dim = DimText.CurDim;
    if (dim.IsClear())
        return cr::Done;
    bool overridden = false;
    QString old;
    try {
        FormToModel();
        old = dim.Get(u"TextOverride").ToString();
        dim.Put(u"TextOverride", BuildDimText());
        overridden = true;
        WriteDimXData(dim);
        return cr::Done;
    } catch (...) {
        // The record was refused: the override goes back, so the text and its record still agree.
        if (overridden)
            try {
                dim.Put(u"TextOverride", old);
            } catch (...) {
            }
    }
    return cr::DrawFailed;
}
