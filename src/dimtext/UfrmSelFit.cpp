#include "dimtext/UfrmSelFit.h"

#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "core/ulxMath.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kHelpContext = 1150;
// The width of each list and edit column.
constexpr int kColumnWidth = 128;
const QString kDeviationFormat = QStringLiteral("+0.0#####;-0.0#####;0");

QLineEdit* LabelledEdit(const QString& name, const QString& caption, QGridLayout* grid, int row, int column)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    auto* label = new QLabel(caption);
    label->setObjectName(name + QStringLiteral("Label"));
    label->setBuddy(edit);
    QPalette face = edit->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    edit->setPalette(face);
    grid->addWidget(label, row, column);
    grid->addWidget(edit, row + 1, column);
    return edit;
}

int ItemId(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

QString ItemText(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item ? item->text() : QString();
}

// Rounds to the given decimals, halves to even.
double RoundTo(double value, unsigned decimals)
{
    const double factor = std::pow(10.0, -static_cast<double>(decimals));
    return std::nearbyint(value / factor) * factor;
}

// The four lists stand side by side, each with a selected row: only the list with the focus shows its
// row in the selection colour, the others in grey, so that the focus can be seen.
class TFocusShown : public QObject {
public:
    explicit TFocusShown(QListWidget* list) : QObject(list)
    {
        list->installEventFilter(this);
        Show(list, false);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            Show(static_cast<QListWidget*>(watched), event->type() == QEvent::FocusIn);
        return false;
    }

private:
    static void Show(QListWidget* list, bool focused)
    {
        QPalette colours = QApplication::palette(list);
        if (!focused)
            for (const auto group : {QPalette::Active, QPalette::Inactive}) {
                colours.setColor(group, QPalette::Highlight, colours.color(group, QPalette::Button).darker(120));
                colours.setColor(group, QPalette::HighlightedText, colours.color(group, QPalette::Text));
            }
        list->setPalette(colours);
    }
};

} // namespace

TfrmSelFit::TfrmSelFit(const QString& DbFile, const TFitRec& Fit, QWidget* owner)
    : forms::Form(owner), FFitRec(Fit), FValue(Fit.Value)
{
    SetPlacement(Placement::OwnerCenter);
    if (!dmFits)
        throw db::Error(QStringLiteral("Модуль данных допусков не создан"));
    BuildControls();
    edValue->setText(FormatValue(FValue));

    btnHole->setChecked(Fit.Kind == fkHole);
    btnShaft->setChecked(Fit.Kind == fkShaft);
    btnAsm->setChecked(Fit.Kind == fkAsm);

    FHole.qDev = &dmFits->qHoleDev;
    FHole.qGrade = &dmFits->qHoleGrade;
    FHole.qLimits = &dmFits->qHoleLimits;
    FShaft.qDev = &dmFits->qShaftDev;
    FShaft.qGrade = &dmFits->qShaftGrade;
    FShaft.qLimits = &dmFits->qShaftLimits;
    // Its result is not looked at: a database that did not open fails at the first list.
    dmFits->OpenFitsDatabase(DbFile, {fkHole, fkShaft});

    FillById(lbHoleDev, *FHole.qDev, QStringLiteral("Deviation"), Fit.HoleDevID);
    FillById(lbHoleGrade, *FHole.qGrade, QStringLiteral("Grade"), Fit.HoleGradeID);
    ShowLimits(FHole);
    FillById(lbShaftDev, *FShaft.qDev, QStringLiteral("Deviation"), Fit.ShaftDevID);
    FillById(lbShaftGrade, *FShaft.qGrade, QStringLiteral("Grade"), Fit.ShaftGradeID);
    ShowLimits(FShaft);
}

