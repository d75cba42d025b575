#pragma once
// A connected session for the section command: the command's options file lies in the session folder,
// the dialog is answered by forms::DialogAnswer and the points by the host's scripted input. Entities
// are read back as short texts, so that cases compare whole drawings at a glance.

#include "core/VeldorOptions.h"
#include "support/DrawnEntities.h"
#include "support/HostSession.h"

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace sectiontest {

using automation::Variant;
using DialogValues = std::vector<std::pair<QString, QString>>;

inline const char* const Done = "Выполнение завершено.";

class SectionSession : public testsupport::HostSession {
protected:
    void SetUp() override;
    void TearDown() override;

    // Changes the options file before the command opens it.
    void Preset(const std::function<void(TSectionsOpt&)>& Edit) const;
    // The options as the file holds them.
    std::unique_ptr<TSectionsOpt> Saved() const;
    // DrawSection's runner with the dialog answered by Values and Button and the prompts by Input.
    int Run(const DialogValues& Values, const std::vector<const char*>& Input,
            const QString& Button = QStringLiteral("btnOk"));

    QStringList Drawn() const;
    QStringList DrawnKinds() const;
    bool HasLayer(const QString& Name) const;
};

} // namespace sectiontest
