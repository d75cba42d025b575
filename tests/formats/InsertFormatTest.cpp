// InsertFormat after the dialog: the format inserted as an anonymous block with the sheet-format record,
// its layer and styles made current, the temporary drawing gone; every code with what it leaves; the
// host fault sweep.

#include "FormatsSession.h"

#include "core/CommandResult.h"
#include "core/Database.h"
#include "core/MainImpl.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "host/Host.h"
#include "sheets/UfrmFormats.h"
#include "support/FaultSweep.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

#include <functional>

namespace formatstest {
namespace {

using automation::Variant;

class InsertFormat : public FormatsSession {
protected:
    void SetUp() override
    {
        FormatsSession::SetUp();
        a4 = MakeDrawing(QStringLiteral("A4.dwg"), QStringLiteral("Рамка"), QStringLiteral("Лист A4"), 210);
        MakeLibrary({RowFor(a4)});
        QFile::remove(a4);
    }
    // The dialog answered: the check box, then OK (or the button given).
    static void Dialog(const char* InsPnt, const char* Button = "btnOk")
    {
        forms::QueueDialogAnswer(
            {{{QStringLiteral("chbInsPnt"), QString::fromLatin1(InsPnt)}}, QString::fromLatin1(Button)});
    }
    QStringList BlockNames() const
    {
        QStringList names;
        const Variant blocks = doc.Get(u"Blocks");
        for (int i = 0; i < blocks.Get(u"Count").ToInt(); ++i) {
            const QString name = blocks.Call(u"Item", i).Get(u"Name").ToString();
            if (!name.startsWith(u'*') || name.startsWith(QStringLiteral("*U")))
                names << name;
        }
        return names;
    }
    QStringList LeftFiles() const { return QDir(dir.path()).entryList({QStringLiteral("*FRMT*")}, QDir::Files); }

