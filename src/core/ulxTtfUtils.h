#pragma once
// TrueType helpers: the full name stored in a font file, the fonts folders, one character drawn into
// a cell, and the character ranges of the character map.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPainter;

// One run of consecutive character codes of a font.
struct TTtfRange {
    int Org = 0;
    std::int16_t Count = 0;
};

// The ranges laid end to end number the cells of the character map's grid, in the order added.
class TTtfRanges {
public:
    int Add(TTtfRange ARange);
    void Insert(int Index, TTtfRange ARange);
    void Delete(int Index);
    void Clear() { FList.clear(); }
    int Count() const { return int(FList.size()); }
    const TTtfRange& GetRange(int Index) const { return FList.at(Index); }
    void SetRange(int Index, TTtfRange ARange) { FList.at(Index) = ARange; }
    // The grid cell of a character code; -1 when no range holds it.
    int GetCharIdx(int CharNum) const;
    // The character code of a grid cell; -1 beyond the last range.
    int GetCharNum(int Index) const;

private:
    std::vector<TTtfRange> FList;
};

// The character map's ranges; lives from the library's load to its unload.
extern TTtfRanges* TtfRanges;

// The full font name (name ID 4) stored in a TrueType file; empty when the file cannot be read or is
// not a TrueType file with a name table.
QString GetTtfFontName(const QString& FileName);
// Any name of that table by its ID (1 the family, 4 the full name), read the same way.
QString GetTtfName(const QString& FileName, int NameId);

// The environment variable that sets the fonts folder; without it the folders fontconfig knows.
inline constexpr char FontsFolderVariable[] = "VELDOR_FONTS_DIR";
// The special folders the system asks for, by their Windows CSIDL numbers.
inline constexpr int CSIDL_PERSONAL = 5, CSIDL_DESKTOPDIRECTORY = 16, CSIDL_FONTS = 20, CSIDL_APPDATA = 26,
                     CSIDL_LOCAL_APPDATA = 28, CSIDL_PROFILE = 40;
// The path of a special folder, without a trailing "/" and not created; empty for one this platform
// does not have. The fonts folder is the one that holds the installed TrueType files (the variable
// above overrides it).
QString GetSpecialFolder(int CSIDL);
// The fonts folders, each with a trailing "/": the fonts folder first, then the others fontconfig knows.
QStringList GetFontsFolders();
// GetSpecialFolder(CSIDL_FONTS) with a trailing "/"; empty when there is none.
QString GetFontsFolder();
// The full path of a font file given by name as a text style holds it (a full path is taken as it
// is); names are matched without regard to case, as on the original platform. Empty when not found.
QString FindFontFile(const QString& FileName);

// Fills the cell (0, 0, Width, Height) with the painter's brush and draws the character centred in it.
void DrawTtfChar(QPainter& Canvas, const QString& FontName, char32_t CharCode, int Width, int Height);

// The codes U+0001..U+FFFF of an installed family as fontconfig's coverage gives them, in ascending runs
// (a run longer than a TTtfRange holds is split); false when no installed font has that family, which
// fontconfig would only substitute by another.
bool GetFamilyRanges(const QString& Family, std::vector<TTtfRange>& Ranges);

void ulxTtfUtils_Start();
void ulxTtfUtils_Stop();
