#pragma once
// The break-line command: one wavy break line between two points, the two break lines of a shortened
// view, the open outline of a break-out, or a free curve through picked points, each drawn as a
// spline. With trimming, the lines around the break are cut back (BreakTrim.h).

#include "automation/Automation.h"
#include "commands/DraftingCommand.h"
#include "core/VeldorConst.h"

#include <QPixmap>

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QToolButton;

// The runner of DrawBreakLine.
CommandResult RunDrawBreakLine();

// The picture of a kind button, Size pixels square.
QPixmap BreakKindPicture(TBreakKind Kind, int Size);

class TfrmBreakLine : public TCommandForm {
public:
    TfrmBreakLine();

    QGroupBox* gbBreakKind;
    QToolButton* btnSingle;
    QToolButton* btnDouble;
    QToolButton* btnPocket;
    QToolButton* btnFree;
    QCheckBox* chbTrimming;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnSettings;
    QToolButton* btnHelp;

private:
    void BuildControls();
    // The kind buttons in the order of TBreakKind.
    std::array<QToolButton*, 4> KindButtons() const { return {btnSingle, btnDouble, btnPocket, btnFree}; }
    void BtnBreakKindClick();
    void UpdateTrimming();

    void OptionsToControls() override;
    void ControlsToOptions() override;
    CommandResult Draw() override;
    void PrepareLayers();

    CommandResult DrawSingleBreak();
    CommandResult DrawDoubleBreak();
    CommandResult DrawPocketBreak();
    CommandResult DrawFreeBreak();
    // Styles a pocket outline, resolving the layers first.
    void ApplyBreakLineProps(const automation::Variant& Spline);
    // Cuts the selected lines between the two break lines and moves the far part back; false after a
    // failure, both splines deleted and the drawing as it was.
    bool ShortenBetweenSplines(const automation::Variant& S1, const automation::Variant& S2,
                               const automation::Variant& C, const automation::Variant& SS);
    // Cuts the lines of the active space back to the pocket outline S. Failures pass on, with nothing
    // changed.
    bool TrimInsidePocket(const automation::Variant& S, const automation::Variant& P1, const automation::Variant& W);

    // The fit points (a flat x, y, z array of P1, two bend points and P2) and the end tangents of a
    // break line from P1 to P2.
    void BuildBreakSpline(const automation::Variant& P1, const automation::Variant& P2, automation::Variant& FitPoints,
                          automation::Variant& StartTangent, automation::Variant& EndTangent) const;
    // The break spline from P1 to P2 added to the active space, not yet styled.
    automation::Variant AddBreakSpline(const automation::Variant& P1, const automation::Variant& P2) const;
    void StyleSpline(const automation::Variant& Spline) const;

    automation::Variant FLayer;
    QString FLTName;
};
