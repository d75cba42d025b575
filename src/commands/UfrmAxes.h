#pragma once
// The axes command: centre lines on selected circles and arcs (a circle may also get a thread arc and
// a solid fill of a sector), or axis lines through pairs of picked points, again and again.

#include "automation/Automation.h"
#include "commands/DraftingCommand.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TFillSectorCombo;
class TImageList;
class TulxNumericEdit;

// The runner of DrawAxes.
CommandResult RunDrawAxes();

class TfrmAxes : public TCommandForm {
public:
    TfrmAxes();

    QGroupBox* gbCirclesLines;
    QToolButton* btnCircles;
    QToolButton* btnLines;
    QGroupBox* gbParams;
    QCheckBox* chbThread;
    QLabel* lblThreadStep;
    TulxNumericEdit* edThreadStep;
    QCheckBox* chbFill;
    QLabel* lblFillSector;
    TFillSectorCombo* cbFillSector;
    TImageList* imlFillSector;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnSettings;
    QToolButton* btnHelp;

private:
    void BuildControls();
    // The check boxes follow the mode only when a mode button is pressed: the two-point mode clears
    // and disables them.
    void SetCirclesMode(bool Value);

    void OptionsToControls() override;
    void ControlsToOptions() override;
    CommandResult Draw() override;
    void PrepareLayers();
    CommandResult DrawCircleAxes();
    CommandResult DrawLineAxes();
    void AddCircleAxes(const automation::Variant& Entity);

    automation::Variant FAxesLayer;
    automation::Variant FThreadLayer;
    automation::Variant FFillLayer;
    QString FAxesLTName;
    QString FThreadLTName;
    QString FFillLTName;
};
