#pragma once
// Reads a veldor-host script into steps before anything runs, so that a line that is no known step
// is refused with its line number. The grammar is in ScriptRunner.h.

#include "forms/Forms.h"
#include "host/Host.h"

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

// One step: a command line (open, var, call, save) with the answers that follow it, or answers alone
// (empty verb) for the next command.
struct ScriptStep {
    int line = 0; // from 1
    QString verb;
    QString rest;
    std::vector<std::variant<host::Answer, forms::DialogAnswer>> answers;
};

struct ScriptError {
    int line = 0;
    QString text;
};

// The steps of the lines; every line that is no step goes to errors (the steps are then not to run).
std::vector<ScriptStep> ReadScript(const QStringList& lines, std::vector<ScriptError>* errors);
