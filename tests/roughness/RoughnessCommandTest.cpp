// The roughness command against the stand-in host: where each placement puts the sign, what every
// failure leaves, the copy of a placed sign's values into the dialog, and the dialog itself.

#include "commands/RoughnessSign.h"
#include "commands/UfrmRoughness.h"
#include "core/CommandResult.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxEditPopupMenu.h"
#include "forms/Forms.h"
#include "support/DrawnEntities.h"
#include "support/Ezdxf.h"
#include "support/FaultSweep.h"
#include "support/FileBytes.h"
#include "support/HostSession.h"
#include "support/ShownForm.h"

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace {

using automation::Variant;
using DialogValues = std::vector<std::pair<QString, QString>>;

const QString Tag = QString::fromUtf16(RoughnessKindTag);
const double K = std::sqrt(3.0);
// The extent of a sign 3.5 high with no texts and no marks, and the distance of its vertex from its left
// end: the short leg's half width plus the long leg's run plus the reserved width.
const double EmptyWidth = 3.5 / K + 5.25 / K + 12.5, EmptyOffset = 3.5 / K;

class Roughness : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
        forms::ClearDialogAnswers();
        Configure([](TRoughnessOpt& O) { O.Text.Height = 3.5; });
    }
    void TearDown() override
    {
        forms::ClearDialogAnswers();
        host::ClearFaults();
        HostSession::TearDown();
    }
    // Changes the options file as a run of the settings would.
    void Configure(const std::function<void(TRoughnessOpt&)>& Change) const
    {
        TVeldorOpt options(iniFile);
        Change(options.Roughness);
    }
    std::unique_ptr<TVeldorOpt> Saved() const { return std::make_unique<TVeldorOpt>(iniFile); }
    static void Dialog(const DialogValues& Values, const QString& Button = QStringLiteral("btnOk"))
    {
        forms::DialogAnswer answer;
        for (const auto& [name, value] : Values)
            answer.values.emplace_back(name, value);
        answer.button = Button;
        forms::QueueDialogAnswer(answer);
    }
    int Run(const DialogValues& Values, std::initializer_list<const char*> Input,
            const QString& Button = QStringLiteral("btnOk"))
    {
        Dialog(Values, Button);
        Answer(Input);
        const int code = RunDrawRoughness();
        EXPECT_FALSE(forms::HasDialogAnswer());
        return code;
    }
    std::vector<Variant> OfKind(const char16_t* ObjectName) const
    {
        std::vector<Variant> out;
        for (const Variant& e : Entities())
            if (e.Get(u"ObjectName").ToString() == QStringView(ObjectName))
                out.push_back(e);
        return out;
    }
    std::vector<Variant> References() const { return OfKind(u"AcDbBlockReference"); }
    QStringList BlockNames() const { return testsupport::BlockNames(doc); }
    bool TemporaryLeft() const { return testsupport::HasBlockStartingWith(doc, Tag); }
    static bool HasRecord(const Variant& Ref)
    {
        Variant codes, values;
        Ref.Call(u"GetXData", Tag, Variant::ByRef(&codes), Variant::ByRef(&values));
        return codes.IsArray();
    }
    static QString At(const Variant& Ref)
    {
        const std::vector<double> p = Ref.Get(u"InsertionPoint").ToDoubles();
        return testsupport::Num(p[0]) + u',' + testsupport::Num(p[1]);
    }
    // A placed block of one line with the given record items after the application name (none: no record).
    Variant PlainBlock(const std::vector<Variant>& Items, double X = 100) const
    {
        const QString name = QStringLiteral("PLAIN%1").arg(int(X));
        doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), name).Call(u"AddLine", Pt(0, 0), Pt(10, 0));
        const Variant ref = space.Call(u"InsertBlock", Pt(X, 0), name, 1.0, 1.0, 1.0, 0.0);
        if (!Items.empty()) {
            std::vector<std::int16_t> codes = {1001};
            std::vector<Variant> values = {Variant(Tag)};
            for (const Variant& v : Items) {
                codes.push_back(v.Type() == automation::VT_BSTR ? 1000 : 1070);
                values.push_back(v);
            }
            ref.Call(u"SetXData", Variant::Shorts(codes), Variant::Variants(values));
        }
        return ref;
    }
};

