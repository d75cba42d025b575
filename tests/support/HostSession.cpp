#include "support/HostSession.h"

#include "core/MainImpl.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"

#include <QDir>
#include <QFile>

namespace testsupport {

const char* const SessionLin = "*CENTER,Center ____ _ ____ _ ____\n"
                               "A,31.75,-6.35,6.35,-6.35\n"
                               "*HIDDEN,Hidden __ __ __ __\n"
                               "A,6.35,-3.175\n"
                               "*PHANTOM,Phantom ______  __  __  ______\n"
                               "A,31.75,-6.35,6.35,-6.35,6.35,-6.35\n";

void HostSession::SetUp()
{
    host::ResetSession();
    supportDir = dir.filePath(QStringLiteral("support"));
    QDir().mkpath(supportDir);
    for (const char* name : {"acadiso.lin", "acad.lin"}) {
        QFile f(supportDir + u'/' + QLatin1StringView(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SessionLin);
    }
    iniFile = dir.filePath(QStringLiteral("Veldor.ini"));
    app = Variant(host::CreateApplication());
    // The session's own LIN files first, then the host's support folder with the usual line types.
    app.Get(u"Preferences").Get(u"Files").Put(u"SupportPath", supportDir + u';' + host::DefaultSupportPath());
    AcadApp = Variant();
    std::int32_t out = -1;
    automation::Ptr<TMain> main = automation::MakePtr<TMain>();
    ASSERT_EQ(main->SetOwner(app, &out), automation::S_OK);
    ASSERT_EQ(out, 0);
    doc = app.Get(u"ActiveDocument");
    space = doc.Get(u"ModelSpace");
    utility = doc.Get(u"Utility");
}

void HostSession::TearDown()
{
    delete VeldorOpt;
    VeldorOpt = nullptr;
    AcadApp = Variant();
    host::ResetSession();
}

void HostSession::Answer(std::initializer_list<const char*> lines)
{
    for (const char* line : lines) {
        auto a = host::ParseAnswer(QString::fromUtf8(line));
        ASSERT_TRUE(a.has_value()) << line;
        host::QueueAnswer(*a);
    }
}

std::vector<Variant> HostSession::Entities() const
{
    std::vector<Variant> out;
    const int n = space.Get(u"Count").ToInt();
    for (int i = 0; i < n; ++i)
        out.push_back(space.Call(u"Item", i));
    return out;
}

void HostSession::CreateOptions()
{
    delete VeldorOpt;
    VeldorOpt = new TVeldorOpt(iniFile);
}

void HostSession::NewDrawing()
{
    doc = app.Get(u"Documents").Call(u"Add");
    space = doc.Get(u"ModelSpace");
    utility = doc.Get(u"Utility");
    host::ClearTranscript();
}

} // namespace testsupport
