/*
 * Tests for the TVeldorOpt options tree: writing it to an INI file, loading it back from damaged
 * or unusual files, range-checked writers, float text conversion, the layer and text style tables,
 * deep copies and property descriptions. The fixture sets the shared decimal separator to a comma
 * and installs a message responder that answers IDOK, so any dialog raised while loading, saving
 * or deleting is recorded in forms::MessageLog instead of shown. TearDown puts both settings back.
 * Most tests build a TVeldorOpt on a path inside a temporary directory and let its destructor
 * save. They then check the file through TIniFile, or compare testsupport::OptionsImage snapshots
 * of whole trees. Many tests end by requiring an empty message log, so an unexpected report fails
 * them.
 */
#include "core/VeldorOptions.h"
#include "core/FormatSettings.h"
#include "core/ulxAcadIntf.h"
#include "forms/Messages.h"
#include "support/FileBytes.h"
#include "support/OptionsImage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Builds the path from QT_TESTCASE_SOURCEDIR, so golden files are read from the source tree and
// not from the build directory.
QString GoldenPath(const char* name)
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/options/golden/") + QLatin1String(name);
}

// The QByteArray this returns serves as a comparable snapshot of a whole options tree.
constexpr auto& Image = testsupport::OptionsImage;

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FormatSettings() is shared state that several tests change, so the value in force before
        // the test is kept for TearDown.
        savedSeparator = FormatSettings().DecimalSeparator;
        // Comma is the baseline for every test, which matches the DefaultComma golden file.
        FormatSettings().DecimalSeparator = u',';
        // Every message is answered with IDOK, so nothing waits for a user, and each one is still
        // appended to the log.
        forms::SetMessageResponder([](const forms::MessageRecord&) { return forms::IDOK; });
        // Clearing the log here means counts such as size() == 1 see only this test's messages.
        forms::ClearMessageLog();
    }
    void TearDown() override
    {
        FormatSettings().DecimalSeparator = savedSeparator;
        forms::SetMessageResponder({});
    }

    // Each test gets its own QTemporaryDir, so the same file name never leaks between tests.
    QString IniPath() const { return dir.filePath(QStringLiteral("Veldor.ini")); }
    // Opening WriteOnly truncates the file and writes the bytes untouched, so tests control
    // encoding and line endings exactly. A failed ASSERT only returns from this helper; the
    // calling test carries on.
    void WriteIni(const QByteArray& bytes) const
    {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Joins the logged texts for failure output when a test expects an empty log.
    static QStringList Messages()
    {
        QStringList texts;
        for (const auto& m : forms::MessageLog())
            texts << m.text;
        return texts;
    }

    QTemporaryDir dir;
    QChar savedSeparator;
};

// ---- The file of the default tree ------------------------------------------------------------------

TEST_F(OptionsTest, DefaultTreeWritesTheGoldenFileUnderEitherSeparator)
{
    // Each separator is paired with the golden file written under it.
    for (const auto& [separator, golden] : {std::pair{u',', "DefaultComma.ini"}, std::pair{u'.', "DefaultPoint.ini"}}) {
        SCOPED_TRACE(golden);
        FormatSettings().DecimalSeparator = separator;
        // With no file present, the constructor loads nothing and the destructor writes the full
        // default tree.
        QFile::remove(IniPath());
        // Constructs and destroys at once, so the file exists only through the destructor's save.
        delete new TVeldorOpt(IniPath());
        const QByteArray expected = testsupport::Read(GoldenPath(golden));
        // A missing golden file reads as empty and could otherwise match an empty output.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(testsupport::Read(IniPath()), expected);
    }
    EXPECT_TRUE(forms::MessageLog().empty());
}

TEST_F(OptionsTest, GoldenFilesLoadBackIntoTheDefaultTree)
{
    for (const QChar separator : {u',', u'.'}) {
        FormatSettings().DecimalSeparator = separator;
        // The test never creates "none.ini", so this tree holds defaults when its image is taken.
        const TVeldorOpt defaults(dir.filePath(QStringLiteral("none.ini")));
        const QByteArray expected = Image(defaults);
        // A file written under either separator reads back under both.
        for (const char* golden : {"DefaultComma.ini", "DefaultPoint.ini"}) {
            SCOPED_TRACE(golden);
            // QFile::copy fails when the target exists, and the previous iteration's destructor
            // may have written the file again.
            QFile::remove(IniPath());
            ASSERT_TRUE(QFile::copy(GoldenPath(golden), IniPath()));
            TVeldorOpt loaded(IniPath());
            EXPECT_EQ(Image(loaded), expected);
        }
    }
    EXPECT_TRUE(forms::MessageLog().empty());
}

