#pragma once
// DXF (AutoCAD 2000 text DXF) of the drawing: a group-code writer, the groups of a read file, and the
// kinds' list that maps DXF entity names and creating members to entity classes.

#include "host/Document.h"
#include "host/DxfCodePage.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace host {

// Writes group code / value line pairs; texts in the file's code page (a new drawing's without one).
class DxfWriter {
public:
    explicit DxfWriter(std::size_t reserve = 1 << 16, const DxfCodePage* page = nullptr);
    void Group(int code, std::string_view value);
    void Group(int code, const QString& value);
    void Group(int code, const char* value) { Group(code, std::string_view(value)); }
    void Group(int code, double value);
    void Int(int code, std::int64_t value);
    void Hex(int code, std::uint64_t handle); // a handle
    void Point(int code, const Point3& p);    // code, code + 10, code + 20
    void Point2(int code, const Point3& p);   // code, code + 10
    void XData(const XDataRecord& record); // its 1001 group and its items
    void Raw(const RawGroup& g) { Group(g.code, std::string_view(g.value)); }
    void Raw(const RawGroups& groups)
    {
        for (const RawGroup& g : groups)
            Raw(g);
    }
    const std::string& Text() const { return out_; }
    std::string& Buffer() { return out_; }
    // The text goes to Put in pieces, each once the buffer holds about a megabyte (at Flush) and the
    // rest at Flush(true); Put gives false once it failed, and nothing goes to it after that.
    void StreamTo(std::function<bool(std::string_view)> Put) { put_ = std::move(Put); }
    // Between objects only: a piece handed on may no longer be changed. False once Put failed.
    bool Flush(bool all = false);
    const DxfCodePage& Page() const { return *page_; }
    // Texts go back as read where the object being written kept their bytes (a file's writer only).
    void KeepAsRead(const AsReadTexts* file) { file_ = asRead_ = file; }
    const AsReadTexts* AsRead() const { return asRead_; }
    // The texts the object being written kept (an entity's own, or none).
    void WritingAsRead(const AsReadTexts* texts)
    {
        if (file_)
            asRead_ = texts;
    }
    bool KeepsAsRead() const { return file_ != nullptr; }
    // Whether a text was written with bytes beyond ASCII.
    bool WroteBeyondAscii() const { return beyondAscii_; }

private:
    std::string out_;
    std::function<bool(std::string_view)> put_;
    bool failed_ = false;
    const DxfCodePage* page_;
    const AsReadTexts* file_ = nullptr;
    const AsReadTexts* asRead_ = nullptr;
    bool beyondAscii_ = false;
};

// A handle as the writer writes it ("1A").
std::string HexText(std::uint64_t handle);

// A real as the writer writes it ("1.0", "0.25", "1e+20").
std::string DxfNumber(double value);
void AppendDxfNumber(std::string& out, double value);

// One group of a read file; the value points into the file's bytes.
struct DxfGroup {
    int code;
    std::string_view value;
    double Double() const;         // raises ErrFile when not a number
    std::int32_t Int() const;      // likewise
    std::uint64_t Handle() const;  // hexadecimal
    QString Text() const;          // \U+XXXX decoded
};

// The parts of a read DXF file that the model does not hold, written back as they came: the header
// variables (each name with its value groups), the classes, the table heads and the records of the
// tables the model does not hold, the objects and the sections after them.
struct DxfFileParts {
    struct Table {
        std::string name;
        RawGroups head;
        std::vector<RawGroups> records; // of the tables the model does not hold (VPORT, VIEW, UCS)
    };
    std::string version; // $ACADVER as written: as read, or AC1015 for an older file
    DxfCodePage codePage; // of the texts, as read; written so whatever they were read as
    AsReadTexts texts;      // of the header, tables and blocks, that the page would not write as read
    std::vector<std::pair<std::string, RawGroups>> header;
    // $CLAYER, $TEXTSTYLE, $DIMSTYLE that named no record, with the record active instead: written
    // as read while that one stays active.
    std::map<std::string, QString> unresolved;
    RawGroups classes;
    std::vector<Table> tables;
    RawGroups objects;
    std::vector<std::pair<std::string, RawGroups>> otherSections;
};

// The kinds the model knows: DXF entity name and reader, and the creating member of a space.
struct EntityKind {
    const char* dxfName;                          // "LINE"
    Ptr<Entity> (*make)();                        // an empty entity for the reader
};
std::span<const EntityKind> EntityKinds();
struct EntityCreator {
    const char* member;                           // "AddLine"
    Ptr<Entity> (*create)(Block& space, const Args& args);
};
std::span<const EntityCreator> EntityCreators();

// The whole drawing as DXF text.
std::string WriteDxf(Document& doc);
// The same text given to Put in pieces (DxfWriter::StreamTo), so that it is never held whole.
void WriteDxf(Document& doc, std::function<bool(std::string_view)> Put);
// One entity as the writer puts it in a file: its groups, the groups kept from its file, its XData and
// the entities that follow it.
void WriteEntityDxf(DxfWriter& out, const Entity& e, std::uint64_t ownerHandle, bool paperSpace);
// Where the handle references of copies point: at the copy of what they pointed at when it was
// copied with them (`copies`: the handles of the originals, records and entities, and of their copies),
// otherwise at the same object when the copies stay in the drawing and nowhere (the group dropped)
// when they go to another.
struct CopyHandles {
    std::unordered_map<std::uint64_t, std::uint64_t> copies;
    bool sameDrawing = false;
};
// A copy of an entity made by the reader from what the writer puts in a file: it holds what the
// entity holds, without handles, reactors or extension dictionary; its references follow `handles`.
Ptr<Entity> CopyEntityDxf(const Entity& e, const CopyHandles& handles);
// Reads a DXF file's bytes into an empty document; raises ErrFile with the reason when malformed.
void ReadDxf(Document& doc, const QByteArray& bytes);
QString SvgOf(Document& doc);

} // namespace host
