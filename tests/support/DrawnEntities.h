#pragma once
// Entities read back as short texts, so that command tests compare whole drawings at a glance.

#include "automation/Automation.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// Texts in failure messages as text.
inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace testsupport {

// A number as the entity texts show it: nine decimals at most, no negative zero.
QString Num(double Value);
// "LINE x,y x,y", "ARC x,y r=R a..b" (degrees), "CIRCLE x,y r=R", "LEADER x,y x,y ...",
// "TEXT 'text' x,y" (its alignment point; a left-aligned one's insertion point), "HATCH pattern loops=N
// area=A" (with " assoc" when associative) or the object name of other kinds. WithZ adds each point's z
// (x,y,z).
QString Geometry(const automation::Variant& Entity, bool WithZ = false);
// "layer colour line-type scale weight".
QString Style(const automation::Variant& Entity);
QStringList Drawn(const std::vector<automation::Variant>& Entities);
// The first word of each entity's text.
QStringList DrawnKinds(const std::vector<automation::Variant>& Entities);
// Whether the document has a layer of that name (any case).
bool HasLayer(const automation::Variant& Document, const QString& Name);
// The names of the document's block definitions, in the collection's order.
QStringList BlockNames(const automation::Variant& Document);
// Whether a definition's name begins with Prefix: a command's temporary blocks carry its own prefix.
bool HasBlockStartingWith(const automation::Variant& Document, const QString& Prefix);
// The values of a dimension's text record in their order; empty when it has none.
std::vector<automation::Variant> DimRecord(const automation::Variant& Dim);

} // namespace testsupport
