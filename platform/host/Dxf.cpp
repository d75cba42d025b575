#include "host/Dxf.h"

#include "host/BlockReference.h"
#include "host/DrawingFile.h"
#include "host/DxfBinary.h"
#include "host/Entities.h"
#include "host/KeptEntity.h"
#include "host/Utility.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace host {

using namespace automation;

// ---- Writing ------------------------------------------------------------------------------------

namespace {

// The page of a new drawing's texts.
const DxfCodePage& NewDrawingPage()
{
    static const DxfCodePage page;
    return page;
}

// How the file being read encodes its texts.
thread_local const DxfCodePage* readPage = nullptr;
// Where the texts read go that the file's page would not write back as read: the object being read
// keeps them. None while a copy is read, or a file whose texts are read as other than its page.
thread_local AsReadTexts* asReadTexts = nullptr;
thread_local bool keepingAsRead = false;

void AppendCode(std::string& out, int code)
{
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, code);
    const std::size_t len = static_cast<std::size_t>(r.ptr - buf);
    if (len < 3)
        out.append(3 - len, ' ');
    out.append(buf, len);
    out += '\n';
}

} // namespace

void DxfWriter::Group(int code, std::string_view value)
{
    AppendCode(out_, code);
    out_ += value;
    out_ += '\n';
}

DxfWriter::DxfWriter(std::size_t reserve, const DxfCodePage* page) : page_(page ? page : &NewDrawingPage())
{
    out_.reserve(reserve);
}

bool DxfWriter::Flush(bool all)
{
    constexpr std::size_t Piece = std::size_t(1) << 20;
    if (!put_ || (!all && out_.size() < Piece))
        return !failed_;
    failed_ = failed_ || !put_(out_);
    out_.clear();
    return !failed_;
}

void DxfWriter::Group(int code, const QString& value)
{
    AppendCode(out_, code);
    if (const std::string* bytes = asRead_ && !asRead_->Empty() ? asRead_->Find(code, value) : nullptr) {
        out_ += *bytes;
        beyondAscii_ = beyondAscii_ || std::ranges::any_of(*bytes, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    } else if (page_->Append(out_, value)) {
        beyondAscii_ = true;
    }
    out_ += '\n';
}

void AppendDxfNumber(std::string& out, double value)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    out += text;
    if (text.find_first_of(".en") == std::string_view::npos)
        out += ".0";
}

std::string DxfNumber(double value)
{
    std::string text;
    AppendDxfNumber(text, value);
    return text;
}

void DxfWriter::Group(int code, double value)
{
    AppendCode(out_, code);
    AppendDxfNumber(out_, value);
    out_ += '\n';
}

void DxfWriter::Int(int code, std::int64_t value)
{
    AppendCode(out_, code);
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    out_ += '\n';
}

std::string HexText(std::uint64_t handle)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, handle, 16);
    std::string text(buf, r.ptr);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void DxfWriter::Hex(int code, std::uint64_t handle)
{
    AppendCode(out_, code);
    out_ += HexText(handle);
    out_ += '\n';
}

void DxfWriter::XData(const XDataRecord& record)
{
    Group(1001, record.app);
    for (const XDataItem& item : record.items) {
        const std::int16_t code = item.code;
        if (code >= 1010 && code <= 1013) {
            const auto c = item.value.ToDoubles();
            Point(code, {c[0], c[1], c[2]});
        } else if (code >= 1040 && code <= 1042) {
            Group(code, item.value.ToDouble());
        } else if (code == 1070 || code == 1071) {
            Int(code, item.value.ToInt());
        } else {
            Group(code, item.value.ToString());
        }
    }
}

void DxfWriter::Point(int code, const Point3& p)
{
    Group(code, p.x);
    Group(code + 10, p.y);
    Group(code + 20, p.z);
}

void DxfWriter::Point2(int code, const Point3& p)
{
    Group(code, p.x);
    Group(code + 10, p.y);
}

namespace {

constexpr double DegPerRad = 180 / std::numbers::pi;

// System variables that the DXF header carries, with their group codes.
struct HeaderVar {
    const char* name;
    int code;
};
constexpr HeaderVar HeaderVars[] = {
    {"MEASUREMENT", 70}, {"ORTHOMODE", 70}, {"LUNITS", 70},   {"LUPREC", 70},     {"AUNITS", 70},
    {"AUPREC", 70},      {"TEXTSIZE", 40},  {"DIMSCALE", 40}, {"LTSCALE", 40},    {"CELTSCALE", 40},
    {"INSUNITS", 70},    {"OSMODE", 70},    {"ANGBASE", 50},  {"ANGDIR", 70},     {"DIMZIN", 70},
    {"CELWEIGHT", 370},  {"CELTYPE", 6},
};

// The header variables of releases before 2000 that AutoCAD 2000's files cannot hold.
constexpr std::string_view OlderOnlyVariables[] = {"ATTDIA", "ATTREQ", "BLIPMODE", "COORDS", "DRAGMODE", "HANDLING"};

// The handles of a new drawing's own objects, by their index in Document::ownHandles.
enum OwnObject : std::size_t {
    oVport,
    oLtype,
    oLayer,
    oStyle,
    oView,
    oUcs,
    oAppid,
    oDimstyle,
    oBlockRecord,
    oRootDict,
    oGroupDict,
    oLayoutDict,
    oModelLayout,
    oPaperLayout,
    oVportRecord,
    oProps,
    OwnObjectCount
};

// The tables in the order a file holds them, with the handles of their heads in a new drawing.
struct TableName {
    const char* name;
    OwnObject head;
};
constexpr TableName TableNames[] = {
    {"VPORT", oVport}, {"LTYPE", oLtype},       {"LAYER", oLayer},
    {"STYLE", oStyle}, {"VIEW", oView},         {"UCS", oUcs},
    {"APPID", oAppid}, {"DIMSTYLE", oDimstyle}, {"BLOCK_RECORD", oBlockRecord},
};

// The handle a group 5 of the groups holds (the head of a table); 0 when none.
std::uint64_t HandleIn(const RawGroups& groups)
{
    for (const RawGroup& g : groups)
        if (g.code == 5) {
            std::uint64_t h = 0;
            std::from_chars(g.value.data(), g.value.data() + g.value.size(), h, 16);
            return h;
        }
    return 0;
}

bool Has(const RawGroups& groups, int code)
{
    return std::ranges::any_of(groups, [&](const RawGroup& g) { return g.code == code; });
}

// Puts the groups kept from a file back into the subclass each came in: at the end of the first
// subclass of that marker in the entity's text from start on, or at its end when there is none.
void SpliceKept(std::string& out, std::size_t start, const KeptGroups& kept)
{
    if (kept.groups.empty())
        return;
    // The subclass markers written: (name, offset of their code line).
    std::vector<std::pair<std::string_view, std::size_t>> markers;
    for (std::size_t p = start; p < out.size();) {
        const std::size_t codeEnd = out.find('\n', p);
        if (codeEnd == std::string::npos)
            break;
        const std::size_t valueEnd = out.find('\n', codeEnd + 1);
        if (valueEnd == std::string::npos)
            break;
        std::string_view code(out.data() + p, codeEnd - p);
        while (!code.empty() && code.front() == ' ')
            code.remove_prefix(1);
        if (code == "100")
            markers.emplace_back(std::string_view(out.data() + codeEnd + 1, valueEnd - codeEnd - 1), p);
        if (code == "1001") { // XData a kind writes with its own groups comes last
            markers.emplace_back(std::string_view(), p);
            break;
        }
        p = valueEnd + 1;
    }
    const std::size_t end = !markers.empty() && markers.back().first.empty() ? markers.back().second : out.size();
    // Groups of a file without subclasses go to the end, but for a kind that writes a marker twice (a
    // text's AcDbText): they go where a file with subclasses has them, in the first, so that the
    // next reading finds them where this one put them.
    std::size_t unmarked = end;
    for (std::size_t m = 0; m + 1 < markers.size() && unmarked == end; ++m)
        for (std::size_t n = m + 1; n < markers.size(); ++n)
            if (!markers[m].first.empty() && markers[n].first == markers[m].first) {
                unmarked = markers[m + 1].second;
                break;
            }
    std::map<std::size_t, std::string> inserts; // by offset, each in the kept order
    for (const auto& [marker, group] : kept.groups) {
        std::size_t at = marker.empty() ? unmarked : end;
        for (std::size_t m = 0; m < markers.size(); ++m)
            if (!marker.empty() && markers[m].first == marker) {
                at = m + 1 < markers.size() ? markers[m + 1].second : end;
                break;
            }
        DxfWriter one(64);
        one.Raw(group);
        inserts[at] += one.Text();
    }
    // From the back, so that the offsets before stay.
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
        out.insert(it->first, it->second);
}

struct Writer {
    Document& doc;
    DxfWriter& out;
    const DxfFileParts* file;
    // The page a file that named none gains, where it begins and ends: it stays only when a text
    // was written with bytes beyond ASCII.
    std::pair<std::size_t, std::size_t> gainedPage{0, 0};

    // Between entities: what is written goes out in pieces once it is known whether the page the
    // file gains stays (a text beyond ASCII was written); till then it waits whole.
    bool Flush() { return gainedPage.second > gainedPage.first && !out.WroteBeyondAscii() ? true : out.Flush(); }

    std::uint64_t Own(OwnObject o) const { return o < doc.ownHandles.size() ? doc.ownHandles[o] : 0; }

    void TableHead(const char* name, std::uint64_t handle, std::size_t count)
    {
        out.Group(0, "TABLE");
        out.Group(2, name);
        out.Hex(5, handle);
        out.Hex(330, 0);
        out.Group(100, "AcDbSymbolTable");
        out.Int(70, static_cast<std::int64_t>(count));
    }
    // A table head kept from the file with the current count of records; the head's handle.
    std::uint64_t KeptHead(const RawGroups& head, std::size_t count)
    {
        bool counted = false;
        for (const RawGroup& g : head) {
            if (g.code == 70 && !counted) {
                out.Int(70, static_cast<std::int64_t>(count));
                counted = true;
            } else {
                out.Raw(g);
            }
        }
        return HandleIn(head);
    }
    void RecordHead(const char* type, const Record& r, std::uint64_t table, const char* marker, int flags)
    {
        out.Group(0, type);
        out.Hex(std::string_view(type) == "DIMSTYLE" ? 105 : 5, r.Handle());
        out.Raw(r.appData);
        out.Hex(330, table);
        out.Group(100, "AcDbSymbolTableRecord");
        out.Group(100, marker);
        out.Group(2, r.Name());
        out.Int(70, flags);
    }

