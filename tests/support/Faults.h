#pragma once
// Tests of file systems that fail as some do (no flock, no extended attributes, a process killed at a
// chosen call): the test runs again in a child process of this program with the fault shim
// (support/shim/FaultShim.cpp) preloaded.

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// The faults this process runs under ("flock,xattr"), empty when none.
QString Faults();

// The environment of a child with the shim preloaded, the faults given and a kill at a call
// ("rename:Materials.xml") or none.
QProcessEnvironment FaultyEnvironment(const QString& Faults, const QString& KillAt = {});

// Runs the current test again in a child under the faults; its output is told when it fails there.
::testing::AssertionResult PassesUnderFaults(const QString& Faults);

} // namespace testsupport