TEST_F(OptionsTest, SaveKeepsForeignSectionsAndStoredKeys)
{
    // LineTypes repeats the key CENTER, and Positions mixes an unknown key with the known TextGap.
    WriteIni("[LineTypes]\r\nCENTER=ОСЕВАЯ\r\nCENTER=ОСЕВАЯ2\r\n[Positions]\r\nOldKey=1\r\nTextGap=7\r\n");
    {
        // The scope ends the object's life, so its destructor saves before the file is read back.
        TVeldorOpt opt(IniPath());
    }
    TIniFile ini(IniPath());
    // Both repeated lines must survive in order, which a saver using plain key lookup would
    // collapse into one.
    EXPECT_EQ(ini.ReadSectionValues(u"LineTypes"),
              (QStringList{QStringLiteral("CENTER=ОСЕВАЯ"), QStringLiteral("CENTER=ОСЕВАЯ2")}));
    EXPECT_EQ(ini.ReadString(u"Positions", u"OldKey", {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(u"Positions", u"TextGap", {}), QStringLiteral("7"));
    // The foreign section keeps its place as the first section.
    EXPECT_EQ(ini.ReadSections().front(), QStringLiteral("LineTypes"));
}

TEST_F(OptionsTest, SaveTakesInChangesMadeToTheFileSinceLoading)
{
    {
        TVeldorOpt opt(IniPath());
    }
    {
        TVeldorOpt opt(IniPath());
        opt.MaterialsCount = 12;
        // A second TIniFile changes the file between this load and the save below.
        TIniFile other(IniPath()); // the line-type map writes its section meanwhile
        other.WriteSectionValues(u"LineTypes", QStringList{"DASHED=ШТРИХОВАЯ"});
        ASSERT_TRUE(other.UpdateFile());
        // Save must merge with the file as it now stands; writing the snapshot taken at load would
        // drop DASHED.
        EXPECT_TRUE(opt.Save());
        opt.MaterialsCount = 13; // saved again by the destructor
    }
    TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadSectionValues(u"LineTypes"), QStringList{"DASHED=ШТРИХОВАЯ"});
    // 13 rather than 12 shows that the destructor saved again after the explicit Save.
    EXPECT_EQ(ini.ReadInteger(u"TVeldorOpt", u"MaterialsCount", 0), 13);
    EXPECT_TRUE(forms::MessageLog().empty());
}

TEST_F(OptionsTest, ShrunkListLeavesOnlyItsItems)
{
    {
        TVeldorOpt opt(IniPath());
        // Five items are saved so the next scope can shrink the list.
        opt.Positions.Content = QStringList{"a", "b", "c", "d", "e"};
    }
    {
        TVeldorOpt opt(IniPath());
        EXPECT_EQ(opt.Positions.Content.size(), 5);
        opt.Positions.Content = QStringList{"x", "y"};
    }
    // Only Count=2 and two items remain; Item2 to Item4 from the earlier save must be gone.
    EXPECT_EQ(TIniFile(IniPath()).ReadSectionValues(u"Positions.Content"),
              (QStringList{"Count=2", "Item0=x", "Item1=y"}));
    // An emptied list is saved with Count 0 and comes back with its defaults.
    {
        TVeldorOpt opt(IniPath());
        opt.Positions.Content.clear();
    }
    EXPECT_EQ(TIniFile(IniPath()).ReadSectionValues(u"Positions.Content"), QStringList{"Count=0"});
    // Count 0 reads back as the defaults {"1","2","3"}, so an empty list does not survive a round
    // trip.
    EXPECT_EQ(TVeldorOpt(IniPath()).Positions.Content, (QStringList{"1", "2", "3"}));
}

TEST_F(OptionsTest, SavedAgainTheFileKeepsItsOrderAndAnUnchangedOneIsNotWritten)
{
    delete new TVeldorOpt(IniPath());
    const QByteArray first = testsupport::Read(IniPath());
    // Section order of the default file, compared after the lists change below.
    const QStringList order = TIniFile(IniPath()).ReadSections();
    // An hour old: a rewrite would show in the modification time.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    {
        QFile f(IniPath());
        // The file is opened for writing because setFileTime needs a writable handle.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // A load and save with nothing changed in between.
    delete new TVeldorOpt(IniPath());
    EXPECT_EQ(testsupport::Read(IniPath()), first);
    EXPECT_EQ(QFileInfo(IniPath()).lastModified(), old) << "an unchanged file is left alone";

    // Changed lists are written where their sections stand.
    {
        TVeldorOpt opt(IniPath());
        opt.Positions.Content = QStringList{"7"};
        opt.TitleBlock.DocKindList.List = QStringList{"Чертеж=ЧД"};
        opt.TitleBlock.NamesList = QStringList{"Петров"};
    }
    const TIniFile changed(IniPath());
    // Changing list contents must not move any section.
    EXPECT_EQ(changed.ReadSections(), order);
    EXPECT_EQ(changed.ReadSectionValues(u"Positions.Content"), (QStringList{"Count=1", "Item0=7"}));
    EXPECT_EQ(changed.ReadSectionValues(u"TitleBlock.DocKindList"), QStringList{"Чертеж=ЧД"});
}

// ---- Damaged and unusual files --------------------------------------------------------------------

struct LoadCase {
    // Shown through SCOPED_TRACE so a failure names its case.
    const char* name;
    // Raw bytes written as the whole INI file before the load.
    QByteArray file;
    // Run against the tree loaded from the file.
    std::function<void(const TVeldorOpt&)> check;
};

TEST_F(OptionsTest, LoadsWhatItCanFromUnusualFiles)
{
    // Each case overwrites the whole file, so it loads only its own bytes whatever the previous
    // case's destructor saved.
    const LoadCase cases[] = {
        {"missing key keeps the default", "[Positions]\r\nOther=1\r\n",
         [](const TVeldorOpt& o) { EXPECT_EQ(double(o.Positions.TextGap), 1.5); }},
        {"letters as a colour", "[Positions.Text.Layer]\r\nColor=red\r\nLayer=ОСИ\r\n",
         [](const TVeldorOpt& o) {
             // Letters in Color give 256 while the Layer text beside it is read; the final check
             // shows this is not reported.
             EXPECT_EQ(o.Positions.Text.Layer.Color, 256);
             EXPECT_EQ(o.Positions.Text.Layer.Layer, QStringLiteral("ОСИ"));
         }},
        {"out-of-range line scale", "[CenterLines.Axes.Lines]\r\nScale=20000\r\n",
         [](const TVeldorOpt& o) { EXPECT_EQ(double(o.CenterLines.Axes.Lines.Scale), 1.0); }},
        {"table Count 0", "[Layers]\r\nCount=0\r\n", [](const TVeldorOpt& o) { EXPECT_EQ(o.Layers.Count(), 5); }},
        {"table Count 2 with one entry", "[Layers]\r\nCount=2\r\n[Layers0]\r\nName=A\r\nColor=1\r\n",
         [](const TVeldorOpt& o) {
             // Count 2 with only Layers0 present: the second entry is filled with Name 0, colour
             // 7, CONTINUOUS and weight -3.
             ASSERT_EQ(o.Layers.Count(), 2);
             EXPECT_EQ(o.Layers.GetLayer(0).Name, QStringLiteral("A"));
             const TLayerOpt& second = o.Layers.GetLayer(1);
             EXPECT_EQ(second.Name, QStringLiteral("0"));
             EXPECT_EQ(second.Color, 7);
             EXPECT_EQ(second.LType, QStringLiteral("CONTINUOUS"));
             EXPECT_EQ(second.Weight, -3);
         }},
        {"table Count huge", "[TextStyles]\r\nCount=2000000000\r\n[TextStyles0]\r\nName=A\r\n",
         [](const TVeldorOpt& o) {
             // A Count of two billion is not trusted as it stands; the size follows the sections
             // found.
             EXPECT_LE(o.TextStyles.Count(), 2); // no more entries than the file has sections
             EXPECT_EQ(o.TextStyles.GetTextStyle(0).Name, QStringLiteral("A"));
         }},
        {"table Count far above its sections, among many other sections",
         "[Layers]\r\nCount=100000\r\n[Layers0]\r\nName=A\r\n[Layers1]\r\nName=B\r\n[layers2]\r\nName=C\r\n"
         "[Layers100001]\r\nName=beyond the count\r\n[LayersX]\r\nName=no entry\r\n[Leader]\r\nShelf=1\r\n"
         "[Sections]\r\nSectKind=1\r\n[Holes]\r\nShape=1\r\n[Roughness]\r\nKind=1\r\n[Positions]\r\nKind=1\r\n",
         [](const TVeldorOpt& o) {
             // Entries 0, 1 and the lower-case layers2 are present, so the count is highest index
             // 2 plus two, giving 4. Layers100001 lies beyond Count and LayersX has no number, so
             // neither adds an entry.
             ASSERT_EQ(o.Layers.Count(), 4) << "the three entries present and one default";
             EXPECT_EQ(o.Layers.GetLayer(2).Name, QStringLiteral("C"));
             EXPECT_EQ(o.Layers.GetLayer(3).Name, QStringLiteral("0"));
         }},
        {"table Count with a gap", "[TextStyles]\r\nCount=5\r\n[TextStyles2]\r\nName=C\r\n",
         [](const TVeldorOpt& o) {
             // Same rule with a gap: only TextStyles2 exists, so entries 0 to 2 plus one more make
             // 4, below the stored Count of 5.
             ASSERT_EQ(o.TextStyles.Count(), 4) << "up to the highest entry present and one more";
             EXPECT_EQ(o.TextStyles.GetTextStyle(2).Name, QStringLiteral("C"));
         }},
        {"table Count without any entry section", "[Layers]\r\nCount=3\r\n[Leader]\r\nShelf=1\r\n",
         [](const TVeldorOpt& o) { EXPECT_EQ(o.Layers.Count(), 1); }},
        {"style out of range keeps the entry default",
         "[TextStyles]\r\nCount=1\r\n[TextStyles0]\r\nName=A\r\nHeight=0\r\nWidth=5000\r\nOblique=-86\r\n",
         [](const TVeldorOpt& o) {
             // Height 0, Width 5000 and Oblique -86 are each out of range, so the entry keeps 3.0,
             // 1.0 and 0.0.
             const TTextStyleOpt& s = o.TextStyles.GetTextStyle(0);
             EXPECT_EQ(double(s.Height), 3.0);
             EXPECT_EQ(double(s.Width), 1.0);
             EXPECT_EQ(double(s.Oblique), 0.0);
         }},
        {"the other decimal separator", "[Positions]\r\nTextGap=2.25\r\n[DimEdit]\r\nScale=1,25\r\n",
         [](const TVeldorOpt& o) {
             // A full stop is read while the setting is a comma, and a comma is read as well.
             EXPECT_EQ(double(o.Positions.TextGap), 2.25);
             EXPECT_EQ(double(o.DimEdit.Scale), 1.25);
         }},
        {"ordinals outside their type",
         "[Sections]\r\nSectKind=7\r\n[CenterLines.Thread]\r\nStartAngle=40\r\n[CenterLines]\r\nUseFill=5\r\n"
         "[TVeldorOpt]\r\nPrecision=9\r\n[DimEdit]\r\nSpaces=300\r\n[CenterLines.Fill]\r\nSector=11\r\n",
         [](const TVeldorOpt& o) {
             // Each out-of-type value falls back without a message: SectKind 7, StartAngle 40,
             // UseFill 5, Precision 9, Spaces 300 and Sector 11.
             EXPECT_EQ(o.Sections.SectKind, skSection);
             EXPECT_EQ(o.CenterLines.Thread.StartAngle, 4);
             EXPECT_FALSE(o.CenterLines.UseFill);
             EXPECT_EQ(int(o.Precision), 2);
             EXPECT_EQ(o.DimEdit.Spaces, 189);
             EXPECT_EQ(o.CenterLines.Fill.Sector, 0);
         }},
        {"ordinals inside their type",
         "[Sections]\r\nSectKind=2\r\n[Holes]\r\nShape=2\r\n[TVeldorOpt]\r\nPrecision=8\r\nMaterialsCount=-5\r\n",
         [](const TVeldorOpt& o) {
             // Values inside their types are taken, and MaterialsCount accepts -5, so it has no
             // range.
             EXPECT_EQ(o.Sections.SectKind, skMark);
             EXPECT_EQ(o.Holes.Shape, hsStepped);
             EXPECT_EQ(int(o.Precision), 8);
             EXPECT_EQ(o.MaterialsCount, -5);
         }},
        {"raw section moved and with repeated names",
         "[TitleBlock.DocKindList]\r\nА=1\r\nА=2\r\nБ...=3\r\n[TVeldorOpt]\r\nMaterialsCount=3\r\n",
         [](const TVeldorOpt& o) {
             // The raw section is kept verbatim, with repeated names, in order, and is read even
             // when it comes before the root section.
             EXPECT_EQ(o.TitleBlock.DocKindList.List, (QStringList{"А=1", "А=2", "Б...=3"}));
             EXPECT_EQ(o.MaterialsCount, 3);
         }},
        {"empty raw section keeps the defaults", "[TitleBlock.DocKindList]\r\n",
         [](const TVeldorOpt& o) { EXPECT_EQ(o.TitleBlock.DocKindList.List.size(), 26); }},
        {"root under another section name", "[TVeldorOptions]\r\nMaterialsCount=5\r\n",
         [](const TVeldorOpt& o) { EXPECT_EQ(o.MaterialsCount, 280); }},
        {"texts stay texts",
         "[Sections]\r\nTurnAngle=45,0\r\nScale=1:2\r\n[Roughness.ValuesList]\r\nCount=1\r\nItem0=10.0\r\n",
         [](const TVeldorOpt& o) {
             // Text properties are taken as written and never parsed as numbers, whatever
             // separator they contain.
             EXPECT_EQ(o.Sections.TurnAngle, QStringLiteral("45,0"));
             EXPECT_EQ(o.Sections.Scale, QStringLiteral("1:2"));
             EXPECT_EQ(o.Roughness.ValuesList, QStringList{"10.0"});
         }},
        {"longer remembered lists are cut to ListCount",
         "[TitleBlock.NamesList]\r\nCount=6\r\nItem0=a\r\nItem1=b\r\nItem2=c\r\nItem3=d\r\nItem4=e\r\nItem5=f\r\n"
         "[TitleBlock]\r\nListCount=4\r\n",
         [](const TVeldorOpt& o) {
             // ListCount 4 is read, and the six remembered names are cut to four.
             EXPECT_EQ(o.TitleBlock.ListCount(), 4);
             EXPECT_EQ(o.TitleBlock.NamesList, (QStringList{"a", "b", "c", "d"}));
         }},
        {"ListCount outside its type still cuts the lists",
         "[TitleBlock.DocDesList]\r\nCount=10\r\nItem0=0\r\nItem1=1\r\nItem2=2\r\nItem3=3\r\nItem4=4\r\nItem5=5\r\n"
         "Item6=6\r\nItem7=7\r\nItem8=8\r\nItem9=9\r\n[TitleBlock]\r\nListCount=300\r\n",
         [](const TVeldorOpt& o) {
             // ListCount 300 is refused and 8 kept, yet the ten items are still cut to that count.
             EXPECT_EQ(o.TitleBlock.ListCount(), 8);
             EXPECT_EQ(o.TitleBlock.DocDesList, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
         }},
        {"layer that the table lacks", "[Holes.Lines]\r\nLayer=НЕТ ТАКОГО\r\n",
         [](const TVeldorOpt& o) { EXPECT_EQ(o.Holes.Lines.Layer, QStringLiteral("НЕТ ТАКОГО")); }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(c.file);
        TVeldorOpt opt(IniPath());
        c.check(opt);
    }
    // All the cases above load without a single message.
    EXPECT_TRUE(forms::MessageLog().empty()) << Messages().join(u'\n').toStdString();
}

TEST_F(OptionsTest, ListCountIsBoundedByTheItemsPresent)
{
    const QStringList defaults{"1", "2", "3"};
    // Positions.Content has three defaults. The list length is Count bounded by the highest item
    // present plus one, and a length of zero gives the defaults. So Count=3 with Item0 and Item2
    // yields a, an empty string for the missing Item1, then c. Item names match in any case, and
    // ItemX is ignored.
    const std::pair<const char*, QStringList> cases[] = {
        {"Count=0\r\nItem0=x\r\n", defaults},
        {"Count=-4\r\nItem0=x\r\n", defaults},
        {"Item0=x\r\n", defaults},                                             // Count missing
        {"Count=3\r\n", defaults},                                             // no item at all
        {"Count=2147483647\r\nItem0=a\r\nItem1=b\r\n", QStringList{"a", "b"}}, // huge
        {"Count=3\r\nItem0=a\r\nItem2=c\r\n", QStringList{"a", "", "c"}},      // a missing item
        {"Count=1\r\nItem0=a\r\nItem1=b\r\n", QStringList{"a"}},
        {"Count=2\r\nitem1=b\r\nITEM0=a\r\nItemX=c\r\n", QStringList{"a", "b"}},
    };
    for (const auto& [section, expected] : cases) {
        SCOPED_TRACE(section);
        WriteIni("[Positions.Content]\r\n" + QByteArray(section));
        EXPECT_EQ(TVeldorOpt(IniPath()).Positions.Content, expected);
    }
}

TEST_F(OptionsTest, UnreadableNumbersKeepTheirDefaultsAndAreReported)
{
    // Extension, HoleDia and Scale cannot be read as numbers, while HoleDep and Letter can.
    WriteIni("[CenterLines.Axes]\r\nExtension=abc\r\n[Holes]\r\nHoleDia=1e999\r\nHoleDep=12,5\r\n"
             "[DimEdit]\r\nScale=\r\n[Sections]\r\nLetter=Б\r\n");
    {
        TVeldorOpt opt(IniPath());
        EXPECT_EQ(double(opt.CenterLines.Axes.Extension), 2.0);
        // 1e999 overflows and is refused, so HoleDia keeps its default, as Extension and Scale
        // keep theirs.
        EXPECT_EQ(opt.Holes.HoleDia, 5.0);
        EXPECT_EQ(opt.Holes.HoleDep, 12.5); // what could be read is kept
        EXPECT_EQ(double(opt.DimEdit.Scale), 0.6);
        EXPECT_EQ(opt.Sections.Letter, QStringLiteral("Б"));
        // The three unreadable values come in a single message, each quoted as section/key=value.
        ASSERT_EQ(forms::MessageLog().size(), 1u);
        const QString text = forms::MessageLog().front().text;
        EXPECT_TRUE(text.contains(QStringLiteral("CenterLines.Axes/Extension=abc"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Holes/HoleDia=1e999")));
        EXPECT_TRUE(text.contains(QStringLiteral("DimEdit/Scale=")));
    }
    // The file now holds readable values again.
    forms::ClearMessageLog();
    // The previous destructor saved the defaults over the bad texts, so this load reports nothing.
    TVeldorOpt again(IniPath());
    EXPECT_TRUE(forms::MessageLog().empty());
    EXPECT_EQ(again.Sections.Letter, QStringLiteral("Б"));
}

TEST_F(OptionsTest, BinaryGarbageLoadsAsDefaultsAndIsKept)
{
    QByteArray garbage;
    // Deterministic bytes, the same in every run.
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 131 + 7) % 256);
    WriteIni(garbage);
    {
        TVeldorOpt opt(IniPath());
        // Nothing usable is found, so the default tree is loaded.
        EXPECT_EQ(opt.MaterialsCount, 280);
    }
    const TVeldorOpt defaults(dir.filePath(QStringLiteral("none.ini")));
    TVeldorOpt again(IniPath());
    // A second load of the same file still equals a fresh default tree.
    EXPECT_EQ(Image(again), Image(defaults));
    EXPECT_TRUE(forms::MessageLog().empty());
}

TEST_F(OptionsTest, Cp1251FileLoads)
{
    // "[Sections]" "Letter=Б" and a Cyrillic layer name in Windows-1251.
    WriteIni("[Sections]\r\nLetter=\xC1\r\n[Holes.Lines]\r\nLayer=\xCE\xD1\xCD\xCE\xC2\xCD\xCE\xC9\r\n");
    TVeldorOpt opt(IniPath());
    EXPECT_EQ(opt.Sections.Letter, QStringLiteral("Б"));
    EXPECT_EQ(opt.Holes.Lines.Layer, QStringLiteral("ОСНОВНОЙ"));
}

TEST_F(OptionsTest, FailedSaveIsReportedAndNeverThrows)
{
    // The folder "missing" does not exist, so every write to this path fails.
    const QString path = dir.filePath(QStringLiteral("missing/Veldor.ini"));
    {
        TVeldorOpt opt(path);
        EXPECT_FALSE(opt.Save());
    } // the destructor's save fails too, quietly apart from its message
    // Two messages: one from the explicit Save and one from the destructor's save.
    ASSERT_EQ(forms::MessageLog().size(), 2u);
    EXPECT_TRUE(forms::MessageLog().front().text.startsWith(QStringLiteral("Не удалось сохранить настройки")));
    // Save errors use OK with the error icon.
    EXPECT_EQ(forms::MessageLog().front().flags, forms::MB_OK | forms::MB_ICONERROR);
}

TEST_F(OptionsTest, UnreadableFileIsNeverOverwritten)
{
    // A folder where the file should be: it cannot be read as options, and it is not replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Veldor.ini")));
    {
        // Loading and then destroying must both leave the folder in place.
        TVeldorOpt opt(IniPath());
    }
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
    // Exactly one message is raised for the whole life of the object.
    EXPECT_EQ(forms::MessageLog().size(), 1u);
}

// ---- Writers with ranges ----------------------------------------------------------------------------

TEST_F(OptionsTest, RangeWritersStoreOnlyInsideTheRange)
{
    // set returns whether the writer took the value; stored is the expected answer.
    struct Case {
        const char* name;
        std::function<bool(double)> set;
        std::function<double()> get;
        double value;
        bool stored;
    };
    // A tree of defaults; the file is never written by the test.
    TVeldorOpt o(dir.filePath(QStringLiteral("none.ini")));
    auto& line = o.Holes.Lines;
    auto& text = o.Leaders.Text;
    auto& symbol = o.Leaders.Symbol;
    // NaN fails every comparison, so it must be refused explicitly by the range check.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bounds are inclusive: Scale 0.0001 to 10000, Oblique -85 to 85, Position 1 to 99, InsPntX up
    // to 1e9. Height 0 and DimEdit Scale 0.05 are refused.
    const Case cases[] = {
        {"Scale low end", [&](double v) { return line.Scale.Set(v); }, [&] { return double(line.Scale); }, 0.0001,
         true},
        {"Scale high end", [&](double v) { return line.Scale.Set(v); }, [&] { return double(line.Scale); }, 10000,
         true},
        {"Scale below", [&](double v) { return line.Scale.Set(v); }, [&] { return double(line.Scale); }, 0.00009,
         false},
        {"Scale above", [&](double v) { return line.Scale.Set(v); }, [&] { return double(line.Scale); }, 10001, false},
        {"Scale NaN", [&](double v) { return line.Scale.Set(v); }, [&] { return double(line.Scale); }, nan, false},
        {"Oblique -85", [&](double v) { return text.Oblique.Set(v); }, [&] { return double(text.Oblique); }, -85, true},
        {"Oblique 85", [&](double v) { return text.Oblique.Set(v); }, [&] { return double(text.Oblique); }, 85, true},
        {"Oblique -85.5", [&](double v) { return text.Oblique.Set(v); }, [&] { return double(text.Oblique); }, -85.5,
         false},
        {"Height 0", [&](double v) { return text.Height.Set(v); }, [&] { return double(text.Height); }, 0, false},
        {"Position 1", [&](double v) { return symbol.Position.Set(v); }, [&] { return double(symbol.Position); }, 1,
         true},
        {"Position 99", [&](double v) { return symbol.Position.Set(v); }, [&] { return double(symbol.Position); }, 99,
         true},
        {"Position 0", [&](double v) { return symbol.Position.Set(v); }, [&] { return double(symbol.Position); }, 0,
         false},
        {"Position 100", [&](double v) { return symbol.Position.Set(v); }, [&] { return double(symbol.Position); }, 100,
         false},
        {"InsPntX 1e9", [&](double v) { return o.Formats.InsPntX.Set(v); }, [&] { return double(o.Formats.InsPntX); },
         1e9, true},
        {"InsPntX 1.5e9", [&](double v) { return o.Formats.InsPntX.Set(v); }, [&] { return double(o.Formats.InsPntX); },
         1.5e9, false},
        {"DimEdit Scale 0.05", [&](double v) { return o.DimEdit.Scale.Set(v); },
         [&] { return double(o.DimEdit.Scale); }, 0.05, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken first so a refused write can be shown to leave the value unchanged.
        const double before = c.get();
        EXPECT_EQ(c.set(c.value), c.stored);
        if (c.stored)
            EXPECT_EQ(c.get(), c.value);
        else
            EXPECT_EQ(c.get(), before);
    }
    // Without a range anything goes.
    o.Leaders.Leader.ArrowSize = -3;
    EXPECT_EQ(o.Leaders.Leader.ArrowSize, -3);
    // Assignment goes through the writer too.
    line.Scale = 20000;
    // 10000 was stored by the "Scale high end" case; the refused 20000 leaves it there.
    EXPECT_EQ(double(line.Scale), 10000);
    // Precision is range-checked in the same way: 9 is refused and 0 taken.
    EXPECT_FALSE(o.Precision.Set(9));
    EXPECT_TRUE(o.Precision.Set(0));
}

TEST_F(OptionsTest, ListCountCutsTheRememberedLists)
{
    // A standalone group, outside any root.
    TTitleBlockOpt t;
    const QStringList eight{"8", "7", "6", "5", "4", "3", "2", "1"};
    t.NamesList = t.DocDesList = t.PrimaryList = eight;
    // One call cuts all three remembered lists to four entries.
    EXPECT_TRUE(t.SetListCount(4));
    EXPECT_EQ(t.NamesList, (QStringList{"8", "7", "6", "5"}));
    EXPECT_EQ(t.PrimaryList, (QStringList{"8", "7", "6", "5"}));

    t.DocDesList = eight;
    // 3 and 21 are both refused, so the count stays 4.
    EXPECT_FALSE(t.SetListCount(3));
    EXPECT_FALSE(t.SetListCount(21));
    EXPECT_EQ(t.ListCount(), 4);
    // The refused calls still cut the eight reassigned entries down to the current count of 4.
    EXPECT_EQ(t.DocDesList.size(), 4); // refused, and still cut to the old count
}

TEST_F(OptionsTest, ScaleStrUsesAFullStopAlways)
{
    TDimEditOpt d;
    // The default scale gives "0.6" even though the file separator is a comma.
    EXPECT_EQ(d.ScaleStr(), QStringLiteral("0.6"));
    d.Scale = 0.05;
    // 0.05 is refused by the writer, so the text stays "0.6".
    EXPECT_EQ(d.ScaleStr(), QStringLiteral("0.6"));
    // At least one decimal is shown and at most three, so 0.1234 gives "0.123" and 2.0 gives
    // "2.0".
    for (const auto& [value, text] : {std::pair{2.0, "2.0"}, {0.75, "0.75"}, {0.1234, "0.123"}, {1.0, "1.0"}}) {
        d.Scale = value;
        EXPECT_EQ(d.ScaleStr(), QLatin1String(text));
    }
}

// ---- Numbers ----------------------------------------------------------------------------------------

TEST_F(OptionsTest, FloatsAreWrittenInGeneralFormat)
{
    // Up to 15 significant digits with the current separator. Exponent form is used from 1e15
    // upward and below 1e-5: 0.00001 stays fixed but 0.0000099 becomes 9,9E-6. 0.1 + 0.2 prints
    // 0,3 because 15 digits round away the binary error.
    const std::pair<double, const char*> cases[] = {
        {0.6, "0,6"},
        {1.0, "1"},
        {-2.5, "-2,5"},
        {1.0 / 3, "0,333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1,5E20"},
        {0.0001, "0,0001"},
        {0.00001, "0,00001"},
        {0.0000099, "9,9E-6"},
        {-1.25e-7, "-1,25E-7"},
        {1e9, "1000000000"},
        {0.1 + 0.2, "0,3"},
        {0.0, "0"},
        {12.5, "12,5"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FloatToIniText(value), QString::fromUtf8(text)) << value;
    // The output separator follows FormatSettings at call time.
    FormatSettings().DecimalSeparator = u'.';
    EXPECT_EQ(FloatToIniText(0.6), QStringLiteral("0.6"));
}

TEST_F(OptionsTest, FloatsAreReadWithEitherSeparator)
{
    // Either separator is accepted, as are surrounding spaces, a plus sign, a bare leading or
    // trailing point, and an exponent in either case.
    const std::pair<const char*, double> good[] = {{"0,6", 0.6},   {"0.6", 0.6},       {" -2.5 ", -2.5}, {"+3", 3},
                                                   {"1E-5", 1e-5}, {"1,5e20", 1.5e20}, {".5", 0.5},      {"5.", 5}};
    for (const auto& [text, value] : good) {
        double v = 0;
        EXPECT_TRUE(IniTextToFloat(QString::fromUtf8(text), v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    // Several separators, inner spaces, half an exponent, NAN, INF, overflow, hex and a doubled
    // sign all fail.
    for (const char* bad : {"", "abc", "1,5,5", "1.5.5", "1 000", "1e", "e5", "NAN", "INF", "1e999", "0x10", "--1"}) {
        // 42 is a marker: a failed parse must leave the output untouched.
        double v = 42;
        EXPECT_FALSE(IniTextToFloat(QString::fromUtf8(bad), v)) << bad;
        EXPECT_EQ(v, 42);
    }
}

// ---- Tables -----------------------------------------------------------------------------------------

TEST_F(OptionsTest, TablesFindNamesWithoutRegardToCase)
{
    TVeldorOpt o(dir.filePath(QStringLiteral("none.ini")));
    // Lookup ignores case for Cyrillic names, and an absent name gives -1.
    EXPECT_EQ(o.Layers.IndexOf(u"основной"), 1);
    EXPECT_EQ(o.Layers.IndexOf(u"нет"), -1);
    EXPECT_EQ(o.TextStyles.IndexOf(u"атрибуты"), 2);
    EXPECT_EQ(o.TextStyles.GetNewTextStyleName(), QStringLiteral("Стиль1"));
    // A new name is the first Слой or Стиль with a number not already taken.
    EXPECT_EQ(o.Layers.GetNewLayerName(), QStringLiteral("Слой1"));
    o.Layers.Add(std::make_unique<TLayerOpt>(QStringLiteral("слой1"), 1, QStringLiteral("CONTINUOUS"), -3));
    // "слой1" blocks Слой1 despite the case difference, so the next free name is Слой2.
    EXPECT_EQ(o.Layers.GetNewLayerName(), QStringLiteral("Слой2"));

    // After the Add there are six layers, so index 6 is out of range for GetLayer.
    EXPECT_THROW(o.Layers.GetLayer(6), std::out_of_range);
    EXPECT_THROW(o.Layers.Delete(-1), std::out_of_range);
    EXPECT_THROW(o.Layers.Insert(7, std::make_unique<TLayerOpt>()), std::out_of_range);
    // Insert accepts an index equal to Count and appends there, while 7 throws.
    o.Layers.Insert(6, std::make_unique<TLayerOpt>()); // at the end
    EXPECT_EQ(o.Layers.Count(), 7);
}

TEST_F(OptionsTest, UsedEntriesAreNotDeleted)
{
    TVeldorOpt o(dir.filePath(QStringLiteral("none.ini")));
    o.Holes.Lines.Layer = QStringLiteral("оси"); // another case still counts as a use

    // The delete is refused because the layer is in use, and the entry stays at index 2.
    o.Layers.Delete(o.Layers.IndexOf(u"ОСИ"));
    EXPECT_EQ(o.Layers.IndexOf(u"ОСИ"), 2);
    ASSERT_EQ(forms::MessageLog().size(), 1u);
    const forms::MessageRecord& m = forms::MessageLog().front();
    EXPECT_EQ(m.flags, forms::MB_OK | forms::MB_ICONEXCLAMATION);
    // The message lists every property path that uses the layer, with captions applied where the
    // path has them.
    EXPECT_EQ(m.text, QStringLiteral("Слой \"ОСИ\" нельзя удалить. Используется в свойствах:\n"
                                     "Осевые линии.Оси.Lines\nHoles.Оси.Lines\nHoles.Lines\n"));

    forms::ClearMessageLog();
    // STANDARD is referenced by no group, so it goes and the count drops from 3 to 2.
    o.TextStyles.Delete(o.TextStyles.IndexOf(u"STANDARD")); // named by no group
    EXPECT_EQ(o.TextStyles.Count(), 2);
    // АТРИБУТЫ is in use, so this delete is refused and the count stays 2.
    o.TextStyles.Delete(o.TextStyles.IndexOf(u"АТРИБУТЫ"));
    EXPECT_EQ(o.TextStyles.Count(), 2);
    ASSERT_EQ(forms::MessageLog().size(), 1u);
    EXPECT_TRUE(forms::MessageLog().front().text.startsWith(
        QStringLiteral("Стиль \"АТРИБУТЫ\" нельзя удалить. Используется в свойствах:\nПозиции.Текст\n")));

    // A copy, as the table editors make it, searches the same root.
    TLayersOpt copy(nullptr);
    copy.Assign(o.Layers);
    EXPECT_EQ(copy.Owner(), &o);
    // The usage search runs over the source's root tree, where РАЗМЕРЫ is in use.
    EXPECT_TRUE(copy.IsLayerUsed(QStringLiteral("РАЗМЕРЫ")));
}

TEST_F(OptionsTest, UseSearchListsEveryGroupPath)
{
    const TVeldorOpt o(dir.filePath(QStringLiteral("none.ini")));
    QStringList paths;
    QString ident;
    // Every group holding a property named Layer with the value размеры, in any case, is listed in
    // tree order.
    EXPECT_TRUE(TVeldorOpt::IsValueUsed(o, QStringLiteral("Layer"), QStringLiteral("размеры"), ident, paths));
    EXPECT_TRUE(ident.isEmpty());
    EXPECT_EQ(paths, (QStringList{"Positions.Leader.Lines", "Leaders.Leader.Lines", "Leaders.Symbol.Lines",
                                  "Labeling.Leader.Lines", "Labeling.Symbol.Lines", "Sections.Leader.Lines",
                                  "Sections.Symbol.Lines", "Roughness.Leader.Lines"}));

    paths.clear();
    EXPECT_TRUE(TVeldorOpt::IsValueUsed(o, QStringLiteral("Style"), QStringLiteral("АТРИБУТЫ"), ident, paths));
    EXPECT_EQ(paths, (QStringList{"Positions.Text", "Labeling.Text", "Sections.Text", "Roughness.Text"}));

    paths.clear();
    // Property names also match in any case, and "2" matches the default Extension of 2.0 in both
    // groups.
    EXPECT_TRUE(TVeldorOpt::IsValueUsed(o, QStringLiteral("extension"), QStringLiteral("2"), ident, paths));
    EXPECT_EQ(paths, (QStringList{"CenterLines.Axes", "Holes.Axes"}));
    // No group uses НЕТ, so the result is false.
    EXPECT_FALSE(TVeldorOpt::IsValueUsed(o, QStringLiteral("Layer"), QStringLiteral("НЕТ"), ident, paths));

    QStringList captions{"Positions.Text.Layer", "CenterLines.Axes.Lines", "Holes.Lines", "centerlines.thread.FILL"};
    // Each dotted segment is replaced by its caption, matched in any case, and segments with no
    // caption such as Holes and Lines stay as written.
    TranslatePropPath(captions);
    EXPECT_EQ(captions, (QStringList{"Позиции.Текст.Слой", "Осевые линии.Оси.Lines", "Holes.Lines",
                                     "Осевые линии.Резьба.Заливка"}));
}

// ---- Copies -----------------------------------------------------------------------------------------

TEST_F(OptionsTest, AssignCopiesDeepAndLeavesTheSourceAlone)
{
    // The source mixes list, number, nested text, table entry, repeated raw lines and ListCount
    // changes.
    TVeldorOpt source(dir.filePath(QStringLiteral("a.ini")));
    source.Positions.Content = QStringList{"x"};
    source.Holes.Axes.Extension = 7;
    source.Labeling.Text.Layer.Layer = QStringLiteral("ОСИ");
    source.Layers.GetLayer(0).Name = QStringLiteral("Первый");
    source.TitleBlock.DocKindList.List = QStringList{"a=1", "a=1"};
    source.TitleBlock.NamesList = QStringList{"1", "2", "3", "4", "5"};
    source.TitleBlock.SetListCount(5);
    const QByteArray sourceImage = Image(source);

    TVeldorOpt copy(dir.filePath(QStringLiteral("b.ini")));
    // Assign copies everything, FileName included, but the Layers table stays owned by the copy.
    copy.Assign(source);
    EXPECT_EQ(Image(copy), sourceImage);
    EXPECT_EQ(copy.FileName, source.FileName);
    EXPECT_EQ(copy.Layers.Owner(), &copy);

    copy.Holes.Axes.Extension = 1;
    copy.Layers.GetLayer(0).Name = QStringLiteral("Другой");
    copy.Positions.Content << QStringLiteral("y");
    copy.TitleBlock.DocKindList.List.clear();
    // Changing each kind of part in the copy leaves the source image unchanged, so no part is
    // shared.
    EXPECT_EQ(Image(source), sourceImage);
    // The table entries are separate objects, not shared pointers.
    EXPECT_NE(&copy.Layers.GetLayer(0), &source.Layers.GetLayer(0));

    // Without this both destructors would save to a.ini.
    copy.FileName = dir.filePath(QStringLiteral("b.ini")); // keep the two files apart when both save
}

TEST_F(OptionsTest, AssignAcrossClassesFollowsInheritance)
{
    TPositionsOpt positions;
    TLabelingOpt labeling;
    labeling.TextGap = 9;
    labeling.Position = 20;
    positions.TextGap = 4;
    // Only the part TLabelingOpt inherits is copied: TextGap and Content take the source values,
    // and Position keeps 20.
    labeling.Assign(positions); // a descendant takes its ancestor's part
    EXPECT_EQ(double(labeling.TextGap), 4);
    EXPECT_EQ(double(labeling.Position), 20);
    EXPECT_EQ(labeling.Content, (QStringList{"1", "2", "3"}));
    // Assigning the other way, from an unrelated class or from null throws EAssignError.
    EXPECT_THROW(positions.Assign(labeling), EAssignError);
    TLineOpt line;
    EXPECT_THROW(line.Assign(positions), EAssignError);
    EXPECT_THROW(line.Assign(nullptr), EAssignError);

    // A style built outside its ranges does not pass them on.
    TTextStyleOpt wide(QStringLiteral("W"), QStringLiteral("a.shx"), 5000, 2, 0);
    TTextStyleOpt target;
    target.Assign(wide);
    EXPECT_EQ(target.Name, QStringLiteral("W"));
    EXPECT_EQ(double(target.Height), 3.0);
    EXPECT_EQ(double(target.Width), 2.0);
}

// ---- Descriptions -----------------------------------------------------------------------------------

TEST_F(OptionsTest, DescriptionsListAncestorsFirst)
{
    QStringList names;
    // The inherited properties come first, then THolesOpt's own.
    for (const TPropInfo* p : THolesOpt::StaticClassInfo().Props())
        names << p->Name;
    EXPECT_EQ(names, (QStringList{"Circles", "UseThread", "UseFill", "Axes", "Thread", "Fill", "Through", "TopView",
                                  "Shape", "UseAxes", "HoleDia", "HoleDep", "HoleAng", "GrooveDia", "GrooveDep",
                                  "GrooveAng", "Lines"}));
    // The root describes 17 properties.
    EXPECT_EQ(TVeldorOpt::StaticClassInfo().Props().size(), 17u);

    // Find ignores case.
    const TPropInfo* kind = TSectionsOpt::StaticClassInfo().Find(u"sectkind");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->Kind, TPropKind::Ordinal);
    EXPECT_EQ(QLatin1String(kind->Type->Name), QLatin1String("TSectKind"));
    // TSectKind has three values, so ordinal 3 is refused below.
    EXPECT_EQ(kind->Type->Values.size(), 3u);

    const TPropInfo* scale = TLineOpt::StaticClassInfo().Find(u"Scale");
    // These bounds match the Scale writer checked in the range test.
    ASSERT_TRUE(scale && scale->Type->Ranged);
    EXPECT_EQ(scale->Type->Low, 0.0001);
    EXPECT_EQ(scale->Type->High, 10000);

    const TPropInfo* map = TVeldorOpt::StaticClassInfo().Find(u"LineTypesMap");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Kind, TPropKind::Object);
    EXPECT_EQ(QLatin1String(TVeldorOpt::StaticClassInfo().Find(u"Layers")->ClassName), QLatin1String("TLayersOpt"));

    // The inspector writes through the same descriptions, and the writers still decide.
    TSectionsOpt s;
    // Writes through a description still pass the writer, so 3 is refused and 1 becomes skView.
    EXPECT_FALSE(kind->SetOrdinal(s, 3));
    EXPECT_TRUE(kind->SetOrdinal(s, 1));
    EXPECT_EQ(s.SectKind, skView);
    const TPropInfo* stepLen = TSectionsOpt::StaticClassInfo().Find(u"StepLen");
    // StepLen 0 is refused, and Text reports the value kept, "8".
    EXPECT_FALSE(stepLen->SetFloat(s, 0));
    EXPECT_EQ(stepLen->Text(s), QStringLiteral("8"));
}

TEST_F(OptionsTest, ModuleKnowsThePathCaptions)
{
    // Seven captions are known for TranslatePropPath.
    EXPECT_EQ(PropPathCaptions.size(), 7u);
}

TEST_F(OptionsTest, RootRefersToTheModuleLineTypeMap)
{
    // The module-level line-type map must exist before any root is made.
    ASSERT_NE(AcLineTypes, nullptr);
    TVeldorOpt a(dir.filePath(QStringLiteral("a.ini")));
    TVeldorOpt b(dir.filePath(QStringLiteral("b.ini")));
    // Each new root points at that map.
    EXPECT_EQ(a.LineTypesMap, &AcLineTypes->Map());
    b.LineTypesMap = nullptr;
    b.Assign(a); // a reference, not copied
    EXPECT_EQ(b.LineTypesMap, nullptr);
    // Assign copied a's file name, so b's is restored before both destructors save.
    b.FileName = dir.filePath(QStringLiteral("b.ini"));
}

} // namespace
