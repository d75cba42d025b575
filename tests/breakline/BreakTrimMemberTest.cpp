// A member invoked by its DISPID over many objects behaves as the same late-bound call by name: the
// same results, the same host calls and the same errors.

#include "BreakLineSession.h"

#include "commands/BreakTrim.h"
#include "core/ulxAcadIntf.h"
#include "host/Host.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace breaklinetest;

using BreakTrimMember = BreakLineSession;

// What a call raised: its class and message; empty when it raised nothing.
template <class F> std::string Raised(F&& Call)
{
    try {
        Call();
    } catch (const automation::EOleSysError& e) {
        return "EOleSysError " + std::to_string(e.ErrorCode()) + " " + e.Message().toStdString();
    } catch (const automation::EOleError& e) {
        return "EOleError " + e.Message().toStdString();
    } catch (const automation::EVariantInvalidOpError& e) {
        return "EVariantInvalidOpError " + e.Message().toStdString();
    } catch (const automation::Exception& e) {
        return "Exception " + e.Message().toStdString();
    }
    return {};
}

TEST_F(BreakTrimMember, ItGivesWhatTheCallByNameGivesForEveryObjectOfTheInterface)
{
    const Variant lines[] = {AddLine(0, 0, 10, 0), AddLine(5, 5, 20, 8), AddLine(1, 2, 3, 4)};
    lines[1].Put(u"Color", 3);
    TLineMembers m;
    for (const Variant& line : lines) {
        EXPECT_EQ(m.Color.Get(line).ToInt(), line.Get(u"Color").ToInt());
        EXPECT_EQ(m.EndPoint.Get(line).ToDoubles(), line.Get(u"EndPoint").ToDoubles());
        m.Color.Put(line, Variant(5));
        EXPECT_EQ(line.Get(u"Color").ToInt(), 5);
    }
    // The host sees the same calls, so that faults and records count them alike.
    host::RecordCalls(true);
    m.Layer.Get(lines[0]);
    m.IntersectWith.Call(lines[0], lines[1], 2);
    const QStringList calls = host::RecordedCalls();
    host::RecordCalls(false);
    EXPECT_EQ(calls, QStringList({QStringLiteral("Layer"), QStringLiteral("IntersectWith")}));
}

TEST_F(BreakTrimMember, ItFailsAsTheCallByNameFails)
{
    const Variant line = AddLine(0, 0, 10, 0);
    struct Case {
        const char* name;
        std::function<void()> byName, byId;
    };
    TMember unknown(u"NoSuchMember"), color(u"Color"), layer(u"Layer");
    const std::vector<Case> cases = {
        {"an unknown member", [&] { line.Get(u"NoSuchMember"); }, [&] { unknown.Get(line); }},
        {"no object", [&] { Variant().Get(u"Color"); }, [&] { color.Get(Variant()); }},
        {"a refused value", [&] { line.Put(u"Layer", QStringLiteral("missing")); },
         [&] { layer.Put(line, Variant(QStringLiteral("missing"))); }},
        {"a refused call",
         [&] {
             host::FailCall(QStringLiteral("Color"), 1, host::ErrInvalidInput);
             line.Get(u"Color");
         },
         [&] {
             host::FailCall(QStringLiteral("Color"), 1, host::ErrInvalidInput);
             color.Get(line);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = Raised(c.byName);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(Raised(c.byId), expected);
    }
    // A member that failed once is still called by its DISPID afterwards.
    EXPECT_EQ(color.Get(line).ToInt(), line.Get(u"Color").ToInt());
}

// A crossing read from a list of doubles in place is the point read element by element.
TEST(BreakTrimCrossings, EachCrossingIsThePointAtItsPlaceInTheList)
{
    using automation::Variant;
    struct Case {
        const char* name;
        Variant list;
        int index;
        std::vector<double> point;
    };
    const std::vector<Case> cases = {
        {"one crossing", Variant::Doubles({1, 2, 3}), 0, {1, 2, 3}},
        {"the second of two", Variant::Doubles({1, 2, 3, 4, 5, 6}), 1, {4, 5, 6}},
        {"the first of two", Variant::Doubles({1, 2, 3, 4, 5, 6}), 0, {1, 2, 3}},
        {"a list from 1", Variant::Doubles({7, 8, 9}, 1), 0, {7, 8, 9}},
        {"a list of variants", Variant::Variants({Variant(1.5), Variant(2.5), Variant(3.5)}), 0, {1.5, 2.5, 3.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant p = CrossingAt(c.list, c.index);
        EXPECT_EQ(p.Type(), MakePoint(0, 0, 0).Type());
        EXPECT_EQ(p.LowBound(), 0);
        EXPECT_EQ(p.ToDoubles(), c.point);
        const TPoint3 q = CrossingPoint3(c.list, c.index);
        EXPECT_EQ((std::vector<double>{q.x, q.y, q.z}), c.point);
    }
    // Past the end of the list, as the element-by-element read raises.
    EXPECT_THROW(CrossingAt(Variant::Doubles({1, 2, 3}), 1), automation::Exception);
    EXPECT_THROW(CrossingAt(Variant(1.0), 0), automation::Exception);
    EXPECT_THROW(CrossingPoint3(Variant::Doubles({1, 2, 3}), 1), automation::Exception);
    EXPECT_THROW(CrossingPoint3(Variant(1.0), 0), automation::Exception);
}

// A point kept as its coordinates is the point the host was given, and goes back to it as the same point.
TEST(BreakTrimCrossings, APointKeptAsItsCoordinatesIsThePointGiven)
{
    using automation::Variant;
    struct Case {
        const char* name;
        Variant point;
        std::vector<double> xyz; // empty: refused
    };
    const std::vector<Case> cases = {
        {"three doubles", MakePoint(1.5, -2, 3), {1.5, -2, 3}},
        {"two doubles", Variant::Doubles({4, 5}), {4, 5, 0}},
        {"from 1", Variant::Doubles({7, 8, 9}, 1), {7, 8, 9}},
        {"variants", Variant::Variants({Variant(1.0), Variant(2), Variant(3.5)}), {1, 2, 3.5}},
        {"four values", Variant::Doubles({1, 2, 3, 4}), {}},
        {"one value", Variant::Doubles({1}), {}},
        {"no array", Variant(1.0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.xyz.empty()) {
            EXPECT_THROW(Point3Of(c.point), automation::Exception);
            continue;
        }
        const TPoint3 p = Point3Of(c.point);
        EXPECT_EQ((std::vector<double>{p.x, p.y, p.z}), c.xyz);
        EXPECT_EQ(PointOf(p), MakePoint(c.xyz[0], c.xyz[1], c.xyz[2]));
        EXPECT_TRUE(SamePoint(p, Point3Of(PointOf(p))));
    }
    // Within the tolerance in each coordinate, as PointsEqual; the distance in space, as PointDistance.
    EXPECT_TRUE(SamePoint({1, 2, 3}, {1 + 5e-10, 2 - 5e-10, 3}));
    EXPECT_FALSE(SamePoint({1, 2, 3}, {1, 2, 3 + 2e-9}));
    EXPECT_EQ(Distance({0, 0, 0}, {2, 3, 6}), PointDistance(MakePoint(0, 0, 0), MakePoint(2, 3, 6)));
}

} // namespace
