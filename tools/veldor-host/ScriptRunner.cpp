#include "ScriptRunner.h"

#include "ScriptReader.h"

#include "automation/Registry.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "host/Host.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

#include <dlfcn.h>

using automation::Variant;

namespace {

QString ErrorText(const automation::Exception& e)
{
    if (const auto* sys = dynamic_cast<const automation::EOleSysError*>(&e))
        return QStringLiteral("%1 (0x%2)")
            .arg(e.Message())
            .arg(static_cast<std::uint32_t>(sys->ErrorCode()), 8, 16, QLatin1Char('0'));
    return e.Message();
}

// The value of "var NAME VALUE": an integer, a number or a text.
Variant ValueOf(const QString& text)
{
    bool ok = false;
    if (const int i = text.toInt(&ok); ok)
        return Variant(static_cast<std::int32_t>(i));
    if (const double d = text.toDouble(&ok); ok)
        return Variant(d);
    return Variant(text);
}

} // namespace

bool EnsureRegistered(const QString& library, QString* error)
{
    using namespace automation;
    const QString full = QFileInfo(library).absoluteFilePath();
    const auto clsid = registry::ClassesValue(QStringLiteral("Veldor.Main\\CLSID"), QString());
    if (clsid) {
        const auto path = registry::ClassesValue(QStringLiteral("CLSID\\%1\\InprocServer32").arg(*clsid), QString());
        if (path && QFileInfo(*path).absoluteFilePath() == full)
            return true;
    }
    void* handle = dlopen(QFile::encodeName(full).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    using InstallFn = HRESULT (*)(bool, const char16_t*);
    auto install = reinterpret_cast<InstallFn>(dlsym(handle, "DllInstall"));
    const HRESULT hr = install ? install(true, u"user") : E_NOTIMPL;
    dlclose(handle);
    if (Failed(hr))
        *error = QStringLiteral("DllInstall failed: %1").arg(SysErrorMessage(hr));
    return Succeeded(hr);
}

ScriptRunner::ScriptRunner(std::function<void(const QString&)> out) : out_(std::move(out))
{
    app_ = Variant(host::CreateApplication());
    host::SetTranscriptListener([this](const QString& text) { WriteCommandLine(text); });
    // Boxes a command raises go to the transcript with the button taken.
    forms::SetMessageListener([this](const forms::MessageRecord& m) {
        QString text = m.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        Write(QStringLiteral("message \"%1\": %2 -> %3\n")
                  .arg(m.caption, text, forms::MessageButtonName(m.flags, m.answer)));
    });
}

ScriptRunner::~ScriptRunner()
{
    Release();
}

void ScriptRunner::Release()
{
    host::SetTranscriptListener({});
    forms::SetMessageListener({});
    main_ = Variant();
    app_ = Variant();
}

// The command line's carriage returns (its prompts begin with one) as a terminal shows them: a return
// at the start of a line moves nothing, one inside a line starts a new one.
void ScriptRunner::Write(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r') {
            shown += text[i];
            lineOpen_ = text[i] != u'\n';
        } else if (lineOpen_ && (i + 1 == text.size() || text[i + 1] != u'\n')) {
            shown += u'\n';
            lineOpen_ = false;
        }
    }
    if (!shown.isEmpty())
        out_(shown);
}

// A scripted answer's echo follows its prompt on a line of its own: a prompt that ends without a blank
// ("Укажите размер") would otherwise run into it.
void ScriptRunner::WriteCommandLine(const QString& text)
{
    const std::size_t pending = host::PendingAnswers();
    const bool answerTaken = pending < pending_;
    pending_ = pending;
    if (answerTaken && lineOpen_ && !text.startsWith(u'\n') && !text.startsWith(u'\r'))
        Write(QStringLiteral("\n"));
    Write(text);
}

