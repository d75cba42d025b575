// The item-number command against the stand-in host: the callout block as the list and the leader's
// direction make it, a picked callout rebuilt in place, and what each failure leaves behind.

#include "commands/PositionsCallout.h"
#include "commands/UfrmPositions.h"
#include "core/CommandResult.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "support/CommandSession.h"
#include "support/DrawnEntities.h"
#include "support/ShownForm.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>

#include <functional>

namespace {

using automation::Variant;
using testsupport::DialogValues;
using testsupport::Num;

const QString Side = QString::fromUtf16(PositionsSideTag);
const QString Width = QString::fromUtf16(PositionsWidthTag);

class Positions : public testsupport::OptionGroupSession<&TVeldorOpt::Positions> {
protected:
    void SetUp() override
    {
        OptionGroupSession::SetUp();
        // Numbers 3.5 high, 1.5 off their underlines: rows 6.5 apart; a character is 2.1 wide.
        Preset([](TPositionsOpt& o) {
            o.Text.Height = 3.5;
            o.TextGap = 1.5;
        });
    }
    static int Run(const QString& Memo, std::initializer_list<const char*> Input,
                   const QString& Button = QStringLiteral("btnOk"))
    {
        return RunCommand(RunDrawPositions, {{QStringLiteral("memContent"), Memo}}, Input, Button);
    }
    std::vector<Variant> References() const
    {
        std::vector<Variant> out;
        for (const Variant& e : Entities())
            if (e.Get(u"ObjectName").ToString() == u"AcDbBlockReference")
                out.push_back(e);
        return out;
    }
    // The definition of a reference as texts: "ATT tag=value x,y [hidden]" and "LINE ...".
    QStringList Content(const Variant& Ref) const
    {
        const Variant def = doc.Get(u"Blocks").Call(u"Item", Ref.Get(u"Name"));
        QStringList out;
        for (int i = 0; i < def.Get(u"Count").ToInt(); ++i) {
            const Variant e = def.Call(u"Item", i);
            if (e.Get(u"ObjectName").ToString() == u"AcDbAttributeDefinition") {
                const std::vector<double> p = e.Get(u"InsertionPoint").ToDoubles();
                out << QStringLiteral("ATT %1=%2 %3,%4%5")
                           .arg(e.Get(u"TagString").ToString(), e.Get(u"TextString").ToString(), Num(p[0]), Num(p[1]),
                                e.Get(u"Invisible").ToBool() ? QStringLiteral(" hidden") : QString());
            } else {
                out << testsupport::Geometry(e);
            }
        }
        return out;
    }
    QString At(const Variant& Ref) const
    {
        const std::vector<double> p = Ref.Get(u"InsertionPoint").ToDoubles();
        return Num(p[0]) + u',' + Num(p[1]);
    }
    QStringList BlockNames() const { return testsupport::BlockNames(doc); }
    bool TemporaryLeft() const { return testsupport::HasBlockStartingWith(doc, Side); }
};

TEST_F(Positions, TheCalloutIsBuiltAsTheListAndTheLeadersDirectionSay)
{
    struct Case {
        QString memo;
        const char* p1;
        const char* p2;
        const char* at;
        QStringList content;
    };
    const Case cases[] = {
        {QStringLiteral("1\n\n3"),
         "point 0,0",
         "point 40,20",
         "40,20",
         {"ATT " + Side + "=-1 0,0 hidden", "ATT " + Width + "=5.1 0,0 hidden", "ATT ITEM0=1 1.5,1.5", "LINE 0,0 5.1,0",
          "ATT ITEM2=3 1.5,-5", "LINE 0,-6.5 5.1,-6.5", "LINE 0,0 0,-6.5"}},
        {QStringLiteral("12\n4"),
         "point 40,0",
         "point 10,20",
         "2.8,20",
         {"ATT " + Side + "=0 0,0 hidden", "ATT " + Width + "=7.2 0,0 hidden", "ATT ITEM0=12 1.5,1.5", "LINE 0,0 7.2,0",
          "ATT ITEM1=4 1.5,-5", "LINE 0,-6.5 7.2,-6.5", "LINE 7.2,0 7.2,-6.5"}},
        // Straight up counts as arriving from the left; one row gives an edge line of no length.
        {QStringLiteral("7"),
         "point 5,0",
         "point 5,30",
         "5,30",
         {"ATT " + Side + "=-1 0,0 hidden", "ATT " + Width + "=5.1 0,0 hidden", "ATT ITEM0=7 1.5,1.5", "LINE 0,0 5.1,0",
          "LINE 0,0 0,0"}},
        // A line of blanks is a row of its own.
        {QStringLiteral("1\n  "),
         "point 0,0",
         "point 40,20",
         "40,20",
         {"ATT " + Side + "=-1 0,0 hidden", "ATT " + Width + "=7.2 0,0 hidden", "ATT ITEM0=1 1.5,1.5", "LINE 0,0 7.2,0",
          "ATT ITEM1=   1.5,-5", "LINE 0,-6.5 7.2,-6.5", "LINE 0,0 0,-6.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo.toStdString());
        for (const Variant& e : Entities())
            e.Call(u"Delete");
        ASSERT_EQ(Run(c.memo, {c.p1, c.p2}), cr::Done);
        const std::vector<Variant> refs = References();
        ASSERT_EQ(refs.size(), 1u);
        EXPECT_TRUE(refs[0].Get(u"Name").ToString().startsWith(u"*U")) << "an anonymous block";
        EXPECT_EQ(At(refs[0]), QString::fromLatin1(c.at));
        EXPECT_EQ(Content(refs[0]), c.content);
        EXPECT_EQ(
            testsupport::Drawn(Entities()).filter(QStringLiteral("LEADER")),
            QStringList{
                QStringLiteral("LEADER %1 %2").arg(QLatin1StringView(c.p1).mid(6), QLatin1StringView(c.p2).mid(6))});
        EXPECT_FALSE(TemporaryLeft());
    }
}

TEST_F(Positions, APickedCalloutIsRebuiltWithItsLeaderSideEdgeInPlace)
{
    struct Case {
        const char* p1;
        const char* memo;
        const char* at;
        const char* pick; // on the column, away from the leader
    };
    // Placed from "5" at (40,20): W = 5.1. Rebuilt with "12" (W 7.2) or "1" (W 5.1).
    const Case cases[] = {
        {"point 0,0", "12", "40,20", "pick 44,20"},    // edge on the left stays at x 40
        {"point 80,0", "12", "32.8,20", "pick 36,20"}, // edge on the right stays at x 40 (placed at 34.9)
        {"point 80,0", "1", "34.9,20", "pick 36,20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1 << " " << c.memo);
        for (const Variant& e : Entities())
            e.Call(u"Delete");
        ASSERT_EQ(Run(QStringLiteral("5"), {c.p1, "point 40,20"}), cr::Done);
        const QString first = References().at(0).Get(u"Name").ToString();
        forms::QueueDialogAnswer({{}, QStringLiteral("btnInherit")});
        forms::QueueDialogAnswer(
            {{{QStringLiteral("memContent"), QString::fromLatin1(c.memo)}}, QStringLiteral("btnOk")});
        Answer({c.pick});
        ASSERT_EQ(RunDrawPositions(), cr::Done);
        const std::vector<Variant> refs = References();
        ASSERT_EQ(refs.size(), 1u) << "the old callout gone";
        EXPECT_NE(refs[0].Get(u"Name").ToString(), first);
        EXPECT_EQ(At(refs[0]), QString::fromLatin1(c.at));
        EXPECT_EQ(Content(refs[0]).filter(QStringLiteral("ITEM")).first().section(u' ', 1, 1),
                  QStringLiteral("ITEM0=") + QLatin1StringView(c.memo));
        EXPECT_FALSE(TemporaryLeft());
    }
}

TEST_F(Positions, AFailedRebuildKeepsTheOldCallout)
{
    const char* members[] = {"Add", "AddAttribute", "AddLine", "InsertBlock", "ConvertToAnonymousBlock", "Delete"};
    for (const char* member : members) {
        for (int nth : {1, 2}) {
            SCOPED_TRACE(testing::Message() << member << " #" << nth);
            for (const Variant& e : Entities())
                e.Call(u"Delete");
            ASSERT_EQ(Run(QStringLiteral("1\n2"), {"point 0,0", "point 40,20"}), cr::Done);
            const QString old = References().at(0).Get(u"Name").ToString();
            forms::QueueDialogAnswer({{}, QStringLiteral("btnInherit")});
            forms::QueueDialogAnswer(
                {{{QStringLiteral("memContent"), QStringLiteral("3\n4\n5")}}, QStringLiteral("btnOk")});
            Answer({"pick 44,20"});
            host::FailCall(QString::fromLatin1(member), nth, host::ErrInvalidInput);
            const CommandResult code = RunDrawPositions();
            host::ClearFaults();
            QStringList names;
            for (const Variant& r : References())
                names << r.Get(u"Name").ToString();
            if (code == cr::Done) {
                EXPECT_EQ(names.size(), 1);
                EXPECT_FALSE(names.contains(old));
            } else {
                EXPECT_TRUE(code == cr::DrawFailed || code == cr::Unexpected) << code;
                EXPECT_TRUE(names.contains(old)) << "the old callout kept";
            }
            if (code != cr::Unexpected) {
                EXPECT_FALSE(TemporaryLeft()) << BlockNames().join(u' ').toStdString();
            }
        }
    }
}

TEST_F(Positions, PicksLoadCalloutsOnly)
{
    // A callout whose items came out of order, and a block without the side flag.
    Variant def = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), QStringLiteral("CALLOUT"));
    def.Call(u"AddAttribute", 2.0, 0, u"ITEM5", Pt(0, 0), u"ITEM5", u"C");
    def.Call(u"AddAttribute", 2.0, 0, Side, Pt(0, 0), Side, u"x");
    def.Call(u"AddAttribute", 2.0, 0, u"ITEM0", Pt(0, 0), u"ITEM0", u"A");
    def.Call(u"AddAttribute", 2.0, 0, Width, Pt(0, 0), Width, u"nan");
    def.Call(u"AddAttribute", 2.0, 0, u"ITEM2", Pt(0, 0), u"ITEM2", u"B");
    def.Call(u"AddLine", Pt(0, 0), Pt(5, 0));
    space.Call(u"InsertBlock", Pt(100, 100), QStringLiteral("CALLOUT"), 1.0, 1.0, 1.0, 0.0);
    Variant plain = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), QStringLiteral("PLAIN"));
    plain.Call(u"AddAttribute", 2.0, 0, u"ITEM0", Pt(0, 0), u"ITEM0", u"Z");
    plain.Call(u"AddLine", Pt(0, 0), Pt(5, 0));
    space.Call(u"InsertBlock", Pt(200, 100), QStringLiteral("PLAIN"), 1.0, 1.0, 1.0, 0.0);
    space.Call(u"AddLine", Pt(300, 100), Pt(310, 100));
    Variant bare = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), QStringLiteral("BARE"));
    bare.Call(u"AddLine", Pt(0, 0), Pt(5, 0));
    space.Call(u"InsertBlock", Pt(400, 100), QStringLiteral("BARE"), 1.0, 1.0, 1.0, 0.0);

    struct Case {
        const char* pick;
        QString memo;
        QString caption;
        QString said;
    };
    const Case cases[] = {
        {"pick 102,100", QStringLiteral("A\nB\nC"), QStringLiteral("Позиции - редактирование"), QString()},
        {"pick 202,100", QStringLiteral("old"), QStringLiteral("Позиции"), QString()},
        {"pick 305,100", QStringLiteral("old"), QStringLiteral("Позиции"), QStringLiteral("Выбран не блок.")},
        {"esc", QStringLiteral("old"), QStringLiteral("Позиции"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        TfrmPositions form;
        testsupport::ShowForm(form);
        form.memContent->setPlainText(QStringLiteral("old"));
        host::ClearTranscript();
        Answer({c.pick});
        form.PickBlockToEdit();
        EXPECT_EQ(form.memContent->toPlainText(), c.memo);
        EXPECT_EQ(form.windowTitle(), c.caption);
        if (!c.said.isEmpty()) {
            EXPECT_TRUE(host::Transcript().contains(c.said)) << host::Transcript().toStdString();
        }
    }

    // The edit button leaves the editing state, so every pick that loads nothing after it shows the
    // new-callout caption with the loaded lines kept.
    struct Way {
        const char* name;
        const char* pick;
        std::function<void()> arrange;
    };
    const Way ways[] = {
        {"Esc", "esc", [] {}},
        {"not a block", "pick 305,100", [] {}},
        {"a block without attributes", "pick 402,100", [] {}},
        {"a block without the side flag", "pick 202,100", [] {}},
        {"the attributes unreadable", "pick 102,100",
         [] { host::FailCall(QStringLiteral("GetAttributes"), 1, host::ErrInvalidInput); }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        TfrmPositions form;
        Answer({"pick 102,100"});
        form.PickBlockToEdit();
        ASSERT_EQ(form.windowTitle(), QStringLiteral("Позиции - редактирование"));
        form.btnInherit->click();
        Answer({w.pick});
        w.arrange();
        form.PickBlockToEdit();
        host::ClearFaults();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Позиции"));
        EXPECT_EQ(form.memContent->toPlainText(), QStringLiteral("A\nB\nC"));
    }
}

TEST_F(Positions, CodesOfANewCallout)
{
    struct Case {
        const char* name;
        QString memo;
        std::function<void()> arrange;
        std::initializer_list<const char*> input;
        const char* button;
        CommandResult code;
        int references;
        QString said;
    };
    const Case cases[] = {
        {"blank list",
         QStringLiteral("  \n\t\n"),
         [] {},
         {},
         "btnOk",
         cr::NothingEntered,
         0,
         QStringLiteral("\r\nПозиции не введены.")},
        {"Esc",
         QStringLiteral("1"),
         [] {},
         {"esc"},
         "btnOk",
         cr::Cancelled,
         0,
         QStringLiteral("Выполнение завершено.")},
        {"a layer refused",
         QStringLiteral("1"),
         [] { host::FailCall(QStringLiteral("Add"), 1, host::ErrInvalidInput); },
         {"point 0,0", "point 40,20"},
         "btnOk",
         cr::PrepareFailed,
         0,
         QString()},
        {"the leader refused",
         QStringLiteral("1"),
         [] { host::FailCall(QStringLiteral("AddLeader"), 1, host::ErrInvalidInput); },
         {"point 0,0", "point 40,20"},
         "btnOk",
         cr::DrawFailed,
         1,
         QString()},
        {"the conversion refused",
         QStringLiteral("1"),
         [] { host::FailCall(QStringLiteral("ConvertToAnonymousBlock"), 1, host::ErrInvalidInput); },
         {"point 0,0", "point 40,20"},
         "btnOk",
         cr::DrawFailed,
         1,
         QString()},
        {"Cancel", QStringLiteral("1"), [] {}, {}, "btnCancel", cr::DialogCancelled, 0, QString()},
        {"not connected", QStringLiteral("1"), [] { AcadApp = Variant(); }, {}, "btnOk", cr::Cancelled, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Variant& e : Entities())
            e.Call(u"Delete");
        host::ClearTranscript();
        QFile::remove(iniFile);
        const Variant connected = AcadApp;
        c.arrange();
        EXPECT_EQ(Run(c.memo, c.input, QString::fromLatin1(c.button)), c.code);
        AcadApp = connected;
        host::ClearFaults();
        host::ClearAnswers();
        EXPECT_EQ(static_cast<int>(References().size()), c.references);
        if (!c.said.isEmpty()) {
            EXPECT_TRUE(host::Transcript().contains(c.said)) << host::Transcript().toStdString();
        }
        EXPECT_TRUE(QFile::exists(iniFile));
    }
    // After the refused conversion the reference keeps its named definition.
    EXPECT_TRUE(BlockNames().contains(Side));
}

TEST_F(Positions, ABlockAlreadyNamedByTheKindTagIsLeftAlone)
{
    Variant mine = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), Side);
    mine.Call(u"AddLine", Pt(0, 0), Pt(1, 1));
    ASSERT_EQ(Run(QStringLiteral("1"), {"point 0,0", "point 40,20"}), cr::Done);
    EXPECT_EQ(mine.Get(u"Count").ToInt(), 1);
    EXPECT_TRUE(BlockNames().contains(Side));
    EXPECT_FALSE(BlockNames().contains(Side + QStringLiteral("-1"))) << "the temporary one deleted";
}

