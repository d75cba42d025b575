#include "dimtext/UfrmAcCharMap.h"

#include "core/ulxAcadIntf.h"
#include "core/ulxFontIcons.h"
#include "core/ulxShxCanvas.h"
#include "core/ulxShxFont.h"
#include "core/ulxShxUtils.h"
#include "core/ulxTtfUtils.h"
#include "core/ulxUtils.h"
#include "forms/Messages.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kHelpContext = 1140;
constexpr int kPreviewSize = 137;

// "%d [0x%.4x]"
QString NumberText(int N)
{
    return QStringLiteral("%1 [0x%2]")
        .arg(N)
        .arg(QString::number(static_cast<unsigned>(N), 16).rightJustified(4, u'0'));
}

// Keeps the shared SHX font's height and cell offsets over a drawing that fits the font anew.
class KeepShxFit {
public:
    KeepShxFit() : FHeight(ShxFont->Height()), FX(ShxCellOffsetX), FY(ShxCellOffsetY) {}
    ~KeepShxFit()
    {
        ShxFont->SetHeight(FHeight);
        ShxCellOffsetX = FX;
        ShxCellOffsetY = FY;
    }
    KeepShxFit(const KeepShxFit&) = delete;
    KeepShxFit& operator=(const KeepShxFit&) = delete;

private:
    double FHeight;
    int FX, FY;
};

} // namespace

// ---- The grid ------------------------------------------------------------------------------------------

class TCharGrid::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Rows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : ColCount; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    void SetRows(int ARows)
    {
        beginResetModel();
        Rows = ARows;
        endResetModel();
    }
    int Rows = 0;
};

class TCharGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TCharGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setBrush(selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        painter->fillRect(option.rect, painter->brush());
        if (FGrid->OnDrawCell)
            FGrid->OnDrawCell(*painter, option.rect, index.column(), index.row());
        painter->restore();
    }

private:
    TCharGrid* FGrid;
};

TCharGrid::TCharGrid(QWidget* parent) : QTableView(parent), FModel(new Model(this))
{
    setModel(FModel);
    setItemDelegate(new Delegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(CellSize);
    verticalHeader()->setDefaultSectionSize(CellSize);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabKeyNavigation(false);
}

int TCharGrid::RowCount() const
{
    return FModel->Rows;
}

void TCharGrid::SetRowCount(int Rows)
{
    FQuiet = true;
    FModel->SetRows(std::max(Rows, 1));
    FQuiet = false;
}

void TCharGrid::SetCurrentCell(int ACol, int ARow)
{
    FQuiet = true;
    const QModelIndex index = FModel->index(ARow, ACol);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    FQuiet = false;
}

void TCharGrid::SetTopRow(int ARow)
{
    scrollTo(FModel->index(ARow, 0), QAbstractItemView::PositionAtTop);
}

void TCharGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (!FQuiet && current.isValid() && OnSelectCell && !OnSelectCell(current.column(), current.row())) {
        // A cell without a character is not taken: the previous one stays.
        FQuiet = true;
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
        FQuiet = false;
        return;
    }
    QTableView::currentChanged(current, previous);
}

QString TCharGrid::CellText() const
{
    return QStringLiteral("%1,%2").arg(Col()).arg(Row());
}

bool TCharGrid::ParseCell(const QString& Text, int& ACol, int& ARow) const
{
    const QStringList parts = Text.split(u',');
    bool okCol = false, okRow = false;
    ACol = parts.size() == 2 ? parts[0].trimmed().toInt(&okCol) : -1;
    ARow = parts.size() == 2 ? parts[1].trimmed().toInt(&okRow) : -1;
    return okCol && okRow && ACol >= 0 && ACol < ColCount && ARow >= 0 && ARow < RowCount();
}

void TCharGrid::SetCellText(const QString& Text)
{
    int col = 0, row = 0;
    if (ParseCell(Text, col, row))
        setCurrentIndex(FModel->index(row, col));
}

QStringList TCharGrid::ItemNames() const
{
    QStringList names;
    for (int row = 0; row < RowCount() && names.size() < 1000; ++row)
        for (int col = 0; col < ColCount; ++col)
            names << QStringLiteral("%1,%2").arg(col).arg(row);
    return names;
}

forms::ItemResult TCharGrid::PressItem(const QString& Item)
{
    int col = 0, row = 0;
    if (!ParseCell(Item, col, row))
        return forms::ItemResult::NoItem;
    const QModelIndex cell = FModel->index(row, col);
    setCurrentIndex(cell);
    if (currentIndex() != cell)
        return forms::ItemResult::Disabled;
    scrollTo(cell);
    return forms::ItemResult::Done;
}

// ---- The form ------------------------------------------------------------------------------------------

