#pragma once
// The one design behind the line-type and hatch-pattern scale commands: the objects are selected
// first, then a trackbar steps their scale through a fixed table and every step shows in the drawing at
// once. OK keeps the last step; Cancel and the close box give each object its own earlier scale back.

#include "automation/Automation.h"
#include "core/CommandResult.h"
#include "forms/Forms.h"

#include <memory>
#include <span>
#include <vector>

class QFrame;
class QPushButton;
class QSlider;
class QToolButton;
class TulxNumericEdit;

// What tells the two commands apart.
struct TScaleStepKind {
    std::span<const double> Table; // trackbar position i shows entry i
    const char16_t* Property;      // the scale stepped on each object
    const char16_t* EntityType;    // the selection filter's object type; nullptr selects everything
    const char16_t* Caption;
    const char* FormName;
    int HelpContext;
};

class TScaleStepForm : public forms::Form {
public:
    explicit TScaleStepForm(const TScaleStepKind& Kind);

    // Reads every selected object's scale and places the trackbar on the first; false when the set is
    // empty or a read fails.
    bool InitScales();
    // Puts the trackbar on the table entry for Value, without applying it, and shows Value itself.
    void SetScale(double Value);
    // Value on every selected object that takes it, each updated; one that refuses keeps its scale.
    // False when any refused.
    bool ApplyScale(double Value);
    // Every object's scale as read by InitScales, then one regeneration; 4 when any object or the
    // regeneration refused.
    CommandResult RestoreScales();

    automation::Variant FSelSet;
    std::vector<double> FScales;
    std::vector<double> FCurrent; // each object's scale as the steps left it
    bool FRefused = false;        // an object refused a step: OK then ends with 4

    QSlider* trbScale;
    TulxNumericEdit* edScale;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QToolButton* btnHelp;
    QFrame* Bevel1;
    QFrame* Bevel2;
    QFrame* Bevel3;

private:
    void trbScaleChange(int Position);

    const TScaleStepKind& FKind;
};

// The trackbar position for Value: an end of the table outside it, else the nearest entry (the lower
// one of two equally near).
int ScalePosition(std::span<const double> Table, double Value);

// The runner: select into a fresh "ulxSelSet" (9 when that fails), 3 with the completion message when
// nothing is selected, 4 when the scales cannot be read, else the dialog made by MakeForm (0, 4 when
// an object refused a step, or RestoreScales' code unless OK). The set is deleted on every path.
CommandResult RunScaleStep(const TScaleStepKind& Kind, std::unique_ptr<TScaleStepForm> (*MakeForm)());
