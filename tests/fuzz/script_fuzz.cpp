// Reads any bytes as a veldor-host script: the reader must refuse or accept every line without
// crashing, hanging or reading out of bounds, and the steps it gives must be well formed.
#include "ScriptReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    QStringList lines;
    ScriptError refused;
    if (!DecodeScript(bytes, &lines, &refused)) {
        if (refused.line < 1 || refused.line > bytes.count('\n') + 1 || refused.text.isEmpty())
            std::abort();
        return 0;
    }
    std::vector<ScriptError> errors;
    const std::vector<ScriptStep> steps = ReadScript(lines, &errors);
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
            if (const auto* dialog = std::get_if<forms::DialogAnswer>(&answer.answer)) {
                for (const auto& [name, value] : dialog->values)
                    if (name.isEmpty())
                        std::abort();
                // One line for each value and one for the verb: a refused part is named by its line.
                if (answer.parts.size() != dialog->values.size() + 1 || answer.parts.front().first != answer.line)
                    std::abort();
            }
        }
    }
    return 0;
}
