#include "core/CommandResult.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "support/HostSession.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

using automation::Variant;
using testsupport::HostSession;

namespace {

class Helpers : public HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        CreateOptions();
    }
    int OrthoMode() const { return doc.Call(u"GetVariable", u"ORTHOMODE").ToInt(); }
    Variant AddLine(double x1, double y1, double x2, double y2) const { return space.Call(u"AddLine", Pt(x1, y1), Pt(x2, y2)); }
    QStringList LayerNames() const
    {
        QStringList names;
        const Variant layers = doc.Get(u"Layers");
        for (int i = 0; i < layers.Get(u"Count").ToInt(); ++i)
            names << layers.Call(u"Item", i).Get(u"Name").ToString();
        return names;
    }
};

TEST_F(Helpers, TwoPointsSwitchOrthoModeForTheRequestsOnly)
{
    struct Case {
        std::uint8_t orthoMode;
        int before;
        std::vector<const char*> answers;
        bool result;
        bool firstSet;
        int during; // ORTHOMODE seen by every request
    };
    const Case cases[] = {
        {0, 1, {"point 1,2", "point 3,4"}, true, true, 0},
        {0, 1, {"esc"}, false, false, 0},
        {0, 1, {"point 1,2", "esc"}, false, true, 0},
        {1, 0, {"point 1,2", "enter"}, false, true, 1},
        {2, 1, {"point 1,2", "point 3,4"}, true, true, 1},
    };
    for (const Case& c : cases) {
        doc.Call(u"SetVariable", u"ORTHOMODE", c.before);
        std::vector<const char*> answers = c.answers;
        std::vector<int> seen;
        host::SetAnswerSource([&](const QString&, const QString&) -> std::optional<host::Answer> {
            seen.push_back(OrthoMode());
            if (answers.empty())
                return std::nullopt;
            auto a = host::ParseAnswer(QString::fromUtf8(answers.front()));
            answers.erase(answers.begin());
            return a;
        });
        Variant p1(u"untouched"), p2(u"untouched");
        EXPECT_EQ(GetTwoPoints(QStringLiteral("\r\nA: "), QStringLiteral("\rB: "), c.orthoMode, p1, p2), c.result);
        EXPECT_EQ(OrthoMode(), c.before) << "restored on every path";
        for (int mode : seen)
            EXPECT_EQ(mode, c.during);
        EXPECT_EQ(p1.IsArray(), c.firstSet);
        EXPECT_EQ(p2.IsArray(), c.result);
        if (c.result) {
            EXPECT_EQ(p2.ToDoubles(), (std::vector<double>{3, 4, 0}));
        }
    }
    host::SetAnswerSource({});
}

TEST_F(Helpers, TwoPointsWithOrthoModeTwoNeverTouchTheVariable)
{
    host::FailCall(QStringLiteral("GetVariable"), 1, host::ErrInvalidInput);
    host::FailCall(QStringLiteral("SetVariable"), 1, host::ErrInvalidInput);
    Answer({"point 0,0", "point 5,5"});
    Variant p1, p2;
    EXPECT_TRUE(GetTwoPoints(QStringLiteral("A"), QStringLiteral("B"), 2, p1, p2));
}

TEST_F(Helpers, TwoPointsKeepARefusedOrthoModeInsideTheirGuard)
{
    struct Case {
        const char* member;
        int nth;
        bool result; // the points are still asked only when ORTHOMODE was switched
    };
    const Case cases[] = {
        {"GetVariable", 1, false},
        {"SetVariable", 1, false},
        {"SetVariable", 2, true}, // the restore: tried again
        {"ActiveDocument", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QLatin1StringView(c.member)).arg(c.nth).toStdString());
        host::ClearAnswers();
        doc.Call(u"SetVariable", u"ORTHOMODE", 1);
        host::FailCall(QString::fromLatin1(c.member), c.nth, host::ErrInvalidInput);
        Answer({"point 0,0", "point 5,5"});
        Variant p1, p2;
        bool result = false;
        EXPECT_NO_THROW(result = GetTwoPoints(QStringLiteral("A"), QStringLiteral("B"), 0, p1, p2));
        host::ClearFaults();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(p2.IsArray(), c.result);
        EXPECT_EQ(OrthoMode(), 1);
    }
}

TEST_F(Helpers, MessagesNeverFailTheCommand)
{
    EXPECT_EQ(ReportDone(cr::Cancelled), cr::Cancelled);
    EXPECT_TRUE(host::Transcript().endsWith(QStringLiteral("Выполнение завершено.\r\n")));
    host::FailCall(QStringLiteral("Prompt"), 1, host::ErrInvalidInput);
    EXPECT_EQ(ReportDone(cr::Cancelled), cr::Cancelled);
    EXPECT_EQ(ReportMessage(12, QStringLiteral("Позиции не введены.")), 12);
    AcadApp = Variant();
    EXPECT_EQ(ReportDone(cr::Cancelled), cr::Cancelled);
    DeleteEntity(Variant());
    DeleteEntity(Variant(5));
}