TEST_F(Roughness, EachPlacementPutsTheSignWhereItSays)
{
    struct Case {
        const char* name;
        DialogValues values;
        std::initializer_list<const char*> input;
        QString at;
        double rotation;
        QString leader; // empty: none
    };
    const double W = EmptyWidth, VO = EmptyOffset;
    auto n = [](double v) { return testsupport::Num(v); };
    const Case cases[] = {
        {"at a point", {}, {"point 50,40"}, QStringLiteral("50,40"), 0, QString()},
        {"with an angle",
         {{"btnRotate", "1"}},
         {"point 50,40", "angle 30"},
         QStringLiteral("50,40"),
         std::numbers::pi / 6,
         QString()},
        {"in the corner", {{"btnCorner", "1"}}, {"point 420,297"}, QStringLiteral("420,297"), 0, QString()},
        {"on a leader running right",
         {{"btnLeader", "1"}},
         {"point 0,0", "point 40,20"},
         n(40 + 1 + VO) + QStringLiteral(",20"),
         0,
         QStringLiteral("LEADER 0,0 40,20 ") + n(40 + W + 2) + QStringLiteral(",20")},
        {"on a leader running straight up: to the right",
         {{"btnLeader", "1"}},
         {"point 40,0", "point 40,20"},
         n(40 + 1 + VO) + QStringLiteral(",20"),
         0,
         QStringLiteral("LEADER 40,0 40,20 ") + n(40 + W + 2) + QStringLiteral(",20")},
        {"on a leader running left",
         {{"btnLeader", "1"}},
         {"point 80,0", "point 40,20"},
         n(40 - W - 2 + 1 + VO) + QStringLiteral(",20"),
         0,
         QStringLiteral("LEADER 80,0 40,20 ") + n(40 - W - 2) + QStringLiteral(",20")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        ASSERT_EQ(Run(c.values, c.input), cr::Done);
        const std::vector<Variant> refs = References();
        ASSERT_EQ(refs.size(), 1u);
        EXPECT_EQ(At(refs[0]), c.at);
        EXPECT_NEAR(refs[0].Get(u"Rotation").ToDouble(), c.rotation, 1e-9);
        EXPECT_EQ(refs[0].Get(u"Name").ToString(), u"*U1");
        EXPECT_TRUE(HasRecord(refs[0]));
        EXPECT_FALSE(TemporaryLeft());
        const std::vector<Variant> leaders = OfKind(u"AcDbLeader");
        if (c.leader.isEmpty()) {
            EXPECT_TRUE(leaders.empty());
            continue;
        }
        ASSERT_EQ(leaders.size(), 1u);
        EXPECT_EQ(testsupport::Geometry(leaders[0]), c.leader);
        EXPECT_EQ(leaders[0].Get(u"Annotation").Get(u"Handle").ToString(), refs[0].Get(u"Handle").ToString());
    }
}

TEST_F(Roughness, TheCornerSignsShelfEndsTheGapsAwayFromThePickedCorner)
{
    Configure([](TRoughnessOpt& O) { O.Length = QStringLiteral("0.8"); });
    ASSERT_EQ(Run({{"btnCorner", "1"}}, {"point 420,297"}), cr::Done);
    const Variant def = doc.Get(u"Blocks").Call(u"Item", References().at(0).Get(u"Name"));
    EXPECT_EQ(testsupport::Geometry(def.Call(u"Item", 2)).section(u' ', 2), u"-10,-10");
}

TEST_F(Roughness, EveryFailureEndsInItsCodeAndLeavesNoUnusedTemporaryDefinition)
{
    Configure([](TRoughnessOpt& O) { O.ParamUp = QStringLiteral("6.3"); });
    struct Case {
        const char* member;
        int code;
        bool signLeft;     // a reference stays
        bool anonymous;    // ... as an anonymous block
        bool record;       // ... with its record
        bool leader;       // the leader was drawn
        bool definition;   // the temporary definition stays (in use, or its deletion failed)
        bool last = false; // the member's last call fails and so does its retry, else its first call
    };
    const Case cases[] = {
        {"AddLine", cr::DrawFailed, false, false, false, false, false},
        {"AddAttribute", cr::DrawFailed, false, false, false, false, false},
        {"InsertBlock", cr::InsertFailed, false, false, false, false, false},
        {"AddLeader", cr::DrawFailed, true, true, true, false, false},
        {"SetXData", cr::XDataFailed, true, true, false, true, false},
        {"ConvertToAnonymousBlock", cr::InsertFailed, true, false, true, true, true},
        {"Delete", cr::Unexpected, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        NewDrawing();
        // The member's last call of a clean run (text measuring deletes its own texts first).
        host::RecordCalls(true);
        Run({{"btnLeader", "1"}}, {"point 0,0", "point 40,20"});
        const int nth = int(host::RecordedCalls().count(QString::fromLatin1(c.member)));
        host::RecordCalls(false);
        NewDrawing();
        host::FailCall(QString::fromLatin1(c.member), c.last ? nth : 1, host::ErrInvalidInput);
        if (c.last) // the deletion is tried once more
            host::FailCall(QString::fromLatin1(c.member), nth, host::ErrInvalidInput);
        EXPECT_EQ(Run({{"btnLeader", "1"}}, {"point 0,0", "point 40,20"}), c.code);
        host::ClearFaults();
        const std::vector<Variant> refs = References();
        ASSERT_EQ(refs.size(), c.signLeft ? 1u : 0u);
        if (c.signLeft) {
            EXPECT_EQ(refs[0].Get(u"Name").ToString().startsWith(u"*U"), c.anonymous);
            EXPECT_EQ(HasRecord(refs[0]), c.record);
        }
        EXPECT_EQ(OfKind(u"AcDbLeader").size(), c.leader ? 1u : 0u);
        EXPECT_EQ(TemporaryLeft(), c.definition) << BlockNames().join(u' ').toStdString();
    }
}

TEST_F(Roughness, ABlockAlreadyNamedByTheKindTagIsLeftAlone)
{
    doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), Tag.toLower()).Call(u"AddCircle", Pt(0, 0), 1.0);
    host::FailCall(QStringLiteral("InsertBlock"), 1, host::ErrInvalidInput);
    EXPECT_EQ(Run({}, {"point 0,0"}), cr::InsertFailed);
    host::ClearFaults();
    // A lookup of the taken name that fails otherwise than for a missing name builds nothing into the
    // drawing's block: that lookup is the one before the last Item ahead of the definition's Add.
    host::RecordCalls(true);
    Run({}, {"point 0,0"});
    const QStringList calls = host::RecordedCalls();
    host::RecordCalls(false);
    int lookup = 0;
    for (qsizetype i = 0; i + 1 < calls.size() && !(calls[i] == u"Count" && calls[i + 1] == u"Add"); ++i)
        lookup += calls[i] == u"Item";
    DeleteEntity(References().at(0));
    host::FailCall(QStringLiteral("Item"), lookup - 1, host::ErrInvalidInput);
    EXPECT_EQ(Run({}, {"point 0,0"}), cr::DrawFailed);
    host::ClearFaults();
    EXPECT_EQ(Run({}, {"point 0,0"}), cr::Done);
    const Variant own = doc.Get(u"Blocks").Call(u"Item", Tag);
    EXPECT_EQ(own.Get(u"Name").ToString(), Tag.toLower());
    ASSERT_EQ(own.Get(u"Count").ToInt(), 1);
    EXPECT_EQ(own.Call(u"Item", 0).Get(u"ObjectName").ToString(), u"AcDbCircle");
    EXPECT_EQ(BlockNames().filter(Tag, Qt::CaseInsensitive).size(), 1) << "the run's own definitions are gone";
}

