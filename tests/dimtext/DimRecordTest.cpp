// A dimension's value in its own units and the program's record in its XData, on stand-in dimensions.
#include "core/FormatSettings.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "dimtext/DimAssistant.h"
#include "support/HostSession.h"

#include <gtest/gtest.h>

#include <functional>

using namespace automation;

namespace {

QString S(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Each test runs with freshly created options and an empty DimText. The decimal separator is
// forced to '.', and the saved separator is put back in TearDown, so expected texts such as
// "25.00" do not depend on the machine's locale.
class DimRecord : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        CreateOptions();
        DimText = TDimTextRec();
        savedSeparator = FormatSettings().DecimalSeparator;
        FormatSettings().DecimalSeparator = u'.';
    }
    void TearDown() override
    {
        FormatSettings().DecimalSeparator = savedSeparator;
        DimText = TDimTextRec();
        HostSession::TearDown();
    }
    // ReadDimXData, then LoadDimensionValue, as a tool reads a picked dimension.
    static void Read(const Variant& dim)
    {
        DimText.CurDim = dim;
        ReadDimXData();
        LoadDimensionValue();
    }
    // Returns only the codes array of the dimension's XData under DimXDataAppName. The values
    // array is discarded.
    static Variant Codes(const Variant& dim)
    {
        Variant codes, values;
        dim.Call(u"GetXData", QString::fromUtf16(DimXDataAppName), Variant::ByRef(&codes), Variant::ByRef(&values));
        return codes;
    }
    QChar savedSeparator;

public:
    // A rotated dimension of 25 along x.
    Variant Linear() const { return space.Call(u"AddDimRotated", Pt(0, 0), Pt(25, 0), Pt(0, 10), 0.0); }
    // A right angle at the origin, from the two-line or the three-point member.
    Variant Angle(bool threePoint) const
    {
        // Both members get the vertex (0,0) and the ends (10,0) and (0,10), so either one measures
        // a right angle. (5,5) places the arc.
        return space.Call(threePoint ? u"AddDim3PointAngular" : u"AddDimAngular", Pt(0, 0), Pt(10, 0), Pt(0, 10),
                          Pt(5, 5));
    }
};

// One row of the value test: the dimension to make, the style properties to put on it, the
// expected shown text, and the raw Measurement.
struct ValueCase {
    const char* name;
    bool angular;
    std::function<Variant(const DimRecord&)> make;
    std::function<void(const Variant&)> setup;
    const char16_t* valueText;
    double measurement;
};

