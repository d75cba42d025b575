#pragma once
// The item-number command: a leader to a column of underlined numbers joined by an edge line on the
// leader's side, placed as one anonymous block marked by two hidden attributes. A placed callout can be
// picked from the dialog, edited and rebuilt where it stands.

#include "automation/Automation.h"
#include "commands/DraftingCommand.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TTempBlock;
class TulxAcArrowheadCombo;
class TulxNumericEdit;

// The runner of DrawPositions.
CommandResult RunDrawPositions();

class TfrmPositions : public TCommandForm {
public:
    // The modal result with which the dialog asks for a pick in the drawing.
    static constexpr int mrPick = 4;

    TfrmPositions();

    // Lets the user pick a placed callout and loads its numbers; a failed pick changes nothing.
    void PickBlockToEdit();

    QGroupBox* gbText;
    QPlainTextEdit* memContent;
    QToolButton* btnInherit;
    QToolButton* btnDelete;
    QToolButton* btnUp;
    QToolButton* btnDown;
    QGroupBox* gbArrow;
    QLabel* lblArrowSize;
    TulxNumericEdit* edArrowSize;
    QLabel* lblArrowhead;
    TulxAcArrowheadCombo* cbArrowhead;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnSettings;
    QToolButton* btnHelp;

private:
    void BuildControls();
    void OptionsToControls() override;
    void ControlsToOptions() override;
    CommandResult Draw() override;
    void PrepareLayers();
    // The definition's content (attributes, underlines, edge line); returns the column width W.
    double BuildPositionsBlock(TTempBlock& Block, bool OnTheLeft);
    void AddPosAttribute(const QString& Value, const QString& Tag, const automation::Variant& Point, bool Invisible);
    void AddPosLine(const automation::Variant& P1, const automation::Variant& P2);
    CommandResult DrawNewPositions();
    CommandResult RedrawPickedBlock();
    void btnInheritClick();
    void btnDeleteClick();
    void btnUpClick();
    void btnDownClick();
    void SwapLines(int A, int B);
    QStringList Lines() const;
    void SetLines(const QStringList& Lines);
    // True, after "Позиции не введены." on the command line, when the list holds nothing but blanks.
    bool NothingEntered() const;

    automation::Variant FTxtLayer;
    automation::Variant FTxtStyle;
    automation::Variant FLeaderLayer;
    double FTxtHeight = 0;
    double FTxtWidth = 0;
    double FTxtOblique = 0;
    QString FTxtLTName;
    QString FLeaderLTName;
    automation::Variant FBlock; // the definition being built

    automation::Variant FInheritBlockRef;
    bool FInheritBlockValid = false;
    automation::Variant FInheritBlockInsPt;
    bool FInheritBlockOnTheLeft = false;
    double FInheritBlockWidth = 0;
};