TEST_F(Roughness, EscAtEachPromptEndsWithTheCompletionMessage)
{
    // An aggregate, not a pair: only aggregate initialisation keeps the lists' arrays alive.
    const struct {
        DialogValues values;
        std::initializer_list<const char*> input;
    } cases[] = {
        {{}, {"esc"}},
        {{{"btnRotate", "1"}}, {"point 5,5", "esc"}},
        {{{"btnLeader", "1"}}, {"point 5,5", "esc"}},
        {{{"btnCorner", "1"}}, {"esc"}},
    };
    for (const auto& [values, input] : cases) {
        NewDrawing();
        EXPECT_EQ(Run(values, input), cr::Cancelled);
        EXPECT_TRUE(Entities().empty());
        EXPECT_FALSE(TemporaryLeft());
        EXPECT_TRUE(host::Transcript().endsWith(QStringLiteral("Выполнение завершено.\r\n")));
    }
}

TEST_F(Roughness, PreparingFailsWith11CancelGives14AndNoHost3)
{
    host::FailCall(QStringLiteral("Add"), 1, host::ErrInvalidInput);
    EXPECT_EQ(Run({}, {"point 0,0"}), cr::PrepareFailed);
    host::ClearFaults();
    EXPECT_TRUE(Entities().empty());
    EXPECT_FALSE(TemporaryLeft());

    // A preview click counts even when the dialog is cancelled: the options are saved.
    forms::DialogAnswer click;
    click.verb = forms::DialogAnswer::Click;
    click.button = QStringLiteral("pbSign");
    click.at = QPoint(85, 6);
    forms::QueueDialogAnswer(click);
    EXPECT_EQ(Run({{"edMethod", "Точить"}}, {}, QStringLiteral("btnCancel")), cr::DialogCancelled);
    EXPECT_TRUE(Saved()->Roughness.Around);
    EXPECT_EQ(Saved()->Roughness.Method, QString());

    AcadApp = Variant();
    EXPECT_EQ(Run({}, {}), cr::Cancelled);
}