// Nothing has been written to these dimensions, so every case must come back with NoXData set,
// Value equal to ValueText, and not overridden. LinScale is -1.0 exactly for the angular cases.
TEST_F(DimRecord, ValueInTheDimensionsOwnUnits)
{
    const auto linear = [](const DimRecord& t) { return t.Linear(); };
    const auto angle = [](const DimRecord& t) { return t.Angle(false); };
    const auto angle3 = [](const DimRecord& t) { return t.Angle(true); };
    const ValueCase cases[] = {
        {"decimal, scale 1", false, linear, [](const Variant& d) { d.Put(u"PrimaryUnitsPrecision", 2); }, u"25.00", 25},
        {"decimal, scale 2 shows the scaled value", false, linear,
         [](const Variant& d) {
             d.Put(u"PrimaryUnitsPrecision", 2);
             // With scale factor 2 the shown text becomes 50.00, while Measurement stays 25.
             d.Put(u"LinearScaleFactor", 2.0);
         },
         u"50.00", 25},
        {"architectural", false, linear,
         [](const Variant& d) {
             // With precision 0, 25 units show as 2 feet 1 inch.
             d.Put(u"UnitsFormat", 4);
             d.Put(u"PrimaryUnitsPrecision", 0);
         },
         u"2'-1\"", 25},
        {"desktop decimal as decimal", false, linear,
         [](const Variant& d) {
             // This format is expected to read just like decimal: 25.0 at precision 1.
             d.Put(u"UnitsFormat", 6);
             d.Put(u"PrimaryUnitsPrecision", 1);
         },
         u"25.0", 25},
        {"comma separator on a point system", false, linear,
         [](const Variant& d) {
             d.Put(u"PrimaryUnitsPrecision", 2);
             // The dimension's own ',' wins over the '.' that the fixture put in FormatSettings.
             d.Put(u"DecimalSeparator", QStringLiteral(","));
         },
         u"25,00", 25},
        {"angle in decimal degrees: a plain number", true, angle, [](const Variant& d) { d.Put(u"TextPrecision", 2); },
         u"90.00", 90},
        {"angle in degrees, minutes, seconds", true, angle,
         [](const Variant& d) {
             d.Put(u"AngleFormat", 1);
             d.Put(u"TextPrecision", 0);
         },
         u"90°", 1.5707963267948966},
        {"angle in grads", true, angle,
         [](const Variant& d) {
             // A right angle is 100 grads, so the text is 100.0 and Measurement is 100. In decimal
             // degrees Measurement is 90, and in the degrees-minutes-seconds cases it is π/2
             // radians.
             d.Put(u"AngleFormat", 2);
             d.Put(u"TextPrecision", 1);
         },
         u"100.0", 100},
        {"three-point angle in decimal degrees", true, angle3, [](const Variant& d) { d.Put(u"TextPrecision", 2); },
         u"90.00", 90},
        {"three-point angle in degrees, minutes, seconds", true, angle3,
         [](const Variant& d) {
             d.Put(u"AngleFormat", 1);
             d.Put(u"TextPrecision", 2);
         },
         u"90°0'", 1.5707963267948966},
    };
    for (const ValueCase& c : cases) {
        const Variant dim = c.make(*this);
        c.setup(dim);
        Read(dim);
        EXPECT_EQ(DimText.ValueText, S(c.valueText)) << c.name;
        // Measurement is the unscaled value, in the units shown by the case table. It is not the
        // shown text parsed back.
        EXPECT_NEAR(DimText.Measurement, c.measurement, 1e-9) << c.name;
        EXPECT_EQ(DimText.Value, DimText.ValueText) << c.name;
        EXPECT_FALSE(DimText.ValueOverridden) << c.name;
        EXPECT_TRUE(DimText.NoXData) << c.name;
        EXPECT_EQ(DimText.LinScale == -1.0, c.angular) << c.name;
    }
}

// Each row gives a TextOverride, then the expected overridden flag, Value and BuildDimText result.
// Empty and "<>" both mean the measured value. An override equal to the measured text "25.0000"
// counts as overridden, yet it composes back to "<>".
TEST_F(DimRecord, OverrideWithoutTheRecordIsTheValue)
{
    struct {
        const char16_t* override_;
        bool overridden;
        const char16_t* value;
        const char16_t* composed;
    } cases[] = {
        {u"", false, u"25.0000", u"<>"}, {u"<>", false, u"25.0000", u"<>"},     {u"%%c<>", true, u"%%c<>", u"%%c<>"},
        {u"25", true, u"25", u"25"},     {u"25.0000", true, u"25.0000", u"<>"},
    };
    // The composed texts in the table are expected with this spacing option at 0.
    VeldorOpt->DimEdit.Spaces = 0;
    for (const auto& c : cases) {
        const Variant dim = Linear();
        dim.Put(u"TextOverride", S(c.override_));
        Read(dim);
        EXPECT_EQ(DimText.ValueOverridden, c.overridden) << S(c.override_).toStdString();
        EXPECT_EQ(DimText.Value, S(c.value)) << S(c.override_).toStdString();
        EXPECT_EQ(BuildDimText(), S(c.composed)) << S(c.override_).toStdString();
    }
}

TEST_F(DimRecord, StyleFontGoesToEverySlotWithoutTheRecord)
{
    // The Standard style gets the font "gost". The read record reports "gost.shx", and every slot
    // takes that font, with slot 0 at kind skNone and code 32.
    doc.Get(u"TextStyles").Call(u"Item", QStringLiteral("Standard")).Put(u"FontFile", QStringLiteral("gost"));
    Read(Linear());
    EXPECT_EQ(DimText.StyleFont, QStringLiteral("gost.shx"));
    for (const TSymbol& s : DimText.Symbols)
        EXPECT_EQ(s.Font, QStringLiteral("gost.shx"));
    EXPECT_EQ(DimText.Symbols[0], (TSymbol{skNone, QStringLiteral("gost.shx"), 32}));
}

