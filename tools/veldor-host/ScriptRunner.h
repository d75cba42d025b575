#pragma once
// A veldor-host script: one line per step or answer. The whole script is read first: a line that is no
// step, a call of a method "Veldor.Main" does not have, or an answer after a step that is no call
// refuses the script (its line number is given) before anything runs. While it runs, the first step
// that fails stops it with its line number: a call that fails, a drawing that does not open or save,
// or answers the call leaves untaken (the line of the first one is given).
//   open FILE                 open a drawing (DXF or a drawing file) as the active document
//   var NAME VALUE            set a system variable of the active document
//   call METHOD               call a command method of "Veldor.Main" with the answers that follow it
//   point X,Y[,Z]  angle DEG  real V  keyword WORD  string TEXT  enter  esc  pick X,Y
//   select all | select window X1,Y1 X2,Y2 | select X,Y [X,Y ...]
//   dialog NAME=VALUE         a value for a control of the form shown next ("\n" a line break, "\\" a
//   dialog NAME[ITEM]=VALUE   backslash); an item inside a control: a list row by index or text, a table
//                             cell ROW,COLUMN, a tree node Caption/Caption, a grid row by property path
//   dialog press NAME         a button, a menu item by name, a message box's Yes|No|OK|Cancel; or
//   dialog press NAME[ITEM]   an item's own button (consecutive dialog lines up to such a verb make one
//   dialog click|dblclick NAME[ITEM] | NAME X,Y      answer; a form left open takes the next answer)
//   dialog press "CAPTION"    a button or menu item by a caption with blanks or brackets; NAME["ITEM"]
//                             (press, click, dblclick, =VALUE) an item that has them (\" a quote, \\ a
//                             backslash inside the quotes)
//   dialog menu NAME          open the control's context menu; the next press chooses from it
//   dialog close [FORM]       the form's close box
//   dialog file PATH[;PATH...] | dialog file cancel   the next file dialog
//   save FILE                 write the drawing as DXF, and an SVG picture beside it
// Lines starting with # are comments. Message boxes are written to the transcript with the button taken.
// A script answers every request itself: a prompt, form, message box or file dialog it has no answer for
// stops it (the request and the line after which it came are given); esc, enter and dialog press are the
// ways to cancel or confirm.

#include "ScriptReader.h"

#include "automation/Automation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ScriptRunner {
public:
    // Out receives everything the command line shows; the library must be registered.
    explicit ScriptRunner(std::function<void(const QString&)> out);
    ~ScriptRunner();

    // Reads the script's lines; false with every refused line written (line number and why).
    bool Check(const QStringList& lines);
    // The same for a script file's bytes, which must be UTF-8 text. Lines piped in from the terminal's
    // input (Terminal) end at a line "quit" or "exit", as the terminal's do.
    bool Check(const QByteArray& bytes, bool Terminal = false);
    // Creates "Veldor.Main" and refuses the checked script when it calls a method the object does not
    // have; false with the reason written. Nothing has run yet.
    bool Create();
    // Connects the object to the host (SetOwner), creating it first when needed; false with the reason
    // written when that fails.
    bool Connect();
    // Runs the checked script up to its first failing step; false when one failed (written with its line).
    bool Run();
    // One step (answers then come from the terminal). A prompt's answer typed at the terminal (Typed)
    // when no prompt waits is refused, and the user told when to type it; a dialog line is kept for the
    // next call's form, and the user told so.
    bool Step(const QString& line, bool Typed = false);
    bool Save(const QString& path);
    automation::Variant Application() const { return app_; }
    // Releases every object: the library's, then the host's.
    void Release();

private:
    // Runs a step; the failure (its line and why) when it failed.
    std::optional<ScriptError> Execute(const ScriptStep& step);
    // After a command: the first of its answers that nothing took and the last one taken (null when
    // none); the queues are cleared.
    struct Leftovers {
        std::optional<ScriptError> untaken;
        std::optional<ScriptAnswer> lastTaken;
    };
    Leftovers TakeLeftovers();
    // The answer taken last of those queued for the running step (null when none was taken).
    const ScriptAnswer* LastTaken() const;
    // A request the script has no answer for: the first one of a step stops the script.
    void Unanswered(const QString& what);
    void Write(const QString& text);
    void WriteCommandLine(const QString& text);

    std::function<void(const QString&)> out_;
    automation::Variant app_;
    automation::Variant main_;
    std::vector<ScriptStep> steps_;
    // The answers queued for the command that runs, in the order of the host's and the forms' queues.
    std::vector<ScriptAnswer> hostQueued_, dialogQueued_;
    std::size_t dialogsTakenBefore_ = 0; // the forms' count of taken answers when the step's were queued
    const ScriptStep* running_ = nullptr;
    std::optional<ScriptError> unanswered_;
    std::size_t pending_ = 0; // the host's queue when the command line was last written
    bool lineOpen_ = false;   // the last text written did not end its line
};

// Registers the library beside the program for the current user unless the registry already names it.
bool EnsureRegistered(const QString& library, QString* error);
