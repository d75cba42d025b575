#include "commands/UfrmLineScale.h"

const std::array<double, 21> LineScaleTable = {0.05, 0.25, 0.5, 0.75, 1,  1.5, 2,  2.5, 5,  7.5, 10,
                                               12.5, 15,   20,  25,   30, 35,  40, 45,  50, 100};

const TScaleStepKind TfrmLineScale::Kind = {LineScaleTable,   u"LinetypeScale", nullptr,
                                            u"Масштаб линии", "frmLineScale",   1100};

CommandResult RunLineScale()
{
    return RunScaleStep(TfrmLineScale::Kind, [] { return std::unique_ptr<TScaleStepForm>(new TfrmLineScale); });
}
