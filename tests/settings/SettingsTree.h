#pragma once
// The option tree as the settings dialog sees it: a default options object in a scratch folder, the
// walker over it, rows found by their property path, and a row's value as the grid paints it.

#include "Inspector/KroObjectInspectorTypes.h"
#include "core/VeldorOptions.h"
#include "support/DrawnEntities.h" // QString in failure messages

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace settingstest {

// One row as the walker hands it out, with the dotted path of property names leading to it.
struct WalkedRow {
    QString Path;
    TKroObjectInspectorPropertyInfo Info;
};

// Every row of the root, every folder expanded, in the walker's order.
std::vector<WalkedRow> WalkAll(TKroObjectInspectorObjectInfo& Walker);

// The walker's own record of the row at Path (valid until the next walk); null when there is none.
PKroObjectInspectorPropertyInfo FindRow(TKroObjectInspectorObjectInfo& Walker, const QString& Path);

// The value text the grid shows for a row: floats in the dialog's format for Precision decimals,
// check boxes as "[x]" or "[ ]", folders nothing, every other kind the walker's text.
QString ShownValue(TKroObjectInspectorObjectInfo& Walker, const TKroObjectInspectorPropertyInfo& Info, int Precision);

// The float format the settings dialog gives every row for a number of decimals.
QString FloatFormatFor(int Precision);

// What an edit typed into the row leaves in the status bar: "Error: " and the message of a
// conversion that failed, else nothing.
QString TypeInto(TKroObjectInspectorObjectInfo& Walker, const TKroObjectInspectorPropertyInfo& Info,
                 const QString& Text);

// A default options object as a command form makes it (the global VeldorOpt), its file in a scratch
// folder, with "." as the decimal separator, and a walker on it.
class DefaultTree {
public:
    DefaultTree();
    ~DefaultTree();
    DefaultTree(const DefaultTree&) = delete;
    DefaultTree& operator=(const DefaultTree&) = delete;

    TVeldorOpt& Opt() { return *VeldorOpt; }
    TKroObjectInspectorObjectInfo Walker;

private:
    QTemporaryDir FDir;
    QChar FSeparator;
    QStringList FMapLines;
};

} // namespace settingstest