TEST_F(Roughness, ASignOnALeaderIsWrittenAsEzdxfReadsIt)
{
    Configure([](TRoughnessOpt& O) {
        O.Range = QStringLiteral("Ra");
        O.ParamUp = QStringLiteral("6.3");
        O.SurfaceLay = rslCircular;
    });
    ASSERT_EQ(Run({{"btnLeader", "1"}}, {"point 0,0", "point 40,20"}), cr::Done);
    const QString path = dir.filePath(QStringLiteral("sign.dxf"));
    QString error;
    ASSERT_TRUE(host::SaveDxf(doc.ToDispatch(), path, &error)) << error.toStdString();
    const testsupport::EzdxfReport report = testsupport::EzdxfAudit(path);
    EXPECT_THAT(report.findings, testing::IsEmpty());
    EXPECT_EQ(report.types, (QStringList{QStringLiteral("INSERT"), QStringLiteral("LEADER")}));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString dxf = QString::fromLatin1(file.readAll());
    const QString insert =
        dxf.section(QStringLiteral("AcDbBlockReference"), 1).section(QStringLiteral("\n  0\n"), 0, 0);
    EXPECT_TRUE(insert.contains(QStringLiteral("\n 66\n1\n")));
    EXPECT_TRUE(insert.contains(QStringLiteral("\n  2\n*U1\n")));
    EXPECT_TRUE(insert.contains(QStringLiteral("\n1001\n") + Tag + u'\n'));
    EXPECT_EQ(dxf.count(QStringLiteral("\nATTRIB\n")), 3) << "RANGE, PARAMUP, LAY and nothing else";
    const QString handle = References().at(0).Get(u"Handle").ToString();
    const QString leader = dxf.section(QStringLiteral("AcDbLeader"), 1).section(QStringLiteral("\n  0\n"), 0, 0);
    EXPECT_TRUE(leader.contains(QStringLiteral("\n 73\n2\n")));
    EXPECT_TRUE(leader.contains(QStringLiteral("\n340\n") + handle + u'\n'));
}

// ---- Copying a placed sign -------------------------------------------------------------------