// A model with every field set, as the editor leaves it.
void FillModel(TDimTextRec& m)
{
    // Every field gets a value unlike the default, so the round trip below can tell a field that
    // was read from one that was left alone.
    m.Prefix = QStringLiteral("2 отв.");
    m.Symbols[0] = {skDiameter, QStringLiteral("txt.shx"), 0x2205};
    m.Value = QStringLiteral("M10x1.5");
    m.Symbols[1] = {skOther, QStringLiteral("DejaVu Sans"), 0x3A9};
    m.Suffix = QStringLiteral("js6");
    m.Symbols[2] = {skPlusMinus, QStringLiteral("txt.shx"), 0xB1};
    m.Tolerance = QStringLiteral("0.0065");
    m.UpDev = QStringLiteral("+0.1");
    m.DownDev = QStringLiteral("-0.2");
    // Braces in the notes and a backslash in the lower text check that such characters survive
    // writing and reading unchanged.
    m.Notes = QStringLiteral("%s{}");
    m.DownText = QStringLiteral("A\\B");
    m.BracketKind = bkSquare;
    m.Fit.Kind = fkShaft;
    m.Fit.HoleDevID = 7;
    m.Fit.HoleGradeID = 8;
    // 70000 is beyond the 16-bit range and -3 is negative, so the IDs must keep their full signed
    // value.
    m.Fit.ShaftDevID = 70000;
    m.Fit.ShaftGradeID = -3;
    m.TolView = 5;
    m.Fit.HoleTolCls = QStringLiteral("H7");
    m.Fit.HoleUpDev = 0.021;
    m.Fit.HoleDownDev = 0;
    m.Fit.ShaftTolCls = QStringLiteral("js6");
    m.Fit.ShaftUpDev = 0.0065;
    m.Fit.ShaftDownDev = -0.0065;
}

// Compares every field that FillModel sets. Only slots 0 to 2 are compared.
void ExpectSameRecord(const TDimTextRec& a, const TDimTextRec& b)
{
    EXPECT_EQ(a.Prefix, b.Prefix);
    EXPECT_EQ(a.Value, b.Value);
    EXPECT_EQ(a.Suffix, b.Suffix);
    EXPECT_EQ(a.Tolerance, b.Tolerance);
    EXPECT_EQ(a.UpDev, b.UpDev);
    EXPECT_EQ(a.DownDev, b.DownDev);
    EXPECT_EQ(a.Notes, b.Notes);
    EXPECT_EQ(a.DownText, b.DownText);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.Symbols[i], b.Symbols[i]) << "slot " << i;
    EXPECT_EQ(a.BracketKind, b.BracketKind);
    EXPECT_EQ(a.TolView, b.TolView);
    EXPECT_EQ(a.Fit.Kind, b.Fit.Kind);
    EXPECT_EQ(a.Fit.HoleDevID, b.Fit.HoleDevID);
    EXPECT_EQ(a.Fit.HoleGradeID, b.Fit.HoleGradeID);
    EXPECT_EQ(a.Fit.ShaftDevID, b.Fit.ShaftDevID);
    EXPECT_EQ(a.Fit.ShaftGradeID, b.Fit.ShaftGradeID);
    EXPECT_EQ(a.Fit.HoleTolCls, b.Fit.HoleTolCls);
    EXPECT_EQ(a.Fit.HoleUpDev, b.Fit.HoleUpDev);
    EXPECT_EQ(a.Fit.HoleDownDev, b.Fit.HoleDownDev);
    EXPECT_EQ(a.Fit.ShaftTolCls, b.Fit.ShaftTolCls);
    EXPECT_EQ(a.Fit.ShaftUpDev, b.Fit.ShaftUpDev);
    EXPECT_EQ(a.Fit.ShaftDownDev, b.Fit.ShaftDownDev);
}

