#pragma once
// Shared constants: the enumerations stored by position in the options file and in XData records, the
// records passed between the dimension tools, and the fixed tables of drawing scales and title-block tags.

#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>

// ---- Option enumerations (stored by ordinal) --------------------------------------------------------

enum TSectSymbol : quint8 { ssNone, ssTurned, ssUnfolded };
enum THoleShape : quint8 { hsSimple, hsChamfer, hsStepped };
enum TBreakKind : quint8 { bkSingle, bkDouble, bkPocket, bkFree };
enum TLeaderKind : quint8 { lkNone, lkSolder, lkGlue, lkStraightClip, lkAngleClip, lkSew };
enum TSectKind : quint8 { skSection, skView, skMark };
enum TLabelingKind : quint8 { lkLabeling, lkStamping };
enum TRoughSurfaceLay : quint8 {
    rslNone,
    rslParallel,
    rslPerpendicular,
    rslCrossAngular,
    rslMultidirectional,
    rslCircular,
    rslRadial,
    rslPoint
};
enum TRoughMachining : quint8 { rmNone, rmMachining, rmWithoutMachining };
enum TRoughFeatures : quint8 { rfNone, rfLeader, rfRotate, rfCorner };

// ---- Fits -----------------------------------------------------------------------------------------

enum TFeaturesKind { fkHole, fkShaft, fkAsm };

// A set of TFeaturesKind.
class TFeaturesKinds {
public:
    constexpr TFeaturesKinds(std::initializer_list<TFeaturesKind> kinds)
    {
        for (TFeaturesKind k : kinds)
            FBits |= 1u << k;
    }
    constexpr bool Has(TFeaturesKind kind) const { return (FBits >> kind) & 1u; }

private:
    unsigned FBits = 0;
};

// A tolerance class of a hole or a shaft, or a fit of both, with its deviations at the nominal size.
struct TFitRec {
    double Value = 0;       // nominal size the deviations were looked up for
    unsigned Precision = 0; // decimals of the nominal size
    TFeaturesKind Kind = fkHole;
    QString HoleTolCls; // deviation and grade, e.g. H7
    double HoleUpDev = 0;
    double HoleDownDev = 0;
    int HoleDevID = 0;
    int HoleGradeID = 0;
    QString ShaftTolCls;
    double ShaftUpDev = 0;
    double ShaftDownDev = 0;
    int ShaftDevID = 0;
    int ShaftGradeID = 0;
};

// ---- Dimension texts --------------------------------------------------------------------------------

// The signs of a dimension text's three sign slots (stored by ordinal in the dimension's record).
enum TSymbolKind : quint8 { skNone, skDiameter, skDegree, skPlusMinus, skMetric, skRadius, skOther };
inline constexpr int SymbolKindHigh = skOther;
enum TBracketKind : quint8 { bkNone, bkRound, bkSquare };
inline constexpr int BracketKindHigh = bkSquare;

// A sign slot: the kind, the font file the sign is taken from and, for skOther, its character code.
struct TSymbol {
    TSymbolKind Kind = skNone;
    QString Font;
    int Number = 0;
    friend bool operator==(const TSymbol&, const TSymbol&) = default;
};

// One kind's menu caption, its character in a TrueType font, its shape in an SHX font and its MText code.
struct TSymbolRec {
    const char16_t* Caption;
    char16_t TtfChar;
    char16_t ShxShape;
    const char* MTextCode;
};
extern const std::array<TSymbolRec, SymbolKindHigh + 1> SymbolTable;

// The brackets around a dimension text, by kind and side (opening, closing); bkNone has none.
inline constexpr char16_t BracketChars[BracketKindHigh + 1][2] = {{0, 0}, {u'(', u')'}, {u'[', u']'}};

// An item of the dimension editor's insert menus: Caption "-" is a separator; Index is the sign slot the
// item sets (-1 none) and CharNum the character of that sign.
struct TMenuItemRec {
    QString Caption;
    QString Insert;
    qint16 Index = -1;
    quint16 CharNum = 0;
};

// ---- Fixed tables ---------------------------------------------------------------------------------

// The drawing scales offered by the section caption and the title block, in this order.
extern const QStringList DrawingScales;

// The attribute tags of a sheet format's title block, indexed 1..55 (index 0 is unused); tags are
// compared without regard to case.
constexpr int TitleBlockTagCount = 55;
extern const std::array<const char*, TitleBlockTagCount + 1> TitleBlockTags;
// The index 1..55 of a tag, or 0 when it is none of them.
int TitleBlockTagIndex(const QString& Tag);
