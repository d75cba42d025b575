#pragma once
// The designations of cuts, views and sections: a cut line through any number of picked points with
// strokes at its ends and bends and a lettered view arrow at each end, a single lettered view arrow,
// or the caption above a view or section (legend with scale, turned or unfolded sign, turn angle).
// The dialog chooses the kind and the texts; the points are picked on the command line after OK.

#include "automation/Automation.h"
#include "commands/DraftingCommand.h"
#include "core/VeldorConst.h"

#include <QPixmap>

#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TulxAcArrowheadCombo;
class TulxNumericEdit;

// The runner of DrawSection.
CommandResult RunDrawSection();

// The letters offered for cuts and views, one character each, in the order of the list.
extern const QString SectionLetters;

// The pictures of the kind buttons and the caption sign buttons, Size pixels square, drawn in Color on a
// transparent ground.
QPixmap SectKindPicture(TSectKind Kind, int Size, const QColor& Color = Qt::black);
QPixmap SectSymbolPicture(TSectSymbol Symbol, int Size, const QColor& Color = Qt::black);

class TfrmSection : public TCommandForm {
public:
    TfrmSection();

    // The settings dialog may have changed the arrow length the check box names.
    void SettingsClosed() override;

    QGroupBox* gbMarkType;
    QToolButton* btnSection;
    QToolButton* btnView;
    QToolButton* btnMark;
    QTabWidget* pcMain;
    QWidget* tshParams;
    QWidget* tshArrow;
    QLabel* lblLetter;
    QComboBox* cbLetter;
    QCheckBox* chbFixedLeaderLen;
    QGroupBox* gbMark;
    QComboBox* cbLegend;
    QComboBox* cbScale;
    QToolButton* btnSymbolTurned;
    QToolButton* btnSymbolUnfolded;
    QLineEdit* edTurnAngle;
    QLabel* lblArrowSize;
    TulxNumericEdit* edArrowSize;
    QLabel* lblArrowhead;
    TulxAcArrowheadCombo* cbArrowhead;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnSettings;
    QToolButton* btnHelp;

private:
    using Point = automation::Variant;

    void BuildControls();
    void SetFixedLeaderLenCaption(const QString& Format);

    void OptionsToControls() override;
    void ControlsToOptions() override;
    CommandResult Draw() override;
    // Resolves the layers, line types and text style this run draws with.
    void PrepareLayers();

    // The cut: its points, then its strokes, arrows and letters.
    CommandResult DrawCut();
    static bool IsViewSideLeft(const THostPlane& G, const Point& P0, const Point& Pn, const Point& D);
    void AddBaseLine(const Point& Q1, const Point& Q2);
    void AddViewArrow(const Point& A, const Point& B, double a, bool AtStart, bool Left);
    void AddEndStroke(const Point& A, const Point& B, bool AtStart, bool Left);
    void AddBendStroke(const Point& Prev, const Point& Cur, const Point& Next);
    // A letter centred on L.
    void AddLetter(const Point& L);
    // A view arrow from its head to its tail.
    void AddArrow(const Point& Head, const Point& Tail);

    CommandResult DrawView();

    // The caption row, centred on its point.
    CommandResult DrawCaption();
    double LegendWidth() const;
    double AngleTextWidth() const;
    double SymbolWidth() const;
    void AddLeftText(const Point& P, const QString& Text);
    void AddSymbolPart(bool IsCircle, const Point& P, const Point& Q, double Radius);
    void AddSectSymbol(const Point& P);

    // The state of one run, shared by the routines above.
    const THostPlane* FPlane = nullptr;
    automation::Variant FSpace;
    QString FStyleName;
    QString FAngleText;
    QString FLegendText;
    double FR2 = 0;

    automation::Variant FBaseLayer;
    automation::Variant FLeaderLayer;
    automation::Variant FSymbolLayer;
    automation::Variant FTxtLayer;
    automation::Variant FTxtStyle;
    double FTxtHeight = 0;
    double FTxtWidth = 0;
    double FTxtOblique = 0;
    QString FBaseLTName;
    QString FLeaderLTName;
    QString FSymbolLTName;
    QString FTxtLTName;
};
