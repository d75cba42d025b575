#pragma once
// The editor of where spaces go in a composed dimension text: a picture of the text's parts with eight
// slots between them; a click on a slot flips its bit (slot j is bit 7 - j). Only OK gives the byte back.

#include "forms/Forms.h"

#include <QLabel>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>

class QGroupBox;
class QPushButton;
class QToolButton;

// The picture of the parts and slots; scripts press a slot by its number ("imSpaces[0]"). With the
// focus, the arrows move a frame from slot to slot and Space flips the framed slot.
class TSpacesPicture : public QLabel, public forms::ItemControl {
public:
    explicit TSpacesPicture(QWidget* parent = nullptr);

    // The slot rectangles in the picture's pixels (left, top, right, bottom included).
    static const std::array<QRect, 8>& Slots();
    // The first slot holding the point; -1 for none.
    static int SlotAt(QPoint At);

    std::function<void(int Slot)> OnSlotClick;
    // The framed slot, the one Space flips.
    int CurrentSlot() const { return FCurrent; }

    QStringList ItemNames() const override;
    forms::ItemResult PressItem(const QString& item) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int FCurrent = 0;
};

class TfrmEditDimSpaces : public forms::Form {
public:
    explicit TfrmEditDimSpaces(QWidget* owner = nullptr);

    QGroupBox* gbDimSpaces;
    TSpacesPicture* imSpaces;
    QToolButton* btnHelp;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void Open(std::uint8_t Spaces);
    std::uint8_t Spaces() const { return FSpaces; }
    void FlipSlot(int Slot);
    // Draws the parts and the slots, red where a space goes.
    void DrawSpaces();

private:
    std::uint8_t FSpaces = 0;
};

// On OK: true and Spaces the edited byte. On Cancel: false and Spaces unchanged.
bool EditDimSpaces(std::uint8_t& Spaces);
