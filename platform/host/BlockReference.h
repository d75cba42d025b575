#pragma once
// Block references and attributes: attribute definitions (AddAttribute in a block definition), the
// block reference made by InsertBlock with its attribute references, and the anonymous copy of its
// definition (ConvertToAnonymousBlock).

#include "host/Entities.h"

namespace host {

struct CopyHandles;

// The modes of AddAttribute, as bits.
enum AttributeMode : std::int32_t {
    acAttributeModeNormal = 0,
    acAttributeModeInvisible = 1,
    acAttributeModeConstant = 2,
    acAttributeModeVerify = 4,
    acAttributeModePreset = 8,
    acAttributeModeLockPosition = 16,
    acAttributeModeMultipleLine = 32,
};

// What attribute definitions and references share: a text with a tag and modes.
class AttributeBase : public Text {
public:
    QString tag;
    std::int32_t mode = acAttributeModeNormal;
    QString mtextContent; // the content of a multiple-line attribute, with its format codes
    bool Has(AttributeMode m) const { return (mode & m) != 0; }
    void Set(AttributeMode m, bool on) { mode = on ? mode | m : mode & ~m; }
    bool ReadDxf(const DxfGroup& group) override;
    void EndReadDxf() override;

protected:
    static std::vector<MemberTable::Entry> AttributeEntries(bool definition);
    Variant InvokeKind(DISPID id, std::uint16_t flags, const Args& args) override;
    virtual Variant InvokeDefinition(DISPID id, std::uint16_t flags, const Args& args);
    // The groups after the text's; the prompt only for a definition.
    void WriteAttributeDxf(DxfWriter& out, const char* marker, const QString* prompt) const;
    virtual bool ReadPrompt(const DxfGroup&) { return false; }

private:
    std::string embedded_; // the multiple-line content as read, group by group
    bool inEmbedded_ = false;
    bool tagRead_ = false;
    std::int32_t version_ = -1; // a file's record version; -1 when it had none
};

// An attribute definition of a block (ATTDEF).
class Attribute final : public AttributeBase {
public:
    QString prompt;
    // AddAttribute(Height, Mode, Prompt, InsertionPoint, Tag, Value).
    static Ptr<Entity> Create(Block& space, const Args& args);
    std::int32_t EntityType() const override { return acAttribute; }
    const char* EntityName() const override { return "AcDbAttributeDefinition"; }
    const char* DxfName() const override { return "ATTDEF"; }
    void WriteDxf(DxfWriter& out) const override;

protected:
    const MemberTable& Members() const override;
    Variant InvokeDefinition(DISPID id, std::uint16_t flags, const Args& args) override;
    bool ReadPrompt(const DxfGroup& group) override;
};

// An attribute of a block reference (ATTRIB); it belongs to its reference.
class AttributeReference final : public AttributeBase {
public:
    std::int32_t EntityType() const override { return acAttributeReference; }
    const char* EntityName() const override { return "AcDbAttribute"; }
    const char* DxfName() const override { return "ATTRIB"; }
    void WriteDxf(DxfWriter& out) const override;

protected:
    const MemberTable& Members() const override;
};

class BlockReference final : public Entity {
public:
    QString name; // of the block definition; changed through SetName once the reference is in a block
    void SetName(const QString& newName);
    Point3 insertionPoint; // in its object coordinate system, like the rotation
    double xScale = 1, yScale = 1, zScale = 1, rotation = 0;
    std::vector<Ptr<AttributeReference>> attributes;

    // InsertBlock(InsertionPoint, Name, Xscale, Yscale, Zscale, Rotation): by the name of a block
    // definition, or by the path of a drawing file, whose drawing becomes a definition named after
    // the file (its layers and styles come along).
    static Ptr<Entity> Create(Block& space, const Args& args);
    ~BlockReference() override;

    std::int32_t EntityType() const override { return acBlockReference; }
    const char* EntityName() const override { return "AcDbBlockReference"; }
    const char* DxfName() const override { return "INSERT"; }
    void WriteDxf(DxfWriter& out) const override;
    bool ReadDxf(const DxfGroup& group) override;
    void WriteDxfFollowers(DxfWriter& out) const override;
    bool AdoptDxfFollower(Ptr<Entity> follower) override;
    bool AdoptDxfEnd(Ptr<Entity> end) override;
    void RenumberFollowers(const std::function<std::uint64_t(std::uint64_t)>& fix) override;
    void AttachFollowers() override { AttachAttributes(); }
    void Detach() override; // its attributes go with it
    void Transform(const Affine& m) override;
    bool HasOcs() const override { return true; }
    double Elevation() const override { return insertionPoint.z; }
    void ChangeOcs(const OcsChange& change) override;
    void ChangeNormal(const Point3& normal) override; // its attributes turn with it
    double DistanceTo(const Point3& p) const override;
    void Extents(Point3& min, Point3& max) const override;
    Block* Definition() const; // nullptr when the drawing has no such block
    // Gives attribute references read or copied before the reference joined a block their place.
    void AttachAttributes();

protected:
    const MemberTable& Members() const override;
    Variant InvokeKind(DISPID id, std::uint16_t flags, const Args& args) override;

private:
    // An attribute definition's text from block coordinates to drawing coordinates.
    void Place(Text& t, const Point3& origin) const;
    void MakeAttributes(Block& space, const Block& definition);
    void ConvertToAnonymous();
    DxfEnd seqend_; // the attributes' end marker
};

// While one lives, the extents of each block definition are worked out once, on its first reference,
// and kept: the extents of a drawing, its picture or a selection then cost time in proportion to its
// definitions however deep their references nest. The drawing must not change meanwhile. A reference's
// Extents outside of one opens its own.
class ExtentsScope {
public:
    ExtentsScope();
    ~ExtentsScope();
    ExtentsScope(const ExtentsScope&) = delete;
    ExtentsScope& operator=(const ExtentsScope&) = delete;

private:
    bool owner_;
};

// The definitions that refer to each other in a ring (block references, dimension pictures), as the
// names along it with the first again at the end ("A", "B", "A"); empty when there is none.
QStringList BlockCycle(Document& doc);

// Whether the entity is of a kind that refers to no block (a line, circle, arc or text): walks over
// a whole drawing ask this before they cast, which costs more than the rest of their step.
inline bool RefersToNoBlock(const Entity& e)
{
    switch (e.EntityType()) {
    case acLine:
    case acCircle:
    case acArc:
    case acText:
        return true;
    default:
        return false;
    }
}
// The definition is the block or refers to it at any depth.
bool Refers(const Block& definition, const Block& block);

// A copy of the entity appended to the block (of its drawing or another's): it holds what the entity
// holds (CopyEntityDxf), with handles of its own (the one `handles` gives it, when it does); its
// references follow `handles`, or, without them, point at the copy where they pointed at the entity.
Entity* AppendCopy(Block& block, const Entity& e, const CopyHandles* handles = nullptr);
// A new anonymous block definition, "*" with the letter and the first free number ("*U1", "*D2").
Block& NewAnonymousBlock(Document& doc, QChar letter);

} // namespace host
