// Selection sets and their filters; XData per application.

#include "HostFixture.h"

#include <functional>

namespace hosttest {
namespace {

class SelectionTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        line = AddLine(0, 0, 10, 0);
        arc = space.Call(u"AddArc", Pt(20, 0), 2.0, 0.0, 3.0);
        circle = space.Call(u"AddCircle", Pt(40, 0), 2.0);
        text = space.Call(u"AddText", u"A", Pt(60, 0), 2.0);
        set = doc.Get(u"SelectionSets").Call(u"Add", u"ulxSelSet");
    }
    std::vector<automation::IDispatch*> Items() const
    {
        std::vector<automation::IDispatch*> items;
        for (int i = 0; i < set.Get(u"Count").ToInt(); ++i)
            items.push_back(set.Call(u"Item", i).ToDispatch().get());
        return items;
    }
    Variant line, arc, circle, text, set;
};

TEST_F(SelectionTest, FiltersSelectByTypeNamesWithoutCase)
{
    struct Case {
        const char* name;
        Variant types, values;
        std::vector<int> expected; // 0 line, 1 arc, 2 circle, 3 text
    } cases[] = {
        {"arcs", Variant::Shorts({0}), Variant::Variants({Variant(u"Arc")}), {1}},
        {"or", Variant::Variants({Variant::I2(-4), Variant::I2(0), Variant::I2(0), Variant::I2(-4)}),
         Variant::Variants({Variant(u"<or"), Variant(u"Arc"), Variant(u"Circle"), Variant(u"or>")}), {1, 2}},
        {"text", Variant::Shorts({0}), Variant::Variants({Variant(u"TEXT")}), {3}},
        {"dimensions", Variant::Shorts({0}), Variant::Variants({Variant(u"DIMENSION")}), {}},
        {"not", Variant::Shorts({-4, 0, -4}), Variant::Variants({Variant(u"<not"), Variant(u"line"), Variant(u"not>")}), {1, 2, 3}},
        {"wildcard list", Variant::Shorts({0}), Variant::Variants({Variant(u"LI*,CIRCLE")}), {0, 2}},
        {"layer", Variant::Shorts({8}), Variant::Variants({Variant(u"0")}), {0, 1, 2, 3}},
    };
    const Variant all[] = {line, arc, circle, text};
    for (const Case& c : cases) {
        set.Call(u"Clear");
        Answer({"select all"});
        set.Call(u"SelectOnScreen", c.types, c.values);
        std::vector<automation::IDispatch*> expected;
        for (int i : c.expected)
            expected.push_back(all[i].ToDispatch().get());
        EXPECT_EQ(Items(), expected) << c.name;
    }
}

TEST_F(SelectionTest, ItemsComeInPickOrderAndAddToWhatIsThere)
{
    Answer({"select 40,2 0,0", "select 20,2 0,0", "enter"});
    set.Call(u"SelectOnScreen");
    EXPECT_EQ(Items(), (std::vector{circle.ToDispatch().get(), line.ToDispatch().get(), arc.ToDispatch().get()}));
    Answer({"select window -1,-1 11,1"});
    set.Call(u"SelectOnScreen");
    EXPECT_EQ(set.Get(u"Count").ToInt(), 3);
    EXPECT_TRUE(host::Transcript().contains(QStringLiteral("Выберите объекты: ")));
    EXPECT_TRUE(host::Transcript().contains(QStringLiteral("\nНайдено: ")));
}