void TfrmSelFit::BuildControls()
{
    setObjectName(QStringLiteral("frmSelFit"));
    setWindowTitle(QStringLiteral("Допуски"));
    setFont(QFont(QStringLiteral("Tahoma")));

    auto kindButton = [](const char* name, const QString& caption) {
        auto* b = new QToolButton;
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    btnHole = kindButton("btnHole", QStringLiteral("Отверстие"));
    btnShaft = kindButton("btnShaft", QStringLiteral("Вал"));
    btnAsm = kindButton("btnAsm", QStringLiteral("Сборка"));
    // One group in which every button may be up: pressing one releases the others.
    for (QToolButton* b : {btnHole, btnShaft, btnAsm})
        connect(b, &QToolButton::toggled, this, [this, b](bool down) {
            if (!down)
                return;
            for (QToolButton* other : {btnHole, btnShaft, btnAsm})
                if (other != b)
                    other->setChecked(false);
        });

    edValue = new QLineEdit;
    edValue->setObjectName(QStringLiteral("edValue"));
    QFont valueFont(QStringLiteral("Tahoma"));
    valueFont.setPixelSize(13);
    edValue->setFont(valueFont);
    edValue->setFixedWidth(kColumnWidth);
    connect(edValue, &QLineEdit::returnPressed, this, [this] { ValueEntered(); });

    auto* top = new QHBoxLayout;
    top->addWidget(btnHole);
    top->addWidget(btnShaft);
    top->addWidget(btnAsm);
    top->addStretch();
    top->addWidget(edValue);

    gbHole = BuildSide(QStringLiteral(" Отверстие "), QStringLiteral("Hole"), FHole);
    gbShaft = BuildSide(QStringLiteral(" Вал "), QStringLiteral("Shaft"), FShaft);
    lbHoleDev = FHole.lbDev;
    lbHoleGrade = FHole.lbGrade;
    edHoleUpDev = FHole.edUpDev;
    edHoleDownDev = FHole.edDownDev;
    edHoleMaxValue = FHole.edMaxValue;
    edHoleMinValue = FHole.edMinValue;
    lbShaftDev = FShaft.lbDev;
    lbShaftGrade = FShaft.lbGrade;
    edShaftUpDev = FShaft.edUpDev;
    edShaftDownDev = FShaft.edDownDev;
    edShaftMaxValue = FShaft.edMaxValue;
    edShaftMinValue = FShaft.edMinValue;
    auto* sides = new QHBoxLayout;
    sides->addWidget(gbHole);
    sides->addWidget(gbShaft);

    btnOk = new QPushButton(QStringLiteral("Ок"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter belongs to the size field, so no button takes it.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    SetButtonResult(btnOk, forms::mrOk);
    SetButtonResult(btnCancel, forms::mrCancel);
    SetCancelButton(btnCancel);
    btnHelp = new QToolButton;
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setText(QStringLiteral("Справка"));
    SetHelpContext(kHelpContext); // F1 opens the topic as well
    SetHelpButton(btnHelp);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnHelp);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a dialog border: not resizable
    layout->addLayout(top);
    layout->addLayout(sides);
    layout->addLayout(bottom);
}

QGroupBox* TfrmSelFit::BuildSide(const QString& caption, const QString& prefix, TSide& side)
{
    auto* box = new QGroupBox(caption);
    box->setObjectName(QStringLiteral("gb") + prefix);
    auto* grid = new QGridLayout(box);
    side.lbDev = new QListWidget;
    side.lbDev->setObjectName(QStringLiteral("lb%1Dev").arg(prefix));
    side.lbGrade = new QListWidget;
    side.lbGrade->setObjectName(QStringLiteral("lb%1Grade").arg(prefix));
    // Columns as wide as their captions need: the dialog fits a small screen.
    for (QListWidget* list : {side.lbDev, side.lbGrade}) {
        list->setFixedSize(kColumnWidth, 160);
        new TFocusShown(list);
    }
    grid->setContentsMargins(6, 2, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    grid->addWidget(side.lbDev, 0, 0);
    grid->addWidget(side.lbGrade, 0, 1);
    side.edUpDev =
        LabelledEdit(QStringLiteral("ed%1UpDev").arg(prefix), QStringLiteral("верхнее отклонение"), grid, 1, 0);
    side.edDownDev =
        LabelledEdit(QStringLiteral("ed%1DownDev").arg(prefix), QStringLiteral("нижнее отклонение"), grid, 3, 0);
    side.edMaxValue =
        LabelledEdit(QStringLiteral("ed%1MaxValue").arg(prefix), QStringLiteral("макс. размер"), grid, 1, 1);
    side.edMinValue =
        LabelledEdit(QStringLiteral("ed%1MinValue").arg(prefix), QStringLiteral("мин. размер"), grid, 3, 1);
    side.edUpDev->setReadOnly(true);
    side.edDownDev->setReadOnly(true);
    connect(side.lbDev, &QListWidget::currentRowChanged, this, [this, &side] { DevClick(side); });
    connect(side.lbGrade, &QListWidget::currentRowChanged, this, [this, &side] { GradeClick(side); });
    return box;
}

// Walks the query into the list, each item carrying its row ID, the query's moves told to nobody; the list
// position of the first row that is wanted, -1 when none is.
int TfrmSelFit::Fill(QListWidget* list, db::Query& query, const QString& field,
                     const std::function<bool(const db::Query&)>& wanted)
{
    list->clear();
    int found = -1;
    query.DisableControls();
    try {
        for (query.First(); !query.Eof(); query.Next()) {
            auto* item = new QListWidgetItem(query.FieldByName(field).toString(), list);
            item->setData(Qt::UserRole, query.FieldByName(QStringLiteral("ID")));
            if (found < 0 && wanted(query))
                found = list->count() - 1;
        }
    } catch (...) {
        query.EnableControls();
        throw;
    }
    query.EnableControls();
    return found;
}

// The list with the wanted row selected and made current, else the first.
void TfrmSelFit::FillById(QListWidget* list, db::Query& query, const QString& field, int wantedId)
{
    const QSignalBlocker detached(list);
    const int row = Fill(list, query, field, [wantedId](const db::Query& q) {
        return q.FieldByName(QStringLiteral("ID")).toInt() == wantedId;
    });
    if (row >= 0) {
        list->setCurrentRow(row);
        query.Locate(QStringLiteral("ID"), wantedId);
    } else {
        list->setCurrentRow(0);
        query.First();
    }
}

// The grade list of the deviation now current, keeping the grade number shown before where it exists; the
// grade click that follows makes the row current.
void TfrmSelFit::FillGradesByNumber(TSide& side)
{
    const QSignalBlocker detached(side.lbGrade);
    const int row = Fill(side.lbGrade, *side.qGrade, QStringLiteral("Grade"), [this](const db::Query& q) {
        return q.FieldByName(QStringLiteral("Grade")).toInt() == FGrade;
    });
    side.lbGrade->setCurrentRow(row >= 0 ? row : 0);
}

void TfrmSelFit::DevClick(TSide& side)
{
    FGrade = side.qGrade->FieldByName(QStringLiteral("Grade")).toInt();
    side.qDev->Locate(QStringLiteral("ID"), ItemId(side.lbDev));
    FillGradesByNumber(side);
    GradeClick(side);
}

void TfrmSelFit::GradeClick(TSide& side)
{
    if (side.lbGrade->currentItem())
        side.qGrade->Locate(QStringLiteral("ID"), ItemId(side.lbGrade));
    ShowLimits(side);
}

void TfrmSelFit::ShowLimits(TSide& side)
{
    // The size as the search writes it: fifteen significant digits.
    const double size = QString::number(FValue, 'g', 15).toDouble();
    const bool found = side.qLimits->Locate([size](const db::Query& q) {
        return q.FieldByName(QStringLiteral("HighInt")).toDouble() >= size &&
               q.FieldByName(QStringLiteral("LowInt")).toDouble() <= size;
    });
    side.UpDev = found ? side.qLimits->FieldByName(QStringLiteral("HighDev")).toDouble() : 0;
    side.DownDev = found ? side.qLimits->FieldByName(QStringLiteral("LowDev")).toDouble() : 0;
    side.edUpDev->setText(FormatFloat(kDeviationFormat, side.UpDev));
    side.edDownDev->setText(FormatFloat(kDeviationFormat, side.DownDev));
    const double nominal = RoundTo(FValue, FFitRec.Precision);
    side.edMaxValue->setText(FormatFloat(QString(), nominal + side.UpDev));
    side.edMinValue->setText(FormatFloat(QString(), nominal + side.DownDev));
}

void TfrmSelFit::ValueEntered()
{
    const QString text = edValue->text();
    if (text.isEmpty())
        return;
    QString number = FixDecimalSeparator(text);
    number.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    if (ok && std::isfinite(value))
        FValue = std::abs(value);
    if (FValue == 0)
        return;
    edValue->setText(FormatValue(FValue));
    GradeClick(FHole);
    GradeClick(FShaft);
}

QString TfrmSelFit::FormatValue(double value) const
{
    QString text = QString::asprintf("%.*f", static_cast<int>(FFitRec.Precision), value);
    return text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

TFitRec TfrmSelFit::Result() const
{
    TFitRec fit = FFitRec;
    if (btnHole->isChecked())
        fit.Kind = fkHole;
    else if (btnShaft->isChecked())
        fit.Kind = fkShaft;
    else if (btnAsm->isChecked())
        fit.Kind = fkAsm;
    // The deviations shown: with no row for the size, 0 and 0, not those of some other row.
    fit.HoleTolCls = ItemText(lbHoleDev) + ItemText(lbHoleGrade);
    fit.HoleUpDev = FHole.UpDev;
    fit.HoleDownDev = FHole.DownDev;
    fit.HoleDevID = ItemId(lbHoleDev);
    fit.HoleGradeID = ItemId(lbHoleGrade);
    fit.ShaftTolCls = ItemText(lbShaftDev) + ItemText(lbShaftGrade);
    fit.ShaftUpDev = FShaft.UpDev;
    fit.ShaftDownDev = FShaft.DownDev;
    fit.ShaftDevID = ItemId(lbShaftDev);
    fit.ShaftGradeID = ItemId(lbShaftGrade);
    return fit;
}

bool SelectFit(const QString& DbFile, TFitRec& Fit)
{
    TfrmSelFit form(DbFile, Fit);
    if (form.ShowModal() != forms::mrOk)
        return false;
    Fit = form.Result();
    return true;
}
