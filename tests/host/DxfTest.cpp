// DXF files: what is written reads back to the same drawing, and ezdxf audits it clean.

#include "HostFixture.h"
#include "support/Ezdxf.h"

#include "host/Document.h"
#include "host/Dxf.h"
#include "host/Entities.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

namespace hosttest {
namespace {

// A file of this test process's own folder: other runs of the suite write the same names at the same time.
QString TempFile(const char* name)
{
    static const QTemporaryDir dir;
    return dir.filePath(QString::fromUtf8(name));
}

class DxfTest : public HostTest {
protected:
    // A drawing with every kind the model holds, styled, with XData and Cyrillic names.
    void Fill()
    {
        doc.Get(u"Layers").Call(u"Add", u"Осевые").Put(u"Color", Variant::UI4(1));
        doc.Get(u"TextStyles").Call(u"Add", u"ГОСТ").Put(u"FontFile", u"gost.shx");
        doc.Get(u"SummaryInfo").Put(u"Comments", u"Лист 1");
        Variant line = AddLine(0, 0, 100, 50.25);
        line.Put(u"Layer", u"Осевые");
        line.Put(u"Color", Variant::UI4(3));
        line.Put(u"Lineweight", Variant::UI4(35));
        line.Put(u"LinetypeScale", 0.5);
        line.Call(u"SetXData", Variant::Shorts({1001, 1002, 1070, 1000, 1040, 1010, 1002}),
                  Variant::Variants({Variant(u"RGNS-4251-B508-19D41F21FA75"), Variant(u"{"), Variant::I2(1),
                                     Variant(u"Ra 3,2"), Variant(0.1), Pt(1, 2, 3), Variant(u"}")}));
        space.Call(u"AddCircle", Pt(10, 10), 5.0);
        space.Call(u"AddArc", Pt(-10, 0), 3.0, 5.5, 1.0);
        Variant text = space.Call(u"AddText", u"Вид А", Pt(5, 5), 3.5);
        text.Put(u"StyleName", u"гост");
        text.Put(u"Alignment", 10);
        text.Put(u"TextAlignmentPoint", Pt(20, 30));
        text.Put(u"Rotation", 0.5);
        Variant leader = space.Call(u"AddLeader", Variant::Doubles({0, 0, 0, 10, 10, 0, 20, 10, 0}), Variant(), 2);
        leader.Put(u"ArrowheadSize", 4.0);
        leader.Put(u"ArrowheadType", Variant::UI4(3));
        // A hatch with a square and a round boundary, set up as its loops hold them.
        Variant hatch = space.Call(u"AddHatch", 1, u"ANSI31", false);
        hatch.Put(u"PatternScale", 2.0);
        hatch.Put(u"Elevation", 1.5);
        auto& h = *host::HostCast<host::Hatch>(hatch);
        host::HatchLoop square;
        const host::Point3 c[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
        for (int k = 0; k < 4; ++k)
            square.edges.push_back({host::HatchEdge::LineEdge, c[k], c[(k + 1) % 4], {}, 0, 0, 0, true});
        host::HatchLoop round{false, {{host::HatchEdge::ArcEdge, {}, {}, {5, 5, 0}, 2, 0, 6.283185307179586, true}}};
        h.loops = {square, round};
        doc.Get(u"PaperSpace").Call(u"AddLine", Pt(0, 0), Pt(297, 210));
        doc.Call(u"SetVariable", u"LUPREC", 2);
    }
    host::Document& Doc(const Variant& v) { return *host::HostCast<host::Document>(v); }
    // The drawing of a DXF text written to a file of that name, opened.
    Variant OpenText(const char* name, const QByteArray& text)
    {
        const QString path = TempFile(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        return app.Get(u"Documents").Call(u"Open", path);
    }
};

TEST_F(DxfTest, WrittenDrawingReadsBackTheSame)
{
    Fill();
    const std::string first = host::WriteDxf(Doc(doc));
    Variant reopened = app.Get(u"Documents").Call(u"Open", [&] {
        const QString path = TempFile("roundtrip.dxf");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(first.data(), static_cast<qint64>(first.size()));
        return path;
    }());
    // Writing the read drawing gives the same bytes: every table, entity, handle and XData survived.
    EXPECT_EQ(host::WriteDxf(Doc(reopened)), first);
    Variant line = reopened.Get(u"ModelSpace").Call(u"Item", 0);
    EXPECT_EQ(line.Get(u"Layer").ToString(), u"Осевые");
    Variant types, values;
    line.Call(u"GetXData", u"rgns-4251-b508-19d41f21fa75", Variant::ByRef(&types), Variant::ByRef(&values));
    ASSERT_TRUE(types.IsArray());
    EXPECT_EQ(types.Element(2).Type(), automation::VT_I2);
    EXPECT_EQ(values.Element(2).Type(), automation::VT_I2);
    EXPECT_EQ(values.Element(3).ToString(), u"Ra 3,2");
    EXPECT_EQ(values.Element(5).ToDoubles(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(reopened.Get(u"SummaryInfo").Get(u"Comments").ToString(), u"Лист 1");
    EXPECT_EQ(reopened.Call(u"GetVariable", u"LUPREC").ToInt(), 2);
    EXPECT_EQ(reopened.Get(u"PaperSpace").Get(u"Count").ToInt(), 1);
    Variant text = reopened.Get(u"ModelSpace").Call(u"Item", 3);
    EXPECT_EQ(text.Get(u"TextAlignmentPoint").ToDoubles(), (std::vector<double>{20, 30, 0}));
    EXPECT_EQ(text.Get(u"StyleName").ToString(), u"ГОСТ");
    Variant leader = reopened.Get(u"ModelSpace").Call(u"Item", 4);
    EXPECT_EQ(leader.Get(u"ArrowheadType").ToInt(), 3);
    EXPECT_EQ(leader.Get(u"ArrowheadSize").ToDouble(), 4.0);
    Variant leaderXData, leaderValues;
    leader.Call(u"GetXData", u"", Variant::ByRef(&leaderXData), Variant::ByRef(&leaderValues));
    EXPECT_TRUE(leaderXData.IsEmpty()); // the arrow overrides are the leader's own, not XData
    Variant hatch = reopened.Get(u"ModelSpace").Call(u"Item", 5);
    EXPECT_EQ(hatch.Get(u"PatternName").ToString(), u"ANSI31");
    EXPECT_EQ(hatch.Get(u"PatternScale").ToDouble(), 2.0);
    EXPECT_EQ(hatch.Get(u"NumberOfLoops").ToInt(), 2);
    EXPECT_EQ(hatch.Get(u"Elevation").ToDouble(), 1.5);
}

TEST_F(DxfTest, EzdxfAuditsTheWrittenFileClean)
{
    Fill();
    const QString path = TempFile("audit.dxf");
    QString error;
    ASSERT_TRUE(host::SaveDxf(doc.ToDispatch(), path, &error)) << error.toStdString();
    const auto report = testsupport::EzdxfAudit(path);
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
    EXPECT_EQ(report.types.size(), 6);
}

TEST_F(DxfTest, DamagedFilesGiveAClearError)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"empty", ""},
                 {"no code", "abc\nLINE\n"},
                 {"cut group", "  0\nSECTION\n  2\n"},
                 {"bad number", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\nx1\n0\nENDSEC\n0\nEOF\n"}};
    for (const Case& c : cases) {
        const QString path = TempFile(c.name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(c.bytes);
        f.close();
        const int before = app.Get(u"Documents").Get(u"Count").ToInt();
        EXPECT_EQ(ErrorOf([&] { app.Get(u"Documents").Call(u"Open", path); }), host::ErrFile) << c.name;
        EXPECT_EQ(app.Get(u"Documents").Get(u"Count").ToInt(), before) << c.name;
    }
    EXPECT_EQ(ErrorOf([&] { app.Get(u"Documents").Call(u"Open", TempFile("missing.dxf")); }), host::ErrFile);
}

TEST_F(DxfTest, PolylinesAndMultilineTextsPassThroughAndMove)
{
    const QString in = TempFile("kept.dxf"), out = TempFile("kept-out.dxf");
    QFile f(in);
    f.open(QIODevice::WriteOnly);
    f.write("0\nSECTION\n2\nENTITIES\n"
            "0\nLWPOLYLINE\n5\n80\n100\nAcDbEntity\n8\n0\n100\nAcDbPolyline\n90\n3\n70\n1\n43\n0.5\n"
            "10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n5\n"
            "0\nMTEXT\n5\n81\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n1\n20\n2\n30\n0\n40\n2.5\n"
            "1\n\\U+0422\\U+0435\\U+043A\\U+0441\\U+0442\n11\n1\n21\n0\n31\n0\n"
            "0\nPOINT\n5\n82\n100\nAcDbEntity\n8\n0\n100\nAcDbPoint\n10\n7\n20\n7\n30\n0\n"
            "0\nENDSEC\n0\nEOF\n");
    f.close();
    Variant opened = app.Get(u"Documents").Call(u"Open", in);
    Variant ms = opened.Get(u"ModelSpace");
    ASSERT_EQ(ms.Get(u"Count").ToInt(), 3);
    EXPECT_EQ(ms.Call(u"Item", 0).Get(u"EntityType").ToInt(), 24);
    EXPECT_EQ(ms.Call(u"Item", 1).Get(u"EntityName").ToString(), u"AcDbMText");
    EXPECT_EQ(ms.Call(u"Item", 2).Get(u"EntityType").ToInt(), 22);
    EXPECT_FALSE(host::Transcript().contains(QStringLiteral("Left out")));
    for (int i = 0; i < 3; ++i)
        ms.Call(u"Item", i).Call(u"Move", Pt(0, 0), Pt(100, 0));
    Variant lo, hi;
    ms.Call(u"Item", 0).Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
    EXPECT_EQ(lo.ToDoubles(), (std::vector<double>{100, 0, 0}));
    EXPECT_EQ(hi.ToDoubles(), (std::vector<double>{110, 5, 0}));
    opened.Call(u"SaveAs", out);
    Variant again = app.Get(u"Documents").Call(u"Open", out);
    EXPECT_EQ(host::WriteDxf(Doc(again)), host::WriteDxf(Doc(opened)));
    const auto report = testsupport::EzdxfAudit(out);
    EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
    EXPECT_EQ(report.types.size(), 3);
    const std::string text = host::WriteDxf(Doc(again));
    EXPECT_NE(text.find("AcDbMText\n 10\n101.0\n 20\n2.0"), std::string::npos); // moved, direction kept
    EXPECT_NE(text.find(" 11\n1.0\n 21\n0.0"), std::string::npos);
}

TEST_F(DxfTest, AnAlignedTextKeepsThePlacementItsFileGives)
{
    // The writer measured the text with the real fonts: its insertion point, height and width factor
    // stand as read, whatever the host's own measure of the text would give.
    struct Case {
        const char* what;
        int horizontal; // group 72
        const char* kept; // groups that must come back as they were
    };
    const Case cases[] = {
        {"fit", 5, " 10\n3.25\n 20\n4.5\n 30\n0.0\n 40\n2.5\n"},
        {"fit", 5, " 41\n0.75\n"},
        {"aligned", 3, " 10\n3.25\n 20\n4.5\n 30\n0.0\n 40\n2.5\n"},
        {"centred", 1, " 10\n3.25\n 20\n4.5\n 30\n0.0\n 40\n2.5\n"},
        {"right", 2, " 10\n3.25\n 20\n4.5\n 30\n0.0\n 40\n2.5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray dxf = "0\nSECTION\n2\nENTITIES\n0\nTEXT\n5\n80\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n"
                               "10\n3.25\n20\n4.5\n30\n0\n40\n2.5\n1\nWIDTH\n41\n0.75\n72\n" +
                               QByteArray::number(c.horizontal) +
                               "\n11\n40.5\n21\n4.5\n31\n0\n100\nAcDbText\n0\nENDSEC\n0\nEOF\n";
        const Variant opened = OpenText("aligned-text.dxf", dxf);
        const std::string text = host::WriteDxf(Doc(opened));
        EXPECT_NE(text.find(c.kept), std::string::npos) << text;
    }
}

TEST_F(DxfTest, KindsTheModelDoesNotHoldAreKeptAndWrittenBack)
{
    Variant opened = OpenText(
        "foreign.dxf", "0\nSECTION\n2\nENTITIES\n0\nWIPEOUT\n8\n0\n10\n1\n20\n2\n0\nWIPEOUT\n8\n0\n10\n1\n20\n2\n"
                       "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n");
    Variant ms = opened.Get(u"ModelSpace");
    ASSERT_EQ(ms.Get(u"Count").ToInt(), 3);
    EXPECT_EQ(ms.Call(u"Item", 0).Get(u"Layer").ToString(), u"0");
    EXPECT_FALSE(host::Transcript().contains(QStringLiteral("Left out"))) << host::Transcript().toStdString();
    const std::string text = host::WriteDxf(Doc(opened));
    std::size_t wipeouts = 0;
    for (std::size_t at = text.find("WIPEOUT\n"); at != std::string::npos; at = text.find("WIPEOUT\n", at + 1))
        ++wipeouts;
    EXPECT_EQ(wipeouts, 2u);
    EXPECT_NE(text.find("WIPEOUT\n  5\n"), std::string::npos); // with a handle of its own
}

TEST_F(DxfTest, CutOrGarbledFilesNeverCrashOrHang)
{
    Fill();
    const std::string whole = host::WriteDxf(Doc(doc));
    const QString path = TempFile("cut.dxf");
    auto open = [&](const QByteArray& bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        const automation::HRESULT code = ErrorOf([&] { app.Get(u"Documents").Call(u"Open", path).Call(u"Close"); });
        EXPECT_TRUE(code == 0 || code == host::ErrFile) << std::hex << code;
    };
    for (std::size_t cut = 0; cut < whole.size(); cut += 101)
        open(QByteArray(whole.data(), static_cast<qsizetype>(cut)));
    // Counts that promise more than the file holds.
    QByteArray huge = QByteArray::fromStdString(whole);
    huge.replace(" 91\n2\n", " 91\n2000000000\n");
    huge.replace(" 93\n4\n", " 93\n2000000000\n");
    open(huge);
}

} // namespace
} // namespace hosttest

namespace hosttest {
namespace {

// The handles of every object of a DXF text: the first group 5 (105 of a dimension style) of each.
std::vector<std::string> ObjectHandles(const std::string& text)
{
    std::vector<std::string> handles;
    std::istringstream in(text);
    bool found = true;
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
        code.erase(0, code.find_first_not_of(' '));
        if (code == "0")
            found = false;
        else if ((code == "5" || code == "105") && !found) {
            handles.push_back(value);
            found = true;
        }
    }
    return handles;
}

class HandleTest : public DxfTest {};

// A drawing of another program numbers its objects from 1 and lists its tables, a block whose
// reference has attributes, and two lines of one handle. Opened and saved, each object keeps its
// handle (the second line takes a new one), nothing new takes a handle of the file, new objects lie
// above $HANDSEED, and no handle is written twice.
TEST_F(HandleTest, EveryHandleReadIsKeptAndNewOnesLieAboveThem)
{
    Variant opened = OpenText(
        "handles.dxf",
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n40\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n"
        "0\nTABLE\n2\nAPPID\n5\n9\n330\n0\n100\nAcDbSymbolTable\n70\n1\n"
        "0\nAPPID\n5\n12\n330\n9\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n2\nACAD\n70\n0\n0\nENDTAB\n"
        "0\nTABLE\n2\nBLOCK_RECORD\n5\n1\n330\n0\n100\nAcDbSymbolTable\n70\n3\n"
        "0\nBLOCK_RECORD\n5\n1F\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\n*Model_Space\n"
        "0\nBLOCK_RECORD\n5\n1B\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\n*Paper_Space\n"
        "0\nBLOCK_RECORD\n5\n2A\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\nB\n"
        "0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n5\n2B\n330\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockBegin\n2\nB\n70\n2\n10\n0\n20\n0\n30\n0\n3\nB\n"
        "0\nATTDEF\n5\n2C\n330\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0\n20\n0\n30\n0\n40\n1\n1\nv\n"
        "100\nAcDbAttributeDefinition\n3\nP\n2\nT\n70\n0\n"
        "0\nENDBLK\n5\n2D\n330\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockEnd\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nINSERT\n5\n30\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n66\n1\n2\nB\n10\n0\n20\n0\n30\n0\n"
        "1001\nACAD\n1005\n30\n"
        "0\nATTRIB\n5\n31\n330\n30\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0\n20\n0\n30\n0\n40\n1\n1\nv\n"
        "100\nAcDbAttribute\n2\nT\n70\n0\n"
        "0\nSEQEND\n5\n32\n330\n30\n100\nAcDbEntity\n8\n0\n"
        "0\nLINE\n5\n33\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
        "0\nLINE\n5\n33\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n2\n21\n2\n31\n0\n"
        "0\nENDSEC\n0\nEOF\n");
    Variant ms = opened.Get(u"ModelSpace");
    EXPECT_EQ(ms.Call(u"Item", 0).Get(u"Handle").ToString(), u"30");
    EXPECT_EQ(ms.Call(u"Item", 0).Call(u"GetAttributes").Element(0).Get(u"Handle").ToString(), u"31");
    EXPECT_EQ(ms.Call(u"Item", 1).Get(u"Handle").ToString(), u"33");
    EXPECT_EQ(opened.Get(u"RegisteredApplications").Call(u"Item", u"ACAD").Get(u"Handle").ToString(), u"12");
    // The second line of handle 33 and a new line: new handles, from $HANDSEED on.
    EXPECT_GE(ms.Call(u"Item", 2).Get(u"Handle").ToString().toULongLong(nullptr, 16), 0x40u);
    Variant line = opened.Get(u"ModelSpace").Call(u"AddLine", Pt(0, 0), Pt(3, 3));
    EXPECT_GE(line.Get(u"Handle").ToString().toULongLong(nullptr, 16), 0x40u);
    Variant copy = ms.Call(u"Item", 0);
    copy.Call(u"ConvertToAnonymousBlock");
    const std::string text = host::WriteDxf(Doc(opened));
    std::vector<std::string> handles = ObjectHandles(text);
    for (const char* kept : {"9", "12", "1", "1F", "2A", "2B", "2C", "2D", "30", "31", "32", "33"})
        EXPECT_NE(std::ranges::find(handles, std::string(kept)), handles.end()) << kept;
    std::ranges::sort(handles);
    EXPECT_EQ(std::ranges::adjacent_find(handles), handles.end()) << "a handle written twice";
    // The reference's XData that points at itself still does.
    EXPECT_NE(text.find("1001\nACAD\n1005\n30\n"), std::string::npos);
}

// Thousands of handles, each given to two lines: the first of each pair keeps it, the second takes a
// new one, and no two lines end with one handle.
TEST_F(HandleTest, ManyHandlesHeldTwiceAreEachKeptOnce)
{
    constexpr int Pairs = 3000;
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int k = 0; k < 2 * Pairs; ++k) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%X", 0x100 + k / 2);
        text += std::string("0\nLINE\n5\n") + handle + "\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n" +
                std::to_string(k) + "\n30\n0\n11\n1\n21\n1\n31\n0\n";
    }
    text += "0\nENDSEC\n0\nEOF\n";
    Variant ms = OpenText("pairs.dxf", QByteArray::fromStdString(text)).Get(u"ModelSpace");
    ASSERT_EQ(ms.Get(u"Count").ToInt(), 2 * Pairs);
    std::set<QString> seen;
    for (int k = 0; k < 2 * Pairs; ++k) {
        const QString handle = ms.Call(u"Item", k).Get(u"Handle").ToString();
        EXPECT_TRUE(seen.insert(handle).second) << "line " << k << ": " << handle.toStdString();
        if (k % 2 == 0) {
            EXPECT_EQ(handle, QString::number(0x100 + k / 2, 16).toUpper()) << "line " << k;
        }
    }
}

// Handles at the top of the range. The last handle is never given: a drawing whose seed or one of
// whose handles reaches it refuses whatever needs a new handle, with the reason, and saves only what
// it holds; one whose seed lies below a handle it holds gives new handles above that one. What is
// saved opens again (in ezdxf too) with no handle 0 and none twice, and still gives none read.
TEST_F(HandleTest, NoHandleIsGivenTwiceOrPastTheLastOne)
{
    const QString line = AddLine(0, 0, 10, 10).Get(u"Handle").ToString();
    const QByteArray written = QByteArray::fromStdString(host::WriteDxf(Doc(doc)));
    struct Case {
        const char* name;
        const char* seed; // $HANDSEED; null: as written
        const char* line; // the line's handle; null: as written
        int given;        // new handles given before the refusal (3: no refusal)
    } cases[] = {
        {"the seed at the last handle", "FFFFFFFFFFFFFFFF", nullptr, 0},
        {"a line at the last handle", nullptr, "FFFFFFFFFFFFFFFF", 0},
        {"one handle left", "FFFFFFFFFFFFFFFE", nullptr, 1},
        {"the seed below a handle read", "31", "ABCDEF0", 3},
    };
    // The objects' handles, past the header and its seed.
    const auto objectHandles = [](const QByteArray& t) {
        return ObjectHandles(t.mid(t.indexOf("  0\nENDSEC\n")).toStdString());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = written;
        if (c.seed) {
            const QByteArray mark = "$HANDSEED\n  5\n";
            const qsizetype at = text.indexOf(mark) + mark.size();
            text.replace(at, text.indexOf('\n', at) - at, c.seed);
        }
        if (c.line)
            text.replace("LINE\n  5\n" + line.toLatin1() + '\n',
                         QByteArray("LINE\n  5\n") + c.line + '\n');
        std::uint64_t highest = 0;
        for (const std::string& h : objectHandles(text))
            highest = std::max<std::uint64_t>(highest, std::stoull(h, nullptr, 16));
        Variant opened = OpenText("top.dxf", text);
        Variant ms = opened.Get(u"ModelSpace");
        auto refused = [&](const std::function<void()>& call) {
            EXPECT_EQ(ErrorOf(call), automation::E_FAIL);
            const QString message = MessageOf(call);
            EXPECT_TRUE(message.contains(u"No handle is left")) << message.toStdString();
        };
        for (int k = 0; k < 3; ++k) {
            if (k >= c.given) {
                refused([&] { ms.Call(u"AddLine", Pt(0, 0), Pt(k, 1)); });
                continue;
            }
            const Variant added = ms.Call(u"AddLine", Pt(0, 0), Pt(k, 1));
            EXPECT_GT(added.Get(u"Handle").ToString().toULongLong(nullptr, 16), highest) << k;
        }
        if (c.given < 3)
            refused([&] { opened.Get(u"Layers").Call(u"Add", u"Новый"); });
        const int count = ms.Get(u"Count").ToInt();
        EXPECT_EQ(count, 1 + std::min(c.given, 3));

        const QString saved = TempFile("top-saved.dxf");
        opened.Call(u"SaveAs", saved);
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        std::vector<std::string> handles = objectHandles(f.readAll());
        EXPECT_EQ(std::ranges::find(handles, "0"), handles.end()) << "handle 0 written";
        std::ranges::sort(handles);
        EXPECT_EQ(std::ranges::adjacent_find(handles), handles.end()) << "a handle written twice";
        const auto report = testsupport::EzdxfAudit(saved);
        EXPECT_TRUE(report.findings.isEmpty()) << report.findings.join(u'\n').toStdString();
        EXPECT_EQ(report.types.size(), count);
        Variant again = app.Get(u"Documents").Call(u"Open", saved);
        if (c.given < 3)
            refused([&] { again.Get(u"ModelSpace").Call(u"AddLine", Pt(0, 0), Pt(5, 5)); });
        opened.Call(u"Close");
        again.Call(u"Close");
    }
}

// A hatch of another program: a polyline path with a bulge and an edge path of every kind, with its
// pattern lines. It is read where it lies (its extents, so windows find it) and written as it came.
TEST_F(HandleTest, HatchPathsOfEveryKindAreReadAndWrittenBack)
{
    const char* hatch =
        "0\nHATCH\n5\n50\n100\nAcDbEntity\n8\n0\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n"
        "2\nANSI31\n70\n0\n71\n0\n91\n2\n"
        // polyline path: (100,100) bulging to (110,100), then (110,110), closed
        "92\n3\n72\n1\n73\n1\n93\n3\n10\n100\n20\n100\n42\n1\n10\n110\n20\n100\n42\n0\n10\n110\n20\n110\n42\n0\n97\n0\n"
        // edge path: a line, an arc, an ellipse and a spline
        "92\n0\n93\n4\n72\n1\n10\n100\n20\n120\n11\n110\n21\n120\n"
        "72\n2\n10\n110\n20\n125\n40\n5\n50\n-90\n51\n90\n73\n1\n"
        "72\n3\n10\n105\n20\n130\n11\n5\n21\n0\n40\n0.5\n50\n0\n51\n180\n73\n1\n"
        "72\n4\n94\n2\n73\n0\n74\n0\n95\n6\n96\n3\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n"
        "10\n100\n20\n130\n10\n98\n20\n125\n10\n100\n20\n120\n97\n0\n"
        "75\n1\n76\n1\n52\n0\n41\n1\n77\n0\n78\n1\n53\n45\n43\n0\n44\n0\n45\n-2.2\n46\n2.2\n79\n0\n98\n0\n";
    Variant opened = OpenText("hatch.dxf", QByteArray("0\nSECTION\n2\nENTITIES\n") + hatch + "0\nENDSEC\n0\nEOF\n");
    Variant h = opened.Get(u"ModelSpace").Call(u"Item", 0);
    EXPECT_EQ(h.Get(u"NumberOfLoops").ToInt(), 2);
    Variant lo, hi;
    h.Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
    EXPECT_NEAR(lo.ToDoubles()[0], 98, 1.0);
    EXPECT_NEAR(lo.ToDoubles()[1], 95, 0.01);    // the bulge's half circle below the first side
    EXPECT_NEAR(hi.ToDoubles()[0], 115, 0.01);   // the arc edge's right end
    EXPECT_NEAR(hi.ToDoubles()[1], 132.5, 0.01); // the ellipse's top
    const std::string text = host::WriteDxf(Doc(opened));
    const std::string groups(std::strstr(hatch, "100\nAcDbHatch\n") + 14);
    // Written back group for group (the writer puts codes in three columns).
    std::string written = text.substr(text.find("AcDbHatch\n") + 10);
    written = written.substr(0, written.find("  0\n"));
    std::string plain;
    std::istringstream in(written);
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);)
        plain += code.substr(code.find_first_not_of(' ')) + "\n" + value + "\n";
    EXPECT_EQ(plain, groups);
    // Moved, it is the model's hatch: its boundary follows.
    h.Call(u"Move", Pt(0, 0), Pt(-100, -100));
    h.Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
    EXPECT_NEAR(hi.ToDoubles()[1], 32.5, 0.01);
    // Its pattern line moved with it.
    const std::string moved = host::WriteDxf(Doc(opened));
    EXPECT_NE(moved.find(" 78\n1\n 53\n45.0\n 43\n-100.0\n 44\n-100.0\n 45\n-2.2\n 46\n2.2\n 79\n0\n"),
              std::string::npos)
        << moved.substr(moved.find(" 75\n"), 400);
}

} // namespace
} // namespace hosttest

