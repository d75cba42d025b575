// The dimension text composed from its parts, and the texts of fits and deviations.
#include "core/FormatSettings.h"
#include "core/VeldorOptions.h"
#include "dimtext/DimAssistant.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a QString from a UTF-16 literal, so expected texts can hold Cyrillic.
QString S(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// A model with a measured value of 25.00 in a style font "simplex.shx", and an open options object.
class DimCompose : public ::testing::Test {
protected:
    // The options object writes its ini file into the temporary directory. ValueText and Value are
    // equal, so an untouched record composes to the bare "<>" placeholder. All four sign slots are
    // reset to the style font, and the global decimal separator is saved for TearDown.
    void SetUp() override
    {
        VeldorOpt = new TVeldorOpt(dir.filePath(QStringLiteral("Veldor.ini")));
        DimText = TDimTextRec();
        DimText.DecSep = QStringLiteral(".");
        DimText.StyleFont = QStringLiteral("simplex.shx");
        DimText.ValueText = QStringLiteral("25.00");
        DimText.Value = DimText.ValueText;
        for (int slot = 0; slot < 4; ++slot)
            ResetSymbol(slot);
        savedSeparator = FormatSettings().DecimalSeparator;
    }
    void TearDown() override
    {
        // Restores the process-wide separator, which
        // DeviationsUseTheDimensionsSeparatorUnderAnyLocale changes.
        FormatSettings().DecimalSeparator = savedSeparator;
        delete VeldorOpt;
        VeldorOpt = nullptr;
        // DimText is a global record, so it is reset to keep values from leaking into the next
        // test.
        DimText = TDimTextRec();
    }
    QTemporaryDir dir;
    QChar savedSeparator;
};

// Every part filled: brackets, prefix, three signs, a typed value, suffix, tolerance, deviations,
// notes and a text under the line.
void AllParts(TDimTextRec& m)
{
    // Every part is given a distinct value, so the expected strings in
    // BuildsTheOverrideFromItsParts show where each part lands and what separates it from the
    // next.
    m.BracketKind = bkRound;
    m.Prefix = QStringLiteral("2x");
    m.Symbols[0].Kind = skDiameter;
    m.Value = QStringLiteral("25");
    m.Symbols[1] = {skOther, QStringLiteral("simplex.shx"), 0x2300};
    m.Suffix = QStringLiteral("h");
    m.Symbols[2].Kind = skPlusMinus;
    m.Tolerance = QStringLiteral("0.1");
    m.UpDev = QStringLiteral("+0.2");
    m.DownDev = QStringLiteral("-0.1");
    m.TolView = 4;
    m.Notes = QStringLiteral("N");
    m.DownText = QStringLiteral("D");
}

// `spaces` goes into DimEdit.Spaces. An empty `setup` keeps the fixture's record, which composes
// to the measured value.
struct ComposeCase {
    const char* name;
    int spaces;
    std::function<void(TDimTextRec&)> setup;
    const char16_t* expected;
};

TEST_F(DimCompose, BuildsTheOverrideFromItsParts)
{
    // Round brackets are enlarged with \H1.5x, while square ones stay plain. Deviations and notes
    // are stacked at \H0.6x, and notes and the text under the line (\X) come after the closing
    // bracket. A value equal to ValueText, or an empty value, becomes "<>".
    const ComposeCase cases[] = {
        {"measured value, default spaces: one trailing space", 189, {}, u"<> "},
        {"measured value, no spaces", 0, {}, u"<>"},
        {"measured value, every space", 255, {}, u"<> "},
        {"sign 0 first never starts with a space", 189, [](TDimTextRec& m) { m.Symbols[0].Kind = skDiameter; },
         u"%%c<> "},
        {"all parts, no spaces", 0, AllParts,
         u"{\\H1.5x;(}2x%%c25\\U+2300h%%p0.1{\\H0.6x;\\S+0.2^-0.1;}{\\H1.5x;)}{\\H0.6x;\\SN^;}\\XD"},
        {"all parts, default spaces", 189, AllParts,
         u"{\\H1.5x;(}2x %%c25 \\U+2300 h %%p 0.1{\\H0.6x;\\S+0.2^-0.1;}{\\H1.5x;)} {\\H0.6x;\\SN^;}\\XD"},
        {"all parts, every space", 255, AllParts,
         u"{\\H1.5x;(}2x %%c 25 \\U+2300 h %%p 0.1 {\\H0.6x;\\S+0.2^-0.1;}{\\H1.5x;)} {\\H0.6x;\\SN^;}\\XD"},
        {"square brackets without deviations", 189, [](TDimTextRec& m) { m.BracketKind = bkSquare; }, u"[ <> ] "},
        {"round brackets without deviations, no spaces", 0, [](TDimTextRec& m) { m.BracketKind = bkRound; }, u"(<>)"},
        {"upper deviation alone at the default scale", 0, [](TDimTextRec& m) { m.UpDev = QStringLiteral("+0.021"); },
         u"<>{\\H0.6x;\\S+0.021^;}"},
        {"lower deviation alone", 0, [](TDimTextRec& m) { m.DownDev = QStringLiteral("-0.1"); },
         u"<>{\\H0.6x;\\S^-0.1;}"},
        {"view 0 keeps the caret", 0,
         [](TDimTextRec& m) {
             // View 0 still stacks a lone upper deviation as "up^" with an empty lower part.
             m.UpDev = QStringLiteral("+0.021");
             m.TolView = 0;
         },
         u"<>{\\H0.6x;\\S+0.021^;}"},
        {"view 1 keeps the caret", 0,
         [](TDimTextRec& m) {
             m.UpDev = QStringLiteral("+0.021");
             m.TolView = 1;
         },
         u"<>{\\H0.6x;\\S+0.021^;}"},
        {"view 2 stacks the classes as a fraction", 0,
         [](TDimTextRec& m) {
             // In view 2 the two classes are stacked with '/' instead of '^'.
             m.UpDev = QStringLiteral("H7");
             m.DownDev = QStringLiteral("g6");
             m.TolView = 2;
         },
         u"<>{\\H0.6x;\\SH7/g6;}"},
        {"view 3 keeps the caret", 0,
         [](TDimTextRec& m) {
             // View 3 writes the tolerance inline, with no stacking or scale.
             m.Tolerance = QStringLiteral("H7/g6");
             m.TolView = 3;
         },
         u"<>H7/g6"},
        {"view 4 keeps the caret", 0,
         [](TDimTextRec& m) {
             m.UpDev = QStringLiteral("+0.021");
             m.TolView = 4;
         },
         u"<>{\\H0.6x;\\S+0.021^;}"},
        {"view 5 puts the deviations in brackets", 0,
         [](TDimTextRec& m) {
             // View 5 puts the stacked deviations in parentheses directly after the suffix.
             m.Suffix = QStringLiteral("H7");
             m.UpDev = QStringLiteral("+0.021");
             m.TolView = 5;
         },
         u"<>H7({\\H0.6x;\\S+0.021^;})"},
        {"view 5 with brackets around stacked deviations", 0,
         [](TDimTextRec& m) {
             m.BracketKind = bkRound;
             m.UpDev = QStringLiteral("+0.021");
             m.TolView = 5;
         },
         u"{\\H1.5x;(}<>({\\H0.6x;\\S+0.021^;}){\\H1.5x;)}"},
        {"symmetric class in brackets, no spaces", 0,
         [](TDimTextRec& m) {
             // The typed value 20 differs from the measured "25.00", so it is written as is. In
             // view 5 the symmetric tolerance goes into parentheses as "(%%p0.0065)".
             m.Value = QStringLiteral("20");
             m.Suffix = QStringLiteral("js6");
             m.Symbols[2].Kind = skPlusMinus;
             m.Tolerance = QStringLiteral("0.0065");
             m.TolView = 5;
         },
         u"20js6(%%p0.0065)"},
        {"symmetric class in brackets, default spaces", 189,
         [](TDimTextRec& m) {
             m.Value = QStringLiteral("20");
             m.Suffix = QStringLiteral("js6");
             m.Symbols[2].Kind = skPlusMinus;
             m.Tolerance = QStringLiteral("0.0065");
             m.TolView = 5;
         },
         u"20 js6( %%p 0.0065) "},
        {"symmetric tolerance outside view 5 has no brackets", 0,
         [](TDimTextRec& m) {
             m.Suffix = QStringLiteral("js6");
             m.Symbols[2].Kind = skPlusMinus;
             m.Tolerance = QStringLiteral("0.0065");
             m.TolView = 4;
         },
         u"<>js6%%p0.0065"},
        {"other sign in its own font", 0,
         [](TDimTextRec& m) {
             // A sign whose font differs from the style font gets a font switch inside braces
             // around its \U+ code. The hex is lowercase and padded to four digits: 0x3A9 becomes
             // 03a9.
             m.Symbols[0] = {skOther, QStringLiteral("isocp.shx"), 0x3A9};
         },
         u"{\\Fisocp.shx;\\U+03a9}<>"},
        {"other sign in the style font, any case", 0,
         [](TDimTextRec& m) {
             // The font names are compared without case, so no switch is written.
             m.Symbols[0] = {skOther, QStringLiteral("SIMPLEX.SHX"), 0x3A9};
         },
         u"\\U+03a9<>"},
        {"other sign above four hex digits", 0,
         [](TDimTextRec& m) {
             // Codes above 0xFFFF print all their hex digits, so 0x1F600 becomes 1f600.
             m.Symbols[2] = {skOther, QStringLiteral("simplex.shx"), 0x1F600};
         },
         u"<>\\U+1f600"},
        {"metric and radius signs", 0,
         [](TDimTextRec& m) {
             m.Symbols[0].Kind = skMetric;
             m.Symbols[1].Kind = skRadius;
             m.Symbols[2].Kind = skDegree;
         },
         u"M<>R%%d"},
        {"typed value equal to the measured text is the measured value", 0,
         [](TDimTextRec& m) { m.Value = QStringLiteral("25.00"); }, u"<>"},
        {"typed placeholder", 0, [](TDimTextRec& m) { m.Value = QStringLiteral("<>"); }, u"<>"},
        {"empty value", 0, [](TDimTextRec& m) { m.Value.clear(); }, u"<>"},
        {"diameter code with the placeholder typed as the value", 0,
         [](TDimTextRec& m) { m.Value = QStringLiteral("%%c<>"); }, u"%%c<>"},
        {"user text is never a pattern", 0,
         [](TDimTextRec& m) {
             // Percent signs, %1 and braces pass through literally, so the parts are never used as
             // format patterns.
             m.Prefix = QStringLiteral("50%s%1\\{");
             m.Value = QStringLiteral("%d %2");
             m.Suffix = QStringLiteral("}%%");
             m.Notes = QStringLiteral("%s");
         },
         u"50%s%1\\{%d %2}%%{\\H0.6x;\\S%s^;}"},
        {"notes only after the closing bracket", 189,
         [](TDimTextRec& m) {
             m.BracketKind = bkSquare;
             m.Notes = QStringLiteral("3 отв.");
         },
         u"[ <> ] {\\H0.6x;\\S3 отв.^;}"},
        {"text under the line", 0, [](TDimTextRec& m) { m.DownText = QStringLiteral("A-A"); }, u"<>\\XA-A"},
    };
    for (const ComposeCase& c : cases) {
        // Spaces is set before `setup`, so that a case can still change it.
        VeldorOpt->DimEdit.Spaces = quint8(c.spaces);
        if (c.setup)
            c.setup(DimText);
        EXPECT_EQ(BuildDimText(), S(c.expected)) << c.name;
        // DimText and VeldorOpt are globals that each case changes, so the fixture is rebuilt
        // before the next case.
        TearDown();
        SetUp();
    }
}

TEST_F(DimCompose, DeviationsTextFollowsTheLastComposition)
{
    // BuildDimText also stores the deviations part in DeviationsText. A later call with no
    // deviations empties it.
    DimText.UpDev = QStringLiteral("+0.1");
    BuildDimText();
    EXPECT_EQ(DimText.DeviationsText, QStringLiteral("{\\H0.6x;\\S+0.1^;}"));
    DimText.UpDev.clear();
    BuildDimText();
    EXPECT_TRUE(DimText.DeviationsText.isEmpty());
}

TEST_F(DimCompose, ScaleOfStackedTextsComesFromTheOptions)
{
    // The scale from the options is used for both the stacked deviations and the stacked notes.
    VeldorOpt->DimEdit.Scale = 0.75;
    DimText.UpDev = QStringLiteral("+0.1");
    DimText.Notes = QStringLiteral("n");
    VeldorOpt->DimEdit.Spaces = 0;
    EXPECT_EQ(BuildDimText(), QStringLiteral("<>{\\H0.75x;\\S+0.1^;}{\\H0.75x;\\Sn^;}"));
}

TEST_F(DimCompose, WithoutAnOptionsObjectTheDefaultsApply)
{
    // With no options object, the defaults give a 0.6 scale and put spaces before and after the
    // deviations.
    delete VeldorOpt;
    VeldorOpt = nullptr;
    DimText.UpDev = QStringLiteral("+0.1");
    EXPECT_EQ(BuildDimText(), QStringLiteral("<> {\\H0.6x;\\S+0.1^;} "));
}

TEST_F(DimCompose, PartsFormatHasASeparatorPerBit)
{
    const QString s = QStringLiteral("%s");
    const QString t = QStringLiteral("\t%s");
    VeldorOpt->DimEdit.Spaces = 189;
    // The format has 12 %s slots, one per part. A tab before a slot marks a space ahead of that
    // part. Under 189 one bare tab also stands between two slots.
    EXPECT_EQ(BuildPartsFormat(), s + s + t + s + t + t + t + t + s + s + u'\t' + s + s);
    VeldorOpt->DimEdit.Spaces = 0;
    EXPECT_EQ(BuildPartsFormat(), QString(s).repeated(12));
    // Spaces 2 sets bit 1 alone, which puts the only tab before the ninth slot.
    VeldorOpt->DimEdit.Spaces = 2; // bit 1: before the deviations only
    EXPECT_EQ(BuildPartsFormat(), QString(s).repeated(8) + t + s + s + s);
}

TEST_F(DimCompose, SignTextsAndKindsByCharacter)
{
    DimText.Symbols[0] = {skDiameter, QStringLiteral("simplex.shx"), 32};
    DimText.Symbols[1] = {skOther, QStringLiteral("DejaVu Sans"), 0xD8};
    // Diameter gives %%c whatever the slot's font. A TrueType sign gets a font switch to its
    // family name, and the reset slot 2 gives no text.
    EXPECT_EQ(SymbolText(0), QStringLiteral("%%c"));
    EXPECT_EQ(SymbolText(1), QStringLiteral("{\\FDejaVu Sans;\\U+00d8}"));
    EXPECT_EQ(SymbolText(2), QString());

    bool isShx = false;
    // The kind depends on the slot's font. In slot 0 (SHX) 0x2205 means diameter and 0xD8 is
    // unknown (-1). In slot 1 (a TrueType family) 0xD8 means diameter and 0x2205 is unknown.
    EXPECT_EQ(FindSymbolKindByChar(0, 0x2205, isShx), skDiameter);
    EXPECT_TRUE(isShx);
    EXPECT_EQ(FindSymbolKindByChar(0, 0xD8, isShx), -1);
    EXPECT_EQ(FindSymbolKindByChar(1, 0xD8, isShx), skDiameter);
    EXPECT_FALSE(isShx);
    EXPECT_EQ(FindSymbolKindByChar(1, 0xB1, isShx), skPlusMinus);
    EXPECT_EQ(FindSymbolKindByChar(1, u'R', isShx), skRadius);
    EXPECT_EQ(FindSymbolKindByChar(1, 0x2205, isShx), -1);
}

TEST_F(DimCompose, ResetSymbolTakesTheStyleFont)
{
    DimText.Symbols[2] = {skOther, QStringLiteral("isocp.shx"), 0x3A9};
    DimText.StyleFont = QStringLiteral("gost.shx");
    ResetSymbol(2);
    // A reset slot has no sign, the current style font and code 32.
    EXPECT_EQ(DimText.Symbols[2], (TSymbol{skNone, QStringLiteral("gost.shx"), 32}));
}

// ---- Fits --------------------------------------------------------------------------------------------

TFitRec Hole(const char* cls, double up, double down)
{
    // Only the hole side is filled. The shaft fields keep TFitRec's defaults.
    TFitRec f;
    f.Kind = fkHole;
    f.HoleTolCls = QString::fromLatin1(cls);
    f.HoleUpDev = up;
    f.HoleDownDev = down;
    return f;
}

TFitRec Shaft(const char* cls, double up, double down)
{
    TFitRec f;
    f.Kind = fkShaft;
    f.ShaftTolCls = QString::fromLatin1(cls);
    f.ShaftUpDev = up;
    f.ShaftDownDev = down;
    return f;
}

TFitRec Assembly()
{
    // An H7/g6 assembly: the hole is +0.021/0 and the shaft is -0.007/-0.020.
    TFitRec f = Hole("H7", 0.021, 0);
    f.Kind = fkAsm;
    f.ShaftTolCls = QStringLiteral("g6");
    f.ShaftUpDev = -0.007;
    f.ShaftDownDev = -0.02;
    return f;
}

// `view` is the requested view and `adapted` the view FitToStrings writes back. The four strings
// are the expected outputs.
struct FitCase {
    const char* name;
    TFitRec fit;
    int view, adapted;
    bool symmetric;
    const char *suffix, *tolerance, *up, *down;
};

TEST_F(DimCompose, FitTextsByView)
{
    // A hole or shaft cannot use views 2 or 3, so they become 5. An assembly turns views 1, 4 and
    // 5 into the 2 fraction of its classes. A symmetric ±0.0065 gives one tolerance with no up or
    // down, and view 0 clears every output.
    const FitCase cases[] = {
        {"hole, view 0", Hole("H7", 0.021, 0), 0, 0, false, "", "", "", ""},
        {"hole, class", Hole("H7", 0.021, 0), 1, 1, false, "", "H7", "", ""},
        {"hole, fraction view becomes 5", Hole("H7", 0.021, 0), 2, 5, false, "", "H7", "+0.021", ""},
        {"hole, inline view becomes 5", Hole("H7", 0.021, 0), 3, 5, false, "", "H7", "+0.021", ""},
        {"hole, deviations", Hole("H7", 0.021, 0), 4, 4, false, "", "", "+0.021", ""},
        {"hole, class and deviations", Hole("H7", 0.021, 0), 5, 5, false, "", "H7", "+0.021", ""},
        {"shaft js6, class", Shaft("js6", 0.0065, -0.0065), 1, 1, false, "", "js6", "", ""},
        {"shaft js6, deviations", Shaft("js6", 0.0065, -0.0065), 4, 4, true, "", "0.0065", "", ""},
        {"shaft js6, class and deviations", Shaft("js6", 0.0065, -0.0065), 5, 5, true, "js6", "0.0065", "", ""},
        {"shaft g6, both below", Shaft("g6", -0.007, -0.02), 4, 4, false, "", "", "-0.007", "-0.02"},
        {"both 0 are symmetric", Hole("H0", 0, 0), 4, 4, true, "", "0", "", ""},
        {"assembly, class becomes fraction", Assembly(), 1, 2, false, "", "", "H7", "g6"},
        {"assembly, fraction", Assembly(), 2, 2, false, "", "", "H7", "g6"},
        {"assembly, inline", Assembly(), 3, 3, false, "", "H7/g6", "", ""},
        {"assembly, deviations become fraction", Assembly(), 4, 2, false, "", "", "H7", "g6"},
        {"assembly, class and deviations become fraction", Assembly(), 5, 2, false, "", "", "H7", "g6"},
        {"assembly, view 0", Assembly(), 0, 0, false, "", "", "", ""},
    };
    for (const FitCase& c : cases) {
        quint8 view = quint8(c.view);
        // `symmetric` starts as the opposite of the expected value, and the strings start as "x".
        // This proves that FitToStrings writes every output, clearing those it does not use.
        bool symmetric = !c.symmetric;
        QString suffix = QStringLiteral("x"), tolerance = suffix, up = suffix, down = suffix;
        FitToStrings(c.fit, view, symmetric, suffix, tolerance, up, down);
        EXPECT_EQ(view, c.adapted) << c.name;
        EXPECT_EQ(symmetric, c.symmetric) << c.name;
        EXPECT_EQ(suffix, QLatin1String(c.suffix)) << c.name;
        EXPECT_EQ(tolerance, QLatin1String(c.tolerance)) << c.name;
        EXPECT_EQ(up, QLatin1String(c.up)) << c.name;
        EXPECT_EQ(down, QLatin1String(c.down)) << c.name;
    }
}

TEST_F(DimCompose, DeviationsUseTheDimensionsSeparatorUnderAnyLocale)
{
    // The output uses the dimension's DecSep whatever the process-wide separator, which is tried
    // as both '.' and ','.
    for (QChar locale : {u'.', u','}) {
        FormatSettings().DecimalSeparator = locale;
        DimText.DecSep = QStringLiteral(",");
        bool symmetric = false;
        QString suffix, tolerance, up, down;
        // A positive deviation gets an explicit '+'. A zero lower deviation leaves `down` empty.
        FormatDeviations(0.021, 0, symmetric, suffix, tolerance, up, down);
        EXPECT_EQ(up, QStringLiteral("+0,021"));
        EXPECT_TRUE(down.isEmpty());
        FormatDeviations(0.0065, -0.0065, symmetric, suffix, tolerance, up, down);
        EXPECT_TRUE(symmetric);
        EXPECT_EQ(tolerance, QStringLiteral("0,0065"));
        EXPECT_TRUE(up.isEmpty() && down.isEmpty());
        DimText.DecSep = QStringLiteral(".");
        // Two negative deviations are not symmetric, so each is written with its own sign.
        FormatDeviations(-0.0125, -0.0455, symmetric, suffix, tolerance, up, down);
        EXPECT_FALSE(symmetric);
        EXPECT_EQ(up, QStringLiteral("-0.0125"));
        EXPECT_EQ(down, QStringLiteral("-0.0455"));
    }
}

TEST_F(DimCompose, SymmetryAllowsAMillionth)
{
    bool symmetric = false;
    QString suffix, tolerance, up, down;
    // -0.0065005 misses symmetry by 5e-7 and still counts. -0.006502 misses by 2e-6 and does not,
    // so the allowed gap lies between the two.
    FormatDeviations(0.0065, -0.0065005, symmetric, suffix, tolerance, up, down);
    EXPECT_TRUE(symmetric);
    EXPECT_EQ(tolerance, QStringLiteral("0.0065"));
    FormatDeviations(0.0065, -0.006502, symmetric, suffix, tolerance, up, down);
    EXPECT_FALSE(symmetric);
    EXPECT_EQ(up, QStringLiteral("+0.0065"));
    EXPECT_EQ(down, QStringLiteral("-0.006502"));
}

TEST_F(DimCompose, FormatPartsTakesPartsAsText)
{
    const QString parts[] = {QStringLiteral("%s"), QStringLiteral("%1"), QStringLiteral("\\")};
    // Each %s takes the next part in order. Inserted text is not scanned again, so a part "%s"
    // stays literal, and the tab between slots is kept.
    EXPECT_EQ(FormatParts(QStringLiteral("a%sb%s\t%s%s"), parts), QStringLiteral("a%sb%1\t\\"));
}

} // namespace