TEST_F(Helpers, TheTemporarySelectionSetStartsEmpty)
{
    AddLine(0, 0, 10, 0);
    const Variant leftover = NewTempSelectionSet();
    Answer({"select all"});
    leftover.Call(u"SelectOnScreen");
    ASSERT_EQ(leftover.Get(u"Count").ToInt(), 1);
    const Variant fresh = NewTempSelectionSet();
    EXPECT_EQ(fresh.Get(u"Count").ToInt(), 0);
    EXPECT_EQ(doc.Get(u"SelectionSets").Get(u"Count").ToInt(), 1) << "the leftover is gone";
    DeleteEntity(fresh);
    EXPECT_FALSE(SelectionSetExists(QStringLiteral("ulxSelSet")));
}

TEST_F(Helpers, LineOptionsResolveToTableLayersOrTheCurrentLayer)
{
    doc.Get(u"Layers").Call(u"Add", u"ЧУЖОЙ");
    TLineOpt opt(QStringLiteral("Оси")); // the options table has "ОСИ": found without regard to case
    Variant layer;
    QString lt;
    ResolveLineOpt(layer, opt, lt);
    EXPECT_EQ(layer.Get(u"Name").ToString(), QStringLiteral("ОСИ"));
    EXPECT_EQ(lt, QStringLiteral("ByLayer"));
    const int axes = VeldorOpt->Layers.IndexOf(u"ОСИ");
    ASSERT_GE(axes, 0);
    const TLayerOpt& entry = VeldorOpt->Layers.GetLayer(axes);
    EXPECT_EQ(layer.Get(u"Color").ToInt(), entry.Color);
    EXPECT_EQ(static_cast<std::int32_t>(layer.Get(u"Lineweight").ToUInt()), entry.Weight);

    // Resolving again reuses the drawing's layer, whatever it looks like now.
    layer.Put(u"Color", Variant::UI4(3));
    const int count = LayerNames().size();
    ResolveLineOpt(layer, opt, lt);
    EXPECT_EQ(layer.Get(u"Color").ToInt(), 3);
    EXPECT_EQ(LayerNames().size(), count);

    // A name that only the drawing has, or the current-layer switch: the current layer.
    opt.Layer = QStringLiteral("ЧУЖОЙ");
    ResolveLineOpt(layer, opt, lt);
    EXPECT_EQ(layer.Get(u"Name").ToString(), doc.Get(u"ActiveLayer").Get(u"Name").ToString());
    opt.Layer = QStringLiteral("ОСИ");
    opt.UseCurLayer = true;
    ResolveLineOpt(layer, opt, lt);
    EXPECT_EQ(layer.Get(u"Name").ToString(), QStringLiteral("0"));
}

TEST_F(Helpers, LineTypesResolveToSpecialDrawingOrLoadedNames)
{
    doc.Get(u"Linetypes").Call(u"Add", u"ONLYHERE");
    struct Case {
        const char16_t* name;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"Непрерывная", u"CONTINUOUS"}, {u"ПоБлоку", u"ByBlock"},   {u"byLayer", u"ByLayer"},
        {u"NOSUCHTYPE", u"CONTINUOUS"},  {u"ONLYHERE", u"CONTINUOUS"}, {u"center", u"center"}, // the caller's case
        {u"Осевая", u"CONTINUOUS"}, // a Russian host looks for the Russian name, which no LIN file has
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveLineType(QString::fromUtf16(c.name), true), QString::fromUtf16(c.expected)) << QString::fromUtf16(c.name).toStdString();
    EXPECT_TRUE(LineTypeExists(QStringLiteral("CENTER"))) << "loaded from the support folder's LIN file";
}

TEST_F(Helpers, TextOptionsResolveToTableStylesOrTheStylesOwnValues)
{
    TTextOpt opt(QStringLiteral("0"), QStringLiteral("БАЗОВЫЙ"));
    opt.Height = 5.0;
    Variant style;
    double h = 0, w = 0, o = 0;
    ResolveTextOpt(style, opt, h, w, o);
    EXPECT_EQ(style.Get(u"Name").ToString().toUpper(), QStringLiteral("БАЗОВЫЙ"));
    EXPECT_EQ(h, 5.0);
    EXPECT_EQ(w, 1.0);

    style.Put(u"Height", 2.5);
    style.Put(u"ObliqueAngle", 15 * M_PI / 180);
    opt.ByStyle = true;
    ResolveTextOpt(style, opt, h, w, o);
    EXPECT_EQ(h, 2.5);
    EXPECT_NEAR(o, 15.0, 1e-12);

    opt.Style = QStringLiteral("НЕТ ТАКОГО");
    opt.ByStyle = false;
    ResolveTextOpt(style, opt, h, w, o);
    EXPECT_EQ(style.Get(u"Name").ToString(), doc.Get(u"ActiveTextStyle").Get(u"Name").ToString());
}