    bool Unresolved(std::string_view name) const
    {
        if (!file)
            return false;
        const auto it = file->unresolved.find(std::string(name));
        if (it == file->unresolved.end())
            return false;
        const QString& active = name == "$CLAYER"      ? doc.ActiveLayer().Name()
                                : name == "$TEXTSTYLE" ? doc.ActiveTextStyle().Name()
                                                       : doc.ActiveDimStyle().Name();
        return active == it->second;
    }

    void Header()
    {
        std::set<std::string_view> written;
        auto modelled = [&](std::string_view name) {
            if (name == "$ACADVER")
                out.Group(1, file ? std::string_view(file->version) : std::string_view("AC1015"));
            else if (name == "$DWGCODEPAGE")
                out.Group(3, std::string_view(out.Page().Name()));
            else if (name == "$HANDSEED")
                out.Hex(5, doc.HandleSeed());
            else if (Unresolved(name))
                return false;
            else if (name == "$CLAYER")
                out.Group(8, doc.ActiveLayer().Name());
            else if (name == "$TEXTSTYLE")
                out.Group(7, doc.ActiveTextStyle().Name());
            else if (name == "$DIMSTYLE")
                out.Group(2, doc.ActiveDimStyle().Name());
            else if (name == "$INSBASE")
                out.Point(10, doc.insBase);
            else {
                for (const HeaderVar& v : HeaderVars) {
                    if (name.size() < 2 || name.substr(1) != v.name)
                        continue;
                    const Variant* value = doc.Variable(QString::fromLatin1(v.name));
                    if (!value)
                        return false;
                    if (v.code == 6)
                        out.Group(v.code, value->ToString());
                    else if (v.code == 40 || v.code == 50)
                        out.Group(v.code, value->ToDouble());
                    else
                        out.Int(v.code, value->ToInt());
                    return true;
                }
                return false;
            }
            return true;
        };
        out.Group(0, "SECTION");
        out.Group(2, "HEADER");
        if (file)
            for (const auto& [name, groups] : file->header) {
                out.Group(9, name);
                if (!modelled(name))
                    out.Raw(groups);
                written.insert(name);
            }
        // A file's drawing gains only what its version needs and what a command set: another program
        // reads a variable's absence as its own default (no $MEASUREMENT: imperial).
        const auto changed = [&](const std::string& name) {
            if (!file || name == "$ACADVER" || name == "$DWGCODEPAGE" || name == "$HANDSEED")
                return true;
            if (name == "$CLAYER")
                return doc.ActiveLayer().Name() != u"0";
            if (name == "$TEXTSTYLE")
                return !SameName(doc.ActiveTextStyle().Name(), QStringLiteral("Standard"));
            if (name == "$DIMSTYLE")
                return !SameName(doc.ActiveDimStyle().Name(), QStringLiteral("Standard"));
            if (name == "$INSBASE")
                return doc.insBase != Point3{};
            return doc.VariableSet(name.c_str() + 1);
        };
        std::vector<std::string> names = {"$ACADVER",   "$DWGCODEPAGE", "$HANDSEED", "$CLAYER",
                                          "$TEXTSTYLE", "$DIMSTYLE",    "$INSBASE"};
        for (const HeaderVar& v : HeaderVars)
            names.push_back("$" + std::string(v.name));
        for (const std::string& name : names) {
            if (written.contains(name) || !changed(name))
                continue;
            const std::size_t mark = out.Buffer().size();
            out.Group(9, name);
            // A UTF-8 page is never kept: nothing would be written beyond ASCII for it to name.
            if (!modelled(name) || (file && name == "$DWGCODEPAGE" && out.Page().IsUtf8()))
                out.Buffer().resize(mark);
            else if (file && name == "$DWGCODEPAGE")
                gainedPage = {mark, out.Buffer().size()};
        }
        out.Group(0, "ENDSEC");
    }

    void Tables()
    {
        out.Group(0, "SECTION");
        out.Group(2, "TABLES");
        for (const TableName& t : TableNames) {
            const DxfFileParts::Table* kept = nullptr;
            if (file)
                for (const DxfFileParts::Table& k : file->tables)
                    if (k.name == t.name)
                        kept = &k;
            Table(t.name, kept, Own(t.head));
        }
        // Tables of names the host does not know come back as they were.
        if (file)
            for (const DxfFileParts::Table& k : file->tables)
                if (std::ranges::none_of(TableNames, [&](const TableName& t) { return k.name == t.name; })) {
                    KeptHead(k.head, k.records.size());
                    for (const RawGroups& r : k.records)
                        out.Raw(r);
                    out.Group(0, "ENDTAB");
                }
        out.Group(0, "ENDSEC");
    }

    void Table(std::string_view name, const DxfFileParts::Table* kept, std::uint64_t ownHead)
    {
        const TableKind* kind = nullptr;
        static constexpr std::pair<std::string_view, TableKind> Modelled[] = {
            {"LTYPE", TableKind::Linetypes}, {"LAYER", TableKind::Layers},       {"STYLE", TableKind::TextStyles},
            {"APPID", TableKind::RegApps},   {"DIMSTYLE", TableKind::DimStyles}, {"BLOCK_RECORD", TableKind::Blocks},
        };
        for (const auto& [n, k] : Modelled)
            if (n == name)
                kind = &k;
        const std::string nameText(name);
        const char* type = nameText.c_str();
        std::size_t count = kind              ? doc.TableOf(*kind).Items().size() + (kept ? kept->records.size() : 0)
                            : kept            ? kept->records.size()
                            : name == "VPORT" ? 1
                                              : 0;
        std::uint64_t head = ownHead;
        if (kept && !kept->head.empty()) {
            head = KeptHead(kept->head, count);
        } else {
            TableHead(type, ownHead, count);
            if (name == "DIMSTYLE")
                out.Group(100, "AcDbDimStyleTable");
        }
        if (!kind) {
            if (kept) {
                for (const RawGroups& r : kept->records)
                    KeptRecord(r, head);
            } else if (name == "VPORT") {
                out.Group(0, "VPORT");
                out.Hex(5, Own(oVportRecord));
                out.Hex(330, head);
                out.Group(100, "AcDbSymbolTableRecord");
                out.Group(100, "AcDbViewportTableRecord");
                out.Group(2, "*Active");
                out.Int(70, 0);
                out.Point2(10, {});
                out.Point2(11, {1, 1, 0});
                out.Point2(12, {0, 0, 0});
                out.Group(40, 100.0);
                out.Group(41, 1.5);
            }
            out.Group(0, "ENDTAB");
            return;
        }
        for (const Ptr<Record>& r : doc.TableOf(*kind).Items())
            WriteRecord(*kind, *r, head);
        if (kept) // records the model does not hold (a shape file's nameless style)
            for (const RawGroups& r : kept->records)
                KeptRecord(r, head);
        out.Group(0, "ENDTAB");
    }

    // A record of a table the model does not hold, as read; one of release 12 gains its owner and the
    // subclass markers of the version written.
    void KeptRecord(const RawGroups& r, std::uint64_t table)
    {
        if (Has(r, 100) || r.empty()) {
            out.Raw(r);
            return;
        }
        static constexpr std::pair<std::string_view, const char*> Markers[] = {
            {"VPORT", "AcDbViewportTableRecord"},
            {"VIEW", "AcDbViewTableRecord"},
            {"UCS", "AcDbUCSTableRecord"},
            {"STYLE", "AcDbTextStyleTableRecord"},
            {"LTYPE", "AcDbLinetypeTableRecord"},
            {"LAYER", "AcDbLayerTableRecord"},
            {"APPID", "AcDbRegAppTableRecord"}};
        out.Raw(r.front());
        for (const RawGroup& g : r)
            if (g.code == 5)
                out.Raw(g);
        out.Hex(330, table);
        out.Group(100, "AcDbSymbolTableRecord");
        for (const auto& [type, marker] : Markers)
            if (r.front().value == type)
                out.Group(100, marker);
        for (std::size_t k = 1; k < r.size(); ++k)
            if (r[k].code != 5)
                out.Raw(r[k]);
    }

    void WriteRecord(TableKind kind, const Record& r, std::uint64_t table)
    {
        switch (kind) {
        case TableKind::Linetypes: {
            const auto& lt = static_cast<const Linetype&>(r);
            RecordHead("LTYPE", lt, table, "AcDbLinetypeTableRecord", r.fileFlags);
            out.Group(3, lt.description);
            out.Int(72, 65);
            out.Int(73, static_cast<std::int64_t>(lt.pattern.size()));
            double total = 0;
            for (double d : lt.pattern)
                total += std::abs(d);
            // The file's own total (2.54 for dashes that add up to 2.541) while its pattern stays.
            out.Group(40, lt.elementsPattern == lt.pattern && lt.fileLength > 0 ? lt.fileLength : total);
            if (!lt.elements.empty() && lt.elementsPattern == lt.pattern) {
                out.Raw(lt.elements);
            } else {
                for (double d : lt.pattern) {
                    out.Group(49, d);
                    out.Int(74, 0);
                }
            }
            break;
        }
        case TableKind::Layers: {
            const auto& l = static_cast<const Layer&>(r);
            RecordHead("LAYER", l, table, "AcDbLayerTableRecord",
                       (r.fileFlags & ~5) | (l.frozen ? 1 : 0) | (l.locked ? 4 : 0));
            out.Int(62, l.on ? l.color : -l.color);
            out.Group(6, l.linetype);
            out.Int(370, l.lineweight);
            break;
        }
        case TableKind::TextStyles: {
            const auto& s = static_cast<const TextStyle&>(r);
            RecordHead("STYLE", s, table, "AcDbTextStyleTableRecord", r.fileFlags);
            // A group the file's record went without stays out while the value is the host's default.
            const auto lacks = [&](int code, bool byDefault) {
                return byDefault && std::ranges::find(s.lacked, code) != s.lacked.end();
            };
            if (!lacks(40, s.height == 0))
                out.Group(40, s.height);
            if (!lacks(41, s.width == 1))
                out.Group(41, s.width);
            if (!lacks(50, s.obliqueAngle == 0))
                out.Group(50, s.obliqueAngle * DegPerRad);
            if (!lacks(71, s.generation == 0))
                out.Int(71, s.generation);
            if (!lacks(42, s.lastHeight == 2.5))
                out.Group(42, s.lastHeight);
            if (!lacks(3, s.fontFile == u"txt"))
                out.Group(3, s.fontFile);
            if (!lacks(4, s.bigFontFile.isEmpty()))
                out.Group(4, s.bigFontFile);
            break;
        }
        case TableKind::RegApps:
            RecordHead("APPID", r, table, "AcDbRegAppTableRecord", r.fileFlags);
            break;
        case TableKind::DimStyles:
            RecordHead("DIMSTYLE", r, table, "AcDbDimStyleTableRecord", r.fileFlags);
            break;
        case TableKind::Blocks: {
            const auto& b = static_cast<const Block&>(r);
            out.Group(0, "BLOCK_RECORD");
            out.Hex(5, b.Handle());
            out.Raw(b.appData);
            out.Hex(330, table);
            out.Group(100, "AcDbSymbolTableRecord");
            out.Group(100, "AcDbBlockTableRecord");
            out.Group(2, b.Name());
            if (b.IsLayout() && !Has(b.kept, 340) && Own(oModelLayout))
                out.Hex(340, b.IsPaperSpace() ? Own(oPaperLayout) : Own(oModelLayout));
            break;
        }
        }
        out.Raw(r.kept);
    }