// The filled model is written, and each of the DimXDataCount codes is checked against a fixed
// table. The record is then read into a cleared record whose fit kind differs from the written
// one.
TEST_F(DimRecord, WrittenRecordHasTheTablesCodesAndReadsBackEqual)
{
    const Variant dim = Linear();
    DimText.CurDim = dim;
    FillModel(DimText);
    const TDimTextRec written = DimText;
    WriteDimXData(dim);

    // Per this table, the sign kinds at items 4, 8 and 12 and the kinds at 20, 21 and 26 are 1070.
    // The items at 6, 10, 14 and 22 to 25 are 1071, and the deviations at 28, 29, 31 and 32 are
    // 1040. Items 1 and 33 are both 1002.
    const std::vector<std::int16_t> expected = {1001, 1002, 1070, 1000, 1070, 1000, 1071, 1000, 1070, 1000, 1071, 1000,
                                                1070, 1000, 1071, 1000, 1000, 1000, 1000, 1000, 1070, 1070, 1071, 1071,
                                                1071, 1071, 1070, 1000, 1040, 1040, 1000, 1040, 1040, 1002};
    const Variant codes = Codes(dim);
    ASSERT_EQ(codes.ArrayData().Length(), DimXDataCount);
    for (int i = 0; i < DimXDataCount; ++i)
        EXPECT_EQ(codes.Element(i).ToInt(), expected[i]) << "item " << i;

    DimText = TDimTextRec();
    // The written kind is fkShaft, so ending with fkShaft proves the kind came from the record.
    DimText.Fit.Kind = fkHole;
    Read(dim);
    EXPECT_FALSE(DimText.NoXData);
    // Overridden, because the Value "M10x1.5" is not the measured text.
    EXPECT_TRUE(DimText.ValueOverridden);
    ExpectSameRecord(DimText, written);
}

// A Value equal to the measured text is written as "<>" at item 7. After the scale changes, the
// next read therefore shows 50.0000 and not the stored 25.0000.
TEST_F(DimRecord, MeasuredValueIsStoredAsPlaceholderAndFollowsTheGeometry)
{
    const Variant dim = Linear();
    Read(dim);
    ASSERT_EQ(DimText.Value, QStringLiteral("25.0000"));
    WriteDimXData(dim);
    Variant codes, values;
    dim.Call(u"GetXData", QString::fromUtf16(DimXDataAppName), Variant::ByRef(&codes), Variant::ByRef(&values));
    EXPECT_EQ(values.Element(7).ToString(), QStringLiteral("<>"));

    dim.Put(u"LinearScaleFactor", 2.0); // the shown value changes
    Read(dim);
    EXPECT_EQ(DimText.Value, QStringLiteral("50.0000"));
    EXPECT_FALSE(DimText.ValueOverridden);
}

TEST_F(DimRecord, ShortRecordResetsTextsAndBracketsButKeepsFitAndView)
{
    const Variant dim = Linear();
    DimText.CurDim = dim;
    FillModel(DimText);
    Variant codes, values;
    BuildDimXDataArrays(codes, values);
    std::vector<std::int16_t> shortCodes;
    std::vector<Variant> shortValues;
    // The first 20 items end at DownText, index 19. The brackets at 20 and the fit and view items
    // after them are absent from the stored record.
    for (int i = 0; i < 20; ++i) {
        shortCodes.push_back(std::int16_t(codes.Element(i).ToInt()));
        shortValues.push_back(values.Element(i));
    }
    dim.Call(u"SetXData", Variant::Shorts(shortCodes), Variant::Variants(shortValues));

    const TDimTextRec before = DimText;
    // Reading the short record sets the texts up to DownText and resets BracketKind to bkNone.
    // TolView and the fit fields keep the values they had before the read.
    Read(dim);
    EXPECT_FALSE(DimText.NoXData);
    EXPECT_EQ(DimText.DownText, before.DownText); // index 19, the last one read
    EXPECT_EQ(DimText.BracketKind, bkNone);
    EXPECT_EQ(DimText.TolView, before.TolView);
    EXPECT_EQ(DimText.Fit.ShaftTolCls, before.Fit.ShaftTolCls);
    EXPECT_EQ(DimText.Fit.ShaftDevID, before.Fit.ShaftDevID);
}

