#include "support/DrawnEntities.h"
#include "dimtext/DimAssistant.h"

#include <cmath>
#include <numbers>

namespace testsupport {

using automation::Variant;

QString Num(double Value)
{
    double v = std::round(Value * 1e9) / 1e9;
    if (v == 0)
        v = 0;
    return QString::number(v, 'g', 12);
}

namespace {

QString XY(const std::vector<double>& xyz, bool withZ, std::size_t at = 0)
{
    QString s = Num(xyz.at(at)) + u',' + Num(xyz.at(at + 1));
    if (withZ)
        s += u',' + Num(xyz.at(at + 2));
    return s;
}

double Degrees(double Radians)
{
    return Radians * 180 / std::numbers::pi;
}

} // namespace

QString Geometry(const Variant& Entity, bool WithZ)
{
    const QString kind = Entity.Get(u"ObjectName").ToString();
    auto point = [&](const char16_t* name) { return XY(Entity.Get(name).ToDoubles(), WithZ); };
    if (kind == u"AcDbLine")
        return QStringLiteral("LINE %1 %2").arg(point(u"StartPoint"), point(u"EndPoint"));
    if (kind == u"AcDbArc")
        return QStringLiteral("ARC %1 r=%2 %3..%4")
            .arg(point(u"Center"), Num(Entity.Get(u"Radius").ToDouble()),
                 Num(Degrees(Entity.Get(u"StartAngle").ToDouble())), Num(Degrees(Entity.Get(u"EndAngle").ToDouble())));
    if (kind == u"AcDbCircle")
        return QStringLiteral("CIRCLE %1 r=%2").arg(point(u"Center"), Num(Entity.Get(u"Radius").ToDouble()));
    if (kind == u"AcDbLeader") {
        const std::vector<double> xyz = Entity.Get(u"Coordinates").ToDoubles();
        QString s = QStringLiteral("LEADER");
        for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
            s += u' ' + XY(xyz, WithZ, i);
        return s;
    }
    if (kind == u"AcDbText") {
        // A left-aligned text has no alignment point: its insertion point places it.
        const bool left = Entity.Get(u"Alignment").ToInt() == 0;
        return QStringLiteral("TEXT '%1' %2")
            .arg(Entity.Get(u"TextString").ToString(), point(left ? u"InsertionPoint" : u"TextAlignmentPoint"));
    }
    if (kind == u"AcDbHatch") {
        QString s = QStringLiteral("HATCH %1 loops=%2 area=%3")
                        .arg(Entity.Get(u"PatternName").ToString())
                        .arg(Entity.Get(u"NumberOfLoops").ToInt())
                        .arg(Num(Entity.Get(u"Area").ToDouble()));
        if (Entity.Get(u"AssociativeHatch").ToBool())
            s += QStringLiteral(" assoc");
        return s;
    }
    return kind;
}

QString Style(const Variant& Entity)
{
    return QStringList{Entity.Get(u"Layer").ToString(), QString::number(Entity.Get(u"Color").ToInt()),
                       Entity.Get(u"Linetype").ToString(), Num(Entity.Get(u"LinetypeScale").ToDouble()),
                       QString::number(Entity.Get(u"Lineweight").ToInt())}
        .join(u' ');
}

QStringList Drawn(const std::vector<Variant>& Entities)
{
    QStringList out;
    for (const Variant& e : Entities)
        out << Geometry(e);
    return out;
}

QStringList DrawnKinds(const std::vector<Variant>& Entities)
{
    QStringList out;
    for (const Variant& e : Entities)
        out << Geometry(e).section(u' ', 0, 0);
    return out;
}

bool HasLayer(const Variant& Document, const QString& Name)
{
    const Variant layers = Document.Get(u"Layers");
    for (int i = 0; i < layers.Get(u"Count").ToInt(); ++i)
        if (layers.Call(u"Item", i).Get(u"Name").ToString().compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList BlockNames(const Variant& Document)
{
    QStringList out;
    const Variant blocks = Document.Get(u"Blocks");
    for (int i = 0; i < blocks.Get(u"Count").ToInt(); ++i)
        out << blocks.Call(u"Item", i).Get(u"Name").ToString();
    return out;
}

bool HasBlockStartingWith(const Variant& Document, const QString& Prefix)
{
    for (const QString& name : BlockNames(Document))
        if (name.startsWith(Prefix))
            return true;
    return false;
}

std::vector<Variant> DimRecord(const Variant& Dim)
{
    Variant codes, values;
    Dim.Call(u"GetXData", QString::fromUtf16(DimXDataAppName), Variant::ByRef(&codes), Variant::ByRef(&values));
    std::vector<Variant> out;
    if (values.IsArray())
        for (std::int32_t i = values.LowBound(); i <= values.HighBound(); ++i)
            out.push_back(values.Element(i));
    return out;
}

} // namespace testsupport
