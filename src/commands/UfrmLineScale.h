#pragma once
// LineScale: steps the line-type scale of any selected objects.

#include "commands/ScaleStepForm.h"

#include <array>

extern const std::array<double, 21> LineScaleTable;

class TfrmLineScale : public TScaleStepForm {
public:
    static const TScaleStepKind Kind;
    TfrmLineScale() : TScaleStepForm(Kind) {}
};

CommandResult RunLineScale();