bool ScriptRunner::Check(const QStringList& lines)
{
    std::vector<ScriptError> errors;
    steps_ = ReadScript(lines, &errors);
    CheckAnswersFollowCalls(steps_, &errors);
    std::stable_sort(errors.begin(), errors.end(),
                     [](const ScriptError& a, const ScriptError& b) { return a.line < b.line; });
    for (const ScriptError& e : errors)
        Write(QStringLiteral("script: line %1: %2\n").arg(e.line).arg(e.text));
    if (!errors.empty())
        steps_.clear();
    return errors.empty();
}

bool ScriptRunner::Check(const QByteArray& bytes, bool Terminal)
{
    QStringList lines;
    ScriptError error;
    if (!DecodeScript(bytes, &lines, &error)) {
        Write(QStringLiteral("script: line %1: %2\n").arg(error.line).arg(error.text));
        steps_.clear();
        return false;
    }
    if (Terminal)
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (const QString word = lines[i].trimmed(); word == u"quit" || word == u"exit") {
                lines.resize(i);
                break;
            }
    return Check(lines);
}

bool ScriptRunner::Create()
{
    if (!main_.IsEmpty())
        return true;
    try {
        main_ = Variant(automation::CreateOleObject(QStringLiteral("Veldor.Main")));
    } catch (const automation::Exception& e) {
        Write(QStringLiteral("Veldor.Main: %1\n").arg(ErrorText(e)));
        return false;
    }
    // Each call is looked up by name as it will be called, so a misspelt one stops the script at once.
    bool known = true;
    for (const ScriptStep& step : steps_) {
        automation::DISPID id = 0;
        if (step.verb == u"call" &&
            automation::Failed(main_.ToDispatch()->GetIDsOfNames(step.rest, automation::ThreadLocale(), &id))) {
            Write(QStringLiteral("script: line %1: Veldor.Main has no method %2: call %2\n")
                      .arg(step.line)
                      .arg(step.rest));
            known = false;
        }
    }
    if (!known)
        steps_.clear();
    return known;
}

bool ScriptRunner::Connect()
{
    if (!Create())
        return false;
    try {
        const std::int32_t code = main_.Call(u"SetOwner", app_).ToInt();
        Write(QStringLiteral("SetOwner -> %1\n").arg(code));
        return code == 0;
    } catch (const automation::Exception& e) {
        Write(QStringLiteral("Veldor.Main: %1\n").arg(ErrorText(e)));
        return false;
    }
}

bool ScriptRunner::Run()
{
    // Every request the script leaves unanswered is told here instead of taking a default.
    host::SetAnswerSource([this](const QString& prompt, const QString& wanted) -> std::optional<host::Answer> {
        const QString text = prompt.trimmed();
        Unanswered(text.isEmpty() ? QStringLiteral("the %1 request").arg(wanted)
                                  : QStringLiteral("the prompt \"%1\"").arg(text));
        return std::nullopt;
    });
    forms::SetUnansweredListener([this](const QString& what) { Unanswered(what); });
    const auto listening = qScopeGuard([] {
        host::SetAnswerSource({});
        forms::SetUnansweredListener({});
    });
    for (const ScriptStep& step : std::exchange(steps_, {}))
        if (const std::optional<ScriptError> failure = Execute(step)) {
            Write(QStringLiteral("script: line %1: %2; the script stops here, nothing after it runs\n")
                      .arg(failure->line)
                      .arg(failure->text));
            return false;
        }
    return true;
}

void ScriptRunner::Unanswered(const QString& what)
{
    if (unanswered_ || !running_)
        return;
    if (const ScriptAnswer* last = LastTaken())
        unanswered_ = ScriptError{last->line, QStringLiteral("no answer for %1, asked after this line (%2)")
                                                  .arg(what, last->text)};
    else
        unanswered_ = ScriptError{running_->line, QStringLiteral("no answer for %1, asked by this call (call %2)")
                                                      .arg(what, running_->rest)};
}

