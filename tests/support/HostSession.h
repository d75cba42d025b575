#pragma once
// A connected session for command tests: a stand-in host application whose support folder holds a
// small LIN file (before the host's own support folder), connected through SetOwner, and a root options object over a
// temporary options file.

#include "automation/Automation.h"
#include "host/Host.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

namespace testsupport {

using automation::Variant;

// The LIN file of the session's support folder, as "acadiso.lin" and "acad.lin".
extern const char* const SessionLin;

class HostSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Queues the answers of script lines ("point 1,2", "esc" ...).
    static void Answer(std::initializer_list<const char*> lines);
    static Variant Pt(double x, double y, double z = 0) { return Variant::Doubles({x, y, z}); }
    // The entities of model space, in drawing order.
    std::vector<Variant> Entities() const;
    // Creates the global options object over the session's options file (a command form does this).
    void CreateOptions();
    // A new, empty drawing becomes the active one; the command line starts empty.
    void NewDrawing();

    QTemporaryDir dir;
    QString supportDir;
    QString iniFile;
    Variant app, doc, space, utility;
};

} // namespace testsupport