// One dimension gets a record with round brackets and a prefix and is read back. A second
// dimension without a record is then read, and its brackets and prefix come back cleared, not
// carried over from the first.
TEST_F(DimRecord, DimensionWithoutRecordKeepsNoBracketsOfTheLastOne)
{
    const Variant marked = Linear();
    DimText.CurDim = marked;
    DimText.BracketKind = bkRound;
    DimText.Prefix = QStringLiteral("x");
    WriteDimXData(marked);
    Read(marked);
    ASSERT_EQ(DimText.BracketKind, bkRound);
    Read(Linear());
    EXPECT_TRUE(DimText.NoXData);
    EXPECT_EQ(DimText.BracketKind, bkNone);
    EXPECT_TRUE(DimText.Prefix.isEmpty());
}

// Two guards are checked in turn: a null dimension, then a null AcadApp. After both, NoXData is
// set and the dimension has no XData. AcadApp is put back before the final check.
TEST_F(DimRecord, NothingIsReadOrWrittenWithoutHostOrDimension)
{
    const Variant dim = Linear();
    WriteDimXData(Variant());
    DimText.CurDim = Variant();
    ReadDimXData();
    EXPECT_TRUE(DimText.NoXData);
    const Variant app = AcadApp;
    AcadApp = Variant();
    WriteDimXData(dim);
    DimText.CurDim = dim;
    ReadDimXData();
    EXPECT_TRUE(DimText.NoXData);
    AcadApp = app;
    EXPECT_FALSE(HasXData(dim, QString::fromUtf16(DimXDataAppName)));
}

// Values by index for ReadDimXDataArrays: the record as written, with one item changed.
Variant RecordValues(int index, Variant value)
{
    // The arrays are built from the current DimText, and every value is copied except the one at
    // index. Only the values are returned, to be paired with codes built from the same model.
    Variant codes, values;
    BuildDimXDataArrays(codes, values);
    std::vector<Variant> v;
    for (int i = 0; i < DimXDataCount; ++i)
        v.push_back(i == index ? value : values.Element(i));
    return Variant::Variants(std::move(v));
}

// Each case corrupts one item: an ordinal out of range for a kind or for the view, a word where a
// number or a deviation goes, an array where a text goes, 1e12 for an ID, or an error variant for
// a kind. Every case must raise EVariantError.
TEST_F(DimRecord, DamagedRecordsRaiseTheConversionError)
{
    struct {
        const char* name;
        int index;
        Variant value;
    } cases[] = {
        {"sign kind 7", 4, Variant::I2(7)},
        {"sign kind -1", 8, Variant::I2(-1)},
        {"bracket kind 3", 20, Variant::I2(3)},
        {"fit kind 3", 21, Variant::I2(3)},
        {"view 6", 26, Variant::I2(6)},
        {"a word for a number", 6, Variant(QStringLiteral("abc"))},
        {"a word for a deviation", 28, Variant(QStringLiteral("plus"))},
        {"an array for a text", 3, Variant::Doubles({1, 2})},
        {"a number too large for an ID", 22, Variant(1e12)},
        {"an error value for a kind", 12, Variant::Error(DISP_E_PARAMNOTFOUND)},
    };
    Variant codes, values;
    FillModel(DimText);
    BuildDimXDataArrays(codes, values);
    for (const auto& c : cases) {
        EXPECT_THROW(ReadDimXDataArrays(codes, RecordValues(c.index, c.value)), EVariantError) << c.name;
    }
    // Through the host too: an ordinal out of its type is stored and refused on reading.
    const Variant dim = Linear();
    // The host stores view 9 as given. Reading it throws EVariantTypeCastError, and NoXData stays
    // true.
    dim.Call(u"SetXData", codes, RecordValues(26, Variant::I2(9)));
    DimText.CurDim = dim;
    EXPECT_THROW(ReadDimXData(), EVariantTypeCastError);
    EXPECT_TRUE(DimText.NoXData);
}

