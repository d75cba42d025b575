#include "LeaderSession.h"

#include "commands/UfrmLeaders.h"
#include "core/VeldorCommon.h"
#include "forms/Forms.h"
#include "host/Host.h"

#include <cmath>
#include <numbers>

namespace leadertest {

void LeaderSession::SetUp()
{
    HostSession::SetUp();
    // The options file beside the library: the session's Veldor.ini.
    ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
    forms::ClearDialogAnswers();
}

void LeaderSession::TearDown()
{
    forms::ClearDialogAnswers();
    HostSession::TearDown();
}

void LeaderSession::Preset(const std::function<void(TLeadersOpt&)>& Edit) const
{
    TVeldorOpt options(iniFile);
    Edit(options.Leaders);
}

std::unique_ptr<TLeadersOpt> LeaderSession::Saved() const
{
    const TVeldorOpt options(iniFile);
    auto copy = std::make_unique<TLeadersOpt>();
    copy->Assign(options.Leaders);
    return copy;
}

int LeaderSession::Run(const DialogValues& Values, std::initializer_list<const char*> Input, const QString& Button)
{
    forms::QueueDialogAnswer({Values, Button});
    Answer(Input);
    const int code = RunDrawLeader();
    EXPECT_EQ(VeldorOpt, nullptr) << "the options live only while the form does";
    EXPECT_FALSE(forms::HasDialogAnswer());
    return code;
}

QString LeaderSession::Geometry(const Variant& Entity)
{
    return testsupport::Geometry(Entity);
}

QString LeaderSession::Style(const Variant& Entity)
{
    return testsupport::Style(Entity);
}

QStringList LeaderSession::Drawn() const
{
    return testsupport::Drawn(Entities());
}

QStringList LeaderSession::DrawnKinds() const
{
    return testsupport::DrawnKinds(Entities());
}

bool LeaderSession::HasLayer(const QString& Name) const
{
    return testsupport::HasLayer(doc, Name);
}

} // namespace leadertest