class RoughnessCopy : public Roughness {
protected:
    // Places a sign with every value set, then sets other values for the dialog of the next run.
    void SetUp() override
    {
        Roughness::SetUp();
        Configure([](TRoughnessOpt& O) {
            O.Method = QStringLiteral("Точить");
            O.Range = QStringLiteral("Ra");
            O.ParamUp = QStringLiteral("6.3");
            O.ParamDn = QStringLiteral("3.2");
            O.Step = QStringLiteral("0.8");
            O.Length = QStringLiteral("2.5");
            O.SurfaceLay = rslRadial;
            O.Machining = rmMachining;
            O.Around = true;
            O.Features = rfRotate;
        });
        ASSERT_EQ(Run({}, {"point 100,0", "angle 0"}), cr::Done);
        Configure([](TRoughnessOpt& O) {
            O.Method = O.Range = O.ParamUp = O.ParamDn = O.Step = O.Length = QString();
            O.SurfaceLay = rslParallel;
            O.Machining = rmWithoutMachining;
            O.Around = false;
            O.Remaining = true;
            O.Features = rfNone;
        });
        host::ClearTranscript();
    }
    // One pick from the dialog, then the button.
    int Copy(const char* Pick, const QString& Button, std::initializer_list<const char*> After = {"esc"})
    {
        Dialog({}, QStringLiteral("btnInherit"));
        Answer({Pick});
        Dialog({}, Button);
        Answer(After);
        const int code = RunDrawRoughness();
        EXPECT_FALSE(forms::HasDialogAnswer());
        return code;
    }
    static void ExpectUnchanged(const TRoughnessOpt& O)
    {
        EXPECT_EQ(O.SurfaceLay, rslParallel);
        EXPECT_EQ(O.Machining, rmWithoutMachining);
        EXPECT_FALSE(O.Around);
        EXPECT_TRUE(O.Remaining);
        EXPECT_EQ(O.Features, rfNone);
        EXPECT_EQ(O.Method, QString());
    }
};

TEST_F(RoughnessCopy, OkTakesOverTheSignsValues)
{
    // Esc at the angle of the next sign: the copied values are stored all the same.
    EXPECT_EQ(Copy("pick 101,1", QStringLiteral("btnOk"), {"point 0,0", "esc"}), cr::Cancelled);
    const auto saved = Saved();
    const TRoughnessOpt& O = saved->Roughness;
    EXPECT_EQ(O.SurfaceLay, rslRadial);
    EXPECT_EQ(O.Machining, rmMachining);
    EXPECT_TRUE(O.Around);
    EXPECT_FALSE(O.Remaining);
    EXPECT_EQ(O.Features, rfRotate);
    EXPECT_EQ(O.Method, u"Точить");
    EXPECT_EQ(O.Range, u"Ra");
    EXPECT_EQ(O.ParamUp, u"6.3");
    EXPECT_EQ(O.ParamDn, u"3.2");
    EXPECT_EQ(O.Step, u"0.8");
    EXPECT_EQ(O.Length, u"2.5");
}

TEST_F(RoughnessCopy, CancelUndoesEveryCopy)
{
    EXPECT_EQ(Copy("pick 101,1", QStringLiteral("btnCancel"), {}), cr::DialogCancelled);
    ExpectUnchanged(Saved()->Roughness);

    // Two copies, the second from a sign with other marks, then Cancel.
    PlainBlock({Variant(u"{"), Variant::I2(1), Variant::I2(0x1C), Variant::I2(1), Variant(u"}")}, 200);
    Dialog({}, QStringLiteral("btnInherit"));
    Answer({"pick 101,1"});
    Dialog({}, QStringLiteral("btnInherit"));
    Answer({"pick 205,0"});
    Dialog({}, QStringLiteral("btnCancel"));
    EXPECT_EQ(RunDrawRoughness(), cr::DialogCancelled);
    ExpectUnchanged(Saved()->Roughness);
}

