// SetOwner against the stand-in host: support folders, font list and line types from test folders,
// and the line-type map written back to the options file when the library unloads.
#include "Inspector/KroObjectInspectorTypes.h"
#include "core/IniFile.h"
#include "core/MainImpl.h"
#include "core/Veldor.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "host/Host.h"
#include "settings/VeldorInspector.h"
#include "support/ShxFontBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace automation;

namespace {

QString S(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Two support folders of fonts of every kind and LIN files, the first named without its "/".
struct SupportFolders {
    QTemporaryDir dir;
    QString a = dir.filePath(QStringLiteral("Support")), b = dir.filePath(QStringLiteral("Шрифты")) + u'/';

    SupportFolders()
    {
        QDir().mkpath(a);
        QDir().mkpath(b);
        const QByteArray shape = ShxFontBuilder::ShapeFont({ShxFontBuilder::FontInfo("t", 8, 2)});
        const QByteArray uni = ShxFontBuilder::UniFont({ShxFontBuilder::UniFontInfo("u", 8, 2)});
        Write(a + QStringLiteral("/txt.shx"), shape);
        Write(a + QStringLiteral("/Gost.SHX"), uni);
        Write(a + QStringLiteral("/big.shx"), ShxFontBuilder::BigFontHeader());
        Write(a + QStringLiteral("/symbols.shx"), QByteArray("AutoCAD-86 shapes"));
        Write(a + QStringLiteral("/acad.lin"), "*IMPERIAL,inch\n");
        Write(a + QStringLiteral("/acadiso.lin"), "*CENTER,Center metric\n*HIDDEN,Hidden\n");
        Write(b + QStringLiteral("TXT.shx"), shape);
        Write(b + QStringLiteral("arch.shx"), shape);
        Write(b + QStringLiteral("ru.LIN"), "*\xEE\xF1\xE5\xE2\xE0\xFF,\xCE\xF1\xE5\xE2\xE0\xFF\r\n*center,again\r\n");
    }
    static void Write(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(ShxFontBuilder::Write(name, bytes)); }
    QString Path() const { return a + u';' + b + u';'; }
};

std::int32_t SetOwner(const Variant& owner)
{
    std::int32_t out = -1;
    EXPECT_EQ(MakePtr<TMain>()->SetOwner(owner, &out), S_OK);
    return out;
}

TEST(SetOwnerSetUp, FillsSupportPathsFontsAndLineTypes)
{
    host::ResetSession();
    SupportFolders folders;
    const QString ini = ChangeFileExt(LibraryFileName(), QStringLiteral(".ini"));
    QFile::remove(ini);
    AcadApp = Variant();

    const Variant app(host::CreateApplication());
    app.Get(u"Preferences").Get(u"Files").Put(u"SupportPath", QString());
    EXPECT_EQ(SetOwner(app), 7) << "no support folder: the line-type step fails";
    EXPECT_TRUE(AcadApp.IsClear());
    EXPECT_EQ(AcLineTypes->Map().List().size(), 31) << "the map was loaded before the failure";

    app.Get(u"Preferences").Get(u"Files").Put(u"SupportPath", folders.Path());
    ASSERT_EQ(SetOwner(app), 0);
    EXPECT_EQ(ModuleFileName, LibraryFileName());
    EXPECT_EQ(*SupportPaths, (QStringList{folders.a + u'/', folders.b}));

    // TrueType families first, sorted; then the SHX fonts the kind test accepts, sorted.
    std::vector<std::pair<QString, int>> shx;
    bool trueTypeRun = true;
    QString previous;
    for (const TFontEntry& f : *FontList) {
        if (f.Folder < 0) {
            EXPECT_TRUE(trueTypeRun) << "TrueType entries come first";
            EXPECT_FALSE(f.Name.startsWith(u'@'));
            EXPECT_LT(previous.compare(f.Name, Qt::CaseInsensitive), 0)
                << "sorted, each once: " << f.Name.toStdString();
            previous = f.Name;
        } else {
            trueTypeRun = false;
            shx.emplace_back(f.Name, f.Folder);
        }
    }
    EXPECT_EQ(shx, (std::vector<std::pair<QString, int>>{
                       {S(u"arch.shx"), 1}, {S(u"Gost.SHX"), 0}, {S(u"txt.shx"), 0}, {S(u"TXT.shx"), 1}}));
    EXPECT_EQ(GetFontPath(S(u"txt.SHX")), folders.a + QStringLiteral("/txt.shx"));

    // A metric drawing: acadiso.lin, not acad.lin; the second folder's "center" is a repeat.
    QStringList names;
    AcLineTypes->GetLineTypeNames(names);
    EXPECT_EQ(names, (QStringList{S(u"CENTER"), S(u"HIDDEN"), S(u"осевая")}));
    QString file;
    EXPECT_EQ(AcLineTypes->GetLineTypeName(S(u"center"), file), S(u"center"));
    EXPECT_EQ(file, S(u"acadiso.lin"));
    EXPECT_EQ(AcLineTypes->GetLineTypeName(S(u"невидимая"), file), S(u"CONTINUOUS")) << "no LIN file defines it";

    // Connected: another SetOwner changes nothing.
    EXPECT_EQ(SetOwner(Variant(host::CreateApplication())), 0);
    EXPECT_TRUE(AcadApp == app);
    EXPECT_FALSE(QFile::exists(ini)) << "nothing is written before the unload";

    // The unload writes the map into the options file beside the module, and frees the lists.
    ulxAcadIntf_Stop();
    EXPECT_TRUE(AcadApp.IsClear());
    EXPECT_EQ(TIniFile(ini).ReadSectionValues(u"LineTypes"), TLineTypesMap().List());
    QFile::remove(ini);
    ulxAcadIntf_Start();
    EXPECT_TRUE(SupportPaths->isEmpty());
    EXPECT_TRUE(FontList->empty());
    EXPECT_EQ(AcLineTypes->Count(), 0);
}

// A host as it starts, with its own support folder: the layer table's axis layer gets its DASHED line
// type on a new drawing.
TEST(SetOwnerSetUp, TheHostsOwnSupportFolderHasTheUsualLineTypes)
{
    host::ResetSession();
    AcadApp = Variant();
    const Variant app(host::CreateApplication());
    ASSERT_EQ(app.Get(u"Preferences").Get(u"Files").Get(u"SupportPath").ToString(), host::DefaultSupportPath());
    ASSERT_EQ(SetOwner(app), 0);
    QString file;
    for (const char16_t* name : {u"CENTER", u"DASHED", u"HIDDEN2", u"PHANTOMX2", u"DASHDOT", u"DIVIDE", u"DOT",
                                 u"BORDER", u"ACAD_ISO02W100", u"ACAD_ISO15W100"}) {
        EXPECT_EQ(AcLineTypes->GetLineTypeName(S(name), file), S(name));
        EXPECT_EQ(file, S(u"acadiso.lin")) << "a metric drawing";
    }

    QTemporaryDir dir;
    VeldorOpt = new TVeldorOpt(dir.filePath(QStringLiteral("Veldor.ini")));
    Variant layer;
    QString lt;
    TLineOpt axes(QStringLiteral("ОСИ"));
    ResolveLineOpt(layer, axes, lt);
    EXPECT_EQ(layer.Get(u"Name").ToString(), S(u"ОСИ"));
    EXPECT_EQ(layer.Get(u"Linetype").ToString().toUpper(), S(u"DASHED"));
    delete VeldorOpt;
    VeldorOpt = nullptr;
    AcadApp = Variant();
    host::ResetSession();
}

// Registry stores in a temporary folder, as the library's registration writes them.
class Sandbox {
public:
    Sandbox()
    {
        for (const char* name : {"VELDOR_REGISTRY_DIR", "XDG_CONFIG_HOME"})
            saved_.emplace_back(name, qgetenv(name));
        qputenv("VELDOR_REGISTRY_DIR", QFile::encodeName(dir.filePath(QStringLiteral("machine"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("user"))));
    }
    ~Sandbox()
    {
        for (const auto& [name, value] : saved_)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    QTemporaryDir dir;

private:
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

// Whether the file is mapped into this process.
bool Mapped(const QString& file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(file));
}

// The library itself, copied into a folder of its own, loaded by its ProgID and unloaded again.
TEST(SetOwnerSetUp, TheMapRoundTripsThroughTheOptionsFileAtUnload)
{
    host::ResetSession();
    Sandbox sandbox;
    SupportFolders folders;
    const QString library = sandbox.dir.filePath(QStringLiteral("Veldor.so"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Veldor.so"), library));
    const QString ini = sandbox.dir.filePath(QStringLiteral("Veldor.ini"));
    ASSERT_TRUE(ShxFontBuilder::Write(ini, QStringLiteral("[LineTypes]\r\ncenter=осевая\r\n"
                                                          "[Leader]\r\nShelf=1\r\n")
                                               .toUtf8()));
    {
        void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto install = reinterpret_cast<HRESULT (*)(bool, const char16_t*)>(dlsym(handle, "DllInstall"));
        ASSERT_NE(install, nullptr);
        ASSERT_EQ(install(true, u"user"), S_OK);
        dlclose(handle);
    }
    const Variant app(host::CreateApplication());
    app.Get(u"Preferences").Get(u"Files").Put(u"SupportPath", folders.Path());
    {
        const Variant main(CreateOleObject(QStringLiteral("Veldor.Main")));
        EXPECT_EQ(main.Call(u"SetOwner", app).ToInt(), 0);
    }
    EXPECT_EQ(TIniFile(ini).ReadSections(), (QStringList{S(u"LineTypes"), S(u"Leader")})) << "untouched while loaded";
    FreeUnusedLibraries();
    EXPECT_FALSE(Mapped(library)) << "the idle library leaves the process";

    const TIniFile after(ini);
    EXPECT_EQ(after.ReadSectionValues(u"LineTypes"), QStringList{S(u"center=осевая")});
    EXPECT_EQ(after.ReadString(u"Leader", u"Shelf", {}), S(u"1"));
    EXPECT_EQ(after.ReadSections(), (QStringList{S(u"Leader"), S(u"LineTypes")})) << "the section moves to the end";
}

// A loaded library's state is never destroyed (its stops still run at process exit): each stop must
// free what its start made, or every load and unload keeps it.
TEST(ModuleStops, FreeWhatTheirStartsMade)
{
    ASSERT_NE(KroFindTypeInfo(QStringLiteral("TVeldorOpt")), nullptr);
    ASSERT_FALSE(PropPathCaptions.empty());
    VeldorInspector_Stop();
    VeldorOptions_Stop();
    EXPECT_EQ(KroFindTypeInfo(QStringLiteral("TVeldorOpt")), nullptr);
    EXPECT_EQ(PropPathCaptions.capacity(), 0u);
    VeldorOptions_Start();
    VeldorInspector_Start();
    EXPECT_NE(KroFindTypeInfo(QStringLiteral("TVeldorOpt")), nullptr);
}

} // namespace
