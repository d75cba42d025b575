// The access routines against the stand-in host.
#include "core/ulxAcadIntf.h"
#include "core/ulxTtfUtils.h"
#include "host/Host.h"
#include "support/ShxFontBuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace automation;

namespace {

QString S(const char16_t* s) { return QString::fromUtf16(s); }

class HostRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetSession();
        AcadApp = Variant(host::CreateApplication());
        doc_ = AcadApp.Get(u"ActiveDocument");
        space_ = doc_.Get(u"ModelSpace");
    }
    void TearDown() override
    {
        AcadApp = Variant();
        host::ResetSession();
    }
    Variant Line(double x1, double y1, double x2, double y2) const
    {
        return space_.Call(u"AddLine", MakePoint(x1, y1, 0), MakePoint(x2, y2, 0));
    }
    static void Answer(host::Answer::Kind kind, std::vector<double> values = {})
    {
        host::QueueAnswer(host::Answer{kind, std::move(values), {}});
    }

    Variant doc_, space_;
};

TEST_F(HostRoutines, NothingIsFoundWhileNotConnected)
{
    AcadApp = Variant();
    EXPECT_TRUE(GetActiveSpace().IsEmpty());
    EXPECT_TRUE(FindLayer(S(u"0")).IsEmpty());
    EXPECT_TRUE(FindTextStyle(S(u"Standard")).IsEmpty());
    EXPECT_FALSE(SelectionSetExists(S(u"ulxSelSet")));
    EXPECT_FALSE(LineTypeExists(S(u"ПоСлою")));
    EXPECT_FALSE(HasXData(Variant(), S(u"APP")));
    SetActiveLayer(S(u"0"));
    EXPECT_FALSE(LoadLineType(S(u"CENTER"), S(u"acad.lin")));
    EXPECT_TRUE(PickDimension().IsEmpty());
    // The routines without a test of the connection raise the platform's error.
    EXPECT_THROW(GetMeasurement(), EVariantInvalidOpError);
    EXPECT_THROW(IsPointLeftOf(MakePoint(0, 0, 0), MakePoint(1, 0, 0), MakePoint(0, 1, 0)), EVariantInvalidOpError);
    EXPECT_THROW(MeasureTextWidth(S(u"A"), S(u"Standard"), 1, 2.5, 0), EVariantInvalidOpError);
    EXPECT_THROW(GetTextStyleFontName(S(u"Standard")), EVariantInvalidOpError);
}

TEST_F(HostRoutines, TablesAreSearchedWithoutRegardToCase)
{
    doc_.Get(u"Layers").Call(u"Add", S(u"Осевые"));
    doc_.Get(u"TextStyles").Call(u"Add", S(u"ГОСТ"));
    doc_.Get(u"SelectionSets").Call(u"Add", S(u"ulxSelSet"));
    EXPECT_EQ(FindLayer(S(u"осевые")).Get(u"Name").ToString(), S(u"Осевые"));
    EXPECT_TRUE(FindLayer(S(u"Осевые2")).IsEmpty());
    EXPECT_EQ(FindTextStyle(S(u"гост")).Get(u"Name").ToString(), S(u"ГОСТ"));
    EXPECT_TRUE(SelectionSetExists(S(u"ULXSELSET")));
    EXPECT_FALSE(SelectionSetExists(S(u"other")));

    SetActiveLayer(S(u"ОСЕВЫЕ"));
    EXPECT_EQ(doc_.Get(u"ActiveLayer").Get(u"Name").ToString(), S(u"Осевые"));
    SetActiveLayer(S(u"missing"));
    EXPECT_EQ(doc_.Get(u"ActiveLayer").Get(u"Name").ToString(), S(u"Осевые"));
    SetActiveTextStyle(S(u"гост"));
    EXPECT_EQ(doc_.Get(u"ActiveTextStyle").Get(u"Name").ToString(), S(u"ГОСТ"));
    doc_.Get(u"DimStyles").Call(u"Add", S(u"ЕСКД"));
    SetActiveDimStyle(S(u"ескд"));
    EXPECT_EQ(doc_.Get(u"ActiveDimStyle").Get(u"Name").ToString(), S(u"ЕСКД"));
}