namespace hosttest {
namespace {

// A drawing older than the host's own version is written as the host's: it keeps every variable and
// record that version can hold, and names on the command line what it cannot, never dropped silently.
TEST_F(DxfTest, AnOlderDrawingNamesWhatItsNewVersionLeavesOut)
{
    Variant opened = OpenText(
        "r12.dxf",
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$PDMODE\n70\n3\n9\n$LTSCALE\n40\n2\n9\n$DRAGMODE\n70\n2\n"
        "0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nVPORT\n70\n1\n0\nVPORT\n2\n*ACTIVE\n70\n0\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n");
    EXPECT_EQ(opened.Call(u"GetVariable", u"LTSCALE").ToDouble(), 2.0);
    EXPECT_TRUE(host::Transcript().contains(
        QStringLiteral("The drawing of version AC1009 is written as AC1015; left out: $DRAGMODE.")))
        << host::Transcript().toStdString();
    const std::string text = host::WriteDxf(Doc(opened));
    EXPECT_NE(text.find("AC1015"), std::string::npos);
    EXPECT_NE(text.find("$PDMODE\n 70\n3\n"), std::string::npos);
    EXPECT_EQ(text.find("$DRAGMODE"), std::string::npos);
    EXPECT_NE(text.find("VPORT\n  5\n"), std::string::npos) << "the viewport record lost";
    EXPECT_NE(text.find("*ACTIVE"), std::string::npos);
}

} // namespace
} // namespace hosttest
