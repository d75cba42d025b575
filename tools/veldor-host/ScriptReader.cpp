#include "ScriptReader.h"

#include <QStringDecoder>

namespace {

QString VerbOf(const QString& line)
{
    return line.section(u' ', 0, 0, QString::SectionSkipEmpty).toLower();
}
QString RestOf(const QString& line)
{
    return line.section(u' ', 1, -1, QString::SectionSkipEmpty);
}

bool IsCommand(const QString& verb)
{
    return verb == u"open" || verb == u"var" || verb == u"call" || verb == u"save";
}

} // namespace

std::vector<ScriptStep> ReadScript(const QStringList& lines, std::vector<ScriptError>* errors)
{
    std::vector<ScriptStep> steps;
    // Dialog lines gather until a verb ends the answer; it is named by its first line.
    std::optional<ScriptAnswer> dialog;
    auto flushDialog = [&] {
        if (dialog && !steps.empty())
            steps.back().answers.push_back(std::move(*dialog));
        dialog.reset();
    };
    // Values that no verb line follows would be confirmed by nobody: press, close ... says what to do.
    auto refuseUnfinished = [&] {
        if (!dialog)
            return;
        errors->push_back({dialog->line, QStringLiteral("dialog values without a verb line after them (press, "
                                                        "click, dblclick, menu, close or file): %1")
                                             .arg(dialog->text)});
        dialog.reset();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString verb = VerbOf(line), rest = RestOf(line);
        auto refuse = [&](const QString& why) { errors->push_back({number, QStringLiteral("%1: %2").arg(why, line)}); };
        if (IsCommand(verb)) {
            refuseUnfinished();
            if (rest.isEmpty() || (verb == u"var" && RestOf(rest).isEmpty()))
                refuse(verb == u"var" ? QStringLiteral("var takes NAME VALUE")
                                      : QStringLiteral("%1 takes an argument").arg(verb));
            steps.push_back({number, verb, rest, {}});
            continue;
        }
        // Answers: for the command before them (or, at the start, for the next one).
        if (steps.empty())
            steps.push_back({number, QString(), QString(), {}});
        if (verb == u"dialog") {
            if (!dialog)
                dialog = ScriptAnswer{number, line, forms::DialogAnswer(), {}};
            dialog->parts.emplace_back(number, line);
            bool finished = false;
            QString error;
            if (!forms::ReadDialogLine(rest, std::get<forms::DialogAnswer>(dialog->answer), &finished, &error)) {
                refuse(error);
                dialog.reset();
            } else if (finished) {
                flushDialog();
            }
            continue;
        }
        refuseUnfinished();
        QString error;
        if (auto answer = host::ParseAnswer(line, &error))
            steps.back().answers.push_back({number, line, std::move(*answer)});
        else
            refuse(error.startsWith(QStringLiteral("not an answer")) ? QStringLiteral("unknown step") : error);
    }
    refuseUnfinished();
    return steps;
}

bool DecodeScript(const QByteArray& bytes, QStringList* lines, ScriptError* error)
{
    const QList<QByteArray> raw = bytes.split('\n');
    lines->clear();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QStringDecoder utf8(QStringDecoder::Utf8); // a byte-order mark at the start is dropped
        QString line = utf8.decode(raw[i]);
        if (utf8.hasError()) {
            *error = {static_cast<int>(i + 1),
                      QStringLiteral("the line is not UTF-8 text (save the script as UTF-8); nothing ran")};
            return false;
        }
        lines->append(std::move(line));
    }
    return true;
}

void CheckAnswersFollowCalls(const std::vector<ScriptStep>& steps, std::vector<ScriptError>* errors)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ScriptStep& step = steps[i];
        const bool leading = i == 0 && step.verb.isEmpty();
        const bool forCall = step.verb == u"call" || (leading && i + 1 < steps.size() && steps[i + 1].verb == u"call");
        if (forCall || step.answers.empty())
            continue;
        const ScriptAnswer& first = step.answers.front();
        errors->push_back({first.line, QStringLiteral("no command takes this answer (answers follow the call they "
                                                      "answer): %1")
                                           .arg(first.text)});
    }
}
