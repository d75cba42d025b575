// The host's tables of names: found without regard to case, Cyrillic included, as the host compares
// names.

#include "host/FoldedNameMap.h"

#include <gtest/gtest.h>

namespace {

TEST(FoldedNameMap, FindsNamesWithoutRegardToCase)
{
    host::FoldedNameMap<int> map;
    map.Set(u"Continuous", 1);
    map.Set(u"Осевые", 2);
    map.Set(u"\u212A", 3); // the Kelvin sign, which folds to k
    map.Set(u"0", 4);
    struct Case {
        const char16_t* name;
        int value; // 0: not there
    };
    const Case cases[] = {
        {u"Continuous", 1},  {u"CONTINUOUS", 1},
        {u"cOnTiNuOuS", 1},  {u"Continuou", 0},
        {u"Continuouss", 0}, {u"Continuous ", 0},
        {u"ОСЕВЫЕ", 2},      {u"осевые", 2},
        {u"Осевая", 0},      {u"K", 3},
        {u"k", 3},           {u"\u212A", 3},
        {u"0", 4},           {u"", 0},
        {u"Сontinuous", 0}, // a Cyrillic С
    };
    for (const Case& c : cases) {
        const int* found = map.Find(QStringView(c.name));
        EXPECT_EQ(found ? *found : 0, c.value) << QString::fromUtf16(c.name).toStdString();
    }
}

TEST(FoldedNameMap, SetReplacesAndRemoveTakesAnySpelling)
{
    host::FoldedNameMap<int> map;
    map.Set(u"Layer", 1);
    map.Set(u"LAYER", 2);
    ASSERT_NE(map.Find(u"layer"), nullptr);
    EXPECT_EQ(*map.Find(u"layer"), 2);
    map.Remove(u"lAyEr");
    EXPECT_EQ(map.Find(u"Layer"), nullptr);
    map.Set(u"Контур", 5);
    map.Remove(u"КОНТУР");
    EXPECT_EQ(map.Find(u"Контур"), nullptr);
    map.Remove(u"absent"); // nothing to remove
}

// A name asked for again is answered from the last lookup: every change of the map must still show.
TEST(FoldedNameMap, RepeatedLookupsSeeEveryChange)
{
    host::FoldedNameMap<int> map;
    const auto value = [&map](QStringView name) {
        const int* found = map.Find(name);
        return found ? *found : 0;
    };
    EXPECT_EQ(value(u"Hidden"), 0);
    EXPECT_EQ(value(u"Hidden"), 0);
    map.Set(u"HIDDEN", 1);
    EXPECT_EQ(value(u"Hidden"), 1) << "a miss is not kept past a Set";
    EXPECT_EQ(value(u"Hidden"), 1);
    map.Set(u"hidden", 2);
    EXPECT_EQ(value(u"Hidden"), 2) << "a replaced value";
    EXPECT_EQ(value(u"HIDDEN"), 2) << "another spelling";
    *map.Find(u"Hidden") = 3;
    EXPECT_EQ(value(u"hidden"), 3) << "a value written through Find";
    map.Remove(u"HiDdEn");
    EXPECT_EQ(value(u"hidden"), 0) << "a hit is not kept past a Remove";
    map.Set(u"Осевые", 4);
    EXPECT_EQ(value(u"ОСЕВЫЕ"), 4);
    EXPECT_EQ(value(u"ОСЕВЫ"), 0) << "a shorter name";
    EXPECT_EQ(value(u"ОСЕВЫЕ"), 4);
    EXPECT_EQ(value(u""), 0);

    // A copy answers from its own values, and neither map's later changes show in the other.
    host::FoldedNameMap<int> copy = map;
    map.Set(u"Осевые", 5);
    EXPECT_EQ(copy.Find(u"ОСЕВЫЕ") ? *copy.Find(u"ОСЕВЫЕ") : 0, 4);
    copy.Remove(u"осевые");
    EXPECT_EQ(value(u"ОСЕВЫЕ"), 5);
    EXPECT_EQ(copy.Find(u"ОСЕВЫЕ"), nullptr);
    copy = map;
    EXPECT_NE(copy.Find(u"ОСЕВЫЕ"), map.Find(u"ОСЕВЫЕ")) << "a copy's value is its own";
    EXPECT_EQ(*copy.Find(u"ОСЕВЫЕ"), 5);
}

} // namespace
