// Reads any bytes as a veldor-host script: the reader must refuse or accept every line without
// crashing, hanging or reading out of bounds, and the steps it gives must be well formed.
#include "ScriptReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    std::vector<ScriptError> errors;
    const std::vector<ScriptStep> steps = ReadScript(text.split(u'\n'), &errors);
    CheckAnswersFollowCalls(steps, &errors);
    for (const ScriptError& e : errors)
        if (e.line < 1 || e.text.isEmpty())
            std::abort();
    for (const ScriptStep& step : steps) {
        if (step.line < 1)
            std::abort();
        for (const ScriptAnswer& answer : step.answers) {
            if (answer.line < 1 || answer.text.isEmpty())
                std::abort();
            if (const auto* dialog = std::get_if<forms::DialogAnswer>(&answer.answer))
                for (const auto& [name, value] : dialog->values)
                    if (name.isEmpty())
                        std::abort();
        }
    }
    return 0;
}
