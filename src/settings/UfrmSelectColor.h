#pragma once
// The colour picker: the main colours, the palette, the typed colour and, when the caller allows them,
// ByLayer and ByBlock. It gives the chosen colour index back only on OK.

#include "forms/Forms.h"

#include <array>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TAcColorGrid;
class TAcColorLine;
class TCustomAcColorGrid;

class TfrmSelectColor : public forms::Form {
public:
    explicit TfrmSelectColor(QWidget* owner = nullptr);

    QGroupBox* GroupBox2;
    TAcColorLine* AcColorLine1;
    QGroupBox* GroupBox1;
    TAcColorGrid* AcColorGrid1;
    QStatusBar* sBar;
    std::array<QLabel*, 3> sBarPanels; // widths 144, 104, 48
    QGroupBox* gbColor;
    QLineEdit* edColor;
    QPushButton* btnByLayer;
    QPushButton* btnByBlock;
    QFrame* spOrgColor;
    QFrame* spNewColor;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The opening colour, whether ByLayer and ByBlock may be chosen; then Prepare.
    void Open(int Color, bool Extended);
    int SelColor() const { return FSelColor; }
    int OrgColor() const { return FOrgColor; }
    // Shows FSelColor in the edit, both palette controls and the new square.
    void ShowSelColor();
    // What Enter in the edit (or leaving it with a typed text) does.
    void ColorEntered();

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void BuildControls();
    void Prepare();
    void GridMouseDown(TCustomAcColorGrid* Grid, TCustomAcColorGrid* Other);
    void GridMouseMove(TCustomAcColorGrid* Grid);
    void GridMouseLeave();

    int FOrgColor = 7;
    int FSelColor = 7;
    bool FExtended = false;
};

// On OK: true and Color the chosen index (0 ByBlock and 256 ByLayer only when AllowByLayerBlock). On
// Cancel, Esc or the close box: false and Color unchanged.
bool SelectAcColor(const QString& Caption, bool AllowByLayerBlock, int& Color);

// How a colour index is shown on a square or swatch: ByBlock and ByLayer as colour 7.
QColor AciSquareColor(int Aci);
