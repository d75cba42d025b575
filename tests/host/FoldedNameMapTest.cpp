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

} // namespace
