#pragma once
// Reads a veldor-host script into steps before anything runs, so that a line that is no known step
// is refused with its line number. The grammar is in ScriptRunner.h.

#include "forms/Forms.h"
#include "host/Host.h"

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

// One answer with the line it starts on, so that an answer no prompt or form took can be named.
struct ScriptAnswer {
    int line = 0; // from 1
    QString text; // that line as written
    std::variant<host::Answer, forms::DialogAnswer> answer;
    // A dialog answer's lines, one for each value and the last for its verb: a refused part is named
    // by its own line.
    std::vector<std::pair<int, QString>> parts;
};

// One step: a command line (open, var, call, save) with the answers that follow it, or answers alone
// (empty verb) for the next command.
struct ScriptStep {
    int line = 0; // from 1
    QString verb;
    QString rest;
    std::vector<ScriptAnswer> answers;
};

struct ScriptError {
    int line = 0;
    QString text;
};

// A script file's lines; false with the first line that is not UTF-8 text in *error.
bool DecodeScript(const QByteArray& bytes, QStringList* lines, ScriptError* error);
// The steps of the lines; every line that is no step goes to errors (the steps are then not to run).
std::vector<ScriptStep> ReadScript(const QStringList& lines, std::vector<ScriptError>* errors);
// A whole script's answers belong to the call before them (answers at the very start: to a call that
// follows them). The first answer of a step that is no call goes to errors: nothing would take it.
void CheckAnswersFollowCalls(const std::vector<ScriptStep>& steps, std::vector<ScriptError>* errors);
