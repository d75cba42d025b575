#include "ScriptRunner.h"

#include "ScriptReader.h"

#include "automation/Registry.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "host/Host.h"

#include <QDir>
#include <QFileInfo>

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
    host::SetTranscriptListener([this](const QString& text) { Write(text); });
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

bool ScriptRunner::Connect()
{
    try {
        main_ = Variant(automation::CreateOleObject(QStringLiteral("Veldor.Main")));
        const std::int32_t code = main_.Call(u"SetOwner", app_).ToInt();
        Write(QStringLiteral("SetOwner -> %1\n").arg(code));
        return code == 0;
    } catch (const automation::Exception& e) {
        Write(QStringLiteral("Veldor.Main: %1\n").arg(ErrorText(e)));
        return false;
    }
}

bool ScriptRunner::Check(const QStringList& lines)
{
    std::vector<ScriptError> errors;
    steps_ = ReadScript(lines, &errors);
    for (const ScriptError& e : errors)
        Write(QStringLiteral("script: line %1: %2\n").arg(e.line).arg(e.text));
    if (!errors.empty())
        steps_.clear();
    return errors.empty();
}

int ScriptRunner::Run()
{
    int failures = 0;
    for (const ScriptStep& step : std::exchange(steps_, {}))
        if (!Execute(step))
            ++failures;
    return failures;
}

bool ScriptRunner::Step(const QString& line)
{
    std::vector<ScriptError> errors;
    const std::vector<ScriptStep> steps = ReadScript({line}, &errors);
    for (const ScriptError& e : errors)
        Write(QStringLiteral("script: %1\n").arg(e.text));
    if (!errors.empty())
        return false;
    bool ok = true;
    for (const ScriptStep& step : steps)
        ok = Execute(step) && ok;
    return ok;
}

bool ScriptRunner::Execute(const ScriptStep& step)
{
    // The answers and dialog answers a step takes, queued before it runs.
    for (const auto& answer : step.answers) {
        if (const auto* a = std::get_if<host::Answer>(&answer))
            host::QueueAnswer(*a);
        else
            forms::QueueDialogAnswer(std::get<forms::DialogAnswer>(answer));
    }
    if (step.verb.isEmpty())
        return true;

    const QString& verb = step.verb;
    const QString& rest = step.rest;
    bool ok = true;
    try {
        if (verb == u"call") {
            if (main_.IsEmpty()) {
                Write(QStringLiteral("%1: Veldor.Main is not connected\n").arg(rest));
                ok = false;
            } else {
                try {
                    const std::int32_t code = main_.Call(rest).ToInt();
                    Write(QStringLiteral("\n%1 -> %2\n").arg(rest).arg(code));
                } catch (const automation::Exception& e) {
                    Write(QStringLiteral("\n%1 failed: %2\n").arg(rest, ErrorText(e)));
                    ok = false;
                }
            }
        } else if (verb == u"open") {
            app_.Get(u"Documents").Call(u"Open", rest, false);
            Write(QStringLiteral("opened %1\n").arg(rest));
        } else if (verb == u"var") {
            app_.Get(u"ActiveDocument")
                .Call(u"SetVariable", rest.section(u' ', 0, 0).toUpper(), ValueOf(rest.section(u' ', 1).trimmed()));
        } else if (verb == u"save") {
            ok = Save(rest);
        }
    } catch (const automation::Exception& e) {
        Write(QStringLiteral("%1 %2: %3\n").arg(verb, rest, ErrorText(e)));
        ok = false;
    }
    // Answers the step left unused do not leak into the next one.
    if (const std::size_t left = host::PendingAnswers()) {
        Write(QStringLiteral("script: %1 answer(s) left unused\n").arg(left));
        host::ClearAnswers();
    }
    if (forms::HasDialogAnswer()) {
        Write(QStringLiteral("script: dialog answers left unused\n"));
        forms::ClearDialogAnswers();
    }
    return ok;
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
