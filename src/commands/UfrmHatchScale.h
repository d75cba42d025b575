#pragma once
// HatchScale: steps the pattern scale of the selected hatches.

#include "commands/ScaleStepForm.h"

#include <array>

extern const std::array<double, 26> HatchScaleTable;

class TfrmHatchScale : public TScaleStepForm {
public:
    static const TScaleStepKind Kind;
    TfrmHatchScale() : TScaleStepForm(Kind) {}
};

CommandResult RunHatchScale();