TEST_F(RoughnessCopy, WhatIsNotAWholeSignChangesNothing)
{
    space.Call(u"AddLine", Pt(0, 50), Pt(20, 50));
    PlainBlock({}, 300);
    struct Case {
        const char* name;
        std::vector<Variant> items; // the record's items after the name; none: a line is picked
        const char* pick;
        QString message;
    };
    const Variant open(u"{"), one = Variant::I2(1), close(u"}");
    const QString damaged = QStringLiteral("Ошибка чтения свойств блока.");
    const Case cases[] = {
        {"a line", {}, "pick 10,50", QStringLiteral("Выбран не блок.")},
        {"a block without the record", {}, "pick 305,0", QStringLiteral("Блок не содержит расширенных данных.")},
        {"nothing picked", {}, "pick 500,500", QString()},
        {"Esc at the pick", {}, "esc", QString()},
        {"two items", {open}, nullptr, damaged},
        {"four items", {open, one, Variant::I2(4)}, nullptr, damaged},
        {"a text for the flags", {open, one, Variant(u"4"), Variant::I2(1), close}, nullptr, damaged},
        {"lay 8", {open, one, Variant::I2(4), Variant::I2(8), close}, nullptr, damaged},
        {"lay -1", {open, one, Variant::I2(4), Variant::I2(-1), close}, nullptr, damaged},
    };
    int x = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* pick = c.pick;
        QByteArray own;
        if (!pick) {
            PlainBlock(c.items, x);
            own = QByteArrayLiteral("pick ") + QByteArray::number(x + 5) + ",0";
            pick = own.constData();
            x += 100;
        }
        host::ClearTranscript();
        EXPECT_EQ(Copy(pick, QStringLiteral("btnOk")), cr::Cancelled);
        ExpectUnchanged(Saved()->Roughness);
        if (!c.message.isEmpty())
            EXPECT_THAT(host::TranscriptLines(), testing::Contains(c.message));
        else
            EXPECT_THAT(host::TranscriptLines(),
                        testing::Not(testing::Contains(testing::AnyOf(damaged, QStringLiteral("Выбран не блок.")))));
    }
}

TEST_F(RoughnessCopy, BothMachiningBitsReadAsTheBarAndAShortRecordIsTaken)
{
    PlainBlock({Variant(u"{"), Variant::I2(1), Variant::I2(3), Variant::I2(5)}, 500);
    EXPECT_EQ(Copy("pick 505,0", QStringLiteral("btnOk")), cr::Cancelled);
    const auto saved = Saved();
    const TRoughnessOpt& O = saved->Roughness;
    EXPECT_EQ(O.Machining, rmMachining);
    EXPECT_EQ(O.SurfaceLay, rslCircular);
    EXPECT_FALSE(O.Remaining);
    // A block without attributes leaves the texts as they were.
    EXPECT_EQ(O.Method, QString());
}

// ---- The dialog ------------------------------------------------------------------------------

TEST_F(Roughness, PreviewClicksToggleTheMarks)
{
    struct Case {
        QPoint at;
        TRoughMachining before, after;
        bool around, remaining;
    };
    const Case cases[] = {
        {{85, 6}, rmNone, rmNone, true, false},
        {{12, 108}, rmNone, rmWithoutMachining, false, false},
        {{12, 108}, rmMachining, rmNone, false, false},
        {{30, 96}, rmNone, rmMachining, false, false},
        {{30, 96}, rmWithoutMachining, rmNone, false, false},
        // Row 98 between x 10 and 26 is in both machining zones: the second toggle undoes the first.
        {{15, 98}, rmNone, rmNone, false, false},
        {{15, 98}, rmMachining, rmMachining, false, false},
        {{300, 100}, rmNone, rmNone, false, true},
        {{150, 120}, rmNone, rmNone, false, false},
    };
    for (const Case& c : cases) {
        Configure([&](TRoughnessOpt& O) {
            O.Machining = c.before;
            O.Around = O.Remaining = false;
        });
        TfrmRoughness form;
        testsupport::ShowForm(form);
        QTest::mouseClick(form.pbSign, Qt::RightButton, {}, c.at);
        EXPECT_EQ(VeldorOpt->Roughness.Machining, c.after) << c.at.x() << ',' << c.at.y();
        EXPECT_EQ(VeldorOpt->Roughness.Around, c.around);
        EXPECT_EQ(VeldorOpt->Roughness.Remaining, c.remaining);
    }
}