    QString a4;
};

TEST_F(InsertFormat, TheFormatBecomesAMarkedAnonymousBlockAndItsLayerAndStylesCurrent)
{
    SetStoredPoint(true, 30, 40);
    Dialog("1");
    EXPECT_EQ(RunInsertFormat(), cr::Done);
    EXPECT_EQ(host::Transcript(), QString()); // the stored point: no prompt
    const auto entities = Entities();
    ASSERT_EQ(entities.size(), 1u);
    const Variant ref = entities[0];
    EXPECT_EQ(ref.Get(u"InsertionPoint").ToDoubles(), (std::vector<double>{30, 40, 0}));
    EXPECT_TRUE(ref.Get(u"Name").ToString().startsWith(QStringLiteral("*U")));
    EXPECT_EQ(BlockNames(), QStringList{ref.Get(u"Name").ToString()}); // the named definition is gone
    EXPECT_TRUE(ref.Get(u"HasAttributes").ToBool());

    Variant codes, values;
    ref.Call(u"GetXData", SheetFormatAppName, Variant::ByRef(&codes), Variant::ByRef(&values));
    EXPECT_EQ(codes.ToDoubles(), (std::vector<double>{1001, 1002, 1070, 1000, 1000, 1000, 1000, 1070, 1002}));
    QStringList texts;
    for (int i = 0; i < 9; ++i)
        texts << values.Element(i).ToString();
    EXPECT_EQ(texts, (QStringList{SheetFormatAppName, QStringLiteral("{"), QStringLiteral("1"), QString(), QString(),
                                  QString(), QString(), QStringLiteral("1"), QStringLiteral("}")}));

    EXPECT_EQ(doc.Get(u"ActiveLayer").Get(u"Name").ToString(), QStringLiteral("Рамка"));
    EXPECT_EQ(doc.Get(u"ActiveTextStyle").Get(u"Name").ToString(), QStringLiteral("ГОСТ"));
    EXPECT_EQ(doc.Get(u"ActiveDimStyle").Get(u"Name").ToString(), QStringLiteral("ЕСКД"));
    EXPECT_THAT(LeftFiles(), testing::IsEmpty());

    // Inserted again: a second anonymous block, and still no named one.
    Dialog("1");
    EXPECT_EQ(RunInsertFormat(), cr::Done);
    EXPECT_EQ(BlockNames().size(), 2);
}

TEST_F(InsertFormat, TheOptionsChooseWhatIsMadeCurrent)
{
    {
        TVeldorOpt options(iniFile);
        options.Formats.SetLayer = false;
        options.Formats.SetDimStyle = false;
    }
    const QString layer = doc.Get(u"ActiveLayer").Get(u"Name").ToString();
    const QString dimStyle = doc.Get(u"ActiveDimStyle").Get(u"Name").ToString();
    Dialog("1");
    EXPECT_EQ(RunInsertFormat(), cr::Done);
    EXPECT_EQ(doc.Get(u"ActiveLayer").Get(u"Name").ToString(), layer);
    EXPECT_EQ(doc.Get(u"ActiveTextStyle").Get(u"Name").ToString(), QStringLiteral("ГОСТ"));
    EXPECT_EQ(doc.Get(u"ActiveDimStyle").Get(u"Name").ToString(), dimStyle);
}

TEST_F(InsertFormat, APickedPointIsStoredAndShownNextTime)
{
    SetStoredPoint(true, 0, 0);
    Dialog("0");
    Answer({"point 5,6"});
    EXPECT_EQ(RunInsertFormat(), cr::Done);
    EXPECT_TRUE(host::Transcript().startsWith(QStringLiteral("\r\nТочка вставки: ")));
    EXPECT_EQ(Entities().at(0).Get(u"InsertionPoint").ToDoubles(), (std::vector<double>{5, 6, 0}));
    const TVeldorOpt saved(iniFile);
    EXPECT_FALSE(saved.Formats.InsToPnt);
    EXPECT_EQ(double(saved.Formats.InsPntX), 5);
    EXPECT_EQ(double(saved.Formats.InsPntY), 6);
    const TfrmFormats next;
    EXPECT_TRUE(next.chbInsPnt->text().startsWith(QStringLiteral("Вставить в точку [5"))) << next.chbInsPnt->text().toStdString();
    EXPECT_FALSE(next.chbInsPnt->isChecked());
}

TEST_F(InsertFormat, EveryCodeLeavesWhatItShould)
{
    struct Case {
        const char* name;
        const char* insPnt;
        const char* button;
        std::vector<const char*> input;
        std::function<void()> fault;
        CommandResult code;
        int entities;      // left in model space
        int namedBlocks;   // named definitions left
        bool done = false; // the completion message
    };
    auto fail = [](const char* member) {
        return [member] { host::FailCall(QString::fromLatin1(member), 1, host::ErrInvalidInput); };
    };
    const Case cases[] = {
        {"cancelled", "1", "btnCancel", {}, nullptr, cr::DialogCancelled, 0, 0},
        {"Esc at the point", "0", "btnOk", {"esc"}, nullptr, cr::Cancelled, 0, 0, true},
        {"the point refused", "0", "btnOk", {}, fail("GetPoint"), cr::Cancelled, 0, 0, true},
        {"insertion refused", "1", "btnOk", {}, fail("InsertBlock"), cr::InsertFailed, 0, 0},
        {"record refused", "1", "btnOk", {}, fail("SetXData"), cr::XDataFailed, 1, 1},
        // The reference still uses the named definition: it is not deleted.
        {"conversion refused", "1", "btnOk", {}, fail("ConvertToAnonymousBlock"), cr::InsertFailed, 1, 1},
        {"layer refused", "1", "btnOk", {}, fail("ActiveLayer"), cr::DrawFailed, 1, 0},
        {"update refused", "1", "btnOk", {}, fail("Update"), cr::DrawFailed, 1, 0},
        {"zoom refused", "1", "btnOk", {}, fail("ZoomExtents"), cr::DrawFailed, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        Dialog(c.insPnt, c.button);
        for (const char* line : c.input)
            Answer({line});
        if (c.fault)
            c.fault();
        EXPECT_EQ(RunInsertFormat(), c.code);
        host::ClearFaults();
        EXPECT_EQ(int(Entities().size()), c.entities);
        EXPECT_EQ(int(BlockNames().filter(QStringLiteral("FRMT")).size()), c.namedBlocks);
        EXPECT_EQ(host::TranscriptLines().contains(QStringLiteral("Выполнение завершено.")), c.done);
        EXPECT_THAT(LeftFiles(), testing::IsEmpty());
    }
}

TEST_F(InsertFormat, ARefusedDeletionOfTheNamedDefinitionFailsTheMethod)
{
    const Variant main(automation::MakePtr<TMain>());
    Dialog("1");
    host::FailCall(QStringLiteral("Delete"), 1, host::ErrInvalidInput);
    EXPECT_THROW(main.Call(u"InsertFormat"), automation::Exception);
    host::ClearFaults();
    EXPECT_FALSE(forms::HasDialogAnswer());
    EXPECT_EQ(VeldorOpt, nullptr) << "the options are freed on the way out";
    // The format stands converted; its named definition stays.
    ASSERT_EQ(Entities().size(), 1u);
    EXPECT_TRUE(Entities()[0].Get(u"Name").ToString().startsWith(QStringLiteral("*U")));
    EXPECT_EQ(BlockNames().filter(QStringLiteral("FRMT")).size(), 1);
    EXPECT_THAT(LeftFiles(), testing::IsEmpty());
}

TEST_F(InsertFormat, NoDrawingToWriteGivesFiveAndWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"empty table", [&] { MakeLibrary({}); }},
        {"empty drawing",
         [&] {
             MakeLibrary({{QStringLiteral("A4"), {}, {}, {}, {}, QByteArray(), QByteArray()}});
         }},
        {"NULL drawing",
         [&] {
             MakeLibrary({{QStringLiteral("A4"), {}, {}, {}, {}, QVariant(), QVariant()}});
         }},
        // The temporary file cannot be written: a folder holds its name.
        {"unwritable",
         [&] {
             MakeLibrary({RowFor(MakeDrawing(QStringLiteral("A4.dwg"), QStringLiteral("Рамка"), QString(), 210))});
             QDir(dir.path()).mkdir(QStringLiteral("A4") + SheetFormatAppName + QStringLiteral(".dwg"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        c.make();
        Dialog("1");
        EXPECT_EQ(RunInsertFormat(), cr::SheetFileFailed);
        EXPECT_TRUE(Entities().empty());
        EXPECT_THAT(LeftFiles(),
                    testing::AnyOf(testing::IsEmpty(), testing::ElementsAre(QStringLiteral("A4") + SheetFormatAppName +
                                                                            QStringLiteral(".dwg"))));
    }
    QDir(dir.path()).rmdir(QStringLiteral("A4") + SheetFormatAppName + QStringLiteral(".dwg"));
}

TEST_F(InsertFormat, AStoredNameNeverLeadsOutOfTheLibraryFolder)
{
    const QString sub = dir.filePath(QStringLiteral("lib"));
    ASSERT_TRUE(QDir().mkpath(sub));
    FormatRow row = RowFor(MakeDrawing(QStringLiteral("A4.dwg"), QStringLiteral("Рамка"), QString(), 210));
    ModuleFileName = sub + QStringLiteral("/Veldor.so");
    for (const char* name : {"../evil", "..\\..\\evil", "/tmp/evil"}) {
        SCOPED_TRACE(name);
        NewDrawing();
        row.blockName = QString::fromLatin1(name);
        // The library of the sub folder holds the hostile name.
        QFile::remove(sub + QStringLiteral("/Formats.s3db"));
        QFile::copy(LibraryFile(), sub + QStringLiteral("/Formats.s3db"));
        {
            db::Connection c;
            c.Open(sub + QStringLiteral("/Formats.s3db"), false);
            c.Exec(QStringLiteral("DELETE FROM Formats"));
            db::Statement s(c, QStringLiteral("INSERT INTO Formats (BlockName, DwgFile) VALUES (?, ?)"));
            s.Bind(1, row.blockName);
            s.Bind(2, row.dwgFile);
            s.Step();
        }
        // The named definition stays when the conversion is refused: its name tells the file's.
        host::FailCall(QStringLiteral("ConvertToAnonymousBlock"), 1, host::ErrInvalidInput);
        Dialog("1");
        EXPECT_EQ(RunInsertFormat(), cr::InsertFailed);
        host::ClearFaults();
        EXPECT_EQ(BlockNames().filter(QStringLiteral("FRMT")),
                  QStringList{QStringLiteral("evil") + SheetFormatAppName});
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("evil") + SheetFormatAppName + QStringLiteral(".dwg"))));
        EXPECT_THAT(QDir(sub).entryList({QStringLiteral("*FRMT*")}, QDir::Files), testing::IsEmpty());
    }
}

TEST_F(InsertFormat, WithoutTheHostOkGivesOne)
{
    AcadApp = Variant();
    Dialog("1");
    EXPECT_EQ(RunInsertFormat(), cr::NoApplication);
}

TEST_F(InsertFormat, EveryFailedHostCallEndsInACode)
{
    testsupport::Sweep sweep;
    sweep.method = QStringLiteral("InsertFormat");
    sweep.setup = [&] {
        ResetOptions();
        NewDrawing();
        Dialog("0");
    };
    sweep.input = {QStringLiteral("point 10,10")};
    sweep.codes = {cr::Done,         cr::Cancelled,   cr::DrawFailed, cr::SheetFileFailed,
                   cr::InsertFailed, cr::XDataFailed, cr::Unexpected};
    sweep.keepsDrawn = {cr::DrawFailed, cr::InsertFailed, cr::XDataFailed, cr::Unexpected};
    // A refused deletion of the named definition leaves the command as an exception, the format inserted.
    sweep.allowed = {{.afterLast = QStringLiteral("ConvertToAnonymousBlock"), .keeps = true, .fails = true}};
    const testsupport::SweepResult result = testsupport::FaultSweep(sweep);
    EXPECT_EQ(result.cleanCode, cr::Done);
    EXPECT_GT(result.calls.size(), 10);
    // What the command leaves on purpose: after a failure between the insertion and the deletion of the
    // named definition (its name, the record, the conversion, the deletion) the inserted format stays with
    // its definition; after a failure in making its layer and styles current, those made current before
    // stay so.
    const QStringList keptSteps = {
        QStringLiteral("Name"),           QStringLiteral("SetXData"), QStringLiteral("ConvertToAnonymousBlock"),
        QStringLiteral("ActiveDocument"), QStringLiteral("Blocks"),   QStringLiteral("Item"),
        QStringLiteral("Delete")};
    std::vector<testsupport::SweepFinding> unexpected;
    for (const auto& f : result.findings) {
        const bool keptFormat = keptSteps.contains(f.member) &&
                                f.problem.startsWith(QStringLiteral("left a provisional")) &&
                                !f.problem.contains(QStringLiteral("INSERT"));
        const bool styles =
            f.problem.contains(QStringLiteral(" instead of ")) &&
            (f.problem.startsWith(QStringLiteral("CLAYER")) || f.problem.startsWith(QStringLiteral("TEXTSTYLE")) ||
             f.problem.startsWith(QStringLiteral("DIMSTYLE")));
        if (!keptFormat && !styles)
            unexpected.push_back(f);
    }
    EXPECT_THAT(unexpected, testing::IsEmpty());
}

} // namespace
} // namespace formatstest
