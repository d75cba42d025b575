#pragma once
// The holes command: the symbol of a drilled hole, seen from the top at each picked point or from the
// side between two picks, as often as the user keeps picking. A hole is simple, chamfered or stepped,
// through or blind, with optional thread lines, axes and (from the top) a sector fill.

#include "automation/Automation.h"
#include "commands/DraftingCommand.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TFillSectorCombo;
class TImageList;
class TulxNumericEdit;

// The runner of DrawHoles.
CommandResult RunDrawHoles();

class TfrmHoles : public TCommandForm {
public:
    TfrmHoles();

    QGroupBox* gbHoleTypes;
    QToolButton* btnThroughHole;
    QToolButton* btnClosedHole;
    QToolButton* btnChamferHole;
    QToolButton* btnSteppedHole;
    QGroupBox* gbView;
    QToolButton* btnTopView;
    QToolButton* btnSideView;
    QTabWidget* pctrlMain;
    QWidget* tsMainParams;
    QWidget* tsAddParams;
    QGroupBox* gbHoleParams;
    QLabel* lblHoleDia;
    TulxNumericEdit* edHoleDia;
    QLabel* lblHoleDep;
    TulxNumericEdit* edHoleDep;
    QLabel* lblHoleAng;
    TulxNumericEdit* edHoleAng;
    QGroupBox* gbGrooveParams;
    QLabel* lblGrooveDia;
    TulxNumericEdit* edGrooveDia;
    QLabel* lblGrooveDep;
    TulxNumericEdit* edGrooveDep;
    QLabel* lblGrooveAng;
    TulxNumericEdit* edGrooveAng;
    QCheckBox* chbThread;
    QLabel* lblThreadStep;
    TulxNumericEdit* edThreadStep;
    QCheckBox* chbFill;
    QLabel* lblFillSector;
    TFillSectorCombo* cbFillSector;
    QCheckBox* chbAxes;
    TImageList* imlFillSector;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnSettings;
    QToolButton* btnHelp;

private:
    void BuildControls();
    void ViewClick();
    // The cross-checks on leaving an edit: the hole stays narrower than its chamfer or step, and the
    // step shallower than the hole.
    void edHoleDiaExit();
    void edGrooveDiaExit();
    void edHoleDepExit();
    void edGrooveDepExit();
    // Edit gets Value when its range takes it; otherwise both edits show their opening values again.
    void CrossCheck(TulxNumericEdit* Edit, double Value);

    void OptionsToControls() override;
    void ControlsToOptions() override;
    CommandResult Draw() override;
    void PrepareLayers();
    CommandResult DrawTopView();
    CommandResult DrawSideView();

    automation::Variant FBaseLayer;
    automation::Variant FAxesLayer;
    automation::Variant FThreadLayer;
    automation::Variant FFillLayer;
    QString FBaseLTName;
    QString FAxesLTName;
    QString FThreadLTName;
    QString FFillLTName;
};