TEST_F(SelectionTest, WhatAWholeSelectionTookIsNotTakenAgain)
{
    // A set that an empty one took from the whole drawing, then added to in each way: every entity once.
    const std::vector all = {line.ToDispatch().get(), arc.ToDispatch().get(), circle.ToDispatch().get(),
                             text.ToDispatch().get()};
    struct Case {
        const char* name;
        std::function<void()> add;
    };
    const Case cases[] = {
        {"all again", [&] { set.Call(u"Select", 5); }},
        {"all on screen", [&] {
             Answer({"select all"});
             set.Call(u"SelectOnScreen");
         }},
        {"a window and picks", [&] {
             Answer({"select window -1,-1 11,1", "select 40,2 20,2", "enter"});
             set.Call(u"SelectOnScreen");
         }},
        {"the items given", [&] { set.Call(u"AddItems", Variant::Objects({circle.ToDispatch(), line.ToDispatch()})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.Call(u"Clear");
        set.Call(u"Select", 5);
        c.add();
        EXPECT_EQ(Items(), all);
        c.add();
        EXPECT_EQ(Items(), all);
    }
    // A new entity joins them once.
    const Variant added = AddLine(0, 5, 10, 5);
    set.Call(u"AddItems", Variant::Objects({added.ToDispatch(), added.ToDispatch()}));
    EXPECT_EQ(set.Get(u"Count").ToInt(), 5);
}

TEST_F(SelectionTest, EscCancelsAndEraseDeletesTheItems)
{
    Answer({"esc"});
    EXPECT_EQ(ErrorOf([&] { set.Call(u"SelectOnScreen"); }), host::ErrCancelled);
    Answer({"point 1,1"});
    EXPECT_EQ(ErrorOf([&] { set.Call(u"SelectOnScreen"); }), host::ErrCancelled);
    Answer({"select window 15,-5 45,5"});
    set.Call(u"SelectOnScreen");
    set.Call(u"Erase");
    EXPECT_EQ(space.Get(u"Count").ToInt(), 2);
    EXPECT_EQ(set.Get(u"Count").ToInt(), 0);
    EXPECT_EQ(ErrorOf([&] { arc.Get(u"Radius"); }), host::ErrObjectErased);
}

TEST_F(SelectionTest, SetsAreNamedOnceAndDeleted)
{
    Variant sets = doc.Get(u"SelectionSets");
    EXPECT_EQ(ErrorOf([&] { sets.Call(u"Add", u"ULXSELSET"); }), host::ErrDuplicateKey);
    EXPECT_EQ(sets.Call(u"Item", u"ulxselset").ToDispatch(), set.ToDispatch());
    set.Call(u"Delete");
    EXPECT_EQ(sets.Get(u"Count").ToInt(), 0);
    EXPECT_EQ(ErrorOf([&] { sets.Call(u"Item", u"ulxSelSet"); }), host::ErrKeyNotFound);
    EXPECT_EQ(ErrorOf([&] { set.Get(u"Count"); }), host::ErrObjectErased);
}

TEST_F(SelectionTest, MalformedFiltersAreRefused)
{
    Answer({"select all"});
    EXPECT_EQ(ErrorOf([&] { set.Call(u"SelectOnScreen", Variant::Shorts({0, 0}), Variant::Variants({Variant(u"LINE")})); }),
              host::ErrInvalidInput);
    EXPECT_EQ(ErrorOf([&] {
                  set.Call(u"SelectOnScreen", Variant::Shorts({-4, 0}), Variant::Variants({Variant(u"<or"), Variant(u"LINE")}));
              }),
              host::ErrInvalidInput);
}

TEST_F(SelectionTest, XDataIsKeptPerApplication)
{
    Variant types, values;
    line.Call(u"GetXData", u"", Variant::ByRef(&types), Variant::ByRef(&values));
    EXPECT_TRUE(types.IsEmpty());
    EXPECT_TRUE(values.IsEmpty());
    auto set = [&](const char16_t* app, std::int16_t version) {
        line.Call(u"SetXData", Variant::Shorts({1001, 1002, 1070, 1002}),
                  Variant::Variants({Variant(app), Variant(u"{"), Variant::I2(version), Variant(u"}")}));
    };
    set(u"DIM0-4DEA-B040-D2F8ED94A83A", 1);
    set(u"RGNS-4251-B508-19D41F21FA75", 1);
    set(u"dim0-4dea-b040-d2f8ed94a83a", 2); // replaces that application's record only
    line.Call(u"GetXData", u"DIM0-4DEA-B040-D2F8ED94A83A", Variant::ByRef(&types), Variant::ByRef(&values));
    ASSERT_EQ(types.HighBound(), 3);
    EXPECT_EQ(types.Element(0).ToInt(), 1001);
    EXPECT_EQ(values.Element(2).Type(), automation::VT_I2);
    EXPECT_EQ(values.Element(2).ToInt(), 2);
    line.Call(u"GetXData", u"", Variant::ByRef(&types), Variant::ByRef(&values));
    EXPECT_EQ(types.HighBound(), 7);
    line.Call(u"GetXData", u"OTHER", Variant::ByRef(&types), Variant::ByRef(&values));
    EXPECT_TRUE(types.IsEmpty());
    // Arrays that do not make a record are refused.
    struct Bad {
        Variant types, values;
    } bad[] = {{Variant::Shorts({1000}), Variant::Variants({Variant(u"x")})},
               {Variant::Shorts({1001, 1070}), Variant::Variants({Variant(u"A"), Variant(70000)})},
               {Variant::Shorts({1001, 1002}), Variant::Variants({Variant(u"A"), Variant(u"(")})},
               {Variant::Shorts({1001}), Variant::Variants({Variant(u"A"), Variant(u"B")})}};
    for (const Bad& b : bad)
        EXPECT_EQ(ErrorOf([&] { line.Call(u"SetXData", b.types, b.values); }), host::ErrInvalidInput);
    // Selecting by application name.
    Answer({"select all"});
    this->set.Call(u"SelectOnScreen", Variant::Shorts({1001}), Variant::Variants({Variant(u"RGNS*")}));
    EXPECT_EQ(Items(), std::vector{line.ToDispatch().get()});
}

} // namespace
} // namespace hosttest
