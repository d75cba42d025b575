#pragma once
// The marking and stamping command: a leader from the part to a circle (marking) or an equilateral
// triangle (stamping) with the technical-requirements item inside the sign and the short code of the
// content and the method along the leader. The dialog sets them; the points are picked after OK.

#include "automation/Automation.h"
#include "commands/DraftingCommand.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TulxAcArrowheadCombo;
class TulxNumericEdit;

// The runner of DrawLabeling.
CommandResult RunDrawLabeling();

// The code of a list entry "code - meaning": the text before its first " - ", or all of it.
QString CodeOf(const QString& S);

class TfrmLabeling : public TCommandForm {
public:
    TfrmLabeling();

    QGroupBox* gbLeaderType;
    QToolButton* btnLabeling;
    QToolButton* btnStamping;
    QFrame* Bevel1;
    QLabel* lblContent;
    QComboBox* cbContent;
    QLabel* lblMethod;
    QComboBox* cbMethod;
    QLabel* lblItem;
    QComboBox* cbItem;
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
    // The content list of the kind whose button is down; the text shown stays.
    void FillContentList();
    void OptionsToControls() override;
    void ControlsToOptions() override;
    CommandResult Draw() override { return DrawLabelingSign(); }
    void PrepareLayers();
    CommandResult DrawLabelingSign();
    void AddEntities(const automation::Variant& P1, const automation::Variant& P2);

    QString FContent; // the code text
    automation::Variant FLeaderLayer;
    automation::Variant FSymbolLayer;
    automation::Variant FTxtLayer;
    automation::Variant FTxtStyle;
    double FTxtHeight = 0;
    double FTxtWidth = 0;
    double FTxtOblique = 0;
    QString FLeaderLTName;
    QString FSymbolLTName;
    QString FTxtLTName;
};