TEST_F(HostRoutines, LineTypesOfTheDrawing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(ShxFontBuilder::Write(dir.filePath(QStringLiteral("test.lin")),
                                      "*CENTER,Center ____ _ ____\nA,1.25,-.25,.25,-.25\n"));
    AcadApp.Get(u"Preferences").Get(u"Files").Put(u"SupportPath", dir.path());
    EXPECT_TRUE(LineTypeExists(S(u"ПоСлою")));
    EXPECT_TRUE(LineTypeExists(S(u"поблоку")));
    EXPECT_TRUE(LineTypeExists(S(u"BYLAYER")));
    EXPECT_FALSE(LineTypeExists(S(u"center")));
    EXPECT_TRUE(LoadLineType(S(u"CENTER"), S(u"test.lin")));
    EXPECT_TRUE(LineTypeExists(S(u"center")));
    EXPECT_FALSE(LoadLineType(S(u"CENTER"), S(u"test.lin"))) << "already loaded: the host's error is swallowed";
    EXPECT_FALSE(LoadLineType(S(u"DASHED"), S(u"test.lin")));
    EXPECT_FALSE(LoadLineType(S(u"CENTER"), S(u"missing.lin")));
}

TEST_F(HostRoutines, SpaceAndUnits)
{
    EXPECT_TRUE(GetActiveSpace() == space_);
    doc_.Put(u"ActiveSpace", 0);
    EXPECT_TRUE(GetActiveSpace() == doc_.Get(u"PaperSpace"));
    EXPECT_EQ(GetMeasurement(), 1);
    doc_.Call(u"SetVariable", u"MEASUREMENT", Variant::I2(0));
    EXPECT_EQ(GetMeasurement(), 0);
}

TEST_F(HostRoutines, PointsInTheDrawing)
{
    EXPECT_TRUE(IsPointLeftOf(MakePoint(0, 0, 0), MakePoint(10, 0, 0), MakePoint(5, 1, 0)));
    EXPECT_FALSE(IsPointLeftOf(MakePoint(0, 0, 0), MakePoint(10, 0, 0), MakePoint(5, -1, 0)));
    EXPECT_FALSE(IsPointLeftOf(MakePoint(0, 0, 0), MakePoint(10, 0, 0), MakePoint(20, 0, 0))) << "on the line";
    EXPECT_TRUE(IsPointLeftOf(MakePoint(0, 0, 0), MakePoint(0, 10, 0), MakePoint(-1, 5, 0)));
    EXPECT_TRUE(IsPointLeftOf(MakePoint(10, 10, 0), MakePoint(0, 0, 0), MakePoint(5, 0, 0)));
    EXPECT_FALSE(IsPointLeftOf(MakePoint(10, 10, 0), MakePoint(0, 0, 0), MakePoint(0, 5, 0)));
    EXPECT_TRUE(EntityCenter(Line(0, 0, 10, 4)) == MakePoint(5, 2, 0));
}

TEST_F(HostRoutines, MeasuredTextsLeaveNothingBehind)
{
    // The host's rule: 0.6 x height x width factor per character.
    EXPECT_DOUBLE_EQ(MeasureTextWidth(S(u"ABC"), S(u"Standard"), 1.0, 2.5, 0), 4.5);
    EXPECT_DOUBLE_EQ(MeasureTextWidth(S(u"%%c10"), S(u"standard"), 0.5, 10, 0), 9);
    EXPECT_EQ(MeasureTextWidth(QString(), S(u"Standard"), 1, 2.5, 0), 0);
    EXPECT_THROW(MeasureTextWidth(S(u"ABC"), S(u"no such style"), 1, 2.5, 0), EOleException);
    EXPECT_EQ(space_.Get(u"Count").ToInt(), 0);
    // A delete the host refuses once is tried again, on the way out of a failure too.
    host::FailCall(QStringLiteral("Delete"), 1, host::ErrInvalidInput);
    EXPECT_DOUBLE_EQ(MeasureTextWidth(S(u"ABC"), S(u"Standard"), 1.0, 2.5, 0), 4.5);
    host::FailCall(QStringLiteral("Delete"), 1, host::ErrInvalidInput);
    EXPECT_THROW(MeasureTextWidth(S(u"ABC"), S(u"no such style"), 1, 2.5, 0), EOleException);
    EXPECT_EQ(space_.Get(u"Count").ToInt(), 0);
    // Refused for good: the error passes.
    host::FailCall(QStringLiteral("Delete"), 1, host::ErrInvalidInput);
    host::FailCall(QStringLiteral("Delete"), 1, host::ErrInvalidInput);
    EXPECT_THROW(MeasureTextWidth(S(u"ABC"), S(u"Standard"), 1.0, 2.5, 0), EOleException);
    host::ClearFaults();
}

