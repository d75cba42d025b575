#include "core/Veldor.h"

#include "core/ComServ.h"
#include "core/MainImpl.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/Veldor_TLB.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxShxFont.h"
#include "core/ulxTtfUtils.h"
#include "dimtext/DimAssistant.h"
#include "settings/VeldorInspector.h"
#include "sheets/ulxAcMtextRender.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <sys/auxv.h>

using namespace automation;

QString LibraryFileName()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LibraryFileName), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
    return {};
}

QString ChangeFileExt(const QString& FileName, const QString& Ext)
{
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    return (dot > slash ? FileName.left(dot) : FileName) + Ext;
}

namespace {

struct Module {
    const char* name;
    void (*start)();
    void (*stop)();
};

// The start order; stop runs in reverse. Nothing here talks to the host, reads a file or opens a window.
constexpr Module Modules[] = {
    {"ulxShxFont", ulxShxFont_Start, ulxShxFont_Stop},
    {"ulxTtfUtils", ulxTtfUtils_Start, ulxTtfUtils_Stop},
    {"ulxAcadIntf", ulxAcadIntf_Start, ulxAcadIntf_Stop},
    {"VeldorOptions", VeldorOptions_Start, VeldorOptions_Stop},
    {"VeldorInspector", VeldorInspector_Start, VeldorInspector_Stop},
    {"VeldorCommon", VeldorCommon_Start, VeldorCommon_Stop},
    {"MainImpl", MainImpl_Start, MainImpl_Stop},
    {"ulxAcMtextRender", ulxAcMtextRender_Start, ulxAcMtextRender_Stop},
    {"DimAssistant", nullptr, DimAssistant_Stop},
};

enum class State { Loaded, Started, Stopped };
State state = State::Loaded;

} // namespace

void StartModules()
{
    if (state != State::Loaded)
        return;
    for (const Module& m : Modules)
        if (m.start)
            m.start();
    state = State::Started;
}

void StopModules()
{
    if (state != State::Started)
        return;
    for (auto it = std::rbegin(Modules); it != std::rend(Modules); ++it)
        if (it->stop)
            it->stop();
    state = State::Stopped;
}

namespace {

// Units linked straight into a program (the tests) share its exit: by the time this runs, the
// program's static objects are gone, so only a loaded library stops its modules here.
bool LinkedIntoProgram()
{
    Dl_info self{}, program{};
    return dladdr(reinterpret_cast<const void*>(&LibraryFileName), &self) &&
           dladdr(reinterpret_cast<const void*>(getauxval(AT_ENTRY)), &program) && self.dli_fbase == program.dli_fbase;
}

[[gnu::constructor]] void LibraryLoad()
{
    StartModules();
}
[[gnu::destructor]] void LibraryUnload()
{
    if (!LinkedIntoProgram())
        StopModules();
}

} // namespace

// The exports of an in-process server.
#define VELDOR_EXPORT extern "C" [[gnu::visibility("default")]]

VELDOR_EXPORT HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto factory = ComServ::Factory();
    if (!factory || !(clsid == factory->ClassID()))
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(iid, out);
}

VELDOR_EXPORT HRESULT DllCanUnloadNow()
{
    return ComServ::ObjectCount() == 0 && ComServ::LockCount() == 0 ? S_OK : S_FALSE;
}

VELDOR_EXPORT HRESULT DllRegisterServer()
{
    return ComServ::Register(registry::Hive::Machine, LibraryFileName());
}

VELDOR_EXPORT HRESULT DllUnregisterServer()
{
    return ComServ::Unregister(registry::Hive::Machine);
}

VELDOR_EXPORT HRESULT DllInstall(bool install, const char16_t* cmdLine)
{
    const bool user = cmdLine && QStringView(cmdLine).compare(u"user", Qt::CaseInsensitive) == 0;
    const auto hive = user ? registry::Hive::User : registry::Hive::Machine;
    if (!install)
        return ComServ::Unregister(hive);
    HRESULT hr = ComServ::Register(hive, LibraryFileName());
    if (hr == E_FAIL)
        ComServ::Unregister(hive);
    return hr;
}