TEST_F(Roughness, ThePreviewShowsTheMarksInRedOrGrey)
{
    TfrmRoughness form;
    testsupport::ShowForm(form);
    auto red = [&](QRect zone) {
        const QImage image = form.PreviewImage();
        int n = 0;
        for (int y = zone.top(); y <= zone.bottom(); ++y)
            for (int x = zone.left(); x <= zone.right(); ++x)
                n += image.pixel(x, y) == qRgb(255, 0, 0);
        return n;
    };
    const QRect around(80, 1, 14, 14), without(10, 99, 17, 18), bar(1, 97, 35, 3);
    EXPECT_EQ(red(around) + red(without) + red(bar), 0);
    form.pbSignMouseDown(85, 6);
    form.pbSignMouseDown(12, 108);
    EXPECT_GT(red(around), 10);
    EXPECT_GT(red(without), 10);
    EXPECT_EQ(form.PreviewImage().pixel(150, 8), qRgb(0, 0, 0)) << "the shelf";
}

QStringList Captions(const QMenu* Menu)
{
    QStringList out;
    for (const QAction* a : Menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST_F(Roughness, PickListsFollowTheEditTheMenuIsOn)
{
    Configure([](TRoughnessOpt& O) {
        O.MethodsList = {QStringLiteral("\"Точить, чисто\""), QStringLiteral("Шабрить")};
    });
    TfrmRoughness form;
    testsupport::ShowForm(form);
    TulxEditPopupMenu& menu = *form.pmCommon;
    const int standard = int(menu.actions().size());
    auto open = [&](QLineEdit* edit) {
        menu.SetPopupComponent(edit);
        menu.Popup(0, 0);
        menu.hide();
        return Captions(&menu);
    };
    QStringList up = open(form.edParamUp);
    ASSERT_EQ(up.size(), standard + 3);
    EXPECT_EQ(up.mid(0, 3), (QStringList{QStringLiteral("Ra"), QStringLiteral("Rz"), QStringLiteral("-")}));
    QMenu* ra = menu.actions().at(0)->menu();
    ASSERT_NE(ra, nullptr);
    const QStringList values = Captions(ra);
    EXPECT_EQ(values.first(), u"0.63");
    EXPECT_EQ(values.last(), u"40");
    EXPECT_EQ(values.size(), 10);
    for (QAction* a : ra->actions())
        if (a->text() == u"6.3")
            a->trigger();
    EXPECT_EQ(form.edParamUp->text(), u"Ra 6.3");

    EXPECT_EQ(open(form.edRange).mid(0, 3),
              (QStringList{QStringLiteral("Ra"), QStringLiteral("Rz"), QStringLiteral("-")}));
    EXPECT_EQ(open(form.edMethod).mid(0, 3),
              (QStringList{QStringLiteral("Шабрить"), QStringLiteral("Точить, чисто"), QStringLiteral("-")}));
    menu.actions().at(1)->trigger();
    EXPECT_EQ(form.edMethod->text(), u"Точить, чисто");
    EXPECT_EQ(open(form.edStep).size(), standard) << "the step has no list";
    EXPECT_EQ(open(form.edLength).size(), standard);
}

TEST_F(Roughness, TheLayMenuSetsTheLayAndOkStoresIt)
{
    Configure([](TRoughnessOpt& O) { O.SurfaceLay = rslCircular; });
    forms::QueueDialogAnswer({{}, QStringLiteral("btnSurfaceLay")});
    forms::QueueDialogAnswer({{}, QStringLiteral("miSLRadial")});
    EXPECT_EQ(Run({}, {"esc"}), cr::Cancelled);
    EXPECT_EQ(Saved()->Roughness.SurfaceLay, rslRadial);

    TfrmRoughness form;
    testsupport::ShowForm(form);
    EXPECT_EQ(form.CurSurfLay, rslRadial);
    emit form.pmSurfLay->aboutToShow();
    EXPECT_TRUE(form.pmSurfLay->findChild<QAction*>(QStringLiteral("miSLRadial"))->isChecked());
    form.pmSurfLay->findChild<QAction*>(QStringLiteral("miSLNone"))->trigger();
    EXPECT_EQ(form.CurSurfLay, rslNone);
}

// The lay items show their texts exactly as given (the third one is spelt "Перекрещивающеесе"); a
// chosen lay is kept as its number, never as its text.
TEST_F(Roughness, TheLayMenuShowsItsTextsAndTheOptionsKeepTheLaysNumber)
{
    TfrmRoughness form;
    QStringList shown;
    for (const QAction* item : form.pmSurfLay->actions())
        shown << item->text();
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("Параллельное"), QStringLiteral("Перпендикулярное"),
                                  QStringLiteral("Перекрещивающеесе"), QStringLiteral("Произвольное"),
                                  QStringLiteral("Кругообразное"), QStringLiteral("Радиальное"),
                                  QStringLiteral("Точечное")}));
    forms::QueueDialogAnswer({{}, QStringLiteral("btnSurfaceLay")});
    forms::QueueDialogAnswer({{}, QStringLiteral("miSLCrossAngular")});
    EXPECT_EQ(Run({}, {"esc"}), cr::Cancelled);
    EXPECT_EQ(Saved()->Roughness.SurfaceLay, rslCrossAngular);
    EXPECT_FALSE(testsupport::Read(iniFile).contains("Перекрещ"));
}