    void Blocks()
    {
        out.Group(0, "SECTION");
        out.Group(2, "BLOCKS");
        // The BLOCK and ENDBLK entities that open and close a definition.
        auto blockMark = [&](const Block& b, const char* type, std::uint64_t handle, const char* marker) {
            out.Group(0, type);
            out.Hex(5, handle);
            out.Hex(330, b.Handle());
            out.Group(100, "AcDbEntity");
            if (b.IsPaperSpace())
                out.Int(67, 1);
            out.Group(8, b.beginLayer);
            out.Group(100, marker);
        };
        for (const Ptr<Record>& r : doc.Blocks().Items()) {
            const auto& b = static_cast<const Block&>(*r);
            const bool space = &b == &doc.ModelSpace() || &b == &doc.PaperSpace();
            blockMark(b, "BLOCK", b.beginHandle, "AcDbBlockBegin");
            out.Group(2, b.Name());
            out.Int(70, (b.fileFlags & ~1) | (b.Name().startsWith(u'*') && !b.IsLayout() ? 1 : 0));
            out.Point(10, b.origin);
            out.Group(3, b.Name());
            out.Group(1, b.xrefPath);
            out.Raw(b.beginKept);
            // The spaces' entities go to ENTITIES; other layouts keep theirs here.
            if (!space)
                for (const Ptr<Entity>& e : b.Entities()) {
                    WriteEntityDxf(out, *e, b.Handle(), b.IsPaperSpace());
                    Flush();
                }
            blockMark(b, "ENDBLK", b.endHandle, "AcDbBlockEnd");
        }
        out.Group(0, "ENDSEC");
    }

    void Objects()
    {
        out.Group(0, "SECTION");
        out.Group(2, "OBJECTS");
        if (file && !file->objects.empty())
            KeptObjects(file->objects);
        else
            OwnObjects();
        out.Group(0, "ENDSEC");
    }

    // The file's objects, with the drawing's comments in its properties record.
    void KeptObjects(const RawGroups& objects)
    {
        bool props = false, commented = false;
        for (const RawGroup& g : objects) {
            if (g.code == 0)
                props = false;
            if (g.code == 1 && g.value == "DWGPROPS COOKIE")
                props = true;
            if (props && g.code == 6 && !commented) {
                out.Group(6, doc.comments);
                commented = true;
                continue;
            }
            out.Raw(g);
        }
    }

    void OwnObjects()
    {
        auto dictionary = [&](OwnObject self, std::uint64_t owner) {
            out.Group(0, "DICTIONARY");
            out.Hex(5, Own(self));
            out.Hex(330, owner);
            out.Group(100, "AcDbDictionary");
            out.Int(281, 1);
        };
        dictionary(oRootDict, 0);
        out.Group(3, "ACAD_GROUP");
        out.Hex(350, Own(oGroupDict));
        out.Group(3, "ACAD_LAYOUT");
        out.Hex(350, Own(oLayoutDict));
        out.Group(3, "DWGPROPS");
        out.Hex(350, Own(oProps));
        dictionary(oGroupDict, Own(oRootDict));
        dictionary(oLayoutDict, Own(oRootDict));
        out.Group(3, "Model");
        out.Hex(350, Own(oModelLayout));
        out.Group(3, "Layout1");
        out.Hex(350, Own(oPaperLayout));
        for (const bool paper : {false, true}) {
            out.Group(0, "LAYOUT");
            out.Hex(5, Own(paper ? oPaperLayout : oModelLayout));
            out.Hex(330, Own(oLayoutDict));
            out.Group(100, "AcDbPlotSettings");
            out.Group(1, "");
            out.Group(2, "none_device");
            out.Group(4, "");
            out.Group(6, "");
            for (int code = 40; code <= 49; ++code)
                out.Group(code, 0.0);
            out.Group(140, 0.0);
            out.Group(141, 0.0);
            out.Group(142, 1.0);
            out.Group(143, 1.0);
            out.Int(70, paper ? 0 : 1024);
            out.Int(72, 1);
            out.Int(73, 0);
            out.Int(74, 5);
            out.Group(7, "");
            out.Int(75, 16);
            out.Group(147, 1.0);
            out.Group(148, 0.0);
            out.Group(149, 0.0);
            out.Group(100, "AcDbLayout");
            out.Group(1, paper ? "Layout1" : "Model");
            out.Int(70, 1);
            out.Int(71, paper ? 1 : 0);
            out.Point2(10, {});
            out.Point2(11, {420, 297, 0});
            out.Point(12, {});
            out.Point(14, {1e20, 1e20, 1e20});
            out.Point(15, {-1e20, -1e20, -1e20});
            out.Group(146, 0.0);
            out.Point(13, {});
            out.Point(16, {1, 0, 0});
            out.Point(17, {0, 1, 0});
            out.Int(76, 1);
            out.Hex(330, paper ? doc.PaperSpace().Handle() : doc.ModelSpace().Handle());
        }
        out.Group(0, "XRECORD");
        out.Hex(5, Own(oProps));
        out.Hex(330, Own(oRootDict));
        out.Group(100, "AcDbXrecord");
        out.Int(280, 1);
        out.Group(1, "DWGPROPS COOKIE");
        out.Group(6, doc.comments);
    }
};

} // namespace

void WriteEntityDxf(DxfWriter& out, const Entity& e, std::uint64_t ownerHandle, bool paperSpace)
{
    const std::size_t start = out.Buffer().size();
    const AsReadTexts* const was = out.AsRead();
    out.WritingAsRead(e.Kept() ? &e.Kept()->texts : nullptr);
    e.WriteCommonDxf(out, ownerHandle, paperSpace);
    e.WriteDxf(out);
    if (const KeptGroups* kept = e.Kept())
        SpliceKept(out.Buffer(), start, *kept);
    e.WriteXDataDxf(out);
    out.WritingAsRead(was);
    e.WriteDxfFollowers(out);
}

void DxfEnd::Renumber(const std::function<std::uint64_t(std::uint64_t)>& fix)
{
    if (read)
        read->SetHandle(fix(read->Handle()));
    else
        own = fix(own);
}

void DxfEnd::Attach(Document& doc)
{
    if (read && !read->Handle())
        read->SetHandle(doc.NewHandle());
    else if (!read && !own)
        own = doc.NewHandle();
}

void DxfEnd::Write(DxfWriter& out, const Entity& owner) const
{
    const bool paper = owner.Owner() && owner.Owner()->IsPaperSpace();
    if (read) {
        WriteEntityDxf(out, *read, owner.Handle(), paper);
        return;
    }
    out.Group(0, "SEQEND");
    out.Hex(5, own);
    out.Hex(330, owner.Handle());
    out.Group(100, "AcDbEntity");
    if (paper)
        out.Int(67, 1);
    out.Group(8, owner.Layer());
}

namespace {

// Writes the drawing to o, whose pieces go out as they are made where it streams.
void WriteDrawing(Document& doc, DxfWriter& o)
{
    const DxfFileParts* file = doc.file.get();
    Writer w{doc, o, file};
    if (file)
        o.KeepAsRead(&file->texts);
    w.Header();
    o.Group(0, "SECTION");
    o.Group(2, "CLASSES");
    if (file)
        o.Raw(file->classes);
    o.Group(0, "ENDSEC");
    w.Tables();
    w.Blocks();
    o.Group(0, "SECTION");
    o.Group(2, "ENTITIES");
    for (Block* space : {&doc.ModelSpace(), &doc.PaperSpace()})
        for (const Ptr<Entity>& e : space->Entities()) {
            WriteEntityDxf(o, *e, space->Handle(), space == &doc.PaperSpace());
            if (!w.Flush())
                return; // the rest would go nowhere
        }
    o.Group(0, "ENDSEC");
    w.Objects();
    if (file)
        for (const auto& [name, groups] : file->otherSections) {
            o.Group(0, "SECTION");
            o.Group(2, name);
            o.Raw(groups);
            o.Group(0, "ENDSEC");
        }
    o.Group(0, "EOF");
    if (w.gainedPage.second > w.gainedPage.first && !o.WroteBeyondAscii())
        o.Buffer().erase(w.gainedPage.first, w.gainedPage.second - w.gainedPage.first);
    o.Flush(true);
}

} // namespace

std::string WriteDxf(Document& doc)
{
    std::size_t entities = 0;
    doc.ForEachEntity([&](const Entity&) { ++entities; });
    DxfWriter out(8192 + entities * 256, doc.file ? &doc.file->codePage : nullptr);
    WriteDrawing(doc, out);
    return std::move(out.Buffer());
}

void WriteDxf(Document& doc, std::function<bool(std::string_view)> Put)
{
    DxfWriter out((std::size_t(1) << 20) + (1 << 16), doc.file ? &doc.file->codePage : nullptr);
    out.StreamTo(std::move(Put));
    WriteDrawing(doc, out);
}

// ---- Reading ------------------------------------------------------------------------------------

namespace {

// The hexadecimal number the value begins with, as std::from_chars reads it (none without a digit, or
// beyond 64 bits), at a fraction of its cost: a drawing has a handle for every object.
std::optional<std::uint64_t> HexPrefix(std::string_view v)
{
    std::uint64_t h = 0;
    std::size_t k = 0;
    static constexpr auto Digits = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        for (int c = 0; c < 10; ++c)
            t['0' + c] = static_cast<signed char>(c);
        for (int c = 0; c < 6; ++c)
            t['a' + c] = t['A' + c] = static_cast<signed char>(10 + c);
        return t;
    }();
    for (; k < v.size(); ++k) {
        const int d = Digits[static_cast<unsigned char>(v[k])];
        if (d < 0)
            break;
        if (h >> 60)
            return std::nullopt;
        h = h << 4 | static_cast<std::uint64_t>(d);
    }
    if (k == 0)
        return std::nullopt;
    return h;
}

} // namespace

double DxfGroup::Double() const
{
    std::string_view v = value;
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    double d = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (r.ec != std::errc() || !std::isfinite(d))
        Raise(ErrFile, QStringLiteral("DXF: group %1 holds no number: %2").arg(code).arg(QLatin1StringView(value)));
    return d;
}

