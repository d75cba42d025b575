#pragma once
// A veldor-host script: one line per step or answer. The whole script is read first: a line that is no
// step refuses the script (its line number is given) before anything runs.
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
//   dialog menu NAME          open the control's context menu; the next press chooses from it
//   dialog close [FORM]       the form's close box
//   dialog file PATH[;PATH...] | dialog file cancel   the next file dialog
//   save FILE                 write the drawing as DXF, and an SVG picture beside it
// Lines starting with # are comments. Message boxes are written to the transcript with the button taken.

#include "ScriptReader.h"

#include "automation/Automation.h"

#include <QString>
#include <QStringList>

#include <functional>

class ScriptRunner {
public:
    // Out receives everything the command line shows; the library must be registered.
    explicit ScriptRunner(std::function<void(const QString&)> out);
    ~ScriptRunner();

    // Creates "Veldor.Main" and connects it; false with the reason written when that fails.
    bool Connect();
    // Reads the script's lines; false with every refused line written (line number and why).
    bool Check(const QStringList& lines);
    // Runs the checked script; the number of steps that failed.
    int Run();
    // One step typed at the terminal (answers then come from the terminal).
    bool Step(const QString& line);
    bool Save(const QString& path);
    automation::Variant Application() const { return app_; }
    // Releases every object: the library's, then the host's.
    void Release();

private:
    bool Execute(const ScriptStep& step);
    void Write(const QString& text) { out_(text); }

    std::function<void(const QString&)> out_;
    automation::Variant app_;
    automation::Variant main_;
    std::vector<ScriptStep> steps_;
};

// Registers the library beside the program for the current user unless the registry already names it.
bool EnsureRegistered(const QString& library, QString* error);