const ScriptAnswer* ScriptRunner::LastTaken() const
{
    const std::size_t hostTaken = hostQueued_.size() - std::min(host::PendingAnswers(), hostQueued_.size());
    const std::size_t dialogsTaken =
        std::min(forms::TakenDialogAnswers() - dialogsTakenBefore_, dialogQueued_.size());
    const ScriptAnswer* last = hostTaken > 0 ? &hostQueued_[hostTaken - 1] : nullptr;
    if (dialogsTaken > 0 && (!last || dialogQueued_[dialogsTaken - 1].line > last->line))
        last = &dialogQueued_[dialogsTaken - 1];
    return last;
}

bool ScriptRunner::Step(const QString& line, bool Typed)
{
    std::vector<ScriptError> errors;
    const std::vector<ScriptStep> steps = ReadScript({line}, &errors);
    for (const ScriptError& e : errors)
        Write(QStringLiteral("script: %1\n").arg(e.text));
    if (!errors.empty())
        return false;
    // Typed at the command line, a prompt's answer has no prompt waiting for it: kept, it would answer a
    // later command's first request, which the user has not seen yet. A dialog line is kept for the next
    // call's form, which without a display has no other way to get its answer; the user is told both.
    if (Typed)
        for (const ScriptStep& step : steps)
            for (const ScriptAnswer& answer : step.answers) {
                if (std::holds_alternative<host::Answer>(answer.answer)) {
                    Write(QStringLiteral("script: no prompt is waiting, this answer is not taken: %1 (type it when "
                                         "a command's prompt asks for it)\n")
                              .arg(answer.text));
                    return false;
                }
                Write(QStringLiteral("script: kept for the next call's dialog: %1\n").arg(answer.text));
            }
    bool ok = true;
    for (const ScriptStep& step : steps)
        if (const std::optional<ScriptError> failure = Execute(step)) {
            Write(QStringLiteral("script: %1\n").arg(failure->text));
            ok = false;
        }
    return ok;
}

std::optional<ScriptError> ScriptRunner::Execute(const ScriptStep& step)
{
    // The answers and dialog answers a step takes, queued before it runs.
    for (const ScriptAnswer& answer : step.answers) {
        if (const auto* a = std::get_if<host::Answer>(&answer.answer)) {
            host::QueueAnswer(*a);
            hostQueued_.push_back(answer);
        } else {
            if (dialogQueued_.empty()) // the forms' queue is empty too: the next taken is this one
                dialogsTakenBefore_ = forms::TakenDialogAnswers();
            forms::QueueDialogAnswer(std::get<forms::DialogAnswer>(answer.answer));
            dialogQueued_.push_back(answer);
        }
    }
    pending_ = host::PendingAnswers();
    if (step.verb.isEmpty())
        return std::nullopt;

    const QString& verb = step.verb;
    const QString& rest = step.rest;
    std::optional<ScriptError> failure;
    auto fail = [&](const QString& why) { failure = ScriptError{step.line, why}; };
    running_ = &step;
    unanswered_.reset();
    forms::ClearRefusedAnswer();
    try {
        if (verb == u"call") {
            if (main_.IsEmpty()) {
                Write(QStringLiteral("%1: Veldor.Main is not connected\n").arg(rest));
                fail(QStringLiteral("call %1 did not run").arg(rest));
            } else {
                try {
                    const std::int32_t code = main_.Call(rest).ToInt();
                    Write(QStringLiteral("\n%1 -> %2\n").arg(rest).arg(code));
                } catch (const automation::Exception& e) {
                    Write(QStringLiteral("\n%1 failed: %2\n").arg(rest, ErrorText(e)));
                    fail(QStringLiteral("call %1 failed").arg(rest));
                }
            }
        } else if (verb == u"open") {
            app_.Get(u"Documents").Call(u"Open", rest, false);
            Write(QStringLiteral("opened %1\n").arg(rest));
        } else if (verb == u"var") {
            app_.Get(u"ActiveDocument")
                .Call(u"SetVariable", rest.section(u' ', 0, 0).toUpper(), ValueOf(rest.section(u' ', 1).trimmed()));
        } else if (verb == u"save" && !Save(rest)) {
            fail(QStringLiteral("the drawing was not written"));
        }
    } catch (const automation::Exception& e) {
        Write(QStringLiteral("%1 %2: %3\n").arg(verb, rest, ErrorText(e)));
        fail(verb == u"open" ? QStringLiteral("the drawing did not open") : QStringLiteral("%1 failed").arg(verb));
    }
    running_ = nullptr;
    // A request the script had no answer for stops it first: what came after it followed from that.
    if (unanswered_) {
        TakeLeftovers();
        return unanswered_;
    }
    // A form's refusal names the line of the part it refused; another failed command names the last
    // answer it took, often the one it could not use.
    if (failure && verb == u"call")
        if (const std::optional<forms::RefusedAnswer> refused = forms::LastRefusedAnswer();
            refused && refused->answer > dialogsTakenBefore_ && refused->answer - dialogsTakenBefore_ <= dialogQueued_.size()) {
            const ScriptAnswer& answer = dialogQueued_[refused->answer - dialogsTakenBefore_ - 1];
            const auto [line, text] = answer.parts[std::min(refused->part, answer.parts.size() - 1)];
            TakeLeftovers();
            return ScriptError{line, QStringLiteral("call %1 failed at this answer (%2)").arg(rest, text)};
        }
    // Answers the step left do not leak into the next one; they fail it unless it failed already.
    const Leftovers left = TakeLeftovers();
    if (failure && verb == u"call" && left.lastTaken)
        failure->text +=
            QStringLiteral(" after the answer of line %1 (%2)").arg(left.lastTaken->line).arg(left.lastTaken->text);
    return failure ? failure : left.untaken;
}