std::int32_t DxfGroup::Int() const
{
    std::string_view v = value;
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    std::int32_t i = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), i);
    if (r.ec != std::errc()) {
        // A value written as a real ("1.0") counts by its integral part, when it has one in range.
        const double d = Double();
        if (!(d > -2147483649.0 && d < 2147483648.0))
            Raise(ErrFile,
                  QStringLiteral("DXF: group %1 holds no integer: %2").arg(code).arg(QLatin1StringView(value)));
        return static_cast<std::int32_t>(d);
    }
    return i;
}

std::uint64_t DxfGroup::Handle() const
{
    const auto h = HexPrefix(value);
    if (!h)
        Raise(ErrFile, QStringLiteral("DXF: group %1 holds no handle").arg(code));
    return *h;
}

QString DxfGroup::Text() const
{
    // Nearly every entity names its layer, mostly the one the entity before named: the names of layers,
    // line types and text styles are decoded once while they repeat. Only plain ASCII, which every page
    // reads alike and gives back as read, is kept.
    struct Name {
        std::string bytes;
        QString text;
    };
    thread_local Name names[3];
    Name* const name = code >= 6 && code <= 8 ? &names[code - 6] : nullptr;
    if (name && !name->text.isNull() && value == name->bytes)
        return name->text;
    bool asRead = true;
    QString text = (readPage ? *readPage : NewDrawingPage()).Decode(value, &asRead);
    if (!asRead && asReadTexts)
        asReadTexts->Add(code, text, value);
    if (name && value.size() <= 64 &&
        std::ranges::all_of(value, [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; })) {
        name->bytes = value;
        name->text = text;
    }
    return text;
}

namespace {

// The entity kind of a DXF name; null for the kinds the model does not hold.
const EntityKind* KindOf(std::string_view type)
{
    for (const EntityKind& k : EntityKinds())
        if (type == k.dxfName)
            return &k;
    return nullptr;
}

// Whether the entities of the kind (none: one the model does not hold) are kept as their file holds
// them; e is one the kind made. Worked out once a kind: a cast costs more than reading a line's groups.
bool KeepsAll(const EntityKind* kind, const Entity& e)
{
    if (!kind)
        return true;
    thread_local std::vector<signed char> known(EntityKinds().size(), -1);
    signed char& k = known[static_cast<std::size_t>(kind - EntityKinds().data())];
    if (k < 0)
        k = dynamic_cast<const KeptEntity*>(&e) != nullptr;
    return k != 0;
}

// The XData groups of an entity (from its first 1001 on) into its records.
void ReadXData(Entity& e, std::span<const DxfGroup> g)
{
    std::optional<XDataRecord> record;
    auto flush = [&] {
        if (record)
            e.SetXDataRecord(std::move(*record));
        record.reset();
    };
    for (std::size_t k = 0; k < g.size(); ++k) {
        const DxfGroup& x = g[k];
        if (x.code == 1001) {
            flush();
            record = XDataRecord{x.Text(), {}};
            continue;
        }
        if (!record)
            continue;
        const auto code = static_cast<std::int16_t>(x.code);
        Variant v;
        if (code >= 1010 && code <= 1013) {
            Point3 p{x.Double(), 0, 0};
            if (k + 1 < g.size() && g[k + 1].code == code + 10)
                p.y = g[++k].Double();
            if (k + 1 < g.size() && g[k + 1].code == code + 20)
                p.z = g[++k].Double();
            v = PointVariant(p);
        } else if (code >= 1040 && code <= 1042) {
            v = Variant(x.Double());
        } else if (code == 1070) {
            v = Variant::I2(static_cast<std::int16_t>(x.Int()));
        } else if (code == 1071) {
            v = Variant(x.Int());
        } else {
            v = Variant(x.Text());
        }
        record->items.push_back({code, std::move(v)});
    }
    flush();
}

RawGroup RawOf(const DxfGroup& g)
{
    return {g.code, std::string(g.value)};
}

// The groups every entity has in its AcDbEntity subclass: layer, line type, colour, weight, line-type
// scale, space.
bool IsCommonCode(int code)
{
    return code == 8 || code == 6 || code == 62 || code == 370 || code == 48 || code == 67 || code == 410;
}

// The kinds whose points release 12 and older leave without a z of their own, giving the plane by group
// 38, the elevation, which later versions no longer read. A solid's or a trace's corners take theirs
// when the entity is read.
constexpr std::string_view ElevatedKinds[] = {"ARC",  "ATTDEF", "ATTRIB", "CIRCLE", "INSERT",
                                              "LINE", "POINT",  "SHAPE",  "TEXT"};

// The group's number; none when it holds none.
std::optional<double> NumberIn(const DxfGroup& g)
{
    try {
        return g.Double();
    } catch (const automation::Exception&) {
        return std::nullopt;
    }
}

// An older entity's groups with its elevation as the z of each point without one (or with z 0), in
// the entity's own system as the point is, and without the group 38: what a later version reads as the
// same entity. The groups as they are when there is nothing to lift, or the elevation is no number
// (kept as read); the new ones are kept in `lifted`.
std::span<const DxfGroup> LiftElevation(std::span<const DxfGroup> g, std::vector<DxfGroup>& lifted)
{
    const auto elevation = std::ranges::find(g, 38, &DxfGroup::code);
    if (elevation == g.end() || std::ranges::find(ElevatedKinds, g[0].value) == std::end(ElevatedKinds) ||
        !NumberIn(*elevation))
        return g;
    lifted.clear();
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (g[i].code == 38)
            continue;
        lifted.push_back(g[i]);
        const int y = g[i].code;
        if (y < 20 || y > 28 || i == 0 || g[i - 1].code != y - 10)
            continue;
        const bool hasZ = i + 1 < g.size() && g[i + 1].code == y + 10;
        if (hasZ && NumberIn(g[i + 1]) != 0.0)
            continue;
        lifted.push_back({y + 10, elevation->value});
        if (hasZ)
            ++i;
    }
    return lifted;
}

// One entity's groups (from its 0 group to the next 0 group) into a new entity of its kind, or a kept
// entity for a kind the model does not hold. The common groups are read from the AcDbEntity subclass
// (from everywhere in a file without subclasses); what the kind does not read is kept with its
// subclass. The handle and the paper space flag go to the pointers given, and to `kept` whether it is a
// kept entity. asRead: kept as read, whatever its kind.
Ptr<Entity> ReadEntityGroups(std::span<const DxfGroup> g, std::uint64_t* handle, bool* paper, bool asRead = false,
                             bool* kept = nullptr)
{
    const std::string_view type = g[0].value;
    const EntityKind* kind = asRead ? nullptr : KindOf(type);
    Ptr<Entity> e = kind ? kind->make() : KeptEntity::MakeOther(type);
    // Its texts that would not go back as read stay with it.
    AsReadTexts texts;
    struct Keep {
        AsReadTexts* was = asReadTexts;
        ~Keep() { asReadTexts = was; }
    } keep;
    if (keepingAsRead)
        asReadTexts = &texts;
    struct Give {
        Entity& e;
        AsReadTexts& texts;
        ~Give()
        {
            if (!texts.Empty())
                e.EnsureKept().texts = std::move(texts);
        }
    } give{*e, texts};
    const bool keepsAll = KeepsAll(kind, *e);
    if (kept)
        *kept = keepsAll;
    std::string_view marker;
    bool marked = false, owned = false;
    std::size_t k = 1;
    // XData begins with its first application name; a stray group of XData's codes before it (or of a
    // code no group has) is kept where it came, like any other group the kind does not read.
    for (; k < g.size() && g[k].code != 1001; ++k) {
        const DxfGroup& x = g[k];
        if (!marked) {
            if (x.code == 5) {
                if (handle)
                    *handle = x.Handle();
                continue;
            }
            if (x.code == 102) { // application data: reactors, the extension dictionary
                RawGroups& data = e->EnsureKept().appData;
                for (; k < g.size(); ++k) {
                    data.push_back(RawOf(g[k]));
                    if (g[k].code == 102 && g[k].value == "}")
                        break;
                }
                continue;
            }
            if (x.code == 330 && !owned) { // the owner: the block it joins
                owned = true;
                continue;
            }
        }
        if (x.code == 100) {
            marker = x.value;
            marked = true;
            if (keepsAll && marker != "AcDbEntity")
                e->ReadDxf(x);
            continue;
        }
        if (x.code == 67 && paper)
            *paper = x.Int() == 1;
        // A kept kind writes its thickness with its own groups, where it came (release 12 has no subclasses).
        const bool common = (!marked || marker == "AcDbEntity" || x.code == 39) && !(x.code == 39 && keepsAll);
        if (common && e->ReadCommonDxf(x))
            continue;
        // Other writers (LibreCAD) put the layer, colour, line type and weight after the kind's marker:
        // a kind the host knows takes them there too, unless its own groups use the code.
        const bool elsewhere = !common && kind && IsCommonCode(x.code);
        if (elsewhere && keepsAll && e->ReadCommonDxf(x))
            continue;
        if ((keepsAll || !marked || marker != "AcDbEntity") && e->ReadDxf(x))
            continue;
        if (elsewhere && e->ReadCommonDxf(x))
            continue;
        e->EnsureKept().groups.emplace_back(std::string(marker), RawOf(x));
    }
    ReadXData(*e, g.subspan(std::min(k, g.size()))); // application data without its end runs to the end
    return e;
}

// The groups of a text written by DxfWriter, parsed back.
std::vector<DxfGroup> GroupsOf(std::string_view rest)
{
    std::vector<DxfGroup> groups;
    while (!rest.empty()) {
        const auto a = rest.find('\n');
        if (a == std::string_view::npos)
            break;
        const auto b = rest.find('\n', a + 1);
        std::string_view code = rest.substr(0, a),
                         value = rest.substr(a + 1, (b == rest.npos ? rest.size() : b) - a - 1);
        while (!code.empty() && code.front() == ' ')
            code.remove_prefix(1);
        int c = 0;
        std::from_chars(code.data(), code.data() + code.size(), c);
        groups.push_back({c, value});
        rest = b == rest.npos ? std::string_view() : rest.substr(b + 1);
    }
    return groups;
}

// Handle groups: what they point at is another object.
bool IsHandleCode(int code)
{
    return (code >= 320 && code <= 369) || (code >= 390 && code <= 399) || (code >= 480 && code <= 481) || code == 1005;
}

// Handles, each once, in one array (open addressing; 0 stands for an empty slot and is never held):
// a node for each, as a hash set makes, would cost more than the entity it numbers.
class HandleSet {
public:
    // False when the handle was there already, and for 0.
    bool Insert(std::uint64_t h)
    {
        if (h == 0)
            return false;
        if (2 * (count_ + 1) > slots_.size())
            Grow();
        std::size_t i = Slot(h);
        for (; slots_[i] != 0; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i] == h)
                return false;
        slots_[i] = h;
        ++count_;
        return true;
    }