TEST_F(HostRoutines, PickDimensionGivesNothingButADimension)
{
    Line(0, 0, 10, 0);
    Answer(host::Answer::Esc);
    EXPECT_TRUE(PickDimension().IsEmpty());
    Answer(host::Answer::Pick, {50, 50});
    EXPECT_TRUE(PickDimension().IsEmpty()) << "empty space";
    Answer(host::Answer::Pick, {5, 0});
    EXPECT_TRUE(PickDimension().IsEmpty()) << "a line";
    EXPECT_TRUE(host::Transcript().contains(S(u"Укажите размер")));
    EXPECT_FALSE(IsDimension(Line(0, 0, 1, 1)));

    const Variant dim = space_.Call(u"AddDimAligned", MakePoint(0, 20, 0), MakePoint(10, 20, 0), MakePoint(5, 25, 0));
    EXPECT_TRUE(IsDimension(dim));
    Answer(host::Answer::Pick, {5, 25});
    EXPECT_TRUE(PickDimension() == dim);
}

TEST_F(HostRoutines, XDataAndDisplayProperties)
{
    const Variant line = Line(0, 0, 10, 0);
    EXPECT_FALSE(HasXData(line, S(u"APP")));
    doc_.Get(u"RegisteredApplications").Call(u"Add", S(u"APP"));
    line.Call(u"SetXData", Variant::Shorts({1001, 1070}), Variant::Variants({Variant(u"APP"), Variant::I2(1)}));
    EXPECT_TRUE(HasXData(line, S(u"APP")));
    EXPECT_FALSE(HasXData(line, S(u"OTHER")));

    doc_.Get(u"Layers").Call(u"Add", S(u"Контур"));
    const Variant source = Line(0, 0, 1, 0);
    source.Put(u"Layer", S(u"Контур"));
    source.Put(u"Color", Variant::UI4(3));
    source.Put(u"LinetypeScale", 2.5);
    source.Put(u"Lineweight", Variant::UI4(50));
    CopyEntityProps(line, source);
    EXPECT_EQ(line.Get(u"Layer").ToString(), S(u"Контур"));
    EXPECT_EQ(line.Get(u"Color").ToInt(), 3);
    EXPECT_EQ(line.Get(u"Linetype").ToString(), source.Get(u"Linetype").ToString());
    EXPECT_DOUBLE_EQ(line.Get(u"LinetypeScale").ToDouble(), 2.5);
    EXPECT_EQ(line.Get(u"Lineweight").ToInt(), 50);
}

TEST_F(HostRoutines, TextStyleFonts)
{
    QTemporaryDir fonts;
    const QByteArray saved = qgetenv(FontsFolderVariable);
    qputenv(FontsFolderVariable, QFile::encodeName(fonts.path()));
    // A TrueType file with only what the name reader needs: its full name "Тест Курсив".
    QByteArray ttf = QByteArray::fromHex("000100000001000000000000"
                                         "6e616d65000000000000001c00000000"
                                         "000000010012"
                                         "000300010409000400160000");
    for (QChar c : S(u"Тест Курсив"))
        ttf.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    ASSERT_TRUE(ShxFontBuilder::Write(fonts.filePath(QStringLiteral("Test.TTF")), ttf));

    const Variant style = doc_.Get(u"TextStyles").Call(u"Add", S(u"Style"));
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"txt", u"txt.shx"},  {u"gost.SHX", u"gost.SHX"}, {u"test.ttf", u"Тест Курсив"},
        {u"missing.ttf", u""}, {u"Test.TTF", u"Тест Курсив"}, {u"/usr/share/fonts/x.ttf", u""},
        {u"", u""},
    };
    for (auto [file, name] : cases) {
        style.Put(u"FontFile", S(file));
        EXPECT_EQ(GetTextStyleFontName(S(u"style")), S(name)) << S(file).toStdString();
    }
    EXPECT_THROW(GetTextStyleFontName(S(u"no such style")), EOleException);
    saved.isNull() ? qunsetenv(FontsFolderVariable) : qputenv(FontsFolderVariable, saved);
}

} // namespace
