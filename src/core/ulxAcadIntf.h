#pragma once
// The only door of the system to the host: the application object, the access routines, the support
// folders, the font list and the line types read from the LIN files.

#include "automation/Automation.h"
#include "core/ulxOpenFolder.h"
#include "core/ulxUtils.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// The host's application object, set by SetOwner; "connected" means it is not clear.
extern automation::Variant& AcadApp;
// The host's active drawing; raises as the host does when there is none.
automation::Variant ActiveDocument();

// ---- Points and geometry -------------------------------------------------------------------------

// A point as the host takes it: an array 0..2 of doubles.
automation::Variant MakePoint(double X, double Y, double Z);
// The 3D distance of two points, or the distance in x and y when either is a two-element array.
double PointDistance(const automation::Variant& P1, const automation::Variant& P2);
automation::Variant MidPoint(const automation::Variant& P1, const automation::Variant& P2);
// The middle of the entity's bounding box.
automation::Variant EntityCenter(const automation::Variant& Entity);
// Coordinates differ by less than 1e-9 each.
bool PointsEqual(const automation::Variant& P1, const automation::Variant& P2);
// P lies strictly to the left of the directed line LineStart -> LineEnd.
bool IsPointLeftOf(const automation::Variant& LineStart, const automation::Variant& LineEnd,
                   const automation::Variant& P);
// IsPointLeftOf for many points against one line: the line's angle is asked of the host once.
class TLineSide {
public:
    TLineSide(const automation::Variant& LineStart, const automation::Variant& LineEnd);
    bool IsLeft(const automation::Variant& P) const;

private:
    double RotatedY(const automation::Variant& P) const;
    double FCos = 1, FSin = 0, FStartY = 0;
};

// ---- The drawing ---------------------------------------------------------------------------------

// The model or paper space new entities go into; empty when not connected.
automation::Variant GetActiveSpace();
bool SelectionSetExists(const QString& Name);
bool LineTypeExists(const QString& Name);
// The drawing's layer or text style of that name (any case); empty when none or not connected.
automation::Variant FindLayer(const QString& Name);
automation::Variant FindTextStyle(const QString& Name);
void SetActiveLayer(const QString& Name);
void SetActiveTextStyle(const QString& Name);
void SetActiveDimStyle(const QString& Name);
// "CONTINUOUS", "ByLayer" and "ByBlock" in either language become the host's form; false for others.
bool NormalizeSpecialLineType(QString& Name);
// Loads a line type from a LIN file into the drawing; false when the host refuses.
bool LoadLineType(const QString& Name, const QString& FileName);
// The line type name to put on entities and layers: a special name normalised, else the name the LIN
// files give, when the drawing has it (CheckDrawing) or it loads; "CONTINUOUS" otherwise.
QString ResolveLineType(const QString& Name, bool CheckDrawing);
// The drawing's MEASUREMENT: 0 imperial, 1 metric.
int GetMeasurement();
bool IsDimension(const automation::Variant& Entity);
// Asks the user for a dimension; empty when the pick is cancelled or is no dimension.
automation::Variant PickDimension();
bool HasXData(const automation::Variant& Entity, const QString& AppName);
// Whether both hold the same host object, by the identity each object gives for itself (no property
// read); false when either holds none.
bool SameObject(const automation::Variant& A, const automation::Variant& B);
// Deletes an object the routine added for its own use. A refused delete is tried once more, as the
// host may refuse a call while busy; the second refusal passes.
void DeleteTemporary(const automation::Variant& Object);
// DeleteTemporary where nothing may raise (a provisional line, a temporary selection set on the way
// out); a second refusal passes silently.
void Discard(const automation::Variant& Object) noexcept;
// The width of the text as the host draws it, measured on a temporary text entity.
double MeasureTextWidth(const QString& Text, const QString& StyleName, double WidthFactor, double Height,
                        double ObliqueDeg);