private:
    std::size_t Slot(std::uint64_t h) const { return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> shift_); }
    void Grow()
    {
        std::vector<std::uint64_t> old(slots_.empty() ? 1024 : slots_.size() * 2, 0);
        old.swap(slots_);
        shift_ = 64 - std::countr_zero(slots_.size());
        count_ = 0;
        for (std::uint64_t h : old)
            if (h != 0)
                Insert(h);
    }
    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
    int shift_ = 64;
};

// A file's groups at eight bytes each, where a DxfGroup takes 24: the place of the value in the bytes
// they all point into, its length and the code. The rare group that does not fit (a value of 64 KB or
// more, a code beyond 16 bits, a place beyond 4 GB) is kept whole beside them.
class PackedGroups {
public:
    void Start(const char* base, std::size_t reserve)
    {
        base_ = base;
        packed_.reserve(reserve);
    }
    // The value lies in the bytes given to Start.
    [[gnu::always_inline]] void Add(int code, std::string_view value)
    {
        const auto at = static_cast<std::uint64_t>(value.data() - base_);
        if ((value.size() | (at >> 32 << 16)) < Large && static_cast<std::uint32_t>(code) + 0x8000u < 0x10000u) [[likely]]
            packed_.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint16_t>(value.size()),
                               static_cast<std::int16_t>(code)});
        else
            AddLarge(code, value);
    }
    DxfGroup operator[](std::size_t i) const
    {
        const Packed p = packed_[i];
        if (p.size == Large) [[unlikely]]
            return large_[p.at];
        return {p.code, std::string_view(base_ + p.at, p.size)};
    }
    // The group at i and those after it up to the next group 0 into `out` from its start (grown when
    // short, never shrunk); gives their number.
    std::size_t Object(std::size_t i, std::vector<DxfGroup>& out) const
    {
        std::size_t n = 0;
        for (std::size_t k = i; k < packed_.size(); ++k) {
            const Packed p = packed_[k];
            const DxfGroup g = p.size == Large ? large_[p.at] : DxfGroup{p.code, std::string_view(base_ + p.at, p.size)};
            if (g.code == 0 && k > i)
                break;
            if (n == out.size())
                out.resize(std::max<std::size_t>(64, 2 * n));
            out[n++] = g;
        }
        return n;
    }
    int Code(std::size_t i) const
    {
        const Packed p = packed_[i];
        return p.size == Large ? large_[p.at].code : p.code;
    }
    std::size_t size() const { return packed_.size(); }
    bool empty() const { return packed_.empty(); }
    // Where the group is held, for giving the pages of those read back.
    const void* Place(std::size_t i) const { return packed_.data() + i; }

private:
    void AddLarge(int code, std::string_view value)
    {
        packed_.push_back({static_cast<std::uint32_t>(large_.size()), Large, 0});
        large_.push_back({code, value});
    }

    struct Packed {
        std::uint32_t at;
        std::uint16_t size;
        std::int16_t code;
    };
    static constexpr std::uint16_t Large = 0xFFFF;
    const char* base_ = nullptr;
    std::vector<Packed> packed_;
    std::vector<DxfGroup> large_;
};

class Reader {
public:
    Reader(Document& doc, const QByteArray& bytes) : doc_(doc), text_(bytes.constData(), static_cast<std::size_t>(bytes.size())) {}

    void Run()
    {
        Parse();
        // The version and the code page decide how texts read, before any is read.
        std::string_view version = "AC1009", page = "ANSI_1251"; // a file without them is of release 12 or older
        for (std::size_t k = 0; k + 1 < groups_.size() && !SectionEnd(k); ++k)
            if (groups_[k].code == 9 && groups_[k].value == "$ACADVER")
                version = groups_[k + 1].value;
            else if (groups_[k].code == 9 && groups_[k].value == "$DWGCODEPAGE")
                page = groups_[k + 1].value;
        version_ = version;
        doc_.file = std::make_unique<DxfFileParts>();
        // Older drawings are written as the host's own version, which holds what they hold but for a
        // few header variables.
        doc_.file->version = version < "AC1015" ? std::string("AC1015") : std::string(version);
        doc_.file->codePage = DxfCodePage(page, version >= "AC1021");
        doc_.file->codePage.SpellEscapesSmall(EscapesSmall());
        const bool utf8 = ReadsAsUtf8(doc_.file->codePage);
        struct Page {
            const DxfCodePage* was = readPage;
            AsReadTexts* texts = asReadTexts;
            bool keeping = keepingAsRead;
            ~Page()
            {
                readPage = was;
                asReadTexts = texts;
                keepingAsRead = keeping;
            }
        } restore;
        readPage = utf8 ? &DxfCodePage::Utf8() : &doc_.file->codePage;
        keepingAsRead = !utf8;
        asReadTexts = utf8 ? nullptr : &doc_.file->texts;
        ReserveFileHandles();
        struct Undefer {
            Document& doc;
            ~Undefer() { doc.DeferHandles(false); }
        } undefer{doc_};
        std::size_t i = 0;
        bool end = false;
        while (i < groups_.size()) {
            if (groups_[i].code == 0 && groups_[i].value == "SECTION" && i + 1 < groups_.size()) {
                const std::string_view name = groups_[i + 1].value;
                i += 2;
                if (name == "HEADER")
                    i = Header(i);
                else if (name == "TABLES")
                    i = Tables(i);
                else if (name == "BLOCKS")
                    i = Blocks(i);
                else if (name == "ENTITIES")
                    i = Entities(i, nullptr);
                else if (name == "OBJECTS")
                    i = Objects(i);
                else
                    i = KeepSection(i, name);
                // Every reader stops just past its section's end; past the last group means there was none.
                if (i > groups_.size())
                    Incomplete(QStringLiteral("the file ends inside the %1 section").arg(QLatin1StringView(name)));
                continue;
            }
            if (groups_[i].code == 0 && groups_[i].value == "EOF") {
                end = true;
                break;
            }
            ++i;
        }
        // The host discards a drawing whose input stops short rather than open part of it.
        if (!end)
            Incomplete(QStringLiteral("the file has no end-of-file mark"));
        Renumber();
        // An older or binary drawing is written as the host's own text: so it says, with what the
        // version written cannot hold.
        if (version_ < "AC1015" || binary_) {
            const QString read = QString::fromLatin1(version_.data(), static_cast<qsizetype>(version_.size()));
            QString said = binary_ ? QStringLiteral("\nThe binary drawing of version %1 is written as text DXF of version %2")
                                         .arg(read, QString::fromStdString(doc_.file->version))
                                   : QStringLiteral("\nThe drawing of version %1 is written as AC1015").arg(read);
            if (!left_.isEmpty())
                said += QStringLiteral("; left out: ") + left_.join(QStringLiteral(", "));
            WriteCommandLine(said + QStringLiteral(".\n"));
        }
        if (const QStringList ring = BlockCycle(doc_); !ring.isEmpty())
            Raise(ErrFile, QStringLiteral("DXF: damaged drawing: the block %1 contains itself (%2)")
                               .arg(ring.front(), ring.join(QStringLiteral(" -> "))));
        if (unterminated_)
            WriteCommandLine(QStringLiteral("\nPolylines without their end (SEQEND) are closed after their last "
                                            "vertex: %1.\n")
                                 .arg(unterminated_));
    }

private:
    [[noreturn]] static void Incomplete(const QString& where)
    {
        Raise(ErrFile, QStringLiteral("DXF: incomplete drawing: %1").arg(where));
    }

    // Every handle of the file is known before anything is handed out: new handles lie above them
    // and above $HANDSEED. The records a new document brings take theirs once reading is done.
    void ReserveFileHandles()
    {
        std::uint64_t seed = 1;
        bool dimStyle = false;
        for (std::size_t k = 0, n = groups_.size(); k < n; ++k) {
            const int code = groups_.Code(k);
            if (code == 0)
                dimStyle = groups_[k].value == "DIMSTYLE";
            if ((code != 5 || dimStyle) && code != 105)
                continue;
            const auto h = HexPrefix(groups_[k].value);
            // $HANDSEED is the next handle itself; every other handle is taken, the last one leaving none.
            const bool handseed = k > 0 && groups_.Code(k - 1) == 9 && groups_[k - 1].value == "$HANDSEED";
            if (h)
                seed = std::max(seed, handseed || *h == Document::NoHandleLeft ? *h : *h + 1);
        }
        doc_.SetHandleSeed(seed);
        doc_.DeferHandles(true);
        for (TableKind kind : AllTables)
            for (const Ptr<Record>& r : doc_.TableOf(kind).Items()) {
                r->SetHandle(0);
                if (kind == TableKind::Blocks)
                    static_cast<Block&>(*r).beginHandle = static_cast<Block&>(*r).endHandle = 0;
            }
        doc_.ownHandles.clear();
    }

    static constexpr TableKind AllTables[] = {TableKind::Layers,    TableKind::TextStyles, TableKind::Linetypes,
                                              TableKind::DimStyles, TableKind::RegApps,    TableKind::Blocks};

    // Handles from the file stay; a slot without one or with one taken already gets a new one.
    void Renumber()
    {
        doc_.DeferHandles(false);
        HandleSet used;
        if (const DxfFileParts* f = doc_.file.get()) {
            for (const DxfFileParts::Table& t : f->tables) {
                used.Insert(HandleIn(t.head));
                for (const RawGroups& r : t.records)
                    used.Insert(HandleIn(r));
            }
            for (std::size_t k = 0; k + 1 < f->objects.size(); ++k)
                if (f->objects[k].code == 0 && f->objects[k + 1].code == 5)
                    used.Insert(HandleIn({f->objects[k + 1]}));
        }
        const auto newHandle = [&] {
            if (doc_.HandleSeed() == Document::NoHandleLeft)
                Raise(ErrFile, QStringLiteral("DXF: no handle is left for the objects the drawing lacks or "
                                              "holds twice (its handles reach FFFFFFFFFFFFFFFF)"));
            return doc_.NewHandle();
        };
        const std::function<std::uint64_t(std::uint64_t)> fix = [&](std::uint64_t h) {
            if (!used.Insert(h)) {
                h = newHandle();
                used.Insert(h);
            }
            return h;
        };
        // Release 12's records of the tables the model does not hold may have none.
        for (DxfFileParts::Table& t : doc_.file->tables)
            for (RawGroups& r : t.records)
                if (!HandleIn(r) && !r.empty()) {
                    const std::uint64_t h = fix(0);
                    std::erase_if(r, [](const RawGroup& g) { return g.code == 5; });
                    r.insert(r.begin() + 1, RawGroup{5, HexText(h)});
                }
        for (TableKind kind : AllTables)
            for (const Ptr<Record>& r : doc_.TableOf(kind).Items()) {
                r->SetHandle(fix(r->Handle()));
                if (kind == TableKind::Blocks) {
                    auto& b = static_cast<Block&>(*r);
                    b.beginHandle = fix(b.beginHandle);
                    b.endHandle = fix(b.endHandle);
                }
            }
        doc_.ForEachEntity([&](const Entity& c) {
            auto& e = const_cast<Entity&>(c);
            e.SetHandle(fix(e.Handle()));
            e.RenumberFollowers(fix);
        });
        // A file that lacks tables or objects gets the host's own, with handles of their own.
        const DxfFileParts* f = doc_.file.get();
        bool whole = f && !f->objects.empty();
        for (const TableName& t : TableNames)
            whole = whole && std::ranges::any_of(f->tables, [&](const auto& k) { return k.name == t.name; });
        if (!whole)
            for (std::size_t k = 0; k < OwnObjectCount; ++k)
                doc_.ownHandles.push_back(newHandle());
    }

