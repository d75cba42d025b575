/*
 * Tests how TAcLineTypes reads line-type headers from the LIN files in the support folders, and
 * how TLineTypesMap translates names and keeps its pairs in an options file. The LineTypes fixture
 * points the module-wide AcadApp at a UnitsApp, whose MEASUREMENT and LocaleID the tests set. It
 * also empties SupportPaths, and each Folder call appends a numbered temporary folder, so a file's
 * folder index is the order its folder was created. Read calls EnumLineTypes and flattens each
 * entry into a "name|description|file" string that the tests compare whole. The LineTypesSection
 * fixture writes an options file and checks what Load, SetList and the map's destruction leave in
 * it.
 */
#include "core/IniFile.h"
#include "core/ulxAcadIntf.h"
#include "host/Document.h"
#include "host/Host.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace automation;

namespace {

// Every expected string goes through this, so non-ASCII text compares code unit for code unit.
QString S(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Just the members the line types read: the drawing's MEASUREMENT and the host's language.
class UnitsApp : public Object {
public:
    // Returned for GetVariable("MEASUREMENT"); the tests show that 1 selects AcadIso.lin and 0
    // selects ACAD.LIN.
    int measurement = 1;
    // Returned for LocaleID; tests switch it between 1049 and 1033 to change which way
    // GetLineTypeName and the map translate.
    int locale = 1049;

protected:
    const MemberTable& Members() const override
    {
        // Maps names to dispatch ids 1 to 3; the table is static, so the returned reference
        // outlives the call.
        static const MemberTable table{{"ActiveDocument", 1}, {"GetVariable", 2}, {"LocaleID", 3}};
        return table;
    }
    Variant InvokeMember(DISPID id, std::uint16_t, const Args& args) override
    {
        switch (id) {
        case 1:
            // ActiveDocument is this same object, so ActiveDocument.GetVariable lands in case 2
            // below.
            return Variant(Ptr<IDispatch>(this));
        case 2:
            // Any variable other than MEASUREMENT fails with E_INVALIDARG.
            if (args[0].ToString().compare(u"MEASUREMENT", Qt::CaseInsensitive) != 0)
                throw InvokeFailure{E_INVALIDARG};
            return measurement;
        default:
            // Id 3 (LocaleID) and any other id return the locale.
            return locale;
        }
    }
};

// Support folders of LIN files written by the test, the module's lists saved and put back.
class LineTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SupportPaths is module-wide; it is copied here and put back in TearDown, so no folder of
        // one test stays for the next.
        savedPaths_ = *SupportPaths;
        app_ = MakePtr<UnitsApp>();
        // app_ keeps a typed pointer to the same object, so a test can change measurement or
        // locale after this.
        AcadApp = Variant(Ptr<IDispatch>(app_));
        // Emptied so the first Folder call gets index 0.
        SupportPaths->clear();
    }
    void TearDown() override
    {
        // Drops the module's reference to this test's app before the paths are restored.
        AcadApp = Variant();
        *SupportPaths = savedPaths_;
    }
    // A support folder (with its trailing "/") holding the files.
    QString Folder(const std::vector<std::pair<QString, QByteArray>>& files)
    {
        // The folder is named after the current count of SupportPaths: "0/" first, then "1/". That
        // is the Folder index TLineTypeFile later reports.
        const QString path = dir_.filePath(QString::number(SupportPaths->size())) + u'/';
        EXPECT_TRUE(QDir().mkpath(path));
        for (const auto& [name, bytes] : files) {
            QFile f(path + name);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // Appended only after its files exist; the trailing "/" lets a file name be joined
        // directly.
        SupportPaths->append(path);
        return path;
    }
    // "name|description|file" of every line type read.
    QStringList Read(TAcLineTypes& types)
    {
        // A second call on the same object starts again from nothing, as the two reads in
        // TheDrawingsUnitsChooseTheStandardFile show.
        types.EnumLineTypes();
        QStringList out;
        for (int i = 0; i < types.Count(); ++i) {
            const TAcLineType& t = types.GetLineType(i);
            // Index() points into Files(), whose Name holds the bare file name without its folder.
            out << t.Name() + u'|' + t.Description() + u'|' + types.Files().at(t.Index()).Name;
        }
        return out;
    }

    QTemporaryDir dir_;
    QStringList savedPaths_;
    Ptr<UnitsApp> app_;
};

TEST_F(LineTypes, HeadersAreReadAndEverythingElseSkipped)
{
    // Only lines that start with "*" and hold a comma are headers. The comment, the pattern line,
    // the blank line, *NOCOMMA and the ";*" line are skipped. The description is everything after
    // the first comma, so "Dashed __ __, with a comma" survives whole. CRLF and LF endings mix in
    // one file, and *BARE, with no newline at the end of the file gives an empty description.
    Folder({{QStringLiteral("std.lin"), QByteArray(";; standard line types\r\n"
                                                   "*CENTER,Center ____ _ ____ _\r\n"
                                                   "A,1.25,-.25,.25,-.25\r\n"
                                                   "\r\n"
                                                   "*NOCOMMA\r\n"
                                                   "*DASHED,Dashed __ __, with a comma\n"
                                                   ";*COMMENTED,Not a definition\n"
                                                   "*BARE,")}});
    TAcLineTypes types;
    EXPECT_EQ(Read(types), (QStringList{S(u"CENTER|Center ____ _ ____ _|std.lin"),
                                        S(u"DASHED|Dashed __ __, with a comma|std.lin"), S(u"BARE||std.lin")}));
    QStringList names{S(u"first")};
    // GetLineTypeNames appends to the list it is given, so "first" stays in front.
    types.GetLineTypeNames(names);
    EXPECT_EQ(names, (QStringList{S(u"first"), S(u"CENTER"), S(u"DASHED"), S(u"BARE")}));
}

TEST_F(LineTypes, TheFirstDefinitionReadWins)
{
    // "center" in b.lin, "CENTER" in A.lin and "Center" in the second folder differ only in case,
    // so only one of them is kept.
    Folder({{QStringLiteral("b.lin"), "*center,from b\n*B,only b\n"}, {QStringLiteral("A.lin"), "*CENTER,from A\n"}});
    Folder({{QStringLiteral("a.lin"), "*Center,from the second folder\n*other,second\n"}});
    TAcLineTypes types;
    // Files in a folder are read in name order without regard to case: A.lin before b.lin.
    EXPECT_EQ(Read(types), (QStringList{S(u"CENTER|from A|A.lin"), S(u"B|only b|b.lin"), S(u"other|second|a.lin")}));
    // The three files read: A.lin and b.lin from folder 0, then a.lin from folder 1.
    ASSERT_EQ(types.Files().size(), 3u);
    EXPECT_EQ(types.Files()[0].Name, S(u"A.lin"));
    EXPECT_EQ(types.Files()[0].Folder, 0);
    EXPECT_EQ(types.Files()[2].Folder, 1);
}

// Names are the same without regard to case in every script: title-case letters, the final sigma and
// Cyrillic; a repeat in the same file counts as one in another file.
TEST_F(LineTypes, TheFirstDefinitionReadWinsBlindToCase)
{
    // In a.lin the capitalised Cyrillic line repeats the first one and is dropped. In b.lin, the
    // lowercase repeat, ǆ, Ǆ, ΣΑΣ, ςας, ё and Ы all fold onto names a.lin defined, so only "е" is
    // new, since Е and Ё are different letters. Folder 1 adds only "new".
    Folder({{QStringLiteral("a.lin"), QString::fromUtf16(u"*Осевая,first\n*ОСЕВАЯ,same file\n*ǅ,title\n*σας,sigma\n"
                                                         u"*Ё,yo\n*Ы,\n")
                                          .toUtf8()},
            {QStringLiteral("b.lin"), QString::fromUtf16(u"*осевая,second\n*ǆ,lower\n*Ǆ,upper\n*ΣΑΣ,capitals\n"
                                                         u"*ςας,final\n*ё,yo\n*е,ye\n*Ы,\n")
                                          .toUtf8()}});
    Folder({{QStringLiteral("a.lin"), QString::fromUtf16(u"*ОСЕВАЯ,third\n*Е,YE\n*new,\n").toUtf8()}});
    TAcLineTypes types;
    EXPECT_EQ(Read(types), (QStringList{S(u"Осевая|first|a.lin"), S(u"ǅ|title|a.lin"), S(u"σας|sigma|a.lin"),
                                        S(u"Ё|yo|a.lin"), S(u"Ы||a.lin"), S(u"е|ye|b.lin"), S(u"new||a.lin")}));
    // Every file read is listed, three here, even though b.lin adds a single type.
    EXPECT_EQ(types.Files().size(), 3u);
    // The lookup folds case the same way: ОСЕВАЯ finds entry 0, Ǆ the title-case ǅ at 1, and Е the
    // lowercase е at 5.
    EXPECT_EQ(types.GetLineTypeIndex(S(u"ОСЕВАЯ")), 0);
    EXPECT_EQ(types.GetLineTypeIndex(S(u"Ǆ")), 1);
    EXPECT_EQ(types.GetLineTypeIndex(S(u"Е")), 5);
}

TEST_F(LineTypes, TheDrawingsUnitsChooseTheStandardFile)
{
    // Of ACAD.LIN and AcadIso.lin only the one MEASUREMENT selects is read, whatever the case of
    // its name. Dot files, other extensions and names that merely contain ".lin" are not read.
    Folder({{QStringLiteral("ACAD.LIN"), "*IMPERIAL,inch\n"},
            {QStringLiteral("AcadIso.lin"), "*METRIC,mm\n"},
            {QStringLiteral("extra.LIN"), "*EXTRA,any case of extension\n"},
            {QStringLiteral(".hidden.lin"), "*HIDDENFILE,never read\n"},
            {QStringLiteral("notes.txt"), "*TXT,never read\n"},
            {QStringLiteral("acad.lin.bak"), "*BAK,never read\n"}});
    // A folder whose name ends in .lin must be skipped, not opened.
    QDir().mkpath(SupportPaths->front() + QStringLiteral("folder.lin"));
    TAcLineTypes types;
    // One object read twice: after each switch the list holds only the selected standard file plus
    // extra.LIN.
    app_->measurement = 1;
    EXPECT_EQ(Read(types), (QStringList{S(u"METRIC|mm|AcadIso.lin"), S(u"EXTRA|any case of extension|extra.LIN")}));
    app_->measurement = 0;
    EXPECT_EQ(Read(types), (QStringList{S(u"IMPERIAL|inch|ACAD.LIN"), S(u"EXTRA|any case of extension|extra.LIN")}));
}

TEST_F(LineTypes, EncodingsAndDamagedFiles)
{
    // Encodes the body as UTF-16 little-endian; the FF FE mark is prepended by hand below.
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // The six files cover 1251.lin, whose bytes are not valid UTF-8; UTF-8 with and without a
    // byte-order mark; UTF-16LE with its mark; broken.lin, with NUL and control bytes; and
    // zcr.lin, whose lines end in CR alone.
    const QString folder = Folder(
        {{QStringLiteral("1251.lin"), "*\xEE\xF1\xE5\xE2\xE0\xFF,\xCE\xF1\xE5\xE2\xE0\xFF\r\nA,12,-3,2,-3\r\n"},
         {QStringLiteral("bom.lin"), "\xEF\xBB\xBF*\xD1\x88\xD1\x82\xD1\x80\xD0\xB8\xD1\x85,UTF-8\nA,6,-2\n"},
         {QStringLiteral("broken.lin"), QByteArray("*BROKEN,\0\0\x01binary", 16)},
         {QStringLiteral("plain.lin"),
          "*\xD0\xB7\xD0\xB8\xD0\xB3\xD0\xB7\xD0\xB0\xD0\xB3,UTF-8 without mark\n\nA,4,-4\n"},
         {QStringLiteral("utf16.lin"), "\xFF\xFE" + QByteArray(utf16.encode(QStringLiteral("*W,UЖ\r\nA,1,-1\r\n")))},
         {QStringLiteral("zcr.lin"), "*CR1,lines ended\rA,.5,-.25\r;comment\r*CR2,by CR alone\rA,3,-1.5\r"}});
    TAcLineTypes types;
    // Files are read in name order, and broken.lin contributes nothing.
    EXPECT_EQ(Read(types), (QStringList{S(u"осевая|Осевая|1251.lin"), S(u"штрих|UTF-8|bom.lin"),
                                        S(u"зигзаг|UTF-8 without mark|plain.lin"), S(u"W|UЖ|utf16.lin"),
                                        S(u"CR1|lines ended|zcr.lin"), S(u"CR2|by CR alone|zcr.lin")}));
    EXPECT_EQ(types.Files().size(), 5u) << "the damaged file is not listed";

    // The host reads the same files the same way: every line type listed loads with its pattern.
    const std::vector<double> patterns[] = {{12, -3, 2, -3}, {6, -2}, {4, -4}, {1, -1}, {0.5, -0.25}, {3, -1.5}};
    const Variant app(host::CreateApplication());
    // The host searches the same folder, so both readers see identical files.
    app.Get(u"Preferences").Get(u"Files").Put(u"SupportPath", folder);
    const Variant doc = app.Get(u"ActiveDocument");
    for (int i = 0; i < types.Count(); ++i) {
        const TAcLineType& t = types.GetLineType(i);
        SCOPED_TRACE(t.Name().toStdString());
        // Loads each type by the name and file TAcLineTypes reported, so header, description and
        // pattern are checked against an independent reader.
        doc.Get(u"Linetypes").Call(u"Load", t.Name(), types.Files().at(t.Index()).Name);
        const auto* lt = host::HostCast<host::Document>(doc)->Linetypes().FindAs<host::Linetype>(t.Name());
        ASSERT_NE(lt, nullptr);
        EXPECT_EQ(lt->description, t.Description());
        // ".5,-.25" must parse to 0.5 and -0.25.
        EXPECT_EQ(lt->pattern, patterns[i]);
    }
    EXPECT_THROW(doc.Get(u"Linetypes").Call(u"Load", u"BROKEN", u"broken.lin"), EOleException) << "no text";
}

// The same files in several folders, under their own or other names: each readable text file is
// listed, its line types come from where they were first read, and a damaged file stays unlisted
// however often it lies there.
TEST_F(LineTypes, RepeatedFilesAreListedAndAddNothingAgain)
{
    const QByteArray types = "*CENTER,Center\r\nA,1,-1\r\n*HIDDEN,Hidden\r\nA,.5,-.5\r\n";
    // Ten bytes, with a NUL right after the comma and then "x"; this makes the file count as
    // damaged wherever it appears.
    const QByteArray broken("*BROKEN,\0x", 10);
    Folder({{QStringLiteral("a.lin"), types}, {QStringLiteral("bad.lin"), broken}});
    // a.lin, c.lin and e.lin repeat folder 0's a.lin byte for byte: all are listed, but only the
    // first adds types. d.lin adds DASHED.
    Folder({{QStringLiteral("a.lin"), types},
            {QStringLiteral("bad.lin"), broken},
            {QStringLiteral("c.lin"), types},
            {QStringLiteral("d.lin"), types + "*DASHED,Dashed\r\n"},
            {QStringLiteral("e.lin"), types}});
    TAcLineTypes lineTypes;
    EXPECT_EQ(Read(lineTypes),
              (QStringList{S(u"CENTER|Center|a.lin"), S(u"HIDDEN|Hidden|a.lin"), S(u"DASHED|Dashed|d.lin")}));
    std::vector<std::pair<QString, int>> files;
    for (const TLineTypeFile& f : lineTypes.Files())
        files.emplace_back(f.Name, f.Folder);
    EXPECT_EQ(files, (std::vector<std::pair<QString, int>>{
                         {S(u"a.lin"), 0}, {S(u"a.lin"), 1}, {S(u"c.lin"), 1}, {S(u"d.lin"), 1}, {S(u"e.lin"), 1}}));
    // DASHED refers to Files()[3], d.lin, because neither copy of bad.lin enters Files().
    EXPECT_EQ(lineTypes.GetLineType(2).Index(), 3);
}

TEST_F(LineTypes, NoSupportFolderIsAnError)
{
    TAcLineTypes types;
    try {
        // With SupportPaths emptied in SetUp this must throw; reaching FAIL means it returned.
        types.EnumLineTypes();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), S(u"Список путей поддержки пуст!"));
    }
}

