// Utility: scripted answers, Esc and Enter as the host answers them, keywords, the transcript and
// the conversions.

#include "HostFixture.h"

#include <numbers>

namespace hosttest {
namespace {

TEST_F(HostTest, GetPointTakesPointsAndFailsAsTheHostDoes)
{
    struct Case {
        const char* answer;
        automation::HRESULT code; // 0: the point (1, 2, 3)
    } cases[] = {{"point 1,2,3", 0},
                 {"esc", host::ErrCancelled},
                 {"enter", host::ErrNullInput},
                 {"angle 30", host::ErrCancelled}, // an answer of the wrong kind fails like Esc
                 {"pick 1,2", host::ErrCancelled}};
    for (const Case& c : cases) {
        Answer({c.answer});
        Variant p;
        EXPECT_EQ(ErrorOf([&] { p = utility.Call(u"GetPoint", Variant::Omitted(), u"\r\nТочка: "); }), c.code) << c.answer;
        if (c.code == 0) {
            EXPECT_EQ(p.ToDoubles(), (std::vector<double>{1, 2, 3}));
        }
        EXPECT_EQ(host::PendingAnswers(), 0u);
    }
    // Enter's code has 32 in its low 16 bits, Esc's has not.
    EXPECT_EQ(host::ErrNullInput & 0xFFFF, 32);
    EXPECT_NE(host::ErrCancelled & 0xFFFF, 32);
    // No answer at all is a cancel too.
    EXPECT_EQ(ErrorOf([&] { utility.Call(u"GetPoint", Variant(), u"x"); }), host::ErrCancelled);
}

TEST_F(HostTest, TranscriptHoldsPromptsAnswersAndMessages)
{
    Answer({"point 10,20", "esc"});
    utility.Call(u"GetPoint", Variant::Omitted(), u"\r\nТочка начала выноски: ");
    EXPECT_NE(ErrorOf([&] { utility.Call(u"GetPoint", Pt(10, 20), u"\rТочка конца выноски: "); }), 0);
    utility.Call(u"Prompt", u"Выполнение завершено.\r\n");
    EXPECT_EQ(host::TranscriptLines(), (QStringList{QStringLiteral("Точка начала выноски: 10,20,0"),
                                                    QStringLiteral("Точка конца выноски: *Прервано*"),
                                                    QStringLiteral("Выполнение завершено.")}));
    EXPECT_TRUE(host::Transcript().startsWith(QStringLiteral("\r\nТочка")));
}

TEST_F(HostTest, GetKeywordMatchesInitializedKeywords)
{
    struct Case {
        const char* answer;
        const char16_t* result;
    } cases[] = {{"keyword Да", u"Да"}, {"keyword нет", u"Нет"}, {"keyword Д", u"Да"}, {"enter", u""}};
    for (const Case& c : cases) {
        utility.Call(u"InitializeUserInput", 0, u"Да Нет");
        Answer({c.answer});
        EXPECT_EQ(utility.Call(u"GetKeyword", u"\rПовернуть? [Да/Нет] <Нет>: ").ToString(), QString::fromUtf16(c.result))
            << c.answer;
    }
    // A keyword that is not offered asks again; the next answer counts.
    utility.Call(u"InitializeUserInput", 0, u"Да Нет");
    Answer({"keyword Может", "keyword Нет"});
    EXPECT_EQ(utility.Call(u"GetKeyword", u"?").ToString(), u"Нет");
    utility.Call(u"InitializeUserInput", 0, u"Да Нет");
    Answer({"esc"});
    EXPECT_EQ(ErrorOf([&] { utility.Call(u"GetKeyword", u"?"); }), host::ErrCancelled);
}

TEST_F(HostTest, KeywordsAtAPointRequestRaiseAndAreReadBack)
{
    utility.Call(u"InitializeUserInput", 0, u"Сторона Угол");
    Answer({"keyword угол"});
    EXPECT_EQ(ErrorOf([&] { utility.Call(u"GetPoint", Variant(), u"?"); }), host::ErrNullInput);
    EXPECT_EQ(utility.Call(u"GetInput").ToString(), u"Угол");
    // The keywords held for that request only.
    Answer({"keyword угол"});
    EXPECT_EQ(ErrorOf([&] { utility.Call(u"GetPoint", Variant(), u"?"); }), host::ErrCancelled);
}

TEST_F(HostTest, GetRealHonoursTheInputBits)
{
    utility.Call(u"InitializeUserInput", 6);
    Answer({"real 0", "real -2", "real 1.5"});
    EXPECT_EQ(utility.Call(u"GetReal", u"\rВведите масштаб: ").ToDouble(), 1.5);
    EXPECT_TRUE(host::Transcript().contains(QStringLiteral("Значение должно быть ненулевым.")));
    EXPECT_TRUE(host::Transcript().contains(QStringLiteral("Значение должно быть положительным.")));
    Answer({"enter"});
    EXPECT_EQ(ErrorOf([&] { utility.Call(u"GetReal", u"?"); }), host::ErrNullInput);
    utility.Call(u"InitializeUserInput", 1);
    Answer({"enter", "real 4"});
    EXPECT_EQ(utility.Call(u"GetReal", u"?").ToDouble(), 4.0);
}

TEST_F(HostTest, GetAngleTakesDegreesOrAPointFromTheBase)
{
    Answer({"angle 90"});
    EXPECT_DOUBLE_EQ(utility.Call(u"GetAngle", Pt(0, 0), u"\rУгол поворота: ").ToDouble(), std::numbers::pi / 2);
    Answer({"point -1,0"});
    EXPECT_DOUBLE_EQ(utility.Call(u"GetAngle", Pt(0, 0), u"?").ToDouble(), std::numbers::pi);
    Answer({"angle -90"});
    EXPECT_DOUBLE_EQ(utility.Call(u"GetAngle", Pt(0, 0), u"?").ToDouble(), 1.5 * std::numbers::pi);
}

TEST_F(HostTest, GetEntityPicksTheNearestEntityWithinTheAperture)
{
    Variant near = AddLine(0, 0, 10, 0);
    AddLine(0, 2, 10, 2);
    Variant picked, point;
    Answer({"pick 5,0.5"});
    utility.Call(u"GetEntity", Variant::ByRef(&picked), Variant::ByRef(&point), u"\r\nВыберите блок:");
    EXPECT_EQ(picked.ToDispatch(), near.ToDispatch());
    EXPECT_EQ(point.ToDoubles(), (std::vector<double>{5, 0.5, 0}));
    Answer({"pick 50,50"});
    EXPECT_EQ(ErrorOf([&] { utility.Call(u"GetEntity", Variant::ByRef(&picked), Variant::ByRef(&point)); }), host::ErrNotPicked);
    Answer({"esc"});
    EXPECT_EQ(ErrorOf([&] { utility.Call(u"GetEntity", Variant::ByRef(&picked), Variant::ByRef(&point)); }), host::ErrCancelled);
}

TEST_F(HostTest, GeometryHelpersOfTheUtility)
{
    const auto p = utility.Call(u"PolarPoint", Pt(1, 1, 5), std::numbers::pi / 2, -2.0).ToDoubles();
    EXPECT_NEAR(p[0], 1, 1e-15);
    EXPECT_DOUBLE_EQ(p[1], -1);
    EXPECT_DOUBLE_EQ(p[2], 5);
    struct Angle {
        double x, y, expected;
    } angles[] = {{1, 0, 0}, {0, 1, std::numbers::pi / 2}, {-1, 0, std::numbers::pi}, {0, -1, 1.5 * std::numbers::pi}, {1, -1e-300, 0}};
    for (const Angle& a : angles) {
        const double r = utility.Call(u"AngleFromXAxis", Pt(0, 0), Pt(a.x, a.y)).ToDouble();
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 2 * std::numbers::pi);
        EXPECT_DOUBLE_EQ(r, a.expected) << a.x << "," << a.y;
    }
    EXPECT_EQ(utility.Call(u"TranslateCoordinates", Pt(3, 4, 5), 0, 1, false, Pt(0, 0, 0)).ToDoubles(),
              (std::vector<double>{3, 4, 5}));
}

TEST_F(HostTest, NumbersAndAnglesAsText)
{
    struct Real {
        double value;
        int unit, precision;
        const char* text;
    } reals[] = {{12.5, 2, 4, "12.5000"}, {12.5, 2, 0, "13"}, {-0.125, 2, 2, "-0.13"}, {1250, 1, 2, "1.25E+03"},
                 {18.5, 5, 2, "18 1/2"},  {30.25, 4, 2, "2'-6 1/4\""}, {30.5, 3, 1, "2'-6.5\""}};
    for (const Real& r : reals)
        EXPECT_EQ(utility.Call(u"RealToString", r.value, r.unit, r.precision).ToString(), QString::fromLatin1(r.text)) << r.text;
    const double rad = std::numbers::pi / 180;
    struct Ang {
        double degrees;
        int unit, precision;
        const char* text;
    } angles[] = {{45.5, 0, 2, "45.50"}, {45.5, 1, 0, "46d"}, {45.5, 1, 2, "45d30'"}, {45.5042, 1, 4, "45d30'15\""},
                  {90, 2, 1, "100.0g"},  {180, 3, 3, "3.142r"}};
    for (const Ang& a : angles)
        EXPECT_EQ(utility.Call(u"AngleToString", a.degrees * rad, a.unit, a.precision).ToString(), QString::fromLatin1(a.text))
            << a.text;
    EXPECT_EQ(ErrorOf([&] { utility.Call(u"RealToString", 1.0, 9, 2); }), host::ErrInvalidInput);
}

TEST_F(HostTest, AnswerLinesParse)
{
    struct Case {
        const char* line;
        bool ok;
        host::Answer::Kind kind;
        std::size_t values;
    } cases[] = {{"point 1,2", true, host::Answer::Point, 3},           {"point 1,2,3", true, host::Answer::Point, 3},
                 {"point 1", false, host::Answer::Point, 0},            {"angle 45", true, host::Answer::Angle, 1},
                 {"real x", false, host::Answer::Real, 0},              {"select all", true, host::Answer::SelectAll, 0},
                 {"select window 0,0 5,5", true, host::Answer::SelectWindow, 4},
                 {"select 1,1 2,2 3,3", true, host::Answer::SelectPoints, 6}, {"select window 0,0", false, host::Answer::Enter, 0},
                 {"keyword", false, host::Answer::Keyword, 0},          {"ENTER", true, host::Answer::Enter, 0},
                 {"jump 1", false, host::Answer::Enter, 0}};
    for (const Case& c : cases) {
        const auto a = host::ParseAnswer(QString::fromUtf8(c.line));
        ASSERT_EQ(a.has_value(), c.ok) << c.line;
        if (a) {
            EXPECT_EQ(a->kind, c.kind) << c.line;
            EXPECT_EQ(a->values.size(), c.values) << c.line;
        }
    }
}

} // namespace
} // namespace hosttest
