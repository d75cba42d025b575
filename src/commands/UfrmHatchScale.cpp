/*
 * Sets up HatchScale as a scale-step command: a fixed ascending table of 26 scales applied to the
 * PatternScale property, run through RunScaleStep with a factory for its form.
 */
#include "commands/UfrmHatchScale.h"

const std::array<double, 26> HatchScaleTable = {0.25, 0.5, 0.75, 1,    1.25, 1.5,  1.75, 2,  2.5, 3,  3.5, 4,  4.5,
                                                5,    7.5, 10,   12.5, 15,   17.5, 20,   25, 30,  35, 40,  45, 50};

const TScaleStepKind TfrmHatchScale::Kind = {HatchScaleTable,      u"PatternScale", u"Hatch",
                                             u"Масштаб штриховки", "frmHatchScale", 1110};

CommandResult RunHatchScale()
{
    return RunScaleStep(TfrmHatchScale::Kind, [] { return std::unique_ptr<TScaleStepForm>(new TfrmHatchScale); });
}