TEST_F(LineTypes, NamesResolvedThroughTheFilesAndTheMap)
{
    Folder({{QStringLiteral("ru.lin"), "*осевая,Осевая\n*HIDDEN,Hidden\n"}});
    TAcLineTypes types;
    QString file = S(u"unchanged");
    // Before any read, ByBlock passes through, Непрерывная resolves to CONTINUOUS, and an unknown
    // name throws; file is left as it was.
    EXPECT_EQ(types.GetLineTypeName(S(u"ByBlock"), file), S(u"ByBlock")) << "before any LIN file is read";
    EXPECT_EQ(types.GetLineTypeName(S(u"Непрерывная"), file), S(u"CONTINUOUS"));
    EXPECT_THROW(types.GetLineTypeName(S(u"center"), file), Exception);
    types.EnumLineTypes();

    // With 1049, "center" has no header but the map turns it into осевая, found in ru.lin. With
    // 1033, невидимая is turned back into "hidden", which ru.lin defines as HIDDEN. The returned
    // name is the wanted or translated spelling, not the header's. Unresolved and empty names give
    // CONTINUOUS and leave file unchanged.
    const struct {
        int locale;
        const char16_t *wanted, *name, *file;
    } cases[] = {
        {1049, u"center", u"осевая", u"ru.lin"},     {1049, u"ОСЕВАЯ", u"ОСЕВАЯ", u"ru.lin"},
        {1049, u"hidden", u"hidden", u"ru.lin"},     {1049, u"dashed", u"CONTINUOUS", u"unchanged"},
        {1049, u"", u"CONTINUOUS", u"unchanged"},    {1033, u"center", u"CONTINUOUS", u"unchanged"},
        {1033, u"невидимая", u"hidden", u"ru.lin"},  {1033, u"no such", u"CONTINUOUS", u"unchanged"},
        {1033, u"ПоСлою", u"ByLayer", u"unchanged"},
    };
    for (const auto& c : cases) {
        // The locale is read on each call, so changing it between calls changes the translation.
        app_->locale = c.locale;
        file = S(u"unchanged");
        EXPECT_EQ(types.GetLineTypeName(S(c.wanted), file), S(c.name)) << S(c.wanted).toStdString();
        EXPECT_EQ(file, S(c.file)) << S(c.wanted).toStdString();
    }
    app_->locale = 1049;
    // The index lookup also translates: "center" reaches осевая at 0, while "dashed" and
    // "continuous" have no header and give -1.
    EXPECT_EQ(types.GetLineTypeIndex(S(u"center")), 0);
    EXPECT_EQ(types.GetLineTypeIndex(S(u"HIDDEN")), 1);
    EXPECT_EQ(types.GetLineTypeIndex(S(u"dashed")), -1);
    EXPECT_EQ(types.GetLineTypeIndex(S(u"continuous")), -1);
}