// An entity that records every property write as "name type:value", a by-reference argument marked
// with "&": the host relies on the order and on the variant types, which the stand-in host forgives.
class WriteRecorder : public automation::IDispatch {
public:
    automation::HRESULT GetIDsOfNames(QAnyStringView name, automation::LCID, automation::DISPID* id) override
    {
        const QString n = name.toString();
        auto it = std::ranges::find(names_, n);
        if (it == names_.end())
            it = names_.insert(names_.end(), n);
        *id = static_cast<automation::DISPID>(it - names_.begin());
        return automation::S_OK;
    }
    automation::HRESULT Invoke(automation::DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant*,
                   automation::ExcepInfo*) override
    {
        QString write = names_.at(id);
        if (flags != automation::DISPATCH_PROPERTYPUT)
            write += QStringLiteral(" (not a write)");
        for (const Variant& a : args) {
            const Variant& v = a.Deref();
            const QString type = v.Type() == automation::VT_BSTR ? QStringLiteral("BSTR")
                                 : v.Type() == automation::VT_UI4 ? QStringLiteral("UI4")
                                 : v.Type() == automation::VT_R8  ? QStringLiteral("R8")
                                 : v.Type() == automation::VT_I4  ? QStringLiteral("I4")
                                                                  : QString::number(v.Type());
            const QString value = v.Type() == automation::VT_UI4 ? QString::number(v.ToUInt())
                                  : v.Type() == automation::VT_R8 ? QString::number(v.ToDouble(), 'g', 12)
                                                                  : v.ToString();
            write += u' ' + QString(a.RefTarget() ? QStringLiteral("&") : QString()) + type + u':' + value;
        }
        writes << write;
        return automation::S_OK;
    }
    QStringList writes;

private:
    std::vector<QString> names_;
};

TEST_F(Helpers, StylingWritesNamesAsStringsEnumerationsAsUnsignedAndDoublesByReference)
{
    TLeaderOpt leader;
    leader.Lines.Color = 1;
    leader.Lines.Scale = 0.5;
    leader.Lines.Weight = -1;
    leader.ArrowHead = 3;
    leader.ArrowSize = 2.5;
    struct Case {
        const char* what;
        std::function<void(const Variant&)> apply;
        QStringList writes;
    };
    const Case cases[] = {
        {"line",
         [&](const Variant& e) { ApplyLineOpt(e, leader.Lines, QStringLiteral("ОСИ"), QStringLiteral("CENTER")); },
         {"Layer BSTR:ОСИ", "Color UI4:1", "Linetype BSTR:CENTER", "LinetypeScale &R8:0.5", "Lineweight UI4:4294967295"}},
        {"leader",
         [&](const Variant& e) { ApplyLeaderOpt(e, leader, QStringLiteral("0"), QStringLiteral("ByLayer")); },
         {"Layer BSTR:0", "Color UI4:1", "Linetype BSTR:ByLayer", "LinetypeScale &R8:0.5", "Lineweight UI4:4294967295",
          "ArrowheadType UI4:3", "ArrowheadSize &R8:2.5"}},
        {"text",
         [&](const Variant& e) { ApplyTextProps(e, QStringLiteral("БАЗОВЫЙ"), 3.5, 0.8, 180); },
         {"StyleName BSTR:БАЗОВЫЙ", "Height &R8:3.5", "ScaleFactor &R8:0.8",
          QStringLiteral("ObliqueAngle &R8:%1").arg(M_PI, 0, 'g', 12)}},
    };
    for (const Case& c : cases) {
        const auto recorder = automation::MakePtr<WriteRecorder>();
        c.apply(Variant(recorder));
        EXPECT_EQ(recorder->writes, c.writes) << c.what;
    }
}

TEST_F(Helpers, EntitiesTakeTheirStyleInTheHostsOrder)
{
    TLineOpt opt(QStringLiteral("0"));
    opt.Color = 1;
    opt.Scale = 0.5;
    opt.Weight = 35;
    const Variant line = space.Call(u"AddLine", Pt(0, 0), Pt(10, 0));
    ApplyLineOpt(line, opt, QStringLiteral("0"), QStringLiteral("CONTINUOUS"));
    EXPECT_EQ(line.Get(u"Color").ToInt(), 1);
    EXPECT_EQ(line.Get(u"LinetypeScale").ToDouble(), 0.5);
    EXPECT_EQ(line.Get(u"Lineweight").ToInt(), 35);
    EXPECT_EQ(line.Get(u"Linetype").ToString().toUpper(), QStringLiteral("CONTINUOUS"));

    const Variant text = space.Call(u"AddText", u"Т", Pt(0, 0), 2.5);
    ApplyTextProps(text, QStringLiteral("Standard"), 3.5, 0.8, 15);
    EXPECT_EQ(text.Get(u"Height").ToDouble(), 3.5);
    EXPECT_EQ(text.Get(u"ScaleFactor").ToDouble(), 0.8);
    EXPECT_NEAR(text.Get(u"ObliqueAngle").ToDouble(), 15 * M_PI / 180, 1e-15);

    host::FailCall(QStringLiteral("Linetype"), 1, host::ErrInvalidInput);
    EXPECT_THROW(ApplyLineOpt(line, opt, QStringLiteral("0"), QStringLiteral("CONTINUOUS")), automation::EOleException)
        << "host errors pass to the command";
}

} // namespace