ScriptRunner::Leftovers ScriptRunner::TakeLeftovers()
{
    // The queues are taken from the front: what is left is the tail of what was queued.
    const std::size_t prompts = std::min(host::PendingAnswers(), hostQueued_.size());
    const std::size_t dialogs =
        dialogQueued_.size() - std::min(forms::TakenDialogAnswers() - dialogsTakenBefore_, dialogQueued_.size());
    const ScriptAnswer* last = LastTaken();
    forms::ClearDialogAnswers();
    host::ClearAnswers();
    pending_ = 0;
    const ScriptAnswer* first = nullptr;
    for (auto [queued, left] : {std::pair{&hostQueued_, prompts}, std::pair{&dialogQueued_, dialogs}}) {
        const std::size_t taken = queued->size() - left;
        if (left > 0 && (!first || (*queued)[taken].line < first->line))
            first = &(*queued)[taken];
    }
    Leftovers result;
    if (first) {
        const bool dialog = std::holds_alternative<forms::DialogAnswer>(first->answer);
        result.untaken = ScriptError{
            first->line, QStringLiteral("no %1 took this answer: %2")
                             .arg(dialog ? QStringLiteral("dialog") : QStringLiteral("prompt"), first->text)};
        if (prompts + dialogs > 1)
            result.untaken->text += QStringLiteral(" (%1 answers left unused)").arg(prompts + dialogs);
    }
    if (last)
        result.lastTaken = *last;
    hostQueued_.clear();
    dialogQueued_.clear();
    return result;
}

bool ScriptRunner::Save(const QString& path)
{
    const QFileInfo info(path);
    const QString base = info.path() + u'/' + info.completeBaseName();
    QString error;
    QDir().mkpath(info.path());
    const auto doc = app_.Get(u"ActiveDocument").ToDispatch();
    if (!host::SaveDxf(doc, base + QStringLiteral(".dxf"), &error) ||
        !host::SaveSvg(doc, base + QStringLiteral(".svg"), &error)) {
        Write(QStringLiteral("save %1: %2\n").arg(path, error));
        return false;
    }
    Write(QStringLiteral("saved %1.dxf and %1.svg\n").arg(base));
    return true;
}
