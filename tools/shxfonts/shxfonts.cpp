// shxfonts: builds the stand-in host's SHX fonts from the public-domain Hershey fonts.
//
//   shxfonts HERSHEY_FOLDER OUTPUT_FOLDER
//
// Each font takes its Latin letters, digits and signs (codes 32 to 126) from one Hershey set, a few signs
// that its set does not draw on their places from the other of the two sets, the degree sign from the Roman simplex set and its Cyrillic letters from the Hershey Cyrillic set, whose
// file keeps them on ASCII places; Ё, ё and the capital Й, which that set lacks, are made from Е, е and
// И with the marks of its own letters, and the small э, whose place holds the capital again, is the
// capital made smaller. The Hershey grid has the capital height 21 above the baseline and
// descenders 7 below it, as the host's own fonts of this kind; the fonts count in half units of that grid,
// so that a letter made smaller from another keeps its curves.

#include "HersheyFont.h"
#include "ShxWriter.h"

#include <QDir>
#include <QFile>
#include <QRect>

#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

namespace {

constexpr int Baseline = 9;
constexpr int Unit = 2;
constexpr std::uint8_t Above = 21 * Unit, Below = 7 * Unit;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<HersheyGlyph> Load(const QString& Folder, const char* Name)
{
    const QString path = QDir(Folder).filePath(QString::fromLatin1(Name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure("cannot read " + path.toStdString());
    try {
        std::vector<HersheyGlyph> glyphs = ReadJhf(file.readAll());
        // The ASCII sets: space to the last place, 127.
        if (glyphs.size() < 96)
            throw Failure(path.toStdString() + ": fewer than 96 glyphs");
        return glyphs;
    } catch (const EHersheyError& e) {
        throw Failure(path.toStdString() + ": " + e.what());
    }
}

const HersheyGlyph& At(const std::vector<HersheyGlyph>& Set, char Ascii)
{
    return Set[std::size_t(Ascii - 32)];
}

// The glyph in font units: its left bound at x 0, y upwards from the baseline, made narrower by Kx and
// lower by Ky.
ShxOutline Outline(std::uint16_t Number, const HersheyGlyph& G, double Kx = 1, double Ky = 1)
{
    const auto x = [&](int X) { return int(std::lround(Unit * (X - G.Left) * Kx)); };
    const auto y = [&](int Y) { return int(std::lround(Unit * (Baseline - Y) * Ky)); };
    ShxOutline o{Number, {}, QPoint(x(G.Right), 0)};
    for (const auto& stroke : G.Strokes) {
        std::vector<QPoint> points;
        for (const QPoint& p : stroke)
            points.emplace_back(x(p.x()), y(p.y()));
        o.Strokes.push_back(std::move(points));
    }
    return o;
}

QRect Box(const HersheyGlyph& G)
{
    QRect box;
    for (const auto& stroke : G.Strokes)
        for (const QPoint& p : stroke)
            box |= QRect(p, QSize(1, 1));
    return box;
}

// Base with the strokes of Mark moved so that the mark's box is centred over the base at the height Top
// (the mark's upper edge, in the file's downward y).
HersheyGlyph WithMark(HersheyGlyph Base, const HersheyGlyph& Mark, int Top)
{
    const QRect base = Box(Base), mark = Box(Mark);
    const QPoint shift(base.center().x() - mark.center().x(), Top - mark.top());
    for (auto stroke : Mark.Strokes) {
        for (QPoint& p : stroke)
            p += shift;
        Base.Strokes.push_back(std::move(stroke));
    }
    return Base;
}

// Two dots a dot's width apart on each side of the centre.
HersheyGlyph Dieresis(const HersheyGlyph& Dot)
{
    const int width = Box(Dot).width();
    HersheyGlyph marks;
    for (int side : {-1, 1}) {
        auto strokes = Dot.Strokes;
        for (auto& stroke : strokes)
            for (QPoint& p : stroke)
                p.rx() += side * width;
        marks.Strokes.insert(marks.Strokes.end(), strokes.begin(), strokes.end());
    }
    return marks;
}

// The Cyrillic set's places: the letter each ASCII character of the file stands for.
const std::map<char, char16_t>& CyrillicPlaces()
{
    static const std::map<char, char16_t> places = {
        {'A', u'А'}, {'B', u'Б'}, {'V', u'В'}, {'G', u'Г'}, {'D', u'Д'}, {'[', u'Е'}, {'H', u'Ж'}, {'Z', u'З'},
        {'I', u'И'}, {'K', u'К'}, {'L', u'Л'}, {'M', u'М'}, {'N', u'Н'}, {'O', u'О'}, {'P', u'П'}, {'R', u'Р'},
        {'S', u'С'}, {'T', u'Т'}, {'Y', u'У'}, {'F', u'Ф'}, {'X', u'Х'}, {'`', u'Ц'}, {'J', u'Ч'}, {'Q', u'Ш'},
        {'W', u'Щ'}, {']', u'Ъ'}, {'$', u'Ы'}, {'_', u'Ь'}, {'C', u'Э'}, {'U', u'Ю'}, {'^', u'Я'}, {'a', u'а'},
        {'b', u'б'}, {'v', u'в'}, {'g', u'г'}, {'d', u'д'}, {'{', u'е'}, {'h', u'ж'}, {'z', u'з'}, {'i', u'и'},
        {'e', u'й'}, {'k', u'к'}, {'l', u'л'}, {'m', u'м'}, {'n', u'н'}, {'o', u'о'}, {'p', u'п'}, {'r', u'р'},
        {'s', u'с'}, {'t', u'т'}, {'y', u'у'}, {'f', u'ф'}, {'x', u'х'}, {'%', u'ц'}, {'j', u'ч'}, {'q', u'ш'},
        {'w', u'щ'}, {'|', u'ъ'}, {'&', u'ы'}, {'~', u'ь'}, {'u', u'ю'}, {'}', u'я'},
    };
    return places;
}

std::vector<ShxOutline> Cyrillic(const std::vector<HersheyGlyph>& Set)
{
    std::vector<ShxOutline> out;
    for (const auto& [ascii, letter] : CyrillicPlaces())
        out.push_back(Outline(letter, At(Set, ascii)));
    // The set repeats the capital Э on the small letter's place: the small one is the capital made as
    // small as о is beside О.
    const QRect capitalO = Box(At(Set, 'O')), smallO = Box(At(Set, 'o'));
    out.push_back(Outline(u'э', At(Set, 'C'), double(smallO.width()) / capitalO.width(),
                          double(Baseline - smallO.top()) / (Baseline - capitalO.top())));
    // The marks sit as far above the capitals as above the small letters, by the capital's height.
    const HersheyGlyph& shortI = At(Set, 'e');
    const HersheyGlyph& smallI = At(Set, 'i');
    const int capital = Box(At(Set, 'I')).top(), small = Box(smallI).top();
    HersheyGlyph breve;
    for (const auto& stroke : shortI.Strokes)
        if (Box(HersheyGlyph{0, 0, {stroke}}).bottom() < small)
            breve.Strokes.push_back(stroke);
    const int breveGap = small - Box(breve).bottom();
    out.push_back(Outline(u'Й', WithMark(At(Set, 'I'), breve, capital - breveGap - Box(breve).height() + 1)));
    const HersheyGlyph dots = Dieresis(At(Set, '.'));
    const int dotsHeight = Box(dots).height();
    out.push_back(Outline(u'Ё', WithMark(At(Set, '['), dots, capital - 2 - dotsHeight)));
    out.push_back(Outline(u'ё', WithMark(At(Set, '{'), dots, Box(At(Set, '{')).top() - 2 - dotsHeight)));
    return out;
}

struct Recipe {
    const char* file;
    const char* latin;
    const char* name;
    // The signs whose place in the Latin set holds another character, taken from the other set.
    const char* borrowed;
};

void Build(const QString& Hershey, const QString& Output, const Recipe& R)
{
    const std::vector<HersheyGlyph> roman = Load(Hershey, "rowmans.jhf");
    const std::vector<HersheyGlyph> futura = Load(Hershey, "futural.jhf");
    const std::vector<HersheyGlyph>& latin = std::string_view(R.latin) == "rowmans.jhf" ? roman : futura;
    const std::vector<HersheyGlyph>& other = &latin == &roman ? futura : roman;
    std::vector<ShxOutline> outlines = Cyrillic(Load(Hershey, "cyrillic.jhf"));
    for (char c = 32; c < 127; ++c) {
        const bool borrowed = std::string_view(R.borrowed).find(c) != std::string_view::npos;
        outlines.push_back(Outline(std::uint16_t(c), At(borrowed ? other : latin, c)));
    }
    outlines.push_back(Outline(u'°', roman[95]));
    // The line feed: down by the line spacing the host's fonts use, five thirds of the height.
    outlines.push_back({10, {}, QPoint(0, -Above * 5 / 3)});

    const QByteArray data = ShxUniFontFile({R.name, Above, Below}, std::move(outlines));
    const QString path = QDir(Output).filePath(QString::fromLatin1(R.file));
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush())
        throw Failure("cannot write " + path.toStdString());
    file.close();
    QFile::remove(path);
    if (!file.rename(path))
        throw Failure("cannot write " + path.toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: shxfonts HERSHEY_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const QString hershey = QString::fromLocal8Bit(argv[1]), output = QString::fromLocal8Bit(argv[2]);
    // Roman simplex for the host's Roman simplex; the plainer Futura light strokes for the other two.
    // Roman simplex has an up arrow on the place of '^'; Futura light's period, comma, colon and
    // semicolon float above the baseline and its grave accent stands at the middle height.
    static const Recipe fonts[] = {
        {"romans.shx", "rowmans.jhf", "Roman simplex (Hershey)", "^"},
        {"simplex.shx", "futural.jhf", "Simplex (Hershey)", ".,:;`"},
        {"txt.shx", "futural.jhf", "Txt (Hershey)", ".,:;`"},
    };
    try {
        QDir().mkpath(output);
        for (const Recipe& r : fonts)
            Build(hershey, output, r);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shxfonts: %s\n", e.what());
        return 1;
    }
    return 0;
}
