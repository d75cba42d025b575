// The options the dimension-text composition reads, kept apart from it so that the model builds without
// the option classes.
#include "core/VeldorOptions.h"
#include "dimtext/DimAssistant.h"

TDimTextOptions DimTextOptions()
{
    static const TDimEditOpt defaults;
    const TDimEditOpt& opt = VeldorOpt ? VeldorOpt->DimEdit : defaults;
    return {opt.Spaces, opt.ScaleStr()};
}
