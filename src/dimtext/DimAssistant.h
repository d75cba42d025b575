#pragma once
// The model of one dimension text while a dimension tool works on it: the dimension's value in its own
// units and decimal separator, the program's record in the dimension's XData, the MText override
// composed from the text's parts with tolerances, fits and signs, and the previews of the signs.
//
// One model per process (DimText). A tool sets DimText.CurDim, then reads what it needs:
//     DimText.CurDim = dim;
//     ReadDimXData();          // the text's parts from the record (or emptied parts without one)
//     LoadDimensionValue();    // the measured value, format, style font; Value from the override
//     ... edit the parts ...
//     dim.Put(u"TextOverride", BuildDimText());
//     WriteDimXData(dim);
// Host refusals pass to the caller. A record with a value of the wrong type, or an ordinal outside its
// type, raises automation::EVariantTypeCastError. BuildDimText, NotesText and BuildPartsFormat read the
// DimEdit options of VeldorOpt (their defaults when no options object is open) through DimTextOptions.
//
// This header and the composition and XData code include no widget header.

#include "automation/Automation.h"
#include "core/VeldorConst.h"

#include <QString>

#include <array>
#include <functional>
#include <span>

class QAction;
class QPainter;
class QRect;
class TulxEditPopupMenu;

// The application name of the record.
inline constexpr const char16_t* DimXDataAppName = u"DIM0-4DEA-B040-D2F8ED94A83A";
// The record has exactly this many items (application name and braces included).
inline constexpr int DimXDataCount = 34;

struct TDimTextRec {
    automation::Variant CurDim; // the dimension read from and written to
    QString DecSep;             // its DecimalSeparator; the first character separates every number
    double Measurement = 0;     // its Measurement; an angle in the unit of its angle format
    double LinScale = 0;        // its LinearScaleFactor; -1 for an angular dimension
    int UnitsFmt = 0;           // the units format the value was formatted with
    int Prec = 0;               // the precision the value was formatted with
    QString ValueText;          // the value as the dimension shows it
    bool NoXData = false;       // the dimension carries no record
    bool ValueOverridden = false;
    QString StyleFont; // font file of the dimension's text style ("simplex.shx" or a TrueType name)
    QString FitsDbPath;
    QString Prefix, Value, Suffix, Tolerance, UpDev, DownDev, Notes, DownText;
    std::array<TSymbol, 4> Symbols; // slots 0..2 are used; slot 3 only receives the style font
    TBracketKind BracketKind = bkNone;
    QString DeviationsText; // the stacked deviations as BuildDimText last composed them
    TFitRec Fit;
    quint8 TolView = 0; // 0..5, see FitToStrings
};

extern TDimTextRec& DimText;

// What composition takes from the options: the spacing flags and the height factor of stacked texts as
// MText writes it.
struct TDimTextOptions {
    quint8 Spaces;
    QString ScaleStr;
};
// The DimEdit group of the open options object, or its defaults when none is open.
TDimTextOptions DimTextOptions();

// The editor's caption of the dimension's kind; empty for a kind it does not name.
QString DimKindCaption(const automation::Variant& Dim);
// Reads value, format and style of CurDim into the model.
void LoadDimensionValue();
// The slot gets kind skNone, font StyleFont, number 32.
void ResetSymbol(int Slot);
// Empties the text parts, the brackets and slots 0..2, then reads CurDim's record. A shorter record
// leaves the fields after it as they were.
void ReadDimXData();
// The record's fields from the code and value arrays GetXData returned (what ReadDimXData does once it
// has them); false when either is empty.
bool ReadDimXDataArrays(const automation::Variant& Codes, const automation::Variant& Values);
// The two arrays of the record of the model, as WriteDimXData passes them to SetXData.
void BuildDimXDataArrays(automation::Variant& Codes, automation::Variant& Values);
// Writes the record onto Dim; nothing when the host or Dim is empty.
void WriteDimXData(const automation::Variant& Dim);

// The MText override of the model; also sets DeviationsText.
QString BuildDimText();
QString BracketText(bool Opening);
QString SymbolText(int Slot);
// Value when it is typed (not empty, not "<>", not the measured text); "<>" otherwise.
QString ValueOrPlaceholder();
// The tolerance part; a class with a symmetric tolerance in brackets appends "(" to Parts[5].
QString ToleranceText(std::span<QString> Parts);
QString NotesText();
QString DownTextCode();
// The format of the twelve parts: "%s" per part, TABs where the options put a space.
QString BuildPartsFormat();
// Fills each "%s" of Format with the next part: the parts are taken as text, never as a format.
QString FormatParts(const QString& Format, std::span<const QString> Parts);

// Tolerance views: 0 none, 1 class (20H7), 2 stacked hole/shaft classes, 3 inline "H7/g6",
// 4 deviations (or the plus-minus number), 5 class with the deviations in round brackets.
// View is adapted to the fit's kind first and returned.
void FitToStrings(const TFitRec& Fit, quint8& View, bool& Symmetric, QString& SuffixText, QString& ToleranceText,
                  QString& UpText, QString& DownText);
// The deviation texts with the dimension's separator; SuffixText is never written.
void FormatDeviations(double Up, double Down, bool& Symmetric, QString& SuffixText, QString& ToleranceText,
                      QString& UpText, QString& DownText);
void FormatFitDeviations(const TFitRec& Fit, bool& Symmetric, QString& SuffixText, QString& ToleranceText,
                         QString& UpText, QString& DownText);
void PlaceFitClass(const TFitRec& Fit, bool Symmetric, QString& SuffixText, QString& ToleranceText);
// The first kind skDiameter..skRadius whose SHX shape (slot font ".shx") or TrueType character is
// Char; -1 when none.
int FindSymbolKindByChar(int Slot, quint16 Char, bool& IsShx);

// Paints the preview of a sign slot; never raises (a sign font not found leaves it empty).
void DrawSymbolGlyph(QPainter& Canvas, const QRect& Rect, int Slot);
// Paints one shape of ShxFont into the 16-pixel cell at the canvas's top left; the font's height and
// the cell offsets are kept.
void DrawShxSymbol(QPainter& Canvas, quint16 Char, bool Enlarged);
// Replaces the menu's custom items by the table's, in table order above the standard items; each
// item's data() is its index in the table.
void FillSymbolPopupMenu(TulxEditPopupMenu& Menu, std::span<const TMenuItemRec> Items,
                         const std::function<void(QAction*)>& OnClick);

void DimAssistant_Stop();