// Layer, colour, line type, line-type scale and line weight of Source given to Target.
void CopyEntityProps(const automation::Variant& Target, const automation::Variant& Source);

// ---- Symbol names --------------------------------------------------------------------------------

// The characters a symbol-table name may not hold.
inline constexpr char16_t InvalidNameChars[] = u"\"*,/:;<=>?\\`|";
QString StripInvalidNameChars(const QString& S);
// The invalid characters in ascending order, separated by blanks.
QString InvalidNameCharsText();
// True when Name is acceptable; otherwise one message box says why and the result is false.
bool ValidateSymbolName(const QString& Name, const QString& EmptyMsg, const QString& InvalidCharsMsg,
                        const QString& InvalidCharsSuggestMsg, const QString& TooLongMsg);
bool ValidateLayerName(const QString& Name);

// ---- Colours and line weights --------------------------------------------------------------------

struct TAciColor {
    std::uint8_t Index, R, G, B;
};
// The AutoCAD Colour Index palette; entry 0 is not a colour.
extern const std::array<TAciColor, 256> AciPalette;
// The main colours the colour pickers show first.
inline constexpr std::array<int, 15> TAcMainColors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252, 253, 254, 255};
// A Windows colour value (R + G*256 + B*65536); white for ByBlock, ByLayer and anything out of range.
std::uint32_t AciToColor(int Aci);
int AciIndex(std::uint8_t I);
QString AciToStr(int Aci);
int StrToAci(const QString& Text);

struct TLineWeight {
    int Value;
    const char* Text;
};
extern const std::array<TLineWeight, 27> LineWeights;
// The fixed text of a line weight; empty for a value that is none.
QString LineWeightToStr(int Weight);

// ---- Support folders and fonts -------------------------------------------------------------------

// An entry of FontList: a TrueType family (Folder -1) or an SHX file in SupportPaths[Folder].
struct TFontEntry {
    QString Name;
    int Folder = -1;
};
using TFontList = std::vector<TFontEntry>;

// The host's support folders, each ending with "/".
extern QStringList* SupportPaths;
// TrueType families first (sorted), then the SHX fonts of the support folders (sorted).
extern TFontList* FontList;

// The full path of an SHX entry, the family name of a TrueType one; raises for an index outside.
QString GetFontFileName(int Index);
// GetFontFileName of the first entry named FontName (any case); empty when there is none.
QString GetFontPath(const QString& FontName);
// Any extension but ".shx" (any case), or none.
bool IsTrueTypeFontFile(const QString& FileName);
// The full name of a TrueType style's font, or the SHX file name (with ".shx" added when it has none).
QString GetTextStyleFontName(const QString& StyleName);

// The connection set-up of SetOwner: line-type name map, support paths, font list, line types.
void InitAcadIntf(const QString& IniFileName);
void LoadSupportPaths();
// The non-empty pieces of Text between separators.
void SplitToStrings(const QString& Text, QChar Separator, QStringList& List);
// The support folders (indexed as SupportPaths), held open, and their SHX files (in no order) and LIN
// files (sorted as FindFilesByExt sorts them), from one listing of each folder.
struct TSupportFiles {
    std::vector<TOpenFolder> Folders;
    std::vector<std::vector<TOpenFolder::TFile>> Shx, Lin;
};
TSupportFiles ListSupportFiles();
using TFontFilter = bool (*)(const QString& FileName);
// Rebuilds FontList; Filter, when given, decides which SHX files are fonts. Without Files the support
// folders are listed for it.
void EnumFonts(TFontFilter Filter);
void EnumFonts(TFontFilter Filter, const TSupportFiles& Files);
// Every "*.shx" file of every support folder, in folder order.
void FindShxFiles(TFontList& List);

// ---- Line types ----------------------------------------------------------------------------------