TEST_F(Positions, ListButtonsWorkOnTheCaretsLine)
{
    TfrmPositions form;
    testsupport::ShowForm(form);
    auto caretTo = [&](int line) {
        form.memContent->setTextCursor(QTextCursor(form.memContent->document()->findBlockByNumber(line)));
    };
    struct Case {
        const char* text;
        int line;
        QToolButton* TfrmPositions::*button;
        const char* after;
    };
    const Case cases[] = {
        {"a\nb\nc", 0, &TfrmPositions::btnUp, "a\nb\nc"},
        {"a\nb\nc", 0, &TfrmPositions::btnDown, "b\na\nc"},
        {"a\nb\nc", 1, &TfrmPositions::btnUp, "b\na\nc"},
        {"a\nb\nc", 2, &TfrmPositions::btnDown, "a\nb\nc"},
        {"a\nb\nc", 2, &TfrmPositions::btnDelete, "a\nb"},
        {"a\nb\nc", 1, &TfrmPositions::btnDelete, "a\nc"},
        {"", 0, &TfrmPositions::btnDelete, ""},
        {"", 0, &TfrmPositions::btnDown, ""},
    };
    for (const Case& c : cases) {
        form.memContent->setPlainText(QString::fromLatin1(c.text));
        caretTo(c.line);
        (form.*c.button)->click();
        EXPECT_EQ(form.memContent->toPlainText(), QString::fromLatin1(c.after)) << c.text << " @" << c.line;
    }
}

