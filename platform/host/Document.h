#pragma once
// The drawing: the application, its documents, the symbol tables with their records, blocks (the
// model and paper spaces among them) and the system variables.

#include "host/Entity.h"
#include "host/FoldedNameMap.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace host {

class Application;
class Document;
struct DxfFileParts;
class SelectionSets;
class Utility;

enum class TableKind { Layers, TextStyles, Linetypes, DimStyles, Blocks, RegApps };

// A named record of a symbol table: Name, Handle, Delete, ObjectName, plus the kind's own members.
class Record : public HostObject {
public:
    Record(Document* doc, TableKind kind, QString name);
    const QString& Name() const { return name_; }
    TableKind Kind() const { return kind_; }
    std::uint64_t Handle() const { return handle_; }
    void SetHandle(std::uint64_t handle) { handle_ = handle; } // readers
    void Rename(const QString& name);                          // without the host's checks (readers)
    Document* Doc() const { return doc_; }
    void Detach() { doc_ = nullptr; }
    // What the file gave the record that the model does not hold: its application data (groups 102),
    // the flags of group 70 beside the modelled ones, and its other groups and XData, written back
    // after the modelled ones.
    RawGroups appData, kept;
    std::int32_t fileFlags = 0;

protected:
    static MemberTable RecordMembers(std::initializer_list<MemberTable::Entry> own);
    Variant InvokeMember(DISPID id, std::uint16_t flags, const Args& args) override;
    virtual Variant InvokeRecord(DISPID id, std::uint16_t flags, const Args& args);
    virtual const char* ObjectName() const = 0;
    void CheckAlive() const;

    QString name_;

private:
    Document* doc_;
    TableKind kind_;
    std::uint64_t handle_;
};

class Layer final : public Record {
public:
    Layer(Document* doc, QString name) : Record(doc, TableKind::Layers, std::move(name)) {}
    std::int32_t color = 7;
    QString linetype = QStringLiteral("Continuous");
    std::int32_t lineweight = -3;
    bool on = true, frozen = false, locked = false;

protected:
    const MemberTable& Members() const override;
    Variant InvokeRecord(DISPID id, std::uint16_t flags, const Args& args) override;
    const char* ObjectName() const override { return "AcDbLayerTableRecord"; }
};

class TextStyle final : public Record {
public:
    TextStyle(Document* doc, QString name) : Record(doc, TableKind::TextStyles, std::move(name)) {}
    QString fontFile = QStringLiteral("txt");
    std::int32_t generation = 0; // group 71: mirrored in x (2), in y (4)
    QString bigFontFile;
    double height = 0, width = 1, obliqueAngle = 0; // oblique in radians
    double lastHeight = 2.5;
    // The groups (3, 42 ...) a file's record went without (GDAL names its font in XData only): written
    // only once their value is no longer the default.
    std::vector<int> lacked;

protected:
    const MemberTable& Members() const override;
    Variant InvokeRecord(DISPID id, std::uint16_t flags, const Args& args) override;
    const char* ObjectName() const override { return "AcDbTextStyleTableRecord"; }
};

class Linetype final : public Record {
public:
    Linetype(Document* doc, QString name) : Record(doc, TableKind::Linetypes, std::move(name)) {}
    QString description;
    std::vector<double> pattern; // dash lengths: positive dash, negative gap, 0 dot
    // A file's elements (groups 49 on: shapes and texts of complex line types) and the pattern they
    // gave, written back while the pattern is unchanged.
    RawGroups elements;
    std::vector<double> elementsPattern;
    double fileLength = 0; // the total length the file gave (group 40), written while the pattern stays

protected:
    const MemberTable& Members() const override;
    Variant InvokeRecord(DISPID id, std::uint16_t flags, const Args& args) override;
    const char* ObjectName() const override { return "AcDbLinetypeTableRecord"; }
};

class DimStyle final : public Record {
public:
    DimStyle(Document* doc, QString name) : Record(doc, TableKind::DimStyles, std::move(name)) {}

protected:
    const MemberTable& Members() const override;
    const char* ObjectName() const override { return "AcDbDimStyleTableRecord"; }
};

class RegApp final : public Record {
public:
    RegApp(Document* doc, QString name) : Record(doc, TableKind::RegApps, std::move(name)) {}

protected:
    const MemberTable& Members() const override;
    const char* ObjectName() const override { return "AcDbRegAppTableRecord"; }
};

