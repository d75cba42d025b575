#pragma once
// The controls the axes and holes dialogs share: the thread pitch edit and the sector box, an
// owner-drawn list of the eleven fill sectors, each item shown by its picture from the dialog's image
// list, its item index being the sector.

#include <QComboBox>
#include <QObject>
#include <QPixmap>

#include <vector>

class TulxNumericEdit;

// The thread pitch edit "edThreadStep" of both dialogs: fractional, no range check, 1 until the options
// fill it; SetThreadStep fills it with the bounds the dialogs give it.
TulxNumericEdit* NewThreadStepEdit();
void SetThreadStep(TulxNumericEdit* Edit, double Step);

// A list of same-sized pictures owned by a form.
class TImageList : public QObject {
public:
    TImageList(QObject* Owner, int Width, int Height) : QObject(Owner), FWidth(Width), FHeight(Height) {}
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }
    void Add(const QPixmap& Image) { FImages.push_back(Image); }
    const QPixmap& Image(int Index) const { return FImages.at(Index); }
    // Draws image Index with its top left corner at X, Y; nothing for an index outside the list.
    void Draw(QPainter& Painter, int X, int Y, int Index) const;

private:
    int FWidth, FHeight;
    std::vector<QPixmap> FImages;
};

// The image list "imlFillSector": the pictures of the sectors 0..10, 14 x 14 pixels.
TImageList* NewFillSectorImages(QObject* Owner);

class TFillSectorCombo : public QComboBox {
public:
    TFillSectorCombo(const TImageList* Images, QWidget* Parent = nullptr);
    // One item: the ground in the state's colour, the picture centred across and one pixel from the top.
    void DrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected) const;
    // The items "0" to "10", then the selected sector.
    void Fill(int Sector);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    const TImageList* FImages;
};