TEST(PositionsCalloutReader, DamagedAttributesReadAsNumbersOrNothing)
{
    struct Case {
        std::vector<TTagText> attributes;
        bool valid, left;
        double width;
        QStringList lines;
    };
    const QString side = QString::fromUtf16(PositionsSideTag), width = QString::fromUtf16(PositionsWidthTag);
    const Case cases[] = {
        {{{side, "-1"}, {width, "7.25"}, {"ITEM1", "b"}, {"ITEM0", "a"}}, true, true, 7.25, {"a", "b"}},
        {{{side, "yes"}, {width, "1,5"}}, true, false, 0, {}},
        {{{width, "inf"}, {"ITEMx", "q"}, {"ITEM99999999999", "r"}, {"ITEM0", "p"}}, false, false, 0, {"q", "r", "p"}},
        {{{side, "1"}, {width, "-3"}, {"ITEM2", "x"}, {"ITEM2", "y"}}, true, true, 0, {"x", "y"}},
        {{{side, "0"}, {width, "1e400"}}, true, false, 0, {}},
        {{{side, "0"}, {width, "nan"}}, true, false, 0, {}},
    };
    for (const Case& c : cases) {
        const TPositionsCallout r = ReadPositionsCallout(c.attributes);
        EXPECT_EQ(r.Valid, c.valid);
        EXPECT_EQ(r.OnTheLeft, c.left);
        EXPECT_EQ(r.Width, c.width);
        EXPECT_EQ(r.Lines, c.lines);
    }
    EXPECT_EQ(PositionsWidthText(5.1), QStringLiteral("5.1"));
    EXPECT_EQ(PositionsWidthText(1.0 / 3), QStringLiteral("0.333333333333333"));
}

} // namespace