TEST_F(Roughness, ThePlacementButtonsAreOneGroupThatMayBeAllUp)
{
    TfrmRoughness form;
    testsupport::ShowForm(form);
    form.btnLeader->click();
    form.btnCorner->click();
    EXPECT_FALSE(form.btnLeader->isChecked());
    EXPECT_TRUE(form.btnCorner->isChecked());
    form.btnCorner->click();
    EXPECT_FALSE(form.btnCorner->isChecked());
    EXPECT_FALSE(form.btnRotate->isChecked());
}

// ---- Host faults -----------------------------------------------------------------------------

TEST_F(Roughness, EveryFailedHostCallEndsInACodeAndLeavesOnlyWhatItsCodeKeeps)
{
    testsupport::Sweep sweep;
    sweep.method = QStringLiteral("DrawRoughness");
    sweep.setup = [&] {
        QFile::remove(iniFile);
        Configure([](TRoughnessOpt& O) {
            O.Text.Height = 3.5;
            O.Range = QStringLiteral("Ra");
            O.ParamUp = QStringLiteral("6.3");
            O.SurfaceLay = rslParallel;
            O.Machining = rmMachining;
            O.Remaining = true;
        });
        NewDrawing();
        Dialog({{"btnLeader", "1"}});
    };
    sweep.input = {QStringLiteral("point 0,0"), QStringLiteral("point 40,20")};
    sweep.codes = {cr::Done,         cr::Cancelled,   cr::DrawFailed, cr::PrepareFailed,
                   cr::InsertFailed, cr::XDataFailed, cr::Unexpected};
    // A sign without its record or its leader stays, as drawn entities do after a failure.
    sweep.keepsDrawn = {cr::DrawFailed, cr::XDataFailed};
    const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
    EXPECT_EQ(result.cleanCode, cr::Done);
    EXPECT_GT(result.calls.size(), 40);
    // A refused conversion leaves the reference on its named definition: the drawing's now, not a
    // leftover (a refused deletion is tried once more, and the sweep fails one call). After a refused leader or record
    // the sign goes on to its anonymous definition, the clean run's one under the next free handle (the
    // life-cycle test checks what those runs leave).
    std::vector<testsupport::SweepFinding> findings;
    for (const testsupport::SweepFinding& f : result.findings) {
        const bool renumbered =
            (f.member == u"AddLeader" || f.member == u"SetXData") && f.problem.startsWith(u"left a provisional BLOCK");
        if (f.member != u"ConvertToAnonymousBlock" && !renumbered)
            findings.push_back(f);
    }
    EXPECT_THAT(findings, testing::IsEmpty());
    forms::ClearDialogAnswers();
}

} // namespace
