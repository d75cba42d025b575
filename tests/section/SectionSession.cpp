#include "SectionSession.h"

#include "commands/UfrmSection.h"
#include "core/VeldorCommon.h"
#include "forms/Forms.h"
#include "host/Host.h"
#include "support/DrawnEntities.h"

namespace sectiontest {

void SectionSession::SetUp()
{
    HostSession::SetUp();
    // The options file beside the library: the session's Veldor.ini.
    ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
    forms::ClearDialogAnswers();
}

void SectionSession::TearDown()
{
    forms::ClearDialogAnswers();
    HostSession::TearDown();
}

void SectionSession::Preset(const std::function<void(TSectionsOpt&)>& Edit) const
{
    TVeldorOpt options(iniFile);
    Edit(options.Sections);
}

std::unique_ptr<TSectionsOpt> SectionSession::Saved() const
{
    const TVeldorOpt options(iniFile);
    auto copy = std::make_unique<TSectionsOpt>();
    copy->Assign(options.Sections);
    return copy;
}

int SectionSession::Run(const DialogValues& Values, const std::vector<const char*>& Input, const QString& Button)
{
    forms::QueueDialogAnswer({Values, Button});
    for (const char* line : Input)
        Answer({line});
    const int code = RunDrawSection();
    EXPECT_EQ(VeldorOpt, nullptr) << "the options live only while the form does";
    EXPECT_FALSE(forms::HasDialogAnswer());
    EXPECT_EQ(host::PendingAnswers(), 0u) << "every answer was asked for";
    host::ClearAnswers();
    return code;
}

QStringList SectionSession::Drawn() const
{
    return testsupport::Drawn(Entities());
}

QStringList SectionSession::DrawnKinds() const
{
    return testsupport::DrawnKinds(Entities());
}

bool SectionSession::HasLayer(const QString& Name) const
{
    return testsupport::HasLayer(doc, Name);
}

} // namespace sectiontest
