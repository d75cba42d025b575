#include "host/BlockReference.h"

#include "host/Dimension.h"
#include "host/Document.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

namespace host {

namespace {

constexpr double DegPerRad = 180 / std::numbers::pi;

// After the text's members (ids up to 119).
enum : DISPID {
    mTagString = KindMemberBase + 20,
    mPromptString,
    mMode,
    mInvisible,
    mConstant,
    mVerify,
    mPreset,
    mLockPosition,
    mMTextAttribute,
    mMTextAttributeContent,
};

enum : DISPID {
    mName = KindMemberBase,
    mEffectiveName,
    mInsertionPoint,
    mXScaleFactor,
    mYScaleFactor,
    mZScaleFactor,
    mRotation,
    mHasAttributes,
    mGetAttributes,
    mConvertToAnonymousBlock,
};

const std::pair<const char*, AttributeMode> ModeMembers[] = {
    {"Invisible", acAttributeModeInvisible},
    {"Constant", acAttributeModeConstant},
    {"Verify", acAttributeModeVerify},
    {"Preset", acAttributeModePreset},
    {"LockPosition", acAttributeModeLockPosition},
    {"MTextAttribute", acAttributeModeMultipleLine},
};

AttributeMode ModeOf(DISPID id)
{
    return ModeMembers[id - mInvisible].second;
}

// The file flags (group 70) hold the first four modes; lock position and multiple lines have groups
// of their own.
constexpr std::int32_t FileModes = 15;

QString CheckedTag(const QString& tag)
{
    if (tag.isEmpty() || tag.contains(QLatin1Char(' ')))
        RaiseInvalid("Invalid argument: an attribute tag is not empty and has no spaces");
    return tag;
}

// Block coordinates to drawing coordinates: p' = insertion + R(rotation)·S(scales)·(p − origin) in the
// reference's object coordinate system, then into the world.
struct Placement {
    Point3 origin, at;
    double sx, sy, sz, c, s;
    Ocs ocs;
    Point3 Apply(const Point3& p) const
    {
        const double x = (p.x - origin.x) * sx, y = (p.y - origin.y) * sy;
        return ocs.ToWorld({at.x + x * c - y * s, at.y + x * s + y * c, at.z + (p.z - origin.z) * sz});
    }
};

Placement PlacementOf(const BlockReference& r, const Point3& origin)
{
    return {origin, r.insertionPoint, r.xScale, r.yScale, r.zScale, std::cos(r.rotation), std::sin(r.rotation),
            r.Frame()};
}

// A drawing's records and entities copied into another: the blocks whose entities are copied, the
// names of anonymous blocks that came under new names, and where references of the copies point.
struct DrawingCopy {
    std::vector<std::pair<const Block*, Block*>> blocks; // (from, to)
    std::map<QString, QString> renamed;
    CopyHandles handles;
};
DrawingCopy CopyRecords(Document& from, Document& to, const QString& skip);
void CopyEntities(DrawingCopy& copy, Document& to);

// References to blocks that came under new names follow them.
void Rename(Entity& e, const std::map<QString, QString>& renamed)
{
    auto follow = [&](QString& name) {
        if (auto it = renamed.find(name.toUpper()); it != renamed.end())
            name = it->second;
    };
    if (auto* r = dynamic_cast<BlockReference*>(&e)) {
        QString name = r->name;
        follow(name);
        r->SetName(name);
    } else if (auto* d = dynamic_cast<Dimension*>(&e))
        follow(d->blockName);
}

void CopyText(Text& to, const Text& from)
{
    to.textString = from.textString;
    to.insertionPoint = from.insertionPoint;
    to.alignmentPoint = from.alignmentPoint;
    to.height = from.height;
    to.rotation = from.rotation;
    to.scaleFactor = from.scaleFactor;
    to.obliqueAngle = from.obliqueAngle;
    to.styleName = from.styleName;
    to.alignment = from.alignment;
}

} // namespace

// ---- Attributes ---------------------------------------------------------------------------------

std::vector<MemberTable::Entry> AttributeBase::AttributeEntries(bool definition)
{
    std::vector<MemberTable::Entry> e(TextEntries().begin(), TextEntries().end());
    e.push_back({"TagString", mTagString});
    if (definition)
        e.push_back({"PromptString", mPromptString});
    e.push_back({"Mode", mMode});
    for (std::size_t i = 0; i < std::size(ModeMembers); ++i)
        e.push_back({ModeMembers[i].first, static_cast<DISPID>(mInvisible + i)});
    e.push_back({"MTextAttributeContent", mMTextAttributeContent});
    return e;
}

Variant AttributeBase::InvokeKind(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    switch (id) {
    case mTagString:
        if (!put)
            return Variant(tag);
        tag = CheckedTag(ToText(PutValue(args)));
        return {};
    case mMode:
        if (!put)
            return Variant(mode);
        if (const std::int32_t m = ToEnum(PutValue(args)); m >= 0 && m <= 63)
            mode = m;
        else
            RaiseInvalid("Invalid argument: attribute mode");
        return {};
    case mInvisible:
    case mConstant:
    case mVerify:
    case mPreset:
    case mLockPosition:
    case mMTextAttribute:
        if (!put)
            return Variant(Has(ModeOf(id)));
        Set(ModeOf(id), PutValue(args).ToBool());
        if (id == mMTextAttribute && Has(acAttributeModeMultipleLine) && mtextContent.isEmpty())
            mtextContent = textString;
        return {};
    case mMTextAttributeContent:
        if (!put)
            return Variant(Has(acAttributeModeMultipleLine) ? mtextContent : textString);
        mtextContent = textString = ToText(PutValue(args));
        return {};
    case KindMemberBase: // TextString: a multiple-line attribute takes it as its content too
        if (put && Has(acAttributeModeMultipleLine))
            mtextContent = ToText(PutValue(args));
        return InvokeText(id, flags, args);
    default:
        if (id < mTagString)
            return InvokeText(id, flags, args);
        return InvokeDefinition(id, flags, args);
    }
}

Variant AttributeBase::InvokeDefinition(DISPID, std::uint16_t, const Args&)
{
    throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
}

void AttributeBase::WriteAttributeDxf(DxfWriter& out, const char* marker, const QString* prompt) const
{
    WriteTextDxf(out, marker);
    if (version_ >= 0)
        out.Int(280, version_);
    if (prompt)
        out.Group(3, *prompt);
    out.Group(2, tag);
    out.Int(70, mode & FileModes);
    // Vertical alignment is group 74 here (73 is the field length).
    std::int32_t v = 0;
    if (alignment >= acAlignmentTopLeft)
        v = alignment <= acAlignmentTopRight ? 3 : alignment <= acAlignmentMiddleRight ? 2 : 1;
    if (v != 0)
        out.Int(74, v);
    if (Has(acAttributeModeLockPosition))
        out.Int(280, 1);
    if (Has(acAttributeModeMultipleLine)) {
        // The multiple-line content as an embedded text object, placed as the justification places the
        // text (its points are the world's).
        const Ocs ocs = Frame();
        out.Group(101, "Embedded Object");
        out.Point(10, ocs.ToWorld(AttachmentPoint()));
        if (rotation != 0 || !ocs.IsWorld())
            out.Point(11, ocs.ToWorld({std::cos(rotation), std::sin(rotation), 0}));
        out.Group(40, height);
        out.Int(71, Attachment());
        out.Group(1, mtextContent);
        out.Group(7, styleName);
    }
}

bool AttributeBase::ReadDxf(const DxfGroup& g)
{
    if (inEmbedded_) {
        if (g.code == 1 || g.code == 3)
            mtextContent += g.Text();
        return true;
    }
    switch (g.code) {
    case 101:
        inEmbedded_ = true;
        Set(acAttributeModeMultipleLine, true);
        mtextContent.clear();
        return true;
    case 2:
        tag = g.Text();
        tagRead_ = true;
        return true;
    case 70:
        mode = (mode & ~FileModes) | (g.Int() & FileModes);
        return true;
    case 280:
        if (!tagRead_) { // the version of the record (AutoCAD 2010 and later), before the tag
            version_ = g.Int();
            return true;
        }
        Set(acAttributeModeLockPosition, g.Int() != 0);
        return true;
    case 74:
        return Text::ReadDxf(DxfGroup{73, g.value});
    case 71:
    case 72:
    case 11:
    case 21:
    case 31:
        // After the tag of a record with its version (AutoCAD 2010 and later) these are the attribute's
        // own (its type and what follows it), not the text's: kept as read.
        if (version_ >= 0 && tagRead_)
            return false;
        return Text::ReadDxf(g);
    default:
        return ReadPrompt(g) || Text::ReadDxf(g);
    }
}

void AttributeBase::EndReadDxf()
{
    inEmbedded_ = false;
    Text::EndReadDxf();
}

const MemberTable& Attribute::Members() const
{
    static const MemberTable table = EntityMembers(AttributeEntries(true));
    return table;
}

Ptr<Entity> Attribute::Create(Block& space, const Args& args)
{
    args.Require(6, 6);
    Ptr<Attribute> a(new Attribute);
    a->SetCommon(space.Doc()->ActiveLayer().Name(), QStringLiteral("ByLayer"), 256, -1, 1, 0);
    const TextStyle& style = space.Doc()->ActiveTextStyle();
    a->styleName = style.Name();
    a->scaleFactor = style.width;
    a->obliqueAngle = style.obliqueAngle;
    a->height = ToFinite(args[0]);
    if (a->height <= 0)
        RaiseInvalid("Invalid argument: attribute height must be positive");
    const std::int32_t mode = ToEnum(args[1]);
    if (mode < 0 || mode > 63)
        RaiseInvalid("Invalid argument: attribute mode");
    a->mode = mode;
    a->prompt = ToText(args[2]);
    a->insertionPoint = a->alignmentPoint = ToPoint(args[3]);
    a->tag = CheckedTag(ToText(args[4]));
    a->textString = ToText(args[5]);
    if (a->Has(acAttributeModeMultipleLine))
        a->mtextContent = a->textString;
    return a;
}

Variant Attribute::InvokeDefinition(DISPID id, std::uint16_t flags, const Args& args)
{
    if (id != mPromptString)
        return AttributeBase::InvokeDefinition(id, flags, args);
    if (!IsPut(flags))
        return Variant(prompt);
    prompt = ToText(PutValue(args));
    return {};
}

void Attribute::WriteDxf(DxfWriter& out) const
{
    WriteAttributeDxf(out, "AcDbAttributeDefinition", &prompt);
}

bool Attribute::ReadPrompt(const DxfGroup& g)
{
    if (g.code != 3)
        return false;
    prompt = g.Text();
    return true;
}

const MemberTable& AttributeReference::Members() const
{
    static const MemberTable table = EntityMembers(AttributeEntries(false));
    return table;
}

void AttributeReference::WriteDxf(DxfWriter& out) const
{
    WriteAttributeDxf(out, "AcDbAttribute", nullptr);
}

// ---- Copies of entities -------------------------------------------------------------------------

// ---- Block references ---------------------------------------------------------------------------

BlockReference::~BlockReference() = default;

const MemberTable& BlockReference::Members() const
{
    static const MemberTable table = EntityMembers({
        {"Name", mName},
        {"EffectiveName", mEffectiveName},
        {"InsertionPoint", mInsertionPoint},
        {"XScaleFactor", mXScaleFactor},
        {"YScaleFactor", mYScaleFactor},
        {"ZScaleFactor", mZScaleFactor},
        {"Rotation", mRotation},
        {"HasAttributes", mHasAttributes},
        {"GetAttributes", mGetAttributes},
        {"ConvertToAnonymousBlock", mConvertToAnonymousBlock},
        NormalEntry,
    });
    return table;
}

Block* BlockReference::Definition() const
{
    Document* doc = Doc();
    return doc ? doc->Blocks().FindAs<Block>(name) : nullptr;
}

namespace {

double Scale(const Variant& v)
{
    const double s = ToFinite(v);
    if (s == 0)
        RaiseInvalid("Invalid argument: a scale factor of 0");
    return s;
}

// The name of the definition an entity refers to (a block reference's, a dimension picture's); empty
// when none.
QString InnerName(const Entity& e)
{
    if (auto* r = dynamic_cast<const BlockReference*>(&e))
        return r->name;
    if (auto* d = dynamic_cast<const Dimension*>(&e))
        return d->blockName;
    return {};
}

// The drawing, made the block `name` of `doc`, would contain itself: its model space leads to that
// name through its own blocks, or through the blocks of `doc` that serve for its named ones.
bool InsertsItself(Document& source, Document& doc, const QString& name)
{
    std::unordered_set<const Block*> seen;
    std::vector<const Block*> todo{&source.ModelSpace()};
    while (!todo.empty()) {
        const Block* b = todo.back();
        todo.pop_back();
        const bool ours = b->Doc() == &source;
        for (const Ptr<Entity>& e : b->Entities()) {
            const QString inner = InnerName(*e);
            if (inner.isEmpty())
                continue;
            if (SameName(inner, name))
                return true;
            // A named block of the file that `doc` has already is not copied: `doc`'s serves for it.
            const Block* next = doc.Blocks().FindAs<Block>(inner);
            if (ours && (!next || inner.startsWith(QLatin1Char('*'))))
                next = source.Blocks().FindAs<Block>(inner);
            if (next && seen.insert(next).second)
                todo.push_back(next);
        }
    }
    return false;
}

// The definition made from a drawing file, named after the file, with the drawing's $INSBASE as its
// base point. A block of that name in the drawing is redefined, as the host does: its references show
// the file's contents from then on.
Block& DefinitionFromFile(Document& doc, const QString& path)
{
    const QString name = QFileInfo(path).completeBaseName();
    const QByteArray text = drawingfile::ReadText(path);
    const Ptr<Document> source = automation::MakePtr<Document>(doc.App(), name);
    ReadDxf(*source, text);
    if (InsertsItself(*source, doc, name))
        Raise(ErrInvalidInput,
              QStringLiteral("Invalid input: the drawing %1 refers to a block of its own name").arg(path));
    Block* existing = doc.Blocks().FindAs<Block>(name);
    if (existing && existing->IsLayout())
        RaiseInvalid("Invalid input: a layout cannot be redefined from a drawing file");
    DrawingCopy copy = CopyRecords(*source, doc, name);
    auto& block = existing ? *existing : static_cast<Block&>(*doc.Blocks().Ensure(name));
    std::vector<Entity*> old;
    for (const Ptr<Entity>& e : block.Entities())
        old.push_back(e.get());
    for (Entity* e : old)
        block.Remove(e);
    block.origin = source->insBase;
    copy.blocks.emplace_back(&source->ModelSpace(), &block);
    copy.handles.copies[source->ModelSpace().Handle()] = block.Handle();
    CopyEntities(copy, doc);
    return block;
}

bool IsFileName(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
           name.endsWith(QStringLiteral(".dwg"), Qt::CaseInsensitive) ||
           name.endsWith(QStringLiteral(".dxf"), Qt::CaseInsensitive);
}

// The layers, line types, styles and blocks of one drawing that another lacks, brought over (but the
// block named skip), the blocks still without their entities (CopyEntities). An anonymous block whose
// name the other drawing uses already comes under a new name. The records of the other drawing that
// serve for the drawing's by name (brought over or its own) are where references to them point.
DrawingCopy CopyRecords(Document& from, Document& to, const QString& skip)
{
    DrawingCopy copy;
    std::map<QString, QString>& renamed = copy.renamed;
    std::vector<std::pair<const Block*, Block*>>& blocks = copy.blocks;
    for (const Ptr<Record>& r : from.Blocks().Items()) {
        const auto& b = static_cast<const Block&>(*r);
        if (b.IsLayout() || (!skip.isEmpty() && SameName(b.Name(), skip)))
            continue;
        Block* n = nullptr;
        if (!to.Blocks().Find(b.Name()))
            n = static_cast<Block*>(to.Blocks().Ensure(b.Name()));
        else if (b.Name().startsWith(QLatin1Char('*')))
            n = &NewAnonymousBlock(to, b.Name().size() > 1 ? b.Name()[1] : QLatin1Char('U'));
        if (!n)
            continue; // a named block of the other drawing serves
        renamed[b.Name().toUpper()] = n->Name();
        blocks.emplace_back(&b, n);
    }
    for (auto [source, target] : blocks) {
        target->origin = source->origin;
        copy.handles.copies[source->Handle()] = target->Handle();
    }
    for (TableKind kind :
         {TableKind::Linetypes, TableKind::Layers, TableKind::TextStyles, TableKind::DimStyles, TableKind::RegApps}) {
        for (const Ptr<Record>& r : from.TableOf(kind).Items()) {
            if (to.TableOf(kind).Find(r->Name()))
                continue;
            Record* n = to.TableOf(kind).Ensure(r->Name());
            switch (kind) {
            case TableKind::Layers: {
                const auto& s = static_cast<const Layer&>(*r);
                auto& d = static_cast<Layer&>(*n);
                d.color = s.color;
                d.linetype = s.linetype;
                d.lineweight = s.lineweight;
                d.on = s.on;
                d.frozen = s.frozen;
                d.locked = s.locked;
                break;
            }
            case TableKind::TextStyles: {
                const auto& s = static_cast<const TextStyle&>(*r);
                auto& d = static_cast<TextStyle&>(*n);
                d.fontFile = s.fontFile;
                d.bigFontFile = s.bigFontFile;
                d.height = s.height;
                d.width = s.width;
                d.obliqueAngle = s.obliqueAngle;
                d.lastHeight = s.lastHeight;
                break;
            }
            case TableKind::Linetypes: {
                const auto& s = static_cast<const Linetype&>(*r);
                auto& d = static_cast<Linetype&>(*n);
                d.description = s.description;
                d.pattern = s.pattern;
                break;
            }
            default:
                break;
            }
        }
    }
    for (TableKind kind :
         {TableKind::Linetypes, TableKind::Layers, TableKind::TextStyles, TableKind::DimStyles, TableKind::RegApps})
        for (const Ptr<Record>& r : from.TableOf(kind).Items())
            if (const Record* serving = to.TableOf(kind).Find(r->Name()))
                copy.handles.copies.emplace(r->Handle(), serving->Handle());
    // A named block the other drawing has already serves for the drawing's.
    for (const Ptr<Record>& r : from.Blocks().Items()) {
        const auto& b = static_cast<const Block&>(*r);
        if (b.IsLayout() || (!skip.isEmpty() && SameName(b.Name(), skip)) || b.Name().startsWith(QLatin1Char('*')))
            continue;
        if (const Record* serving = to.Blocks().Find(b.Name()))
            copy.handles.copies.emplace(b.Handle(), serving->Handle());
    }
    return copy;
}

// The entities of the copied blocks, each given its handle before any is copied, so that references
// between them, either way, point at the copies.
void CopyEntities(DrawingCopy& copy, Document& to)
{
    for (auto [source, target] : copy.blocks)
        for (const Ptr<Entity>& e : source->Entities())
            copy.handles.copies[e->Handle()] = to.NewHandle();
    for (auto [source, target] : copy.blocks)
        for (const Ptr<Entity>& e : source->Entities())
            Rename(*AppendCopy(*target, *e, &copy.handles), copy.renamed);
}

} // namespace

Ptr<Entity> BlockReference::Create(Block& space, const Args& args)
{
    args.Require(6, 7);
    Document& doc = *space.Doc();
    Ptr<BlockReference> r(new BlockReference);
    r->SetCommon(doc.ActiveLayer().Name(), QStringLiteral("ByLayer"), 256, -1, 1, 0);
    r->insertionPoint = ToPoint(args[0]);
    const QString name = ToText(args[1]);
    r->xScale = Scale(args[2]);
    r->yScale = Scale(args[3]);
    r->zScale = Scale(args[4]);
    r->rotation = NormalizeAngle(ToFinite(args[5]));
    Block* def = nullptr;
    if (IsFileName(name))
        def = &DefinitionFromFile(doc, name);
    else if (!(def = doc.Blocks().FindAs<Block>(name)))
        Raise(ErrKeyNotFound, QStringLiteral("Key not found: no block named %1").arg(name));
    if (def->IsLayout() || Refers(*def, space))
        RaiseInvalid("Invalid input: a block cannot be inserted into itself or be a layout");
    r->name = def->Name();
    r->MakeAttributes(space, *def);
    return r;
}

void BlockReference::MakeAttributes(Block& space, const Block& def)
{
    // Every attribute definition but a constant one gives an attribute reference with its default.
    for (const Ptr<Entity>& e : def.Entities()) {
        auto* a = dynamic_cast<const Attribute*>(e.get());
        if (!a || a->Has(acAttributeModeConstant))
            continue;
        Ptr<AttributeReference> ref(new AttributeReference);
        CopyText(*ref, *a);
        ref->CopyCommonFrom(*a);
        ref->tag = a->tag;
        ref->mode = a->mode;
        ref->mtextContent = a->mtextContent;
        Place(*ref, def.origin);
        ref->Attach(&space, space.Doc()->NewHandle());
        attributes.push_back(std::move(ref));
    }
    if (!attributes.empty())
        seqend_ = {nullptr, space.Doc()->NewHandle()};
}

void BlockReference::Place(Text& t, const Point3& origin) const
{
    // The height follows the Y scale, the width factor the ratio of the X scale to it.
    const Placement m = PlacementOf(*this, origin);
    t.insertionPoint = m.Apply(t.insertionPoint);
    t.alignmentPoint = m.Apply(t.alignmentPoint);
    t.rotation = NormalizeAngle(t.rotation + rotation);
    t.height *= std::fabs(yScale);
    t.scaleFactor *= std::fabs(xScale / yScale);
}

void BlockReference::ConvertToAnonymous()
{
    Document& doc = *Doc();
    Block* def = Definition();
    if (!def)
        Raise(ErrKeyNotFound, QStringLiteral("Key not found: no block named %1").arg(name));
    Block& copy = NewAnonymousBlock(doc, QLatin1Char('U'));
    copy.origin = def->origin;
    // References between the definition's entities point at their copies; the rest stay.
    DrawingCopy copies{{{def, &copy}}, {}, CopyHandles{{{def->Handle(), copy.Handle()}}, true}};
    CopyEntities(copies, doc);
    SetName(copy.Name());
}

void BlockReference::SetName(const QString& newName)
{
    if (Owner() && Owner()->Doc()) {
        Owner()->Doc()->CountReference(name, -1);
        Owner()->Doc()->CountReference(newName, 1);
    }
    name = newName;
}

Variant BlockReference::InvokeKind(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    switch (id) {
    case mName:
        if (!put)
            return Variant(name);
        {
            Block* def = Doc()->Blocks().FindAs<Block>(ToText(PutValue(args)));
            if (!def || def->IsLayout())
                Raise(ErrKeyNotFound, QStringLiteral("Key not found: no such block"));
            if (Owner() && Refers(*def, *Owner()))
                RaiseInvalid("Invalid input: a block cannot be inserted into itself");
            SetName(def->Name());
        }
        return {};
    case mEffectiveName:
        return Variant(name);
    case mInsertionPoint:
        if (!put)
            return PointVariant(Frame().ToWorld(insertionPoint));
        {
            const Point3 p = ToPoint(PutValue(args));
            Transform(Affine::Move(Frame().ToWorld(insertionPoint), p));
        }
        return {};
    case mXScaleFactor:
    case mYScaleFactor:
    case mZScaleFactor: {
        double& s = id == mXScaleFactor ? xScale : id == mYScaleFactor ? yScale : zScale;
        if (!put)
            return Variant(s);
        s = Scale(PutValue(args));
        return {};
    }
    case mRotation:
        if (!put)
            return Variant(rotation);
        {
            // The angle is the reference's own: seen from below, a turn in the world runs the other way.
            const double turn = ToFinite(PutValue(args)) - rotation;
            const Ocs ocs = Frame();
            if (ocs.Upright())
                Transform(Affine::Rotate(ocs.ToWorld(insertionPoint), ocs.IsWorld() || ocs.Z().z > 0 ? turn : -turn));
            else
                rotation = NormalizeAngle(rotation + turn);
        }
        return {};
    case mHasAttributes:
        return Variant(!attributes.empty());
    case mGetAttributes: {
        std::vector<Variant> list;
        for (const Ptr<AttributeReference>& a : attributes)
            list.emplace_back(Ptr<automation::IDispatch>(a.get()));
        return Variant::Variants(std::move(list));
    }
    case mConvertToAnonymousBlock:
        ConvertToAnonymous();
        return {};
    default:
        throw automation::InvokeFailure{automation::DISP_E_MEMBERNOTFOUND};
    }
}

void BlockReference::WriteDxf(DxfWriter& out) const
{
    // A file's grid of references (MINSERT) keeps its marker; its rows and columns are kept groups.
    const KeptGroups* k = Kept();
    const bool grid = k && std::ranges::any_of(k->groups, [](const auto& g) { return g.first == "AcDbMInsertBlock"; });
    out.Group(100, grid ? "AcDbMInsertBlock" : "AcDbBlockReference");
    if (!attributes.empty())
        out.Int(66, 1);
    out.Group(2, name);
    out.Point(10, insertionPoint);
    if (xScale != 1)
        out.Group(41, xScale);
    if (yScale != 1)
        out.Group(42, yScale);
    if (zScale != 1)
        out.Group(43, zScale);
    if (rotation != 0)
        out.Group(50, rotation * DegPerRad);
    WriteNormalDxf(out);
}

bool BlockReference::ReadDxf(const DxfGroup& g)
{
    switch (g.code) {
    case 2:
        name = g.Text();
        return true;
    case 10:
        insertionPoint.x = g.Double();
        return true;
    case 20:
        insertionPoint.y = g.Double();
        return true;
    case 30:
        insertionPoint.z = g.Double();
        return true;
    case 41:
        xScale = g.Double();
        return true;
    case 42:
        yScale = g.Double();
        return true;
    case 43:
        zScale = g.Double();
        return true;
    case 50:
        rotation = NormalizeAngle(g.Double() / DegPerRad);
        return true;
    case 66: // the writer says whether attributes follow
        return true;
    default:
        return ReadNormalDxf(g);
    }
}

void BlockReference::WriteDxfFollowers(DxfWriter& out) const
{
    if (attributes.empty())
        return;
    const bool paper = Owner() && Owner()->IsPaperSpace();
    for (const Ptr<AttributeReference>& a : attributes)
        WriteEntityDxf(out, *a, Handle(), paper);
    seqend_.Write(out, *this);
}

bool BlockReference::AdoptDxfEnd(Ptr<Entity> end)
{
    seqend_.read = std::move(end);
    return true;
}

void BlockReference::RenumberFollowers(const std::function<std::uint64_t(std::uint64_t)>& fix)
{
    for (const Ptr<AttributeReference>& a : attributes)
        a->SetHandle(fix(a->Handle()));
    if (!attributes.empty())
        seqend_.Renumber(fix);
}

bool BlockReference::AdoptDxfFollower(Ptr<Entity> follower)
{
    auto* a = dynamic_cast<AttributeReference*>(follower.get());
    if (!a)
        return false;
    a->EndReadDxf();
    attributes.push_back(Ptr<AttributeReference>(a));
    AttachAttributes();
    return true;
}

void BlockReference::Detach()
{
    Entity::Detach();
    for (const Ptr<AttributeReference>& a : attributes)
        a->Detach();
}

void BlockReference::AttachAttributes()
{
    Block* owner = Owner();
    if (!owner)
        return;
    for (const Ptr<AttributeReference>& a : attributes)
        if (a->Owner() != owner)
            a->Attach(owner, a->Handle() ? a->Handle() : owner->Doc()->NewHandle());
    if (!attributes.empty())
        seqend_.Attach(*owner->Doc());
}

Block& NewAnonymousBlock(Document& doc, QChar letter)
{
    int& hint = doc.Blocks().AnonymousHint(letter);
    for (int n = std::max(hint, 1);; ++n) {
        const QString name = QStringLiteral("*%1%2").arg(letter).arg(n);
        if (!doc.Blocks().Find(name)) {
            hint = n + 1;
            return static_cast<Block&>(*doc.Blocks().Ensure(name));
        }
    }
}

Entity* AppendCopy(Block& block, const Entity& e, const CopyHandles* handles)
{
    CopyHandles own;
    if (!handles) {
        own.sameDrawing = block.Doc() == e.Doc();
        own.copies[e.Handle()] = block.Doc()->NewHandle(); // what points at the entity points at the copy
        handles = &own;
    }
    const auto it = handles->copies.find(e.Handle());
    Entity* copy = block.Append(CopyEntityDxf(e, *handles), it != handles->copies.end() ? it->second : 0);
    try {
        copy->AttachFollowers();
    } catch (...) {
        // No handle left for its attributes or vertices: the copy goes rather than stay without them.
        block.Remove(copy);
        throw;
    }
    return copy;
}

void BlockReference::Transform(const Affine& m)
{
    ChangeOcs(TurnOcs(m));
    for (const Ptr<AttributeReference>& a : attributes)
        a->Transform(m);
}

void BlockReference::ChangeNormal(const Point3& n)
{
    // The reference turns about its insertion point into the new plane, its own x axis as near to
    // the old one as that plane allows; what belongs to it turns along.
    const SpaceTurn turn = SpaceTurn::Between(Frame(), n, Frame().ToWorld(insertionPoint));
    TurnInSpace(turn);
    for (const Ptr<AttributeReference>& a : attributes)
        a->TurnInSpace(turn);
}

void BlockReference::ChangeOcs(const OcsChange& c)
{
    insertionPoint = c.Apply(insertionPoint);
    xScale *= c.m.scale;
    yScale *= c.m.scale;
    zScale *= c.m.scale;
    rotation = NormalizeAngle(rotation + c.turn);
}

double BlockReference::DistanceTo(const Point3& p) const
{
    double best = std::numeric_limits<double>::infinity();
    for (const Ptr<AttributeReference>& a : attributes)
        if (!a->Has(acAttributeModeInvisible))
            best = std::min(best, a->DistanceTo(p));
    const Block* def = Definition();
    if (!def || xScale == 0 || yScale == 0)
        return best;
    // The point in block coordinates; distances scale back by the smaller factor.
    const Point3 o = Frame().FromWorld(p);
    const double c = std::cos(rotation), s = std::sin(rotation);
    const double dx = o.x - insertionPoint.x, dy = o.y - insertionPoint.y;
    const Point3 q{def->origin.x + (dx * c + dy * s) / xScale, def->origin.y + (-dx * s + dy * c) / yScale, o.z};
    const double k = std::min(std::fabs(xScale), std::fabs(yScale));
    for (const Ptr<Entity>& e : def->Entities())
        if (!dynamic_cast<const Attribute*>(e.get()))
            best = std::min(best, e->DistanceTo(q) * k);
    return best;
}

namespace {

// What a definition's entities cover, in block coordinates: the convex hull of the corners of their
// boxes and the range of their heights. A reference's box follows from it under any placement.
struct Outline {
    std::vector<Point3> hull;
    double zlo = 0, zhi = 0;
};

struct ExtentsMemo {
    std::unordered_map<const Block*, Outline> outlines;
};
thread_local ExtentsMemo* memo = nullptr;

double Cross(const Point3& o, const Point3& a, const Point3& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Andrew's monotone chain; the z of each point is kept apart (zlo, zhi).
std::vector<Point3> Hull(std::vector<Point3> p)
{
    std::ranges::sort(p, [](const Point3& a, const Point3& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (p.size() < 3)
        return p;
    std::vector<Point3> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

class Box3 {
public:
    void Add(const Point3& p)
    {
        if (!any_) {
            lo_ = hi_ = p;
            any_ = true;
        }
        lo_ = {std::min(lo_.x, p.x), std::min(lo_.y, p.y), std::min(lo_.z, p.z)};
        hi_ = {std::max(hi_.x, p.x), std::max(hi_.y, p.y), std::max(hi_.z, p.z)};
    }
    bool Any() const { return any_; }
    const Point3& Lo() const { return lo_; }
    const Point3& Hi() const { return hi_; }

private:
    bool any_ = false;
    Point3 lo_, hi_;
};

// The reference's box from its definition's outline (when known) and its visible attributes.
Box3 BoxOf(const BlockReference& r, const Block* def, const Outline* outline)
{
    Box3 box;
    if (def && outline && !outline->hull.empty()) {
        const Placement m = PlacementOf(r, def->origin);
        for (const Point3& p : outline->hull) {
            box.Add(m.Apply({p.x, p.y, outline->zlo}));
            box.Add(m.Apply({p.x, p.y, outline->zhi}));
        }
    }
    for (const Ptr<AttributeReference>& a : r.attributes) {
        if (a->Has(acAttributeModeInvisible))
            continue;
        Point3 x, y;
        a->Extents(x, y);
        box.Add(x);
        box.Add(y);
    }
    return box;
}

// The outline of the definition and of every definition under it not worked out yet, innermost
// first, without recursion: nesting depth costs no stack. A definition met again on the way down
// (a ring, which readers refuse) counts as empty.
const Outline* OutlineOf(const Block* def)
{
    std::unordered_map<const Block*, Outline>& done = memo->outlines;
    if (auto it = done.find(def); it != done.end())
        return &it->second;
    std::vector<std::pair<const Block*, bool>> stack{{def, false}};
    std::unordered_set<const Block*> open;
    while (!stack.empty()) {
        auto& [block, expanded] = stack.back();
        if (done.contains(block)) {
            stack.pop_back();
            continue;
        }
        if (!expanded) {
            expanded = true;
            open.insert(block);
            const Block* parent = block;
            for (const Ptr<Entity>& e : parent->Entities())
                if (auto* r = dynamic_cast<const BlockReference*>(e.get()))
                    if (const Block* inner = r->Definition(); inner && !done.contains(inner) && !open.contains(inner))
                        stack.emplace_back(inner, false);
            continue;
        }
        std::vector<Point3> corners;
        Outline o;
        bool anyZ = false;
        for (const Ptr<Entity>& e : block->Entities()) {
            if (dynamic_cast<const Attribute*>(e.get()))
                continue;
            Point3 a, b;
            if (auto* r = dynamic_cast<const BlockReference*>(e.get())) {
                const Block* inner = r->Definition();
                const auto it = inner ? done.find(inner) : done.end();
                const Box3 box = BoxOf(*r, inner, it == done.end() ? nullptr : &it->second);
                a = b = r->Frame().ToWorld(r->insertionPoint);
                if (box.Any()) {
                    a = box.Lo();
                    b = box.Hi();
                }
            } else {
                e->Extents(a, b);
            }
            for (const Point3& corner : {a, b, Point3{a.x, b.y, a.z}, Point3{b.x, a.y, b.z}})
                corners.push_back(corner);
            o.zlo = anyZ ? std::min({o.zlo, a.z, b.z}) : std::min(a.z, b.z);
            o.zhi = anyZ ? std::max({o.zhi, a.z, b.z}) : std::max(a.z, b.z);
            anyZ = true;
        }
        o.hull = Hull(std::move(corners));
        open.erase(block);
        done.emplace(block, std::move(o));
        stack.pop_back();
    }
    return &done.at(def);
}

} // namespace

ExtentsScope::ExtentsScope() : owner_(memo == nullptr)
{
    if (owner_)
        memo = new ExtentsMemo;
}

ExtentsScope::~ExtentsScope()
{
    if (owner_) {
        delete memo;
        memo = nullptr;
    }
}

void BlockReference::Extents(Point3& lo, Point3& hi) const
{
    const ExtentsScope scope;
    const Block* def = Definition();
    const Box3 box = BoxOf(*this, def, def ? OutlineOf(def) : nullptr);
    lo = hi = Frame().ToWorld(insertionPoint);
    if (box.Any()) {
        lo = box.Lo();
        hi = box.Hi();
    }
}

namespace {

// The definitions a block's entities refer to: block references' and dimension pictures'.
template <class F> void ForEachInner(Document& doc, const Block& block, F&& f)
{
    for (const Ptr<Entity>& e : block.Entities()) {
        if (RefersToNoBlock(*e))
            continue;
        const Block* inner = nullptr;
        if (auto* r = dynamic_cast<const BlockReference*>(e.get()))
            inner = doc.Blocks().FindAs<Block>(r->name);
        else if (auto* d = dynamic_cast<const Dimension*>(e.get()); d && !d->blockName.isEmpty())
            inner = doc.Blocks().FindAs<Block>(d->blockName);
        if (inner)
            f(*inner);
    }
}

} // namespace

QStringList BlockCycle(Document& doc)
{
    // Depth first without recursion; a definition met again while it is still open closes a ring.
    enum State { New, Open, Done };
    std::unordered_map<const Block*, State> state;
    for (const Ptr<Record>& r : doc.Blocks().Items()) {
        const auto* root = static_cast<const Block*>(r.get());
        if (state[root] != New)
            continue;
        std::vector<std::pair<const Block*, std::vector<const Block*>>> stack;
        auto enter = [&](const Block* b) {
            state[b] = Open;
            std::vector<const Block*> inner;
            ForEachInner(doc, *b, [&](const Block& x) { inner.push_back(&x); });
            stack.emplace_back(b, std::move(inner));
        };
        enter(root);
        while (!stack.empty()) {
            auto& [block, inner] = stack.back();
            if (inner.empty()) {
                state[block] = Done;
                stack.pop_back();
                continue;
            }
            const Block* next = inner.back();
            inner.pop_back();
            if (state[next] == Open) {
                QStringList ring{next->Name()};
                auto it = std::ranges::find_if(stack, [&](const auto& frame) { return frame.first == next; });
                for (++it; it != stack.end(); ++it)
                    ring << it->first->Name();
                ring << next->Name();
                return ring;
            }
            if (state[next] == New)
                enter(next);
        }
    }
    return {};
}

bool Refers(const Block& definition, const Block& block)
{
    Document* doc = definition.Doc();
    std::unordered_set<const Block*> seen{&definition};
    std::vector<const Block*> todo{&definition};
    while (!todo.empty()) {
        const Block* b = todo.back();
        todo.pop_back();
        if (b == &block)
            return true;
        if (doc)
            ForEachInner(*doc, *b, [&](const Block& x) {
                if (seen.insert(&x).second)
                    todo.push_back(&x);
            });
    }
    return false;
}

} // namespace host