// One line-type definition of a LIN file; Index is the file's index in the LIN file list.
class TAcLineType {
public:
    TAcLineType(QString Name, QString Description, int Index)
        : FName(std::move(Name)), FDescription(std::move(Description)), FIndex(Index)
    {
    }
    const QString& Name() const { return FName; }
    const QString& Description() const { return FDescription; }
    int Index() const { return FIndex; }

private:
    QString FName;
    QString FDescription;
    int FIndex;
};

// An owning list of line types.
class TAcLineTypeList {
public:
    virtual ~TAcLineTypeList() = default;
    int Add(std::unique_ptr<TAcLineType> Item);
    void Insert(int Index, std::unique_ptr<TAcLineType> Item);
    void Delete(int Index);
    void Clear();
    int Count() const { return int(FList.size()); }
    TAcLineType& Item(int Index) const { return *FList.at(Index); }
    void SetItem(int Index, std::unique_ptr<TAcLineType> Item);
    // The first line type of that name (any case); -1 when none.
    virtual int IndexOf(const QString& Name) const;

private:
    std::vector<std::unique_ptr<TAcLineType>> FList;
    // The first index of each case-folded name, so that lookups in thousands of line types stay flat.
    // Appends keep it; other changes have it rebuilt at the next lookup.
    mutable std::unordered_map<QString, int> FFirst;
    mutable bool FFirstStale = false;
};

// The English-Russian pairs of line-type names, kept in the options file's "LineTypes" section.
class TLineTypesMap {
public:
    TLineTypesMap(); // the default pairs
    TLineTypesMap(const TLineTypesMap&) = delete;
    TLineTypesMap& operator=(const TLineTypesMap&) = delete;
    ~TLineTypesMap(); // saves when a Load armed it

    // "english=русское" lines.
    const QStringList& List() const { return FList; }
    void SetList(const QStringList& Lines) { FList = Lines; }
    // Takes the section's pairs when it has any; in every case arms Save with the file and section.
    void Load(const QString& AFileName, const QString& ASection);
    // Rewrites the section at the end of the file; nothing before a Load. Never raises.
    void Save();
    // The name in the host's language for a name of either language; empty when no pair has it.
    QString GetLineType(const QString& Name) const;
    // The first pair whose name or value is Name (any case); -1 when none.
    int GetLineTypeIndex(const QString& Name) const;

private:
    QString FFileName;
    QString FSection;
    QStringList FList;
};

// A LIN file read: its name (no folder) and the index of its support folder.
struct TLineTypeFile {
    QString Name;
    int Folder = 0;
};

// The line types of the LIN files in the support folders, and the name map.
class TAcLineTypes {
public:
    int Count() const { return FLineTypesList.Count(); }
    const TAcLineType& GetLineType(int Index) const { return FLineTypesList.Item(Index); }
    const std::vector<TLineTypeFile>& Files() const { return FLineTypesFiles; }
    TLineTypesMap& Map() { return FLineTypesMap; }

    void LoadLineTypesMap(const QString& AFileName, const QString& ASection)
    {
        FLineTypesMap.Load(AFileName, ASection);
    }
    // Rereads every line type from the LIN files of SupportPaths (as Files lists them, when given).
    void EnumLineTypes();
    void EnumLineTypes(const TSupportFiles& Files);
    // The line type to use for a wanted name, and the LIN file that defines it.
    QString GetLineTypeName(const QString& ALineTypeName, QString& ALineTypeFile) const;
    // The index of the name GetLineTypeName gives; -1 for "CONTINUOUS" or a name not listed.
    int GetLineTypeIndex(const QString& ALineTypeName) const;
    void GetLineTypeNames(QStringList& List) const;

private:
    TAcLineTypeList FLineTypesList;
    std::vector<TLineTypeFile> FLineTypesFiles;
    TLineTypesMap FLineTypesMap;
};

extern TAcLineTypes* AcLineTypes;

void ulxAcadIntf_Start();
void ulxAcadIntf_Stop();