TEST_F(LineTypes, BlanksAroundTheEqualsSignOfAPairDoNotCount)
{
    const QString ini = dir_.filePath(QStringLiteral("Veldor.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Blanks and a tab around "=", and a trailing blank after the value; keys and values must come
    // out trimmed.
    f.write(QStringLiteral("[LineTypes]\r\ncenter = осевая\r\n dashed\t=штриховая \r\n").toUtf8());
    f.close();
    TLineTypesMap map;
    map.Load(ini, QStringLiteral("LineTypes"));
    const struct {
        int locale;
        const char16_t *name, *translated;
    } cases[] = {{1049, u"center", u"осевая"},
                 {1033, u"Осевая", u"center"},
                 {1049, u"DASHED", u"штриховая"},
                 {1033, u"штриховая", u"dashed"}};
    for (const auto& c : cases) {
        app_->locale = c.locale;
        // 1049 maps a key to its value and 1033 maps a value back to its key, both without regard
        // to case.
        EXPECT_EQ(map.GetLineType(S(c.name)), S(c.translated)) << S(c.name).toStdString();
    }
    // The result is the pair's position, so штриховая in the second pair gives 1.
    EXPECT_EQ(map.GetLineTypeIndex(S(u"штриховая")), 1);
}

// The "LineTypes" section of the options file, read at connection and written at unload.
class LineTypesSection : public ::testing::Test {
protected:
    // Writes raw bytes, so encoding and line endings are exactly as the test gives them.
    QString Ini(const QByteArray& text)
    {
        const QString path = dir_.filePath(QStringLiteral("Veldor.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
    QTemporaryDir dir_;
};

TEST_F(LineTypesSection, MissingOrEmptySectionKeepsTheDefaultsAndWritesThem)
{
    for (const QByteArray& text :
         {QByteArray("[General]\r\nKey=1\r\n"), QByteArray("[LineTypes]\r\n[General]\r\nKey=1\r\n")}) {
        const QString path = Ini(text);
        {
            TLineTypesMap map;
            map.Load(path, QStringLiteral("LineTypes"));
            // An absent or empty section keeps the defaults, 31 pairs.
            EXPECT_EQ(map.List().size(), 31);
        }
        // The map wrote its pairs when it left the scope above, so the file is read only now;
        // General must survive the rewrite.
        const TIniFile ini(path);
        EXPECT_EQ(ini.ReadString(u"General", u"Key", {}), S(u"1"));
        const QStringList lines = ini.ReadSectionValues(u"LineTypes");
        // A map that was never loaded holds the same defaults, so it serves as the expected list.
        EXPECT_EQ(lines, TLineTypesMap().List());
        EXPECT_TRUE(testsupport::Read(path).endsWith(QStringLiteral("zigzag=зигзаг\r\n").toUtf8()))
            << "at the end, in UTF-8";
    }
}

TEST_F(LineTypesSection, ThePairsOfTheFileRoundTrip)
{
    // A repeated key and a value that is not UTF-8; both pairs are kept, in order.
    const QString path = Ini(QByteArray("[LineTypes]\r\ncenter=\xEE\xF1\xE5\xE2\xE0\xFF\r\ncenter=again\r\n"
                                        "[General]\r\nKey=1\r\n"));
    {
        TLineTypesMap map;
        map.Load(path, QStringLiteral("LineTypes"));
        EXPECT_EQ(map.List(), (QStringList{S(u"center=осевая"), S(u"center=again")})) << "read as Windows-1251";
        // SetList replaces the list that the destructor then writes.
        map.SetList(QStringList(map.List()) << S(u"zigzag=зигзаг"));
    }
    const QByteArray bytes = testsupport::Read(path);
    EXPECT_TRUE(bytes.startsWith("[General]")) << "the section moves to the end";
    EXPECT_TRUE(
        bytes.endsWith(QStringLiteral("[LineTypes]\r\ncenter=осевая\r\ncenter=again\r\nzigzag=зигзаг\r\n").toUtf8()));
    TLineTypesMap again;
    again.Load(path, QStringLiteral("LineTypes"));
    // Loading the rewritten UTF-8 file gives all three pairs back.
    EXPECT_EQ(again.List().size(), 3);
}

TEST_F(LineTypesSection, NothingIsWrittenWithoutALoad)
{
    const QByteArray text("[General]\nKey=1\n");
    const QString path = Ini(text);
    {
        TLineTypesMap map;
        // Without Load the map has no file, so SetList alone writes nothing.
        map.SetList({S(u"a=b")});
    }
    // The file is compared byte for byte, including its LF endings.
    EXPECT_EQ(testsupport::Read(path), text);
}

TEST_F(LineTypesSection, AMissingFileIsCreatedAndAnUnwritableOneDoesNotFail)
{
    const QString path = dir_.filePath(QStringLiteral("new.ini"));
    {
        TLineTypesMap map;
        // Loading a missing file keeps the defaults, and the destructor creates the file with
        // them.
        map.Load(path, QStringLiteral("LineTypes"));
    }
    EXPECT_EQ(TIniFile(path).ReadSectionValues(u"LineTypes").size(), 31);
    {
        TLineTypesMap map;
        // The folder does not exist, so the write at destruction cannot succeed.
        map.Load(dir_.filePath(QStringLiteral("no/such/folder/Veldor.ini")), QStringLiteral("LineTypes"));
    } // no exception leaves the destructor
}

} // namespace