// A block definition; the model and paper spaces are blocks too. Count and Item walk its entities;
// the creating members (AddLine ...) come from the kinds' list (EntityKinds.cpp).
class Block : public Record {
public:
    Block(Document* doc, QString name);
    ~Block() override;
    Point3 origin;
    bool IsLayout() const;
    bool IsPaperSpace() const;
    // Its entities in drawing order. Removing one leaves a hole that the next look at the list closes:
    // deleting many entities costs time in proportion to the list once, not once per entity.
    const std::vector<Ptr<Entity>>& Entities() const
    {
        if (holes_)
            Compact();
        return entities_;
    }
    // Takes the entity into the block with a new handle (or the given one, from a file).
    Entity* Append(Ptr<Entity> entity, std::uint64_t handle = 0);
    void Remove(Entity* entity);
    std::uint64_t beginHandle = 0, endHandle = 0; // its BLOCK and ENDBLK in a DXF file
    RawGroups beginKept;                          // the BLOCK's groups the model does not hold (description, XData)
    QString beginLayer = QStringLiteral("0");     // the layer of its BLOCK and ENDBLK
    QString xrefPath;                             // an external reference's file (the BLOCK's group 1)

protected:
    const MemberTable& Members() const override;
    Variant InvokeRecord(DISPID id, std::uint16_t flags, const Args& args) override;
    const char* ObjectName() const override { return "AcDbBlockTableRecord"; }

private:
    void Compact() const;
    mutable std::vector<Ptr<Entity>> entities_;
    mutable std::size_t holes_ = 0, firstHole_ = 0;
};

// A symbol table as a collection: Count, Item (by index or by name), Add; Linetypes also Load.
class Table final : public HostObject {
public:
    Table(Document* doc, TableKind kind) : doc_(doc), kind_(kind) {}
    ~Table() override;
    TableKind Kind() const { return kind_; }
    const std::vector<Ptr<Record>>& Items() const { return items_; }
    Record* Find(QStringView name) const;    // nullptr when absent
    Record& Get(const QString& name) const;  // raises ErrKeyNotFound
    // The record of that name, created when absent (no name checks: readers and new drawings).
    Record* Ensure(const QString& name);
    // Add with the host's checks: a valid name; an existing name gives the existing record.
    Record* Add(const QString& name);
    void Erase(Record* record);
    template <class R> R* FindAs(QStringView name) const { return static_cast<R*>(Find(name)); }
    // Keeps the name index when a record takes a new name.
    void Renamed(Record* record, const QString& oldName);
    // The number from which the next anonymous name of the letter ("*U5") is looked for: names given
    // once are not given again in the session, so a drawing of many anonymous blocks finds the next
    // one at once.
    int& AnonymousHint(QChar letter) { return anonymousHints_[letter]; }

protected:
    const MemberTable& Members() const override;
    Variant InvokeMember(DISPID id, std::uint16_t flags, const Args& args) override;

private:
    Ptr<Record> Create(const QString& name);
    Document* doc_;
    TableKind kind_;
    std::vector<Ptr<Record>> items_;
    // The records by name: a lookup that does not walk a large table.
    FoldedNameMap<Record*> index_;
    QHash<QChar, int> anonymousHints_;
};

struct SysVar {
    const char* name;
    Variant value;
};

class Document final : public HostObject {
public:
    explicit Document(Application* app, QString name);
    ~Document() override;

    Application* App() const { return app_; }
    Table& Layers() { return *layers_; }
    Table& TextStyles() { return *textStyles_; }
    Table& Linetypes() { return *linetypes_; }
    Table& DimStyles() { return *dimStyles_; }
    Table& Blocks() { return *blocks_; }
    Table& RegApps() { return *regApps_; }
    Table& TableOf(TableKind kind);
    Block& ModelSpace() { return *modelSpace_; }
    Block& PaperSpace() { return *paperSpace_; }
    Block& ActiveSpaceBlock() { return activeSpace == 1 ? *modelSpace_ : *paperSpace_; }
    SelectionSets& Sets() { return *selectionSets_; }

    Layer& ActiveLayer() const { return *activeLayer_; }
    TextStyle& ActiveTextStyle() const { return *activeTextStyle_; }
    DimStyle& ActiveDimStyle() const { return *activeDimStyle_; }
    void SetActiveLayer(Layer* layer) { activeLayer_ = layer; }
    void SetActiveTextStyle(TextStyle* style) { activeTextStyle_ = style; }
    void SetActiveDimStyle(DimStyle* style) { activeDimStyle_ = style; }
    int activeSpace = 1; // 1 model space, 0 paper space

