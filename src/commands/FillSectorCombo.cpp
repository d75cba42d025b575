#include "commands/FillSectorCombo.h"

#include "commands/CenterMarks.h"
#include "core/ulxNumericEdit.h"

#include <QPainter>
#include <QScopeGuard>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

constexpr int ImageSize = 14;
constexpr int ItemHeight = ImageSize + 2;
constexpr int SectorCount = 11;

class SectorDelegate : public QStyledItemDelegate {
public:
    explicit SectorDelegate(TFillSectorCombo* Combo) : QStyledItemDelegate(Combo), FCombo(Combo) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {ImageSize + 2, ItemHeight};
    }
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        Painter->save();
        FCombo->DrawItem(*Painter, Index.row(), Option.rect, Option.state & QStyle::State_Selected);
        Painter->restore();
    }

private:
    TFillSectorCombo* FCombo;
};

} // namespace

TulxNumericEdit* NewThreadStepEdit()
{
    auto* edit = new TulxNumericEdit;
    edit->setObjectName(QStringLiteral("edThreadStep"));
    edit->SetIntegersOnly(false);
    edit->SetDisplayFormat(QStringLiteral("0.0##"));
    SetThreadStep(edit, 1.0);
    return edit;
}

void SetThreadStep(TulxNumericEdit* Edit, double Step)
{
    Edit->SetFloatSettings(10, 0.01, 1.0, Step);
}

void TImageList::Draw(QPainter& Painter, int X, int Y, int Index) const
{
    if (Index >= 0 && Index < Count())
        Painter.drawPixmap(X, Y, FImages[Index]);
}

TImageList* NewFillSectorImages(QObject* Owner)
{
    auto* images = new TImageList(Owner, ImageSize, ImageSize);
    images->setObjectName(QStringLiteral("imlFillSector"));
    for (int sector = 0; sector < SectorCount; ++sector)
        images->Add(FillSectorPicture(sector, ImageSize));
    return images;
}

TFillSectorCombo::TFillSectorCombo(const TImageList* Images, QWidget* Parent) : QComboBox(Parent), FImages(Images)
{
    setObjectName(QStringLiteral("cbFillSector"));
    setItemDelegate(new SectorDelegate(this));
    setFixedWidth(65);
}

void TFillSectorCombo::DrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected) const
{
    Painter.fillRect(Rect, palette().color(QPalette::Base));
    if (Selected)
        Painter.fillRect(Rect, palette().color(QPalette::Highlight));
    FImages->Draw(Painter, Rect.left() + (Rect.width() - FImages->Width()) / 2, Rect.top() + 1, Index);
}

void TFillSectorCombo::Fill(int Sector)
{
    {
        // The list changes quietly; the end of the update also runs when something raises.
        const bool blocked = blockSignals(true);
        const auto unblock = qScopeGuard([&] { blockSignals(blocked); });
        for (int i = 0; i < SectorCount; ++i)
            addItem(QString::number(i));
    }
    setCurrentIndex(Sector >= 0 && Sector < count() ? Sector : -1);
}

void TFillSectorCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0)
        FImages->Draw(painter, field.left() + (field.width() - FImages->Width()) / 2,
                      field.top() + (field.height() - FImages->Height()) / 2, currentIndex());
}