    void Parse()
    {
        if (IsBinaryDxf(QByteArrayView(text_.data(), static_cast<qsizetype>(text_.size())))) {
            binary_ = true;
            std::vector<BinaryDxfGroup> read;
            ReadBinaryDxf(QByteArrayView(text_.data(), static_cast<qsizetype>(text_.size())), binaryValues_, read);
            groups_.Start(binaryValues_.data(), read.size());
            for (const BinaryDxfGroup& g : read)
                groups_.Add(g.code, std::string_view(binaryValues_).substr(g.offset, g.size));
            if (groups_.empty())
                Raise(ErrFile, QStringLiteral("DXF: the file is empty"));
            return;
        }
        const std::size_t size = text_.size();
        // Where the line at `from` ends: most lines (codes, numbers) are short enough to look at byte by
        // byte, which costs less than a call. The bytes looked at are joined into `seen`, so that whether
        // the file holds a byte beyond ASCII is known without reading it again: every line but the codes
        // read below (blanks, digits and line ends) passes here.
        std::uint64_t seen = 0;
        const auto lineEnd = [&](std::size_t from) __attribute__((always_inline)) {
            const char* const d = text_.data();
#ifdef __SSE2__
            // Sixteen bytes at a time; a text line of escapes is seven bytes a character.
            const __m128i feeds = _mm_set1_epi8('\n');
            __m128i joined = _mm_setzero_si128();
            for (; size - from >= 16; from += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + from));
                joined = _mm_or_si128(joined, v);
                if (const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, feeds)))) {
                    seen |= static_cast<std::uint64_t>(_mm_movemask_epi8(joined));
                    return from + static_cast<std::size_t>(std::countr_zero(found));
                }
            }
            seen |= static_cast<std::uint64_t>(_mm_movemask_epi8(joined));