    // The drawing's one handle allocator: a new handle lies above every handle given or read. While a
    // file is read it hands out 0, and the reader gives those slots their handles once every handle of
    // the file is known (DeferHandles). The last handle is never given: a seed there (as written to the
    // file) means that none is left, and asking for one then raises; no handle is given twice.
    std::uint64_t NewHandle();
    void ReserveHandle(std::uint64_t handle);
    static constexpr std::uint64_t NoHandleLeft = ~std::uint64_t(0);
    std::uint64_t HandleSeed() const { return nextHandle_; }
    void SetHandleSeed(std::uint64_t seed) { nextHandle_ = seed; }
    void DeferHandles(bool defer) { deferHandles_ = defer; }
    // A new drawing's own DXF objects (table heads, dictionaries, layouts) take the handles below this one.
    static constexpr std::uint64_t FirstHandle = 0x30;
    // The handles of the drawing's own DXF objects, by their index in the writer's list: a new
    // drawing's lie below FirstHandle; a read drawing that lacks them takes new ones once.
    std::vector<std::uint64_t> ownHandles;
    // The parts of the file it was read from that the model does not hold; null for a new drawing.
    std::unique_ptr<DxfFileParts> file;

    QString name;     // "Drawing1.dwg"
    QString fullName; // the file it was read from; empty for a new drawing
    QString comments; // SummaryInfo.Comments
    Point3 insBase;   // $INSBASE: the base point when the drawing is inserted as a block
    bool readOnly = false;

    const Variant* Variable(QStringView name) const;
    Variant& VariableRef(const char* name);
    void SetVariable(QStringView name, const Variant& value); // with the host's checks
    // Whether SetVariable set it: a saved drawing holds such a variable even when its file lacked it.
    bool VariableSet(const char* name) const;
    std::vector<SysVar>& Variables() { return vars_; }

    // The record is used by some entity (layers, line types, text styles, blocks).
    bool InUse(const Record& record) const;
    // How many block references of the drawing's blocks name a definition, kept as references come,
    // go and change their names, so that the use of a definition is found without walking the drawing.
    void CountReference(const QString& blockName, int delta);
    // Drops the anonymous "*U" definitions that no reference uses, as the host does when it opens a
    // drawing.
    void DropUnusedAnonymousBlocks();
    // Every entity of every block, model space first.
    template <class F> void ForEachEntity(F&& f) const
    {
        for (const Ptr<Record>& r : blocks_->Items())
            for (const Ptr<Entity>& e : static_cast<Block&>(*r).Entities())
                f(*e);
    }
    Record& CheckLayer(const QString& name) const;    // the layer; raises when the drawing has no such layer
    Record& CheckLinetype(const QString& name) const; // likewise for line types
    void Close();
    bool Closed() const { return closed_; }

protected:
    const MemberTable& Members() const override;
    Variant InvokeMember(DISPID id, std::uint16_t flags, const Args& args) override;

private:
    Application* app_;
    Ptr<Table> layers_, textStyles_, linetypes_, dimStyles_, blocks_, regApps_;
    Block* modelSpace_ = nullptr;
    Block* paperSpace_ = nullptr;
    Layer* activeLayer_ = nullptr;
    TextStyle* activeTextStyle_ = nullptr;
    DimStyle* activeDimStyle_ = nullptr;
    Ptr<SelectionSets> selectionSets_;
    Ptr<Utility> utility_;
    Ptr<HostObject> summary_;
    std::vector<SysVar> vars_;
    QSet<QString> setVariables_; // upper case
    void MarkSet(const char* name);
    std::uint64_t nextHandle_ = FirstHandle;
    bool deferHandles_ = false;
    bool closed_ = false;
    FoldedNameMap<int> referenceCounts_; // by block name
};

class Application final : public HostObject {
public:
    Application();
    ~Application() override;
    Document* Active() const { return active_; }
    const std::vector<Ptr<Document>>& Docs() const { return docs_; }
    Document* NewDocument();
    // Opens a drawing file (DXF, or what an opener below reads); raises ErrFile with the reason.
    Document* Open(const QString& path, bool readOnly);
    void CloseDocument(Document* doc);
    QString supportPath = DefaultSupportPath();
    std::int32_t localeId = 1049;
    std::intptr_t hwnd = 0x10001;

protected:
    const MemberTable& Members() const override;
    Variant InvokeMember(DISPID id, std::uint16_t flags, const Args& args) override;

private:
    // Makes the document active; the one active before is remembered for when it closes.
    void Activate(Document* doc);
    std::vector<Ptr<Document>> docs_;
    Document* active_ = nullptr;
    std::vector<Document*> activatedBefore_; // oldest first
    Ptr<HostObject> documents_, preferences_;
    int drawingCount_ = 0;
};

// Readers of drawing files other than DXF: the first that accepts the file's head reads it.
struct DrawingOpener {
    bool (*accepts)(const QByteArray& head);
    bool (*read)(Document& doc, const QString& path, QString* error);
};
std::span<const DrawingOpener> DrawingOpeners();

// The object behind a dispatch reference when it is one of the host's, else nullptr.
template <class T> T* HostCast(const Variant& v)
{
    if (!v.IsObject())
        return nullptr;
    return dynamic_cast<T*>(v.ToDispatch().get());
}

} // namespace host