TfrmAcCharMap::TfrmAcCharMap(QWidget* owner) : forms::Form(owner)
{
    SetPlacement(Placement::OwnerCenter);
    BuildControls();
}

void TfrmAcCharMap::BuildControls()
{
    setFont(QFont(QStringLiteral("Tahoma")));
    ilFonts = FontIcons();

    lblFontName = new QLabel(QStringLiteral("Шрифт:"));
    lblFontName->setObjectName(QStringLiteral("lblFontName"));
    cbFontNames = new QComboBox;
    cbFontNames->setObjectName(QStringLiteral("cbFontNames"));
    cbFontNames->setMaxVisibleItems(32);
    cbFontNames->setIconSize(QSize(16, 16));
    lblFontName->setBuddy(cbFontNames);

    dgCharMap = new TCharGrid;
    dgCharMap->setObjectName(QStringLiteral("dgCharMap"));
    const int frame = 2 * dgCharMap->frameWidth();
    dgCharMap->setFixedSize(TCharGrid::ColCount * TCharGrid::CellSize + frame + 17, 8 * TCharGrid::CellSize + frame);

    pnlChar = new QFrame;
    pnlChar->setObjectName(QStringLiteral("pnlChar"));
    pnlChar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlChar->setFixedSize(kPreviewSize, kPreviewSize);
    imChar = new QLabel;
    imChar->setObjectName(QStringLiteral("imChar"));
    const int inner = kPreviewSize - 2 * pnlChar->frameWidth();
    imChar->setFixedSize(inner, inner);
    auto* charLayout = new QVBoxLayout(pnlChar);
    charLayout->setContentsMargins(pnlChar->frameWidth(), pnlChar->frameWidth(), pnlChar->frameWidth(),
                                   pnlChar->frameWidth());
    charLayout->addWidget(imChar);

    const auto panel = [](const char* name) {
        auto* l = new QLabel;
        l->setObjectName(QLatin1StringView(name));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setFixedWidth(kPreviewSize);
        return l;
    };
    pnlNum = panel("pnlNum");
    pnlCharNum = panel("pnlCharNum");

    btnOk = new QPushButton(QStringLiteral("Ок"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QToolButton;
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setText(QStringLiteral("Справка"));
    btnHelp->setAutoRaise(true);
    SetButtonResult(btnOk, forms::mrOk);
    SetButtonResult(btnCancel, forms::mrCancel);
    // Enter cancels as well: Cancel is the default button.
    SetDefaultButton(btnCancel);
    SetCancelButton(btnCancel);
    SetHelpContext(kHelpContext);
    SetHelpButton(btnHelp);

    auto* top = new QHBoxLayout;
    top->addWidget(lblFontName);
    top->addWidget(cbFontNames, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(pnlChar);
    side->addWidget(pnlNum);
    side->addWidget(pnlCharNum);
    side->addStretch(1);
    side->addWidget(btnOk);
    side->addWidget(btnCancel);
    side->addWidget(btnHelp);
    auto* body = new QHBoxLayout;
    body->addWidget(dgCharMap);
    body->addLayout(side);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(body);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    dgCharMap->OnDrawCell = [this](QPainter& p, const QRect& r, int c, int row) { DrawCell(p, r, c, row); };
    dgCharMap->OnSelectCell = [this](int c, int row) { return SelectCell(c, row); };
    connect(cbFontNames, &QComboBox::activated, this, forms::Guarded([this] { FontChange(); }));
    btnCancel->setFocus();
}

void TfrmAcCharMap::Open(const QString& FontFile, int CharNum)
{
    FPainting = false;
    FCurTtf = IsTrueTypeFontFile(FontFile);
    FFontName = FontFile;
    setWindowTitle(QStringLiteral("Таблица символов [") + FontFile + u']');

    cbFontNames->clear();
    int selected = -1;
    const QString fileName = QFileInfo(FontFile).fileName();
    if (FontList) {
        for (std::size_t i = 0; i < FontList->size(); ++i) {
            const TFontEntry& e = (*FontList)[i];
            cbFontNames->addItem(ilFonts[e.Folder >= 0 ? 1 : 0], e.Name, e.Folder);
            if (selected < 0 && e.Name.compare(fileName, Qt::CaseInsensitive) == 0)
                selected = int(i);
        }
    }
    cbFontNames->setCurrentIndex(cbFontNames->count() ? std::max(selected, 0) : -1);
    FCharNum = 0;

    int position = -1;
    if (FCurTtf) {
        LoadTtfRanges();
        position = TtfRanges->GetCharIdx(CharNum);
    } else {
        LoadShxCharMap();
        ShxFont->SetArcSmoothness(16);
        position = CharNum >= 0 && CharNum <= 0xFFFF ? ShxFont->GetShapeIndex(std::uint16_t(CharNum)) : -1;
    }
    if (position >= 1)
        SelectMapCell(position % TCharGrid::ColCount, position / TCharGrid::ColCount);
    else
        SelectMapCell(0, 0);
}

void TfrmAcCharMap::LoadTtfRanges()
{
    if (!FontList || FontList->empty())
        return;
    std::vector<TTtfRange> ranges;
    int count = 0;
    // A family without ranges shows none rather than the codes of the font shown before.
    TtfRanges->Clear();
    if (GetFamilyRanges(FFontName, ranges))
        for (const TTtfRange& r : ranges) {
            TtfRanges->Add(r);
            count += r.Count;
        }
    dgCharMap->SetRowCount((count - 1) / TCharGrid::ColCount + 1);
    FPainting = true;
    dgCharMap->viewport()->update();
}

void TfrmAcCharMap::LoadShxCharMap()
{
    ShxFont->LoadFromFile(FFontName);
    dgCharMap->SetRowCount((ShxFont->Count() - 1) / TCharGrid::ColCount + 1);
    FitShxFontToCell(TCharGrid::CellSize, TCharGrid::CellSize);
    FPainting = true;
    dgCharMap->viewport()->update();
}

void TfrmAcCharMap::FontChange()
{
    if (cbFontNames->count() == 0 || cbFontNames->currentIndex() < 0)
        return;
    const int index = cbFontNames->currentIndex();
    FCurTtf = IsTrueTypeFontFile(cbFontNames->itemText(index));
    FFontName = GetFontFileName(index);
    FPainting = false;
    // The code of the font shown before is no character of this one.
    FCharNum = 0;
    if (FCurTtf)
        LoadTtfRanges();
    else
        LoadShxCharMap();
    SelectMapCell(0, 0);
}

void TfrmAcCharMap::DrawCell(QPainter& Canvas, const QRect& Rect, int ACol, int ARow)
{
    if (!FPainting || !FontList || FontList->empty())
        return;
    const int position = ARow * TCharGrid::ColCount + ACol;
    if (FCurTtf) {
        const int code = TtfRanges->GetCharNum(position);
        if (code < 1)
            return;
        QFont font = Canvas.font();
        font.setFamily(FFontName);
        font.setPixelSize(TCharGrid::CellSize - 8);
        Canvas.setFont(font);
        const char32_t c = char32_t(code);
        Canvas.drawText(Rect, Qt::AlignCenter | Qt::TextSingleLine, QString::fromUcs4(&c, 1));
    } else if (position < ShxFont->Count()) {
        TShxPainterCanvas canvas(Canvas);
        DrawShxShapeToBitmap(canvas, Rect, position, TCharGrid::CellSize, TCharGrid::CellSize);
    }
}

bool TfrmAcCharMap::SelectCell(int ACol, int ARow)
{
    const int position = ARow * TCharGrid::ColCount + ACol;
    int code = 0;
    if (FCurTtf) {
        code = TtfRanges->GetCharNum(position);
        if (code < 1)
            return false;
    } else {
        if (position < 0 || position >= ShxFont->Count())
            return false;
        code = ShxFont->GetShape(position)->Number;
    }
    FCharNum = code;
    pnlNum->setText(NumberText(position));
    pnlCharNum->setText(NumberText(code));
    DrawPreview(position);
    return true;
}

void TfrmAcCharMap::DrawPreview(int Position)
{
    const int w = imChar->width(), h = imChar->height();
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setBrush(Qt::white);
        p.setPen(Qt::black);
        if (FCurTtf) {
            DrawTtfChar(p, FFontName, char32_t(FCharNum), w, h);
        } else {
            // The whole font fits the preview, so that previews of different characters share one scale.
            const KeepShxFit keep;
            FitShxFontToCell(w, h);
            TShxPainterCanvas canvas(p);
            DrawShxShapeToBitmap(canvas, QRect(0, 0, w, h), Position, w, h);
        }
    }
    imChar->setPixmap(QPixmap::fromImage(image));
}

void TfrmAcCharMap::SelectMapCell(int ACol, int ARow)
{
    if (ACol < 0 || ACol >= TCharGrid::ColCount)
        ACol = 0;
    if (ARow < 0 || ARow >= dgCharMap->RowCount())
        ARow = 0;
    dgCharMap->SetCurrentCell(ACol, ARow);
    dgCharMap->SetTopRow(ARow);
    SelectCell(ACol, ARow);
}

bool SelectChar(QString& FontFile, int& CharNum)
{
    auto form = std::make_unique<TfrmAcCharMap>();
    form->Open(FontFile, CharNum);
    if (form->ShowModal() != forms::mrOk)
        return false;
    // A map without characters has nothing to give.
    if (form->CharNum() < 1)
        return false;
    FontFile = form->FontName();
    CharNum = form->CharNum();
    return true;
}
