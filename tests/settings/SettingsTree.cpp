/*
 * Helpers that read and write the option tree the way the settings dialog grid does. Walk steps
 * through the walker's flat row indices until PropertyInfo gives null, and builds each row's
 * dotted path from a stack of names that is cut back to the row's level. WalkAll and FindRow are
 * both built on Walk. ShownValue and TypeInto read and write one row through the walker.
 * DefaultTree changes process-wide state (the decimal separator, the line type map and the global
 * VeldorOpt) in its constructor and restores each of them in its destructor.
 */
#include "SettingsTree.h"

#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxMath.h"

#include <gtest/gtest.h>

namespace settingstest {

namespace {

// Walks the rows; Visit gets each row with its path and may stop the walk by returning false.
template <class Visit> void Walk(TKroObjectInspectorObjectInfo& Walker, Visit visit)
{
    QStringList names; // the property name of the current row at each level
    for (int i = 0;; ++i) {
        PKroObjectInspectorPropertyInfo info = Walker.PropertyInfo(i);
        if (!info)
            return;
        // Cutting the stack to Level drops the names of deeper rows and earlier siblings. For
        // example, a level-2 row that follows A, B, C gets the path A.B. followed by its own name.
        names.resize(info->Level);
        names << info->Name;
        if (!visit(names.join(u'.'), info))
            return;
    }
}

} // namespace

std::vector<WalkedRow> WalkAll(TKroObjectInspectorObjectInfo& Walker)
{
    std::vector<WalkedRow> rows;
    Walk(Walker, [&](const QString& path, PKroObjectInspectorPropertyInfo info) {
        // The record is copied, so the returned rows stay valid after the walker moves on.
        rows.push_back({path, *info});
        return true;
    });
    return rows;
}

PKroObjectInspectorPropertyInfo FindRow(TKroObjectInspectorObjectInfo& Walker, const QString& Path)
{
    PKroObjectInspectorPropertyInfo found = nullptr;
    Walk(Walker, [&](const QString& path, PKroObjectInspectorPropertyInfo info) {
        if (path == Path)
            found = info;
        // Returning false once a row is found stops the walk, so the first row with the path wins
        // and the pointer handed back is the walker's own record.
        return !found;
    });
    return found;
}

QString FloatFormatFor(int Precision)
{
    // Precision 3 gives "0.000"; precision 0 gives "0.".
    return QStringLiteral("0.") + QString(Precision, u'0');
}

QString ShownValue(TKroObjectInspectorObjectInfo& Walker, const TKroObjectInspectorPropertyInfo& Info, int Precision)
{
    switch (Info.Kind) {
    case pkFolder:
        return {};
    case pkBoolean:
        // A check box is a single bit of the row's integer value, and Tag gives the bit's number.
        return KroBitIsSet(Walker.GetIntegerValue(&Info), Info.Tag) ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    case pkFloat:
        // The walker's text is parsed and printed again in the dialog's format, so 1.5 at
        // Precision 2 reads 1.50.
        return FormatFloat(FloatFormatFor(Precision), StrToFloatEx(Walker.GetStringValue(&Info)));
    default:
        return Walker.GetStringValue(&Info);
    }
}

QString TypeInto(TKroObjectInspectorObjectInfo& Walker, const TKroObjectInspectorPropertyInfo& Info,
                 const QString& Text)
{
    try {
        Walker.SetStringValue(&Info, Text);
    } catch (const automation::Exception& e) {
        // Only automation::Exception is turned into status text; any other exception reaches the
        // caller.
        return QStringLiteral("Error: ") + e.Message();
    }
    return {};
}

DefaultTree::DefaultTree()
{
    // Each piece of global state is saved before it is changed, and the destructor puts it back.
    FSeparator = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = u'.';
    EXPECT_TRUE(FDir.isValid());
    // The name map is the module's: the tree starts from its default pairs and gets back what it held.
    FMapLines = AcLineTypes->Map().List();
    AcLineTypes->Map().SetList(TLineTypesMap().List());
    // Any options object already held by the global is deleted and replaced by one whose file
    // lives in the scratch folder.
    delete VeldorOpt;
    VeldorOpt = new TVeldorOpt(FDir.filePath(QStringLiteral("Veldor.ini")));
    Walker.SetTheObject(TKroObject(VeldorOpt));
}

DefaultTree::~DefaultTree()
{
    // The walker lets go of the object before the object is deleted, so it never holds a deleted
    // object.
    Walker.SetTheObject({});
    delete VeldorOpt;
    VeldorOpt = nullptr;
    AcLineTypes->Map().SetList(FMapLines);
    FormatSettings().DecimalSeparator = FSeparator;
}

} // namespace settingstest