#endif
            if constexpr (std::endian::native == std::endian::little) {
                // Eight bytes at a time: the lowest byte that is a line feed.
                constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = Ones << 7, Feeds = Ones * '\n';
                for (; size - from >= 8; from += 8) {
                    std::uint64_t w;
                    std::memcpy(&w, d + from, 8);
                    seen |= w & Highs;
                    w ^= Feeds;
                    if (const std::uint64_t found = (w - Ones) & ~w & Highs)
                        return from + static_cast<std::size_t>(std::countr_zero(found)) / 8;
                }
            }
            for (; from < size; ++from) {
                seen |= static_cast<unsigned char>(d[from]) & 0x80u;
                if (d[from] == '\n')
                    return from;
            }
            return size;
        };
        const auto line = [&](std::size_t& pos) __attribute__((always_inline)) {
            const std::size_t end = lineEnd(pos);
            std::string_view l = text_.substr(pos, end - pos);
            pos = end + 1;
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            return l;
        };
        // Room for a pair of every 8 bytes, which real files never undercut (ezdxf's average 10.6): a
        // vector that had to grow would copy itself and hold the old and the new at once. Room not
        // used is never touched, so it costs no memory.
        groups_.Start(text_.data(), size / 8 + 1);
        // A code line as writers write it (blanks, up to four digits, blanks, the line's end) read in
        // one step; -1 for any other, which the general way below reads or refuses.
        const char* const d = text_.data();
        const auto plainCode = [&](std::size_t& pos) {
            if (size - pos < 9) // three blanks, four digits and a CR LF at most: all within the text
                return -1;
            const char* q = d + pos;
            for (int blanks = 0; blanks < 3 && *q == ' '; ++blanks)
                ++q;
            auto digit = static_cast<unsigned>(*q - '0');
            if (digit > 9)
                return -1;
            int code = static_cast<int>(digit);
            for (int n = 1; n < 4 && (digit = static_cast<unsigned>(*++q - '0')) <= 9; ++n)
                code = code * 10 + static_cast<int>(digit);
            if (digit <= 9)
                ++q;
            if (*q == '\r')
                ++q;
            if (*q != '\n')
                return -1;
            pos = static_cast<std::size_t>(q - d) + 1;
            return code;
        };
        std::size_t pos = 0;
        while (pos < size) {
            if (const int code = plainCode(pos); code >= 0) {
                if (pos >= size)
                    Incomplete(QStringLiteral("the file ends inside a group"));
                groups_.Add(code, line(pos));
                continue;
            }
            std::string_view c = line(pos);
            while (!c.empty() && c.front() == ' ')
                c.remove_prefix(1);
            while (!c.empty() && c.back() == ' ')
                c.remove_suffix(1);
            if (c.empty() && pos >= size)
                break;
            // A code of up to four digits read here; anything else (a sign, more digits) by from_chars.
            int code = 0;
            std::size_t k = 0;
            for (; k < c.size() && c.size() <= 4 && c[k] >= '0' && c[k] <= '9'; ++k)
                code = code * 10 + (c[k] - '0');
            if (c.empty() || k != c.size()) {
                code = 0;
                const auto r = std::from_chars(c.data(), c.data() + c.size(), code);
                if (r.ec != std::errc() || r.ptr != c.data() + c.size())
                    Raise(ErrFile, QStringLiteral("DXF: a group code was expected at byte %1").arg(pos));
            }
            if (pos >= size)
                Incomplete(QStringLiteral("the file ends inside a group"));
            groups_.Add(code, line(pos));
        }
        if (groups_.empty())
            Raise(ErrFile, QStringLiteral("DXF: the file is empty"));
        beyondAscii_ = seen != 0;
    }

    // Whether the values beyond ASCII are all UTF-8, and there are some.
    // Some writers (FreeCAD, Dia) put UTF-8 into an older file whatever page it names. The page holds
    // unless every value beyond ASCII is UTF-8 and some value either is no text of the page or holds a
    // character of three or four bytes: in a single-byte page those read as a letter and two or three
    // signs of 0x80-0xBF in a row, which no language's text forms, while a two-byte one reads as a
    // letter and a sign ("É…" of "CAFÉ…", "ЕЁ"), which it does.
    bool ReadsAsUtf8(const DxfCodePage& page) const
    {
        if (page.IsUtf8())
            return false;
        // The values point into the file's text (a binary file's into the text made of them): when it
        // has no byte beyond ASCII, no value has.
        if (binary_ ? AllAscii(binaryValues_) : !beyondAscii_)
            return false;
        bool beyond = false, notPage = false, long_ = false;
        for (std::size_t k = 0; k < groups_.size(); ++k) {
            const std::string_view v = groups_[k].value;
            if (std::ranges::all_of(v, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                continue;
            const int longest = DxfCodePage::LongestUtf8(v);
            if (longest == 0)
                return false;
            long_ = long_ || longest > 2;
            beyond = true;
            notPage = notPage || !page.Defines(v);
        }
        return beyond && (notPage || long_);
    }

    // Whether the first escape whose digits tell is spelled in small letters.
    bool EscapesSmall() const
    {
        for (std::size_t at = text_.find("\\U+"); at != std::string_view::npos; at = text_.find("\\U+", at + 1))
            for (std::size_t k = at + 3; k < at + 7 && k < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[k])); ++k)
                if (!std::isdigit(static_cast<unsigned char>(text_[k])))
                    return std::islower(static_cast<unsigned char>(text_[k]));
        return false;
    }

    static bool AllAscii(std::string_view v)
    {
        std::size_t k = 0;
        for (std::uint64_t w; k + 8 <= v.size(); k += 8) {
            std::memcpy(&w, v.data() + k, 8);
            if (w & 0x8080808080808080ull)
                return false;
        }
        return std::ranges::all_of(v.substr(k), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }

    bool SectionEnd(std::size_t i) const { return groups_[i].code == 0 && groups_[i].value == "ENDSEC"; }

    // The groups before `before` are not looked at again: while entities are read, the pages that hold
    // them go back to the system (they read as zeros after), so that a large drawing never holds all
    // its groups and all its entities at once.
    void GiveBack(std::size_t before)
    {
        constexpr std::uintptr_t Step = std::uintptr_t(3) << 19; // a megabyte and a half
        if (before >= groups_.size())
            return;
        const auto at = reinterpret_cast<std::uintptr_t>(groups_.Place(before));
        if (at < givenBack_ + Step)
            return;
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t from =
            std::max(givenBack_, (reinterpret_cast<std::uintptr_t>(groups_.Place(0)) + page - 1) & ~(page - 1));
        const std::uintptr_t to = at & ~(page - 1);
        if (to > from)
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        givenBack_ = std::max(from, to);
    }

    // A section the model does not read, kept whole (CLASSES, THUMBNAILIMAGE ...).
    std::size_t KeepSection(std::size_t i, std::string_view name)
    {
        RawGroups kept;
        for (; i < groups_.size() && !SectionEnd(i); ++i)
            kept.push_back(RawOf(groups_[i]));
        if (DxfFileParts* f = doc_.file.get()) {
            if (name == "CLASSES")
                f->classes = std::move(kept);
            else
                f->otherSections.emplace_back(std::string(name), std::move(kept));
        }
        return i + 1;
    }

    std::size_t Header(std::size_t i)
    {
        DxfFileParts* f = doc_.file.get();
        while (i < groups_.size() && !SectionEnd(i)) {
            if (groups_[i].code != 9) {
                ++i;
                continue;
            }
            const std::string_view full = groups_[i].value;
            const std::string_view name = full.empty() ? full : full.substr(1);
            ++i;
            if (version_ < "AC1015" && std::ranges::find(OlderOnlyVariables, name) != std::end(OlderOnlyVariables)) {
                left_ << QString::fromLatin1(full.data(), static_cast<qsizetype>(full.size()));
                continue;
            }
            if (f) {
                RawGroups value;
                for (std::size_t k = i; k < groups_.size() && groups_[k].code != 9 && groups_[k].code != 0; ++k)
                    value.push_back(RawOf(groups_[k]));
                f->header.emplace_back(std::string(full), std::move(value));
            }
            if (i >= groups_.size())
                break;
            if (groups_[i].code == 9 || groups_[i].code == 0)
                continue; // a name without a value: the next name is a variable of its own
            const DxfGroup& g = groups_[i];
            if (name == "HANDSEED")
                doc_.ReserveHandle(g.Handle() ? g.Handle() - 1 : 0);
            else if (name == "CLAYER")
                layer_ = g.Text();
            else if (name == "TEXTSTYLE")
                textStyle_ = g.Text();
            else if (name == "DIMSTYLE")
                dimStyle_ = g.Text();
            else if (name == "INSBASE") {
                // A point: its groups 10, 20 and 30 follow the name.
                double* axes[] = {&doc_.insBase.x, &doc_.insBase.y, &doc_.insBase.z};
                for (; i < groups_.size() && (groups_[i].code == 10 || groups_[i].code == 20 || groups_[i].code == 30);
                     ++i)
                    *axes[groups_[i].code / 10 - 1] = groups_[i].Double();
                continue;
            } else if (name == "ACADVER" || name == "DWGCODEPAGE") {
            } else if (std::ranges::none_of(HeaderVars, [&](const HeaderVar& v) { return name == v.name; })) {
            } else
                for (const HeaderVar& v : HeaderVars)
                    if (name == v.name) {
                        Variant& slot = doc_.VariableRef(v.name);
                        if (v.code == 6)
                            slot = Variant(g.Text());
                        else if (v.code == 40 || v.code == 50)
                            slot = Variant(g.Double());
                        else
                            slot = Variant::I2(static_cast<std::int16_t>(g.Int()));
                    }
            ++i;
        }
        return i + 1;
    }

    // The groups of one object starting at i (its 0 group) up to the next 0 group; they hold until the
    // next call.
    std::span<const DxfGroup> Object(std::size_t& i) const
    {
        const std::size_t n = groups_.Object(i, object_);
        i += n;
        return std::span<const DxfGroup>(object_).first(n);
    }

    static RawGroups Raw(std::span<const DxfGroup> g)
    {
        RawGroups raw;
        raw.reserve(g.size());
        for (const DxfGroup& x : g)
            raw.push_back(RawOf(x));
        return raw;
    }

    std::size_t Tables(std::size_t i)
    {
        DxfFileParts::Table* table = nullptr;
        while (i < groups_.size() && !SectionEnd(i)) {
            const std::string_view type = groups_[i].value;
            const auto g = Object(i);
            if (type == "TABLE") {
                table = nullptr;
                if (DxfFileParts* f = doc_.file.get()) {
                    std::string name;
                    for (const DxfGroup& x : g)
                        if (x.code == 2)
                            name = std::string(x.value);
                    // Release 12's heads have no handle: the host writes its own.
                    const bool own = version_ < "AC1012" &&
                                     std::ranges::any_of(TableNames, [&](const TableName& t) { return name == t.name; });
                    table = &f->tables.emplace_back(DxfFileParts::Table{name, own ? RawGroups{} : Raw(g), {}});
                }
            } else if (type == "ENDTAB") {
                table = nullptr;
            } else if (type == "STYLE" && table && NamelessRecord(g)) {
                // A shape file's style: complex line types point at it by its handle.
                table->records.push_back(Raw(g));
            } else if (type == "LAYER" || type == "STYLE" || type == "LTYPE" || type == "DIMSTYLE" || type == "APPID" ||
                       type == "BLOCK_RECORD") {
                if (!TableRecord(type, g) && table)
                    table->records.push_back(Raw(g)); // a second record of a name: kept as read
            } else if (table) {
                table->records.push_back(Raw(g));
            }
        }
        Activate();
        return i + 1;
    }

    static bool NamelessRecord(std::span<const DxfGroup> g)
    {
        return std::ranges::none_of(g, [](const DxfGroup& x) { return x.code == 2 && !x.value.empty(); });
    }

    // False for a second record of a name read already (SolveSpace writes DASHED twice), which the
    // model cannot hold.
    bool TableRecord(std::string_view type, std::span<const DxfGroup> g)
    {
        QString name;
        std::uint64_t handle = 0;
        for (const DxfGroup& x : g) {
            if (x.code == 2) {
                name = x.Text();
                break;
            }
        }
        if (name.isEmpty())
            return true; // shape files' styles are nameless; nothing else may be
        TableKind kind = type == "LAYER"      ? TableKind::Layers
                         : type == "STYLE"    ? TableKind::TextStyles
                         : type == "LTYPE"    ? TableKind::Linetypes
                         : type == "DIMSTYLE" ? TableKind::DimStyles
                         : type == "APPID"    ? TableKind::RegApps
                                              : TableKind::Blocks;
        Record* r = doc_.TableOf(kind).Ensure(name);
        if (!readRecords_.insert(r).second && kind != TableKind::Blocks && kind != TableKind::DimStyles)
            return false;
        if (r->Name() != name)
            r->Rename(name); // names as the file writes them ("Standard")
        r->appData.clear();
        r->kept.clear();
        bool marked = false, owned = false, named = false, flagsRead = false;
        auto* lt = kind == TableKind::Linetypes ? static_cast<Linetype*>(r) : nullptr;
        if (lt) {
            lt->pattern.clear();
            lt->elements.clear();
        }
        for (std::size_t k = 1; k < g.size(); ++k) {
            const DxfGroup& x = g[k];
            if (x.code >= 1000) {
                r->kept.push_back(RawOf(x));
                continue;
            }
            // A dimension style's handle is its group 105; its 5 (release 14 and older) names an arrow block.
            if (!marked && (x.code == 105 || (x.code == 5 && kind != TableKind::DimStyles))) {
                handle = x.Handle();
                continue;
            }
            if (!marked && x.code == 102) {
                for (; k < g.size(); ++k) {
                    r->appData.push_back(RawOf(g[k]));
                    if (g[k].code == 102 && g[k].value == "}")
                        break;
                }
                continue;
            }
            if (!marked && x.code == 330 && !owned) {
                owned = true;
                continue;
            }
            if (x.code == 100) {
                marked = true;
                continue;
            }
            if (x.code == 2 && !named) {
                named = true;
                continue;
            }
            if (x.code == 70 && kind != TableKind::Blocks && !flagsRead) {
                flagsRead = true; // a dimension style's later 70 is one of its variables
                r->fileFlags = x.Int();
                if (kind == TableKind::Layers) {
                    static_cast<Layer*>(r)->frozen = (x.Int() & 1) != 0;
                    static_cast<Layer*>(r)->locked = (x.Int() & 4) != 0;
                }
                continue;
            }
            if (!RecordGroup(kind, *r, x))
                r->kept.push_back(RawOf(x));
        }
        if (lt)
            lt->elementsPattern = lt->pattern;
        if (kind == TableKind::TextStyles) {
            auto& s = static_cast<TextStyle&>(*r);
            s.lacked.clear();
            for (int code : {40, 41, 50, 71, 42, 3, 4})
                if (std::ranges::none_of(g, [&](const DxfGroup& x) { return x.code == code; }))
                    s.lacked.push_back(code);
        }
        r->SetHandle(handle);
        return true;
    }

    // A group of a record the model holds; false when it does not hold the code.
    static bool RecordGroup(TableKind kind, Record& r, const DxfGroup& x)
    {
        switch (kind) {
        case TableKind::Layers: {
            auto& l = static_cast<Layer&>(r);
            if (x.code == 62) {
                l.color = std::abs(x.Int());
                l.on = x.Int() >= 0;
            } else if (x.code == 6) {
                l.linetype = x.Text();
            } else if (x.code == 370) {
                l.lineweight = x.Int();
            } else {
                return false;
            }
            return true;
        }
        case TableKind::TextStyles: {
            auto& s = static_cast<TextStyle&>(r);
            switch (x.code) {
            case 40:
                s.height = x.Double();
                return true;
            case 41:
                s.width = x.Double();
                return true;
            case 50:
                s.obliqueAngle = x.Double() / DegPerRad;
                return true;
            case 71:
                s.generation = x.Int();
                return true;
            case 42:
                s.lastHeight = x.Double();
                return true;
            case 3:
                s.fontFile = x.Text();
                return true;
            case 4:
                s.bigFontFile = x.Text();
                return true;
            default:
                return false;
            }
        }
        case TableKind::Linetypes: {
            auto& lt = static_cast<Linetype&>(r);
            // From the first dash on, every group belongs to the elements, kept as they came.
            if (x.code == 49 || !lt.elements.empty()) {
                lt.elements.push_back(RawOf(x));
                if (x.code == 49)
                    lt.pattern.push_back(x.Double());
                return true;
            }
            if (x.code == 3)
                lt.description = x.Text();
            if (x.code == 40)
                lt.fileLength = x.Double();
            return x.code == 3 || x.code == 72 || x.code == 73 || x.code == 40;
        }
        default:
            return false;
        }
    }

    void Activate()
    {
        auto unresolved = [&](const char* var, const QString& read, const Record& active) {
            if (!read.isEmpty() && !SameName(read, active.Name()))
                doc_.file->unresolved[var] = active.Name();
        };
        if (auto* l = doc_.Layers().FindAs<Layer>(layer_))
            doc_.SetActiveLayer(l);
        if (auto* s = doc_.TextStyles().FindAs<TextStyle>(textStyle_))
            doc_.SetActiveTextStyle(s);
        if (auto* d = doc_.DimStyles().FindAs<DimStyle>(dimStyle_))
            doc_.SetActiveDimStyle(d);
        unresolved("$CLAYER", layer_, doc_.ActiveLayer());
        unresolved("$TEXTSTYLE", textStyle_, doc_.ActiveTextStyle());
        unresolved("$DIMSTYLE", dimStyle_, doc_.ActiveDimStyle());
    }

    std::size_t Blocks(std::size_t i)
    {
        while (i < groups_.size() && !SectionEnd(i)) {
            if (groups_[i].value != "BLOCK") {
                Object(i);
                continue;
            }
            const auto g = Object(i);
            QString name;
            Point3 origin;
            std::uint64_t begin = 0;
            std::int32_t flags = 0;
            RawGroups kept;
            QString layer = QStringLiteral("0"), xref;
            bool marked = false, owned = false;
            for (std::size_t k = 1; k < g.size(); ++k) {
                const DxfGroup& x = g[k];
                if (!marked && x.code == 102) { // application data of a block's begin: not kept
                    while (k + 1 < g.size() && !(g[k].code == 102 && g[k].value == "}"))
                        ++k;
                    continue;
                }
                switch (x.code) {
                case 5: begin = x.Handle(); break;
                case 2: name = x.Text(); break;
                case 10: origin.x = x.Double(); break;
                case 20: origin.y = x.Double(); break;
                case 30: origin.z = x.Double(); break;
                case 70:
                    flags = x.Int();
                    break;
                case 100:
                    marked = true;
                    break;
                case 330:
                    if (owned || marked)
                        kept.push_back(RawOf(x));
                    owned = true;
                    break;
                case 8:
                    layer = x.Text();
                    break;
                case 1:
                    xref = x.Text();
                    break;
                case 67:
                case 3:
                    break;
                default:
                    kept.push_back(RawOf(x));
                    break;
                }
            }
            if (name.isEmpty())
                Raise(ErrFile, QStringLiteral("DXF: a block definition without a name"));
            // Release 12 names the spaces' blocks $MODEL_SPACE and $PAPER_SPACE.
            if (version_ < "AC1012" && name.startsWith(u'$'))
                for (const Block* space : {&doc_.ModelSpace(), &doc_.PaperSpace()})
                    if (SameName(name.mid(1), space->Name().mid(1)))
                        name = space->Name();
            auto* block = static_cast<Block*>(doc_.Blocks().Ensure(name));
            if (block->Name() != name)
                block->Rename(name);
            block->origin = origin;
            block->beginHandle = begin;
            block->fileFlags = flags;
            block->beginKept = std::move(kept);
            block->beginLayer = layer;
            block->xrefPath = xref;
            const bool space = block == &doc_.ModelSpace() || block == &doc_.PaperSpace();
            i = Entities(i, space ? nullptr : block, "ENDBLK");
            if (i > groups_.size() || groups_[i - 1].value != "ENDBLK")
                Incomplete(QStringLiteral("the block definition %1 has no end").arg(name));
            for (std::size_t k = i; k < groups_.size() && groups_[k].code != 0; ++k)
                if (groups_[k].code == 5)
                    block->endHandle = groups_[k].Handle();
        }
        return i + 1;
    }

    // One copy of each name: entities in a row mostly name the same layer and line type as the one
    // before (`last`), which is then all that is looked at.
    QString Intern(const QString& s, QString& last)
    {
        if (!last.isNull() && s == last)
            return last;
        const auto it = names_.constFind(s);
        last = it != names_.cend() ? *it : *names_.insert(s, s);
        return last;
    }

    // Entities up to the end marker into the block (null: into the space each names).
    std::size_t Entities(std::size_t i, Block* into, std::string_view end = "ENDSEC")
    {
        Entity* last = nullptr;
        bool lastKept = false;
        // A polyline the file leaves without its SEQEND ends where the next entity or the block starts.
        const auto closeLast = [&] {
            if (last && lastKept && last->AdoptDxfEnd(nullptr))
                ++unterminated_;
        };
        while (i < groups_.size() && !(groups_[i].code == 0 && groups_[i].value == end)) {
            if (SectionEnd(i))
                break; // a block definition's end is missing: its caller says so
            GiveBack(i);
            const std::string_view type = groups_[i].value;
            // A kind is written by its name up to a NUL: kept whole, it would come back as another kind.
            if (type.find('\0') != std::string_view::npos)
                Raise(ErrFile, QStringLiteral("DXF: an entity kind holds a NUL character at byte %1")
                                   .arg(type.data() - text_.data()));
            const auto g = version_ < "AC1012" ? LiftElevation(Object(i), lifted_) : Object(i);
            std::uint64_t handle = 0;
            if (type == "SEQEND") { // the end of the entities that belong to the one before, kept as read
                Ptr<Entity> seqend = ReadEntityGroups(g, &handle, nullptr);
                seqend->SetHandle(handle);
                if (last) {
                    doc_.Layers().Ensure(seqend->Layer());
                    last->AdoptDxfEnd(std::move(seqend));
                }
                last = nullptr;
                continue;
            }
            bool paper = false, kept = false;
            Ptr<Entity> e;
            bool ended = false;
            if (type == "SPLINE") {
                // A spline the host cannot make a curve of stays as the file holds it.
                try {
                    e = ReadEntityGroups(g, &handle, &paper, false, &kept);
                    e->EndReadDxf();
                    ended = true;
                } catch (const automation::Exception&) {
                    e = ReadEntityGroups(g, &handle, &paper, true, &kept);
                }
            } else {
                e = ReadEntityGroups(g, &handle, &paper, false, &kept);
            }
            for (const XDataRecord& r : e->XData())
                doc_.RegApps().Ensure(r.app);
            e->SetCommon(Intern(e->Layer(), lastLayer_), Intern(e->Linetype(), lastLinetype_), e->Color(),
                         e->Lineweight(), e->LinetypeScale(), e->Thickness());
            // Reading adds layers and removes none: the last one named is there still.
            if (!layerEnsured_ || !e->Layer().isSharedWith(ensuredLayer_)) {
                doc_.Layers().Ensure(e->Layer());
                ensuredLayer_ = e->Layer();
                layerEnsured_ = true;
            }
            e->SetHandle(handle);
            if (last && last->AdoptDxfFollower(e))
                continue;
            closeLast();
            Block& target = into ? *into : paper ? doc_.PaperSpace() : doc_.ModelSpace();
            Entity* added = last = target.Append(std::move(e), handle);
            lastKept = kept;
            if (!ended)
                added->EndReadDxf();
        }
        closeLast();
        return i + 1;
    }

    std::size_t Objects(std::size_t i)
    {
        RawGroups kept;
        bool props = false;
        for (; i < groups_.size() && !SectionEnd(i); ++i) {
            const DxfGroup& x = groups_[i];
            if (x.code == 0)
                props = false;
            if (x.code == 1 && x.value == "DWGPROPS COOKIE")
                props = true;
            else if (props && x.code == 6)
                doc_.comments = x.Text();
            if (doc_.file)
                kept.push_back(RawOf(x));
        }
        if (DxfFileParts* f = doc_.file.get())
            f->objects = std::move(kept);
        return i + 1;
    }

    Document& doc_;
    std::string_view text_;
    PackedGroups groups_;
    // The groups of the object read last, each read holding its own: Object gives them.
    mutable std::vector<DxfGroup> object_;
    std::uintptr_t givenBack_ = 0; // where the pages of groups_ given back end
    QHash<QString, QString> names_;
    QString lastLayer_, lastLinetype_, ensuredLayer_;
    bool layerEnsured_ = false;
    std::unordered_set<const Record*> readRecords_; // the table records the file gave
    QString layer_, textStyle_, dimStyle_;
    std::string_view version_;
    bool binary_ = false;
    bool beyondAscii_ = false; // whether the text file holds a byte beyond ASCII (Parse sees every byte)
    std::string binaryValues_; // a binary file's values as text, which its groups point into
    QStringList left_; // the header variables of an older drawing that its new version cannot hold
    int unterminated_ = 0; // polylines without their SEQEND
    std::vector<DxfGroup> lifted_; // the groups of the entity being read, when its elevation was lifted
};

} // namespace