// Only the indexes present in both arrays are walked. With 8 values, index 7 sets Value and the
// Suffix after it stays empty. With 5 codes and 60 numbers, only 5 items are read: 3 becomes the
// text "3" at index 3, and kind 3 at index 4 gives skPlusMinus.
TEST_F(DimRecord, ArraysOfOtherShapesReadOnlyTheIndexesBothHave)
{
    FillModel(DimText);
    Variant codes, values;
    BuildDimXDataArrays(codes, values);
    DimText = TDimTextRec();
    // Fewer values than codes: the walk stops at the last value.
    std::vector<Variant> few;
    for (int i = 0; i < 8; ++i)
        few.push_back(values.Element(i));
    EXPECT_TRUE(ReadDimXDataArrays(codes, Variant::Variants(few)));
    EXPECT_EQ(DimText.Value, QStringLiteral("M10x1.5"));
    EXPECT_TRUE(DimText.Suffix.isEmpty());
    // More values than codes, and values that are numbers where texts were: read as texts.
    std::vector<std::int16_t> fewCodes(5, 1000);
    std::vector<Variant> numbers(60, Variant(3));
    EXPECT_TRUE(ReadDimXDataArrays(Variant::Shorts(fewCodes), Variant::Variants(numbers)));
    EXPECT_EQ(DimText.Prefix, QStringLiteral("3"));
    EXPECT_EQ(DimText.Symbols[0].Kind, skPlusMinus);
    // Empty arrays or no arrays: nothing read.
    EXPECT_FALSE(ReadDimXDataArrays(Variant(), values));
    EXPECT_FALSE(ReadDimXDataArrays(codes, Variant::Variants({})));
    EXPECT_FALSE(ReadDimXDataArrays(QStringLiteral("x"), values));
}

TEST_F(DimRecord, KindCaptions)
{
    // Every dimension member of the host maps to a caption. A line is not a dimension and gives an
    // empty string.
    EXPECT_EQ(DimKindCaption(Linear()), S(u"Линейный"));
    EXPECT_EQ(DimKindCaption(space.Call(u"AddDimAligned", Pt(0, 0), Pt(10, 5), Pt(0, 10))), S(u"Линейный"));
    EXPECT_EQ(DimKindCaption(Angle(false)), S(u"Угловой"));
    EXPECT_EQ(DimKindCaption(Angle(true)), S(u"Угловой"));
    EXPECT_EQ(DimKindCaption(space.Call(u"AddDimDiametric", Pt(0, 0), Pt(10, 0), 2.0)), S(u"Диаметр"));
    EXPECT_EQ(DimKindCaption(space.Call(u"AddDimRadial", Pt(0, 0), Pt(10, 0), 2.0)), S(u"Радиус"));
    EXPECT_EQ(DimKindCaption(space.Call(u"AddDimOrdinate", Pt(5, 5), Pt(5, 15), true)), S(u"Ординатный"));
    EXPECT_EQ(DimKindCaption(space.Call(u"AddDimArc", Pt(0, 0), Pt(10, 0), Pt(0, 10), Pt(8, 8))), S(u"Длина дуги"));
    EXPECT_EQ(DimKindCaption(space.Call(u"AddDimRadialLarge", Pt(0, 0), Pt(10, 0), Pt(20, 20), Pt(15, 5), 0.5)),
              S(u"Радиус с изломом"));
    EXPECT_EQ(DimKindCaption(space.Call(u"AddLine", Pt(0, 0), Pt(1, 1))), QString());
}

TEST_F(DimRecord, HostRefusalsPassToTheCaller)
{
    const Variant dim = Linear();
    DimText.CurDim = dim;
    // Each host failure set up here must reach the caller as EOleException, from reading XData,
    // loading the value and writing XData.
    host::FailCall(QStringLiteral("GetXData"), 1, host::ErrInvalidInput);
    EXPECT_THROW(ReadDimXData(), EOleException);
    host::FailCall(QStringLiteral("RealToString"), 1, host::ErrInvalidInput);
    EXPECT_THROW(LoadDimensionValue(), EOleException);
    host::FailCall(QStringLiteral("SetXData"), 1, host::ErrInvalidInput);
    EXPECT_THROW(WriteDimXData(dim), EOleException);
}

} // namespace
