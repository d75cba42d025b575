// The drawing model: new drawings, collections, records, common entity properties, text members.

#include "HostFixture.h"
#include "host/Document.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <functional>
#include <limits>
#include <numbers>

namespace hosttest {
namespace {

using automation::VT_I2;
using automation::VT_I4;
using automation::VT_R8;

TEST_F(HostTest, NewDrawingHoldsItsStandardRecords)
{
    EXPECT_EQ(doc.Get(u"Layers").Get(u"Item", u"0").Get(u"Name").ToString(), u"0");
    EXPECT_EQ(doc.Get(u"TextStyles").Get(u"Item", u"standard").Get(u"Name").ToString(), u"STANDARD");
    for (const char16_t* lt : {u"ByLayer", u"BYBLOCK", u"continuous"})
        EXPECT_NO_THROW(doc.Get(u"Linetypes").Call(u"Item", lt)) << QString::fromUtf16(lt).toStdString();
    EXPECT_EQ(doc.Get(u"ActiveLayer").Get(u"Name").ToString(), u"0");
    EXPECT_EQ(doc.Get(u"ActiveSpace").ToInt(), 1);
    EXPECT_EQ(app.Get(u"LocaleID").ToInt(), 1049);
}

TEST_F(HostTest, SystemVariablesHaveTheHostsTypes)
{
    struct Case {
        const char16_t* name;
        std::uint16_t type;
        double value;
    } cases[] = {{u"MEASUREMENT", VT_I2, 1}, {u"ORTHOMODE", VT_I2, 0},  {u"LUNITS", VT_I2, 2},
                 {u"LUPREC", VT_I2, 4},      {u"TEXTSIZE", VT_R8, 2.5}, {u"dimscale", VT_R8, 1}};
    for (const Case& c : cases) {
        const Variant v = doc.Call(u"GetVariable", c.name);
        EXPECT_EQ(v.Type(), c.type) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(v.ToDouble(), c.value) << QString::fromUtf16(c.name).toStdString();
    }
    doc.Call(u"SetVariable", u"ORTHOMODE", 1);
    EXPECT_EQ(doc.Call(u"GetVariable", u"ORTHOMODE").ToInt(), 1);
    EXPECT_EQ(ErrorOf([&] { doc.Call(u"SetVariable", u"ORTHOMODE", 7); }), host::ErrInvalidInput);
    EXPECT_EQ(ErrorOf([&] { doc.Call(u"GetVariable", u"NOSUCHVAR"); }), host::ErrInvalidInput);
}

TEST_F(HostTest, CollectionsFindNamesWithoutCaseCyrillicIncluded)
{
    Variant layers = doc.Get(u"Layers");
    Variant added = layers.Call(u"Add", u"Осевые");
    EXPECT_EQ(layers.Call(u"Item", u"ОСЕВЫЕ").Get(u"Name").ToString(), u"Осевые");
    EXPECT_EQ(layers.Call(u"Item", u"осевые").ToDispatch(), added.ToDispatch());
    // Adding a name that is there gives the record that is there.
    EXPECT_EQ(layers.Call(u"Add", u"осЕвые").ToDispatch(), added.ToDispatch());
    EXPECT_EQ(layers.Get(u"Count").ToInt(), 2);
    EXPECT_EQ(layers.Call(u"Item", 1).ToDispatch(), added.ToDispatch());
    EXPECT_EQ(ErrorOf([&] { layers.Call(u"Item", u"Нет такого"); }), host::ErrKeyNotFound);
    EXPECT_EQ(ErrorOf([&] { layers.Call(u"Item", 5); }), automation::E_INVALIDARG);
}

TEST_F(HostTest, SymbolNamesWithInvalidCharactersAreRefused)
{
    for (const char16_t* bad : {u"a|b", u"", u"x*", u"a<b", u"c:d"})
        EXPECT_EQ(ErrorOf([&] { doc.Get(u"Layers").Call(u"Add", bad); }), host::ErrInvalidInput)
            << QString::fromUtf16(bad).toStdString();
    EXPECT_EQ(ErrorOf([&] { doc.Get(u"Layers").Call(u"Add", QString(256, u'a')); }), host::ErrInvalidInput);
    EXPECT_EQ(ErrorOf([&] { doc.Get(u"Layers").Call(u"Add", QString(255, u'a')); }), 0);
}

TEST_F(HostTest, RecordsInUseAreNotDeleted)
{
    Variant layer = doc.Get(u"Layers").Call(u"Add", u"Контур");
    Variant line = AddLine(0, 0, 1, 1);
    line.Put(u"Layer", u"контур");
    EXPECT_EQ(line.Get(u"Layer").ToString(), u"Контур");
    EXPECT_EQ(ErrorOf([&] { layer.Call(u"Delete"); }), host::ErrReferenced);
    EXPECT_EQ(ErrorOf([&] { doc.Get(u"Layers").Call(u"Item", u"0").Call(u"Delete"); }), host::ErrReferenced);
    line.Call(u"Delete");
    EXPECT_EQ(ErrorOf([&] { layer.Call(u"Delete"); }), 0);
    EXPECT_EQ(doc.Get(u"Layers").Get(u"Count").ToInt(), 1);
    EXPECT_EQ(ErrorOf([&] { layer.Get(u"Name"); }), host::ErrObjectErased);
}

TEST_F(HostTest, CommonPropertiesCheckTheirValues)
{
    Variant line = AddLine(0, 0, 10, 0);
    EXPECT_EQ(line.Get(u"EntityType").ToInt(), 19);
    EXPECT_EQ(line.Get(u"EntityName").ToString(), u"AcDbLine");
    EXPECT_EQ(line.Get(u"Color").ToInt(), 256);
    EXPECT_EQ(line.Get(u"Lineweight").ToInt(), -1);
    // Colours and line weights arrive as unsigned values carrying signed ones.
    line.Put(u"Color", Variant::UI4(1));
    line.Put(u"Lineweight", Variant::UI4(static_cast<std::uint32_t>(-2)));
    EXPECT_EQ(line.Get(u"Color").ToInt(), 1);
    EXPECT_EQ(line.Get(u"Lineweight").ToInt(), -2);
    line.Put(u"Lineweight", Variant::UI4(50));
    EXPECT_EQ(line.Get(u"Lineweight").ToInt(), 50);
    struct Bad {
        const char16_t* member;
        Variant value;
        automation::HRESULT code;
    } bad[] = {{u"Color", Variant::UI4(257), host::ErrInvalidInput},
               {u"Lineweight", Variant::UI4(7), host::ErrInvalidInput},
               {u"LinetypeScale", Variant(0.0), host::ErrInvalidInput},
               {u"Layer", Variant(u"Нет"), host::ErrKeyNotFound},
               {u"Linetype", Variant(u"DASHED"), host::ErrKeyNotFound}};
    for (const Bad& b : bad)
        EXPECT_EQ(ErrorOf([&] { line.Put(b.member, b.value); }), b.code) << QString::fromUtf16(b.member).toStdString();
    line.Put(u"Linetype", u"continuous");
    EXPECT_EQ(line.Get(u"Linetype").ToString(), u"Continuous");
}

TEST_F(HostTest, EntitiesOnALockedLayerRefuseEveryChange)
{
    const Variant layer = doc.Get(u"Layers").Call(u"Add", u"Замок");
    const Variant line = AddLine(0, 0, 10, 0);
    line.Put(u"Layer", u"Замок");
    layer.Put(u"Lock", true);
    // Adding to a locked layer is allowed, and so is reading.
    const Variant added = AddLine(0, 5, 10, 5);
    added.Put(u"Layer", u"Замок");
    EXPECT_EQ(line.Get(u"StartPoint").ToDoubles(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(line.Call(u"IntersectWith", added, 2).ToDoubles().size(), 0u);
    struct Change {
        const char* what;
        std::function<void()> call;
    };
    const Change changes[] = {
        {"StartPoint", [&] { line.Put(u"StartPoint", Pt(1, 1)); }},
        {"EndPoint", [&] { line.Put(u"EndPoint", Pt(1, 1)); }},
        {"Color", [&] { line.Put(u"Color", Variant::UI4(1)); }},
        {"Layer", [&] { line.Put(u"Layer", u"0"); }},
        {"Thickness", [&] { line.Put(u"Thickness", 2.0); }},
        {"Move", [&] { line.Call(u"Move", Pt(0, 0), Pt(5, 5)); }},
        {"Rotate", [&] { line.Call(u"Rotate", Pt(0, 0), 1.0); }},
        {"ScaleEntity", [&] { line.Call(u"ScaleEntity", Pt(0, 0), 2.0); }},
        {"Delete", [&] { line.Call(u"Delete"); }},
        {"Erase", [&] { line.Call(u"Erase"); }},
    };
    for (const Change& c : changes)
        EXPECT_EQ(ErrorOf(c.call), host::ErrOnLockedLayer) << c.what;
    EXPECT_EQ(line.Get(u"StartPoint").ToDoubles(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(line.Get(u"EndPoint").ToDoubles(), (std::vector<double>{10, 0, 0}));
    EXPECT_EQ(line.Get(u"Color").ToInt(), 256);
    EXPECT_EQ(space.Get(u"Count").ToInt(), 2);

    // Unlocked, the same changes go through.
    layer.Put(u"Lock", false);
    line.Put(u"EndPoint", Pt(20, 0));
    line.Call(u"Move", Pt(0, 0), Pt(0, 1));
    EXPECT_EQ(line.Get(u"EndPoint").ToDoubles(), (std::vector<double>{20, 1, 0}));
    line.Call(u"Delete");
    EXPECT_EQ(space.Get(u"Count").ToInt(), 1);
}

TEST_F(HostTest, EntityKindsAnswerTheirTypeNumbers)
{
    EXPECT_EQ(space.Call(u"AddCircle", Pt(0, 0), 5.0).Get(u"EntityType").ToInt(), 8);
    EXPECT_EQ(space.Call(u"AddArc", Pt(0, 0), 5.0, 0.0, 1.0).Get(u"EntityType").ToInt(), 4);
    EXPECT_EQ(space.Call(u"AddText", u"A", Pt(0, 0), 2.5).Get(u"EntityType").ToInt(), 32);
    EXPECT_EQ(space.Call(u"AddLeader", Variant::Doubles({0, 0, 0, 5, 5, 0}), Variant(), 2).Get(u"EntityType").ToInt(),
              18);
    EXPECT_EQ(space.Call(u"AddHatch", 1, u"SOLID", false).Get(u"EntityType").ToInt(), 17);
    EXPECT_EQ(space.Get(u"Count").ToInt(), 5);
}

TEST_F(HostTest, CreationRefusesWhatTheHostRefuses)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ErrorOf([&] { space.Call(u"AddCircle", Pt(0, 0), 0.0); }), host::ErrInvalidInput);
    EXPECT_EQ(ErrorOf([&] { space.Call(u"AddArc", Pt(0, 0), -1.0, 0.0, 1.0); }), host::ErrInvalidInput);
    EXPECT_EQ(ErrorOf([&] { space.Call(u"AddText", u"A", Pt(0, 0), 0.0); }), host::ErrInvalidInput);
    EXPECT_EQ(ErrorOf([&] { space.Call(u"AddLine", Pt(0, 0), Pt(inf, 0)); }), host::ErrInvalidInput);
    EXPECT_EQ(ErrorOf([&] { space.Call(u"AddLine", Pt(0, 0), Variant::Doubles({1})); }), host::ErrInvalidInput);
    EXPECT_EQ(ErrorOf([&] {
                  space.Call(u"AddLeader", Variant::Doubles({0, 0, 0}), Variant(), 2);
              }),
              host::ErrInvalidInput);
    EXPECT_EQ(space.Get(u"Count").ToInt(), 0);
}

TEST_F(HostTest, PointsAreTakenOrRefusedWithTheHostsReason)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    Variant held = Variant::Doubles({4, 5, 6});
    const QString finite = QStringLiteral("Invalid argument: a coordinate is not a finite number"),
                  count = QStringLiteral("Invalid argument: a point is two or three numbers"),
                  array = QStringLiteral("Invalid argument: an array of numbers is required");
    struct Case {
        const char* what;
        Variant point;
        QString refusal; // empty: taken
    };
    const Case cases[] = {
        {"two doubles", Variant::Doubles({4, 5}), {}},
        {"three variants", Variant::Variants({Variant(4.0), Variant(5), Variant(6.0)}), {}},
        {"by reference", Variant::ByRef(&held), {}},
        {"one double", Variant::Doubles({4}), count},
        {"four doubles", Variant::Doubles({4, 5, 6, 7}), count},
        // The numbers are checked before they are counted.
        {"four doubles, one not a number", Variant::Doubles({4, nan, 6, 7}), finite},
        {"infinite variant", Variant::Variants({Variant(4.0), Variant(inf)}), finite},
        {"a number", Variant(4.0), array},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf([&] { space.Call(u"AddLine", Pt(0, 0), c.point); }), c.refusal) << c.what;
    }
    EXPECT_EQ(space.Get(u"Count").ToInt(), 3);
}

TEST_F(HostTest, TextAlignmentPlacesTheTextByTheExtentRule)
{
    // "ABCD" at height 2: width 4 x 0.6 x 2 = 4.8.
    Variant text = space.Call(u"AddText", u"ABCD", Pt(10, 20), 2.0);
    struct Case {
        std::int32_t alignment;
        double x, y; // the insertion point when the alignment point is (0, 0)
    } cases[] = {{1, -2.4, 0}, {2, -4.8, 0}, {4, -2.4, -1}, {10, -2.4, -1}, {6, 0, -2}, {14, -4.8, 0}};
    for (const Case& c : cases) {
        text.Put(u"Alignment", c.alignment);
        text.Put(u"TextAlignmentPoint", Pt(0, 0));
        const auto p = text.Get(u"InsertionPoint").ToDoubles();
        EXPECT_NEAR(p[0], c.x, 1e-12) << c.alignment;
        EXPECT_NEAR(p[1], c.y, 1e-12) << c.alignment;
    }
    // Changing the alignment leaves the text where it stands.
    text.Put(u"Alignment", 0);
    const auto before = text.Get(u"InsertionPoint").ToDoubles();
    text.Put(u"Alignment", 10);
    EXPECT_EQ(text.Get(u"InsertionPoint").ToDoubles(), before);
    EXPECT_EQ(ErrorOf([&] {
                  text.Put(u"Alignment", 0);
                  text.Put(u"TextAlignmentPoint", Pt(1, 1));
              }),
              host::ErrInvalidInput);
}

TEST_F(HostTest, TextBoundingBoxFollowsTheExtentRule)
{
    Variant text = space.Call(u"AddText", u"%%c20", Pt(0, 0), 5.0); // three characters
    text.Put(u"ScaleFactor", 0.5);
    Variant lo, hi;
    text.Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
    EXPECT_DOUBLE_EQ(hi.ToDoubles()[0] - lo.ToDoubles()[0], 3 * 0.6 * 5 * 0.5);
    EXPECT_DOUBLE_EQ(hi.ToDoubles()[1] - lo.ToDoubles()[1], 5.0);
    EXPECT_DOUBLE_EQ(host::TextAdvance(QString(), 5, 1), 0.0);
    EXPECT_EQ(ErrorOf([&] { text.Put(u"StyleName", u"NOSTYLE"); }), host::ErrKeyNotFound);
    EXPECT_EQ(ErrorOf([&] { text.Put(u"ObliqueAngle", 1.6); }), host::ErrInvalidInput);
}

// The support folder the host ships: the usual line types in inches and in millimetres, each with its
// pattern, the inch ones 25 times shorter.
TEST_F(HostTest, NewApplicationHasItsOwnLineTypes)
{
    const QString path = app.Get(u"Preferences").Get(u"Files").Get(u"SupportPath").ToString();
    ASSERT_EQ(path, host::DefaultSupportPath());
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("/acad.lin")));
    Variant inchDoc = app.Get(u"Documents").Call(u"Add");
    host::Document& metric = *host::HostCast<host::Document>(doc);
    host::Document& inch = *host::HostCast<host::Document>(inchDoc);
    for (const char* base : {"BORDER", "CENTER", "DASHDOT", "DASHED", "DIVIDE", "DOT", "HIDDEN", "PHANTOM"})
        for (const char* suffix : {"", "2", "X2"}) {
            const QString name = QLatin1StringView(base) + QLatin1StringView(suffix);
            doc.Get(u"Linetypes").Call(u"Load", name, u"acadiso.lin");
            inchDoc.Get(u"Linetypes").Call(u"Load", name, u"acad.lin");
            const auto* mm = metric.Linetypes().FindAs<host::Linetype>(name);
            const auto* in = inch.Linetypes().FindAs<host::Linetype>(name);
            ASSERT_TRUE(mm && in) << name.toStdString();
            EXPECT_FALSE(mm->description.isEmpty());
            ASSERT_GE(mm->pattern.size(), 2u) << name.toStdString();
            ASSERT_EQ(in->pattern.size(), mm->pattern.size());
            for (std::size_t i = 0; i < mm->pattern.size(); ++i)
                EXPECT_NEAR(in->pattern[i] * 25, mm->pattern[i], 1e-9) << name.toStdString();
        }
    doc.Get(u"Linetypes").Call(u"Load", u"*", u"acadiso.lin");
    for (int i = 2; i <= 15; ++i) {
        const auto* iso =
            metric.Linetypes().FindAs<host::Linetype>(QStringLiteral("ACAD_ISO%1W100").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(iso) << i;
        EXPECT_GE(iso->pattern.size(), 2u) << i;
    }
}

TEST_F(HostTest, LinetypesLoadFromTheSupportPath)
{
    const QTemporaryDir temporary;
    const QString dir = temporary.path();
    QFile lin(dir + QStringLiteral("/Acadiso.LIN"));
    ASSERT_TRUE(lin.open(QIODevice::WriteOnly));
    lin.write("*ОСЕВАЯ,Осевая ____ _ ____\nA,12.7,-5.08,1.27,-5.08\n*DASHED,Dashed __ __\nA,12.7,-6.35\n");
    lin.close();
    app.Get(u"Preferences").Get(u"Files").Put(u"SupportPath", dir);
    Variant linetypes = doc.Get(u"Linetypes");
    linetypes.Call(u"Load", u"осевая", u"acadiso.lin");
    EXPECT_EQ(linetypes.Call(u"Item", u"ОСЕВАЯ").Get(u"Description").ToString(), u"Осевая ____ _ ____");
    EXPECT_EQ(ErrorOf([&] { linetypes.Call(u"Load", u"ОСЕВАЯ", u"acadiso.lin"); }), host::ErrDuplicateKey);
    EXPECT_EQ(ErrorOf([&] { linetypes.Call(u"Load", u"NOSUCH", u"acadiso.lin"); }), host::ErrInvalidInput);
    EXPECT_EQ(ErrorOf([&] { linetypes.Call(u"Load", u"DASHED", u"missing.lin"); }), host::ErrFile);
    // A LIN file in the Windows code page of Russian hosts.
    QFile cp1251(dir + QStringLiteral("/gost.lin"));
    ASSERT_TRUE(cp1251.open(QIODevice::WriteOnly));
    cp1251.write(QStringEncoder("windows-1251").encode(QStringLiteral("*ШТРИХОВАЯ,Штриховая __ __\nA,6,-2\n")));
    cp1251.close();
    linetypes.Call(u"Load", u"Штриховая", u"GOST.LIN");
    EXPECT_EQ(linetypes.Call(u"Item", u"штриховая").Get(u"Name").ToString(), u"ШТРИХОВАЯ");
}

TEST_F(HostTest, FaultInjectionFailsTheNthCall)
{
    Variant line = AddLine(0, 0, 1, 0);
    host::FailCall(QStringLiteral("color"), 2, automation::E_ACCESSDENIED);
    EXPECT_EQ(ErrorOf([&] { line.Get(u"Color"); }), 0);
    EXPECT_EQ(ErrorOf([&] { line.Get(u"Color"); }), automation::E_ACCESSDENIED);
    EXPECT_EQ(ErrorOf([&] { line.Get(u"Color"); }), 0);
}

TEST_F(HostTest, RecordedCallsNameEveryMemberInOrderUntilSwitchedOff)
{
    Variant line = AddLine(0, 0, 1, 0);
    host::RecordCalls(true);
    line.Get(u"color");
    line.Put(u"Layer", u"0");
    ErrorOf([&] { doc.Call(u"GetVariable", u"NOSUCHVAR"); });
    EXPECT_EQ(host::RecordedCalls(), (QStringList{"Color", "Layer", "GetVariable"}));
    host::RecordCalls(false);
    line.Get(u"Color");
    EXPECT_TRUE(host::RecordedCalls().isEmpty());
    // Every variable the host names can be read.
    const QStringList names = host::SystemVariableNames();
    EXPECT_TRUE(names.contains(QStringLiteral("ORTHOMODE")));
    for (const QString& name : names)
        EXPECT_EQ(ErrorOf([&] { doc.Call(u"GetVariable", name); }), 0) << name.toStdString();
}

TEST_F(HostTest, DocumentsOpenAndCloseKeepAnActiveDocument)
{
    Variant second = app.Get(u"Documents").Call(u"Add");
    EXPECT_EQ(app.Get(u"ActiveDocument").ToDispatch(), second.ToDispatch());
    second.Call(u"Close");
    EXPECT_EQ(app.Get(u"ActiveDocument").ToDispatch(), doc.ToDispatch());
    EXPECT_EQ(ErrorOf([&] { second.Get(u"ModelSpace"); }), host::ErrObjectErased);
    doc.Get(u"SummaryInfo").Put(u"Comments", u"Формат А4");
    EXPECT_EQ(doc.Get(u"SummaryInfo").Get(u"Comments").ToString(), u"Формат А4");
}

} // namespace
} // namespace hosttest