namespace {

// The groups of a copy with its handle references put through the copies' map: each points at the
// copy of what it pointed at, stays (in the same drawing) or goes. Its own handle, its owner and its
// application data (which the copy does not keep) are left alone.
std::vector<DxfGroup> FollowCopies(std::vector<DxfGroup> groups, const CopyHandles& handles,
                                   std::deque<std::string>& texts)
{
    std::vector<DxfGroup> out;
    out.reserve(groups.size());
    bool marked = false, inData = false;
    for (const DxfGroup& g : groups) {
        if (g.code == 0)
            marked = inData = false;
        else if (g.code == 100)
            marked = true;
        else if (g.code == 102)
            inData = g.value.starts_with('{');
        const bool owner = g.code == 330 && !marked;
        if (inData || owner || !IsHandleCode(g.code) || g.value == "0") {
            out.push_back(g);
            continue;
        }
        std::uint64_t h = 0;
        const auto [end, error] = std::from_chars(g.value.data(), g.value.data() + g.value.size(), h, 16);
        const auto it = error == std::errc() && end == g.value.data() + g.value.size() ? handles.copies.find(h)
                                                                                          : handles.copies.end();
        if (it != handles.copies.end() && it->second != 0) {
            texts.push_back(QString::number(it->second, 16).toUpper().toStdString());
            out.push_back({g.code, texts.back()});
        } else if (handles.sameDrawing) {
            out.push_back(g);
        }
    }
    return out;
}

} // namespace

Ptr<Entity> CopyEntityDxf(const Entity& e, const CopyHandles& handles)
{
    DxfWriter out(1024, &DxfCodePage::Utf8());
    WriteEntityDxf(out, e, 0, false);
    std::deque<std::string> texts;
    const std::vector<DxfGroup> groups = FollowCopies(GroupsOf(out.Text()), handles, texts);
    struct Encoding {
        const DxfCodePage* was = readPage;
        AsReadTexts* texts = asReadTexts;
        bool keeping = keepingAsRead;
        Encoding()
        {
            readPage = &DxfCodePage::Utf8();
            asReadTexts = nullptr;
            keepingAsRead = false;
        }
        ~Encoding()
        {
            readPage = was;
            asReadTexts = texts;
            keepingAsRead = keeping;
        }
    } utf8;
    Ptr<Entity> copy;
    for (std::size_t i = 0; i < groups.size();) {
        const std::size_t start = i++;
        while (i < groups.size() && groups[i].code != 0)
            ++i;
        const auto g = std::span<const DxfGroup>(groups).subspan(start, i - start);
        Ptr<Entity> one = ReadEntityGroups(g, nullptr, nullptr);
        // Within its drawing a copy keeps the bytes its original keeps for its texts.
        if (!copy && handles.sameDrawing && e.Kept() && !e.Kept()->texts.Empty())
            one->EnsureKept().texts = e.Kept()->texts;
        // The copy is not the original: its reactors and extension dictionary stay with the original.
        if (KeptGroups* kept = const_cast<KeptGroups*>(one->Kept())) {
            kept->appData.clear();
            if (kept->groups.empty() && kept->texts.Empty())
                one->DropKept();
        }
        if (!copy)
            copy = std::move(one);
        else if (g[0].value == "SEQEND")
            copy->AdoptDxfEnd(std::move(one));
        else
            copy->AdoptDxfFollower(std::move(one));
    }
    if (!copy)
        Raise(automation::E_NOTIMPL, QStringLiteral("%1 cannot be copied").arg(QLatin1String(e.EntityName())));
    copy->EndReadDxf();
    return copy;
}

void ReadDxf(Document& doc, const QByteArray& bytes)
{
    Reader(doc, bytes).Run();
}

bool SaveDxf(const Ptr<IDispatch>& document, const QString& path, QString* error)
{
    auto* doc = dynamic_cast<Document*>(document.get());
    if (!doc) {
        if (error)
            *error = QStringLiteral("not a drawing of this host");
        return false;
    }
    try {
        drawingfile::WriteDxfFile(path, *doc);
    } catch (const automation::Exception& e) {
        if (error)
            *error = e.Message();
        return false;
    }
    return true;
}

} // namespace host
