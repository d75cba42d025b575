#include "host/Document.h"

#include "host/BlockReference.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"
#include "host/Entities.h"
#include "host/DrawingBytes.h"
#include "host/SelectionSet.h"
#include "host/Utility.h"

#include "automation/TextFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace host {

using namespace automation;

namespace {

const QString InvalidNameChars = QStringLiteral("\"*,/:;<=>?\\`|");

// A symbol name the host accepts: 1 to 255 characters, none of the invalid ones.
void CheckSymbolName(const QString& name, bool allowAnonymous)
{
    if (name.isEmpty() || name.size() > 255)
        RaiseInvalid("Invalid input: a name has 1 to 255 characters");
    for (qsizetype i = 0; i < name.size(); ++i)
        if (InvalidNameChars.contains(name[i]) && !(allowAnonymous && i == 0 && name[i] == u'*'))
            Raise(ErrInvalidInput, QStringLiteral("Invalid input: the name \"%1\" has invalid characters").arg(name));
}

// A collection of objects without a table of its own: SummaryInfo, Preferences, Files, Documents.
class SimpleObject final : public HostObject {
public:
    using Invoker = std::function<Variant(DISPID, std::uint16_t, const Args&)>;
    SimpleObject(const MemberTable& members, Invoker invoker) : members_(members), invoker_(std::move(invoker)) {}

protected:
    const MemberTable& Members() const override { return members_; }
    Variant InvokeMember(DISPID id, std::uint16_t flags, const Args& args) override { return invoker_(id, flags, args); }

private:
    const MemberTable& members_;
    Invoker invoker_;
};

} // namespace

// ---- Records ------------------------------------------------------------------------------------

namespace {
enum RecordMember : DISPID { rName = 1, rHandle, rDelete, rObjectName };
constexpr DISPID RecordKindBase = 10;
} // namespace

Record::Record(Document* doc, TableKind kind, QString name)
    : name_(std::move(name)), doc_(doc), kind_(kind), handle_(doc ? doc->NewHandle() : 0)
{
}

void Record::Rename(const QString& name)
{
    const QString old = std::exchange(name_, name);
    if (doc_)
        doc_->TableOf(kind_).Renamed(this, old);
}

MemberTable Record::RecordMembers(std::initializer_list<MemberTable::Entry> own)
{
    std::vector<MemberTable::Entry> all = {{"Name", rName}, {"Handle", rHandle}, {"Delete", rDelete}, {"ObjectName", rObjectName}};
    all.insert(all.end(), own.begin(), own.end());
    return MemberTable(std::move(all));
}

void Record::CheckAlive() const
{
    if (!doc_ || doc_->Closed())
        Raise(ErrObjectErased, QStringLiteral("Object was erased"));
}

Variant Record::InvokeMember(DISPID id, std::uint16_t flags, const Args& args)
{
    CheckAlive();
    switch (id) {
    case rName:
        if (!IsPut(flags))
            return Variant(name_);
        {
            const QString name = ToText(PutValue(args));
            CheckSymbolName(name, false);
            Record* other = doc_->TableOf(kind_).Find(name);
            if (other && other != this)
                Raise(ErrDuplicateKey, QStringLiteral("Duplicate record name"));
            const QString old = std::exchange(name_, name);
            doc_->TableOf(kind_).Renamed(this, old);
        }
        return {};
    case rHandle:
        return Variant(QString::number(handle_, 16).toUpper());
    case rObjectName:
        return Variant(QString::fromLatin1(ObjectName()));
    case rDelete:
        doc_->TableOf(kind_).Erase(this);
        return {};
    default:
        return InvokeRecord(id, flags, args);
    }
}

Variant Record::InvokeRecord(DISPID, std::uint16_t, const Args&) { throw InvokeFailure{DISP_E_MEMBERNOTFOUND}; }

namespace {
enum LayerMember : DISPID { lColor = RecordKindBase, lLinetype, lLineweight, lLayerOn, lFreeze, lLock };
}

const MemberTable& Layer::Members() const
{
    static const MemberTable table = RecordMembers({{"Color", lColor},
                                                    {"Linetype", lLinetype},
                                                    {"Lineweight", lLineweight},
                                                    {"LayerOn", lLayerOn},
                                                    {"Freeze", lFreeze},
                                                    {"Lock", lLock}});
    return table;
}

Variant Layer::InvokeRecord(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    switch (id) {
    case lColor:
        if (!put)
            return Variant(color);
        if (const std::int32_t c = ToEnum(PutValue(args)); c >= 1 && c <= 255)
            color = c;
        else
            RaiseInvalid("Invalid argument: a layer's colour is 1 to 255");
        return {};
    case lLinetype:
        if (!put)
            return Variant(linetype);
        {
            const QString name = ToText(PutValue(args));
            if (SameName(name, QStringLiteral("ByLayer")) || SameName(name, QStringLiteral("ByBlock")))
                RaiseInvalid("Invalid input: a layer's line type is a named one");
            linetype = Doc()->Linetypes().Get(name).Name();
        }
        return {};
    case lLineweight:
        if (!put)
            return Variant(lineweight);
        if (const std::int32_t w = ToEnum(PutValue(args)); IsLineweight(w) && w != -1 && w != -2)
            lineweight = w;
        else
            RaiseInvalid("Invalid argument: line weight");
        return {};
    case lLayerOn:
        if (!put)
            return Variant(on);
        on = PutValue(args).ToBool();
        return {};
    case lFreeze:
        if (!put)
            return Variant(frozen);
        frozen = PutValue(args).ToBool();
        return {};
    case lLock:
        if (!put)
            return Variant(locked);
        locked = PutValue(args).ToBool();
        return {};
    default:
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
}

namespace {
enum StyleMember : DISPID { sFontFile = RecordKindBase, sBigFontFile, sHeight, sWidth, sObliqueAngle, sLastHeight };
}

const MemberTable& TextStyle::Members() const
{
    static const MemberTable table = RecordMembers({{"FontFile", sFontFile},
                                                    {"BigFontFile", sBigFontFile},
                                                    {"Height", sHeight},
                                                    {"Width", sWidth},
                                                    {"ObliqueAngle", sObliqueAngle},
                                                    {"LastHeight", sLastHeight}});
    return table;
}

Variant TextStyle::InvokeRecord(DISPID id, std::uint16_t flags, const Args& args)
{
    const bool put = IsPut(flags);
    switch (id) {
    case sFontFile:
        if (!put)
            return Variant(fontFile);
        fontFile = ToText(PutValue(args));
        return {};
    case sBigFontFile:
        if (!put)
            return Variant(bigFontFile);
        bigFontFile = ToText(PutValue(args));
        return {};
    case sHeight:
        if (!put)
            return Variant(height);
        if (const double h = ToFinite(PutValue(args)); h >= 0)
            height = h;
        else
            RaiseInvalid("Invalid argument: a style's height is 0 or more");
        return {};
    case sWidth:
        if (!put)
            return Variant(width);
        if (const double w = ToFinite(PutValue(args)); w > 0 && w <= 100)
            width = w;
        else
            RaiseInvalid("Invalid argument: width factor out of range");
        return {};
    case sObliqueAngle:
        if (!put)
            return Variant(obliqueAngle);
        if (const double a = ToFinite(PutValue(args)); std::abs(a) <= 85 * std::numbers::pi / 180 + 1e-12)
            obliqueAngle = a;
        else
            RaiseInvalid("Invalid argument: oblique angle out of range");
        return {};
    case sLastHeight:
        if (!put)
            return Variant(lastHeight);
        lastHeight = ToFinite(PutValue(args));
        return {};
    default:
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
}

namespace {
enum LinetypeMember : DISPID { ltDescription = RecordKindBase };
}

const MemberTable& Linetype::Members() const
{
    static const MemberTable table = RecordMembers({{"Description", ltDescription}});
    return table;
}

Variant Linetype::InvokeRecord(DISPID id, std::uint16_t flags, const Args& args)
{
    if (id != ltDescription)
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    if (!IsPut(flags))
        return Variant(description);
    description = ToText(PutValue(args));
    return {};
}

const MemberTable& DimStyle::Members() const
{
    static const MemberTable table = RecordMembers({});
    return table;
}

const MemberTable& RegApp::Members() const
{
    static const MemberTable table = RecordMembers({});
    return table;
}

// ---- Blocks -------------------------------------------------------------------------------------

namespace {
enum BlockMember : DISPID { bCount = RecordKindBase, bItem, bOrigin, bIsLayout, bCreatorBase = 100 };
}

Block::Block(Document* doc, QString name) : Record(doc, TableKind::Blocks, std::move(name))
{
    beginHandle = doc->NewHandle();
    endHandle = doc->NewHandle();
}

Block::~Block()
{
    for (const Ptr<Entity>& e : entities_)
        if (e)
            e->Detach();
}

bool Block::IsLayout() const { return name_.startsWith(u'*') && (SameName(name_, QStringLiteral("*Model_Space")) || IsPaperSpace()); }
bool Block::IsPaperSpace() const { return name_.startsWith(QStringLiteral("*Paper_Space"), Qt::CaseInsensitive); }

Entity* Block::Append(Ptr<Entity> entity, std::uint64_t handle)
{
    if (handle)
        Doc()->ReserveHandle(handle);
    entity->Attach(this, handle ? handle : Doc()->NewHandle());
    if (entity->EntityType() == acBlockReference)
        Doc()->CountReference(static_cast<const BlockReference&>(*entity).name, 1);
    entity->slot_ = entities_.size();
    entities_.push_back(std::move(entity));
    return entities_.back().get();
}

void Block::Remove(Entity* entity)
{
    std::size_t i = entity->slot_;
    if (i >= entities_.size() || entities_[i].get() != entity)
        return; // not in this block
    if (entity->EntityType() == acBlockReference && Doc())
        Doc()->CountReference(static_cast<const BlockReference&>(*entity).name, -1);
    entity->Detach();
    entities_[i] = nullptr;
    firstHole_ = holes_++ ? std::min(firstHole_, i) : i;
}

void Block::Compact() const
{
    // Entities before the first hole keep their places.
    std::size_t to = firstHole_;
    for (std::size_t from = firstHole_; from < entities_.size(); ++from)
        if (entities_[from]) {
            entities_[from]->slot_ = to;
            if (to != from)
                entities_[to] = std::move(entities_[from]);
            ++to;
        }
    entities_.resize(to);
    holes_ = 0;
}

const MemberTable& Block::Members() const
{
    static const MemberTable table = [] {
        std::vector<MemberTable::Entry> all = {{"Name", rName},      {"Handle", rHandle},  {"Delete", rDelete},
                                               {"ObjectName", rObjectName}, {"Count", bCount}, {"Item", bItem},
                                               {"Origin", bOrigin},  {"IsLayout", bIsLayout}};
        const auto creators = EntityCreators();
        for (std::size_t i = 0; i < creators.size(); ++i)
            all.push_back({creators[i].member, bCreatorBase + static_cast<DISPID>(i)});
        return MemberTable(std::move(all));
    }();
    return table;
}

Variant Block::InvokeRecord(DISPID id, std::uint16_t flags, const Args& args)
{
    if (id >= bCreatorBase) {
        const auto creators = EntityCreators();
        const std::size_t i = static_cast<std::size_t>(id - bCreatorBase);
        if (i >= creators.size())
            throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
        Ptr<Entity> entity = creators[i].create(*this, args);
        return Variant(Ptr<IDispatch>(Append(std::move(entity))));
    }
    switch (id) {
    case bCount:
        return Variant(static_cast<std::int32_t>(Entities().size()));
    case bItem: {
        args.Require(1, 1);
        const std::int32_t i = args[0].ToInt();
        if (i < 0 || i >= static_cast<std::int32_t>(Entities().size()))
            Raise(E_INVALIDARG, QStringLiteral("Invalid index"));
        return Variant(Ptr<IDispatch>(entities_[static_cast<std::size_t>(i)].get()));
    }
    case bOrigin:
        if (!IsPut(flags))
            return PointVariant(origin);
        origin = ToPoint(PutValue(args));
        return {};
    case bIsLayout:
        return Variant(IsLayout());
    default:
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
}

// ---- Tables -------------------------------------------------------------------------------------

namespace {
enum TableMember : DISPID { tCount = 1, tItem, tAdd, tLoad };
}

Table::~Table()
{
    for (const Ptr<Record>& r : items_)
        r->Detach();
}

const MemberTable& Table::Members() const
{
    static const MemberTable table = {{"Count", tCount}, {"Item", tItem}, {"Add", tAdd}, {"Load", tLoad}};
    return table;
}

Record* Table::Find(QStringView name) const
{
    Record* const* r = index_.Find(name);
    return r ? *r : nullptr;
}

void Table::Renamed(Record* record, const QString& oldName)
{
    index_.Remove(oldName);
    index_.Set(record->Name(), record);
}

Record& Table::Get(const QString& name) const
{
    if (Record* r = Find(name))
        return *r;
    Raise(ErrKeyNotFound, QStringLiteral("Key not found: %1").arg(name));
}

Ptr<Record> Table::Create(const QString& name)
{
    switch (kind_) {
    case TableKind::Layers:
        return MakePtr<host::Layer>(doc_, name);
    case TableKind::TextStyles:
        return MakePtr<TextStyle>(doc_, name);
    case TableKind::Linetypes:
        return MakePtr<host::Linetype>(doc_, name);
    case TableKind::DimStyles:
        return MakePtr<DimStyle>(doc_, name);
    case TableKind::Blocks:
        return MakePtr<Block>(doc_, name);
    case TableKind::RegApps:
        return MakePtr<RegApp>(doc_, name);
    }
    return {};
}

Record* Table::Ensure(const QString& name)
{
    if (Record* r = Find(name))
        return r;
    items_.push_back(Create(name));
    index_.Set(name, items_.back().get());
    return items_.back().get();
}

Record* Table::Add(const QString& name)
{
    CheckSymbolName(name, kind_ == TableKind::Blocks);
    return Ensure(name);
}

void Table::Erase(Record* record)
{
    const QString& name = record->Name();
    auto refuse = [&](const char* why) {
        Raise(ErrReferenced, QStringLiteral("Object is referenced: %1 (%2)").arg(name, QLatin1StringView(why)));
    };
    switch (kind_) {
    case TableKind::Layers:
        if (name == u"0" || SameName(name, QStringLiteral("Defpoints")))
            refuse("a layer of its own");
        if (record == &doc_->ActiveLayer())
            refuse("the current layer");
        break;
    case TableKind::TextStyles:
        if (record == &doc_->ActiveTextStyle())
            refuse("the current text style");
        break;
    case TableKind::DimStyles:
        if (record == &doc_->ActiveDimStyle())
            refuse("the current dimension style");
        break;
    case TableKind::Linetypes:
        if (SameName(name, QStringLiteral("ByLayer")) || SameName(name, QStringLiteral("ByBlock")) ||
            SameName(name, QStringLiteral("Continuous")))
            refuse("a line type of its own");
        break;
    case TableKind::Blocks:
        if (static_cast<Block*>(record)->IsLayout())
            refuse("a layout");
        break;
    case TableKind::RegApps:
        break;
    }
    if (doc_->InUse(*record))
        refuse("in use");
    // The references inside an erased definition no longer use anything.
    if (kind_ == TableKind::Blocks)
        for (const Ptr<Entity>& e : static_cast<Block*>(record)->Entities())
            if (e->EntityType() == acBlockReference)
                doc_->CountReference(static_cast<const BlockReference&>(*e).name, -1);
    auto it = std::ranges::find_if(items_, [&](const Ptr<Record>& r) { return r.get() == record; });
    Ptr<Record> keep = *it; // the caller may hold the last reference
    index_.Remove(name);
    items_.erase(it);
    keep->Detach();
}

namespace {

QString FindSupportFile(const QString& file, const QString& supportPath)
{
    if (QFileInfo(file).isAbsolute() || QFileInfo::exists(file))
        return QFileInfo::exists(file) ? file : QString();
    for (const QString& folder : supportPath.split(u';', Qt::SkipEmptyParts)) {
        QDir dir(folder.trimmed());
        for (const QString& entry : dir.entryList(QDir::Files))
            if (SameName(entry, file))
                return dir.filePath(entry);
    }
    return {};
}

} // namespace

Variant Table::InvokeMember(DISPID id, std::uint16_t, const Args& args)
{
    if (doc_->Closed())
        Raise(ErrObjectErased, QStringLiteral("The drawing is closed"));
    switch (id) {
    case tCount:
        return Variant(static_cast<std::int32_t>(items_.size()));
    case tItem: {
        args.Require(1, 1);
        const Variant& key = args[0];
        if (key.Type() == VT_BSTR)
            return Variant(Ptr<IDispatch>(&Get(key.ToString())));
        const std::int32_t i = key.ToInt();
        if (i < 0 || i >= static_cast<std::int32_t>(items_.size()))
            Raise(E_INVALIDARG, QStringLiteral("Invalid index"));
        return Variant(Ptr<IDispatch>(items_[static_cast<std::size_t>(i)].get()));
    }
    case tAdd: {
        if (kind_ == TableKind::Blocks) {
            args.Require(2, 2);
            const Point3 origin = ToPoint(args[0]);
            const QString name = ToText(args[1]);
            const bool existed = Find(name) != nullptr;
            auto* block = static_cast<Block*>(Add(name));
            if (!existed)
                block->origin = origin;
            return Variant(Ptr<IDispatch>(block));
        }
        args.Require(1, 1);
        return Variant(Ptr<IDispatch>(Add(ToText(args[0]))));
    }
    case tLoad: {
        if (kind_ != TableKind::Linetypes)
            throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
        args.Require(2, 2);
        const QString name = ToText(args[0]);
        const QString file = ToText(args[1]);
        const QString path = FindSupportFile(file, doc_->App()->supportPath);
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
            Raise(ErrFile, QStringLiteral("File not found: %1").arg(file));
        // The library reads the same files through the same decoding.
        const auto read = textfiles::ReadLin(f.readAll());
        std::vector<textfiles::LinDefinition> found;
        for (const textfiles::LinDefinition& d : read.value_or(std::vector<textfiles::LinDefinition>{}))
            if (name == u"*" || SameName(d.name, name))
                found.push_back(d);
        if (found.empty())
            Raise(ErrInvalidInput, QStringLiteral("Invalid argument LinetypeName in Load: %1").arg(name));
        if (name != u"*" && Find(found.front().name))
            Raise(ErrDuplicateKey, QStringLiteral("Duplicate record name: %1").arg(name));
        for (const textfiles::LinDefinition& d : found) {
            if (Find(d.name))
                continue;
            auto* lt = static_cast<host::Linetype*>(Ensure(d.name));
            lt->description = d.description;
            const QStringList parts = d.pattern.split(u',');
            for (qsizetype k = 1; k < parts.size(); ++k) {
                bool ok = false;
                const double v = parts[k].trimmed().toDouble(&ok);
                if (ok)
                    lt->pattern.push_back(v);
            }
            if (name != u"*")
                break;
        }
        return {};
    }
    default:
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
}

// ---- Document -----------------------------------------------------------------------------------

namespace {

enum DocumentMember : DISPID {
    dName = 1,
    dFullName,
    dActiveSpace,
    dModelSpace,
    dPaperSpace,
    dUtility,
    dLayers,
    dTextStyles,
    dLinetypes,
    dDimStyles,
    dBlocks,
    dSelectionSets,
    dRegisteredApplications,
    dActiveLayer,
    dActiveTextStyle,
    dActiveDimStyle,
    dGetVariable,
    dSetVariable,
    dRegen,
    dSummaryInfo,
    dClose,
    dSaveAs,
    dReadOnly,
    dApplication,
    dHandleToObject,
    dPath,
};

enum SummaryMember : DISPID { siComments = 1, siTitle, siSubject, siAuthor, siKeywords };

struct VarRule {
    const char* name;
    double min, max; // numeric range; min > max: a text
    bool readOnly;
};
constexpr VarRule VarRules[] = {
    {"MEASUREMENT", 0, 1, false}, {"ORTHOMODE", 0, 1, false},  {"LUNITS", 1, 5, false},   {"LUPREC", 0, 8, false},
    {"AUNITS", 0, 4, false},      {"AUPREC", 0, 8, false},     {"TEXTSIZE", 0, 1e100, false}, {"DIMSCALE", 0, 1e100, false},
    {"LTSCALE", 0, 1e100, false}, {"CELTSCALE", 0, 1e100, false}, {"INSUNITS", 0, 20, false}, {"OSMODE", 0, 32767, false},
    {"PICKBOX", 0, 50, false},    {"ANGBASE", -1e100, 1e100, false}, {"ANGDIR", 0, 1, false}, {"CMDECHO", 0, 1, false},
    {"DIMZIN", 0, 15, false},     {"FILEDIA", 0, 1, false},    {"CELWEIGHT", -3, 211, false},
    {"DWGNAME", 1, 0, true},      {"ACADVER", 1, 0, true},     {"DWGPREFIX", 1, 0, true},
    {"CLAYER", 1, 0, false},      {"TEXTSTYLE", 1, 0, false},  {"DIMSTYLE", 1, 0, false}, {"CELTYPE", 1, 0, false},
};

const VarRule* RuleOf(QStringView name)
{
    for (const VarRule& r : VarRules)
        if (name.compare(QLatin1StringView(r.name), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

} // namespace

QStringList SystemVariableNames()
{
    QStringList names;
    for (const VarRule& r : VarRules)
        names << QString::fromLatin1(r.name);
    return names;
}

Document::Document(Application* app, QString docName) : name(std::move(docName)), app_(app)
{
    layers_ = MakePtr<Table>(this, TableKind::Layers);
    textStyles_ = MakePtr<Table>(this, TableKind::TextStyles);
    linetypes_ = MakePtr<Table>(this, TableKind::Linetypes);
    dimStyles_ = MakePtr<Table>(this, TableKind::DimStyles);
    blocks_ = MakePtr<Table>(this, TableKind::Blocks);
    regApps_ = MakePtr<Table>(this, TableKind::RegApps);
    for (const char* lt : {"ByBlock", "ByLayer", "Continuous"})
        static_cast<host::Linetype*>(linetypes_->Ensure(QString::fromLatin1(lt)))->description =
            lt[0] == 'C' ? QStringLiteral("Solid line") : QString();
    activeLayer_ = static_cast<host::Layer*>(layers_->Ensure(QStringLiteral("0")));
    activeTextStyle_ = static_cast<TextStyle*>(textStyles_->Ensure(QStringLiteral("STANDARD")));
    activeDimStyle_ = static_cast<DimStyle*>(dimStyles_->Ensure(QStringLiteral("STANDARD")));
    regApps_->Ensure(QStringLiteral("ACAD"));
    for (std::uint64_t h = 1; h <= 16; ++h) // the writer's own objects
        ownHandles.push_back(h);
    modelSpace_ = static_cast<Block*>(blocks_->Ensure(QStringLiteral("*Model_Space")));
    paperSpace_ = static_cast<Block*>(blocks_->Ensure(QStringLiteral("*Paper_Space")));
    selectionSets_ = MakePtr<SelectionSets>(this);
    utility_ = MakePtr<Utility>(this);
    vars_ = {
        {"MEASUREMENT", Variant::I2(1)}, {"ORTHOMODE", Variant::I2(0)}, {"LUNITS", Variant::I2(2)},
        {"LUPREC", Variant::I2(4)},      {"AUNITS", Variant::I2(0)},    {"AUPREC", Variant::I2(0)},
        {"TEXTSIZE", Variant(2.5)},      {"DIMSCALE", Variant(1.0)},    {"LTSCALE", Variant(1.0)},
        {"CELTSCALE", Variant(1.0)},     {"INSUNITS", Variant::I2(4)},  {"OSMODE", Variant::I2(0)},
        {"PICKBOX", Variant::I2(3)},     {"ANGBASE", Variant(0.0)},     {"ANGDIR", Variant::I2(0)},
        {"CMDECHO", Variant::I2(1)},     {"DIMZIN", Variant::I2(8)},    {"FILEDIA", Variant::I2(1)},
        {"CELWEIGHT", Variant::I2(-1)},  {"CELTYPE", Variant("ByLayer")}, {"ACADVER", Variant("15.0")},
    };
}

Document::~Document() { selectionSets_.get()->Clear(); }

std::uint64_t Document::NewHandle()
{
    if (deferHandles_)
        return 0;
    if (nextHandle_ == NoHandleLeft)
        Raise(automation::E_FAIL,
              QStringLiteral("No handle is left in the drawing %1: its handles reach FFFFFFFFFFFFFFFF").arg(name));
    return nextHandle_++;
}

void Document::ReserveHandle(std::uint64_t handle)
{
    if (handle >= nextHandle_)
        nextHandle_ = handle == NoHandleLeft ? handle : handle + 1;
}

Table& Document::TableOf(TableKind kind)
{
    switch (kind) {
    case TableKind::Layers: return *layers_;
    case TableKind::TextStyles: return *textStyles_;
    case TableKind::Linetypes: return *linetypes_;
    case TableKind::DimStyles: return *dimStyles_;
    case TableKind::Blocks: return *blocks_;
    case TableKind::RegApps: return *regApps_;
    }
    return *layers_;
}

const Variant* Document::Variable(QStringView varName) const
{
    for (const SysVar& v : vars_)
        if (varName.compare(QLatin1StringView(v.name), Qt::CaseInsensitive) == 0)
            return &v.value;
    return nullptr;
}

Variant& Document::VariableRef(const char* varName)
{
    for (SysVar& v : vars_)
        if (qstricmp(v.name, varName) == 0)
            return v.value;
    vars_.push_back({varName, Variant()});
    return vars_.back().value;
}

bool Document::VariableSet(const char* varName) const
{
    return setVariables_.contains(QString::fromLatin1(varName).toUpper());
}

void Document::MarkSet(const char* varName)
{
    setVariables_.insert(QString::fromLatin1(varName).toUpper());
}

void Document::SetVariable(QStringView varName, const Variant& value)
{
    const VarRule* rule = RuleOf(varName);
    if (!rule)
        Raise(ErrInvalidInput, QStringLiteral("Error setting system variable %1: unknown").arg(varName));
    if (rule->readOnly)
        Raise(ErrInvalidInput, QStringLiteral("Error setting system variable %1: read only").arg(varName));
    const Variant& v = value.Deref();
    if (rule->min > rule->max) {
        const QString text = v.ToString();
        if (qstricmp(rule->name, "CLAYER") == 0)
            activeLayer_ = static_cast<host::Layer*>(&layers_->Get(text));
        else if (qstricmp(rule->name, "TEXTSTYLE") == 0)
            activeTextStyle_ = static_cast<TextStyle*>(&textStyles_->Get(text));
        else if (qstricmp(rule->name, "DIMSTYLE") == 0)
            activeDimStyle_ = static_cast<DimStyle*>(&dimStyles_->Get(text));
        else
            VariableRef(rule->name) = Variant(linetypes_->Get(text).Name());
        MarkSet(rule->name);
        return;
    }
    if (v.Type() == VT_BSTR)
        Raise(ErrInvalidInput, QStringLiteral("Error setting system variable %1: a number is required").arg(varName));
    const double d = v.ToDouble();
    if (!std::isfinite(d) || d < rule->min || d > rule->max)
        Raise(ErrInvalidInput, QStringLiteral("Error setting system variable %1: value out of range").arg(varName));
    Variant& slot = VariableRef(rule->name);
    MarkSet(rule->name);
    if (slot.Type() == VT_I2) {
        if (d != std::floor(d))
            Raise(ErrInvalidInput, QStringLiteral("Error setting system variable %1: an integer is required").arg(varName));
        slot = Variant::I2(static_cast<std::int16_t>(d));
    } else {
        slot = Variant(d);
    }
}

bool Document::InUse(const Record& record) const
{
    bool used = false;
    const QString& n = record.Name();
    if (record.Kind() == TableKind::Blocks) {
        const int* count = referenceCounts_.Find(n);
        return count && *count > 0;
    }
    ForEachEntity([&](const Entity& e) {
        if (used)
            return;
        switch (record.Kind()) {
        case TableKind::Layers: used = SameName(e.Layer(), n); break;
        case TableKind::Linetypes: used = SameName(e.Linetype(), n); break;
        case TableKind::TextStyles: {
            auto* t = dynamic_cast<const Text*>(&e);
            used = t && SameName(t->styleName, n);
            break;
        }
        default: break;
        }
    });
    if (!used && record.Kind() == TableKind::Linetypes)
        for (const Ptr<Record>& l : layers_->Items())
            used = used || SameName(static_cast<host::Layer&>(*l).linetype, n);
    return used;
}

void Document::CountReference(const QString& blockName, int delta)
{
    const int* count = referenceCounts_.Find(blockName);
    const int n = (count ? *count : 0) + delta;
    if (n > 0)
        referenceCounts_.Set(blockName, n);
    else
        referenceCounts_.Remove(blockName);
}

void Document::DropUnusedAnonymousBlocks()
{
    // A definition used only by another unused one goes in a later round.
    const auto anonymous = [](const Ptr<Record>& r) {
        return r->Name().startsWith(QStringLiteral("*U"), Qt::CaseInsensitive);
    };
    for (bool dropped = true; dropped;) {
        dropped = false;
        // Without anonymous blocks there is nothing to look for among the entities.
        if (std::ranges::none_of(blocks_->Items(), anonymous))
            return;
        QSet<QString> used;
        ForEachEntity([&](const Entity& e) {
            if (RefersToNoBlock(e))
                return;
            if (auto* r = dynamic_cast<const BlockReference*>(&e))
                used.insert(r->name.toCaseFolded());
        });
        std::vector<Record*> unused;
        for (const Ptr<Record>& r : blocks_->Items())
            if (anonymous(r) && !used.contains(r->Name().toCaseFolded()))
                unused.push_back(r.get());
        for (Record* r : unused)
            blocks_->Erase(r);
        dropped = !unused.empty();
    }
}

Record& Document::CheckLayer(const QString& layerName) const
{
    if (Record* r = layers_->Find(layerName))
        return *r;
    Raise(ErrKeyNotFound, QStringLiteral("Key not found: layer %1").arg(layerName));
}

Record& Document::CheckLinetype(const QString& ltName) const
{
    if (Record* r = linetypes_->Find(ltName))
        return *r;
    Raise(ErrKeyNotFound, QStringLiteral("Key not found: line type %1").arg(ltName));
}

void Document::Close()
{
    closed_ = true;
    selectionSets_->Clear();
}

const MemberTable& Document::Members() const
{
    static const MemberTable table = {
        {"Name", dName},
        {"FullName", dFullName},
        {"Path", dPath},
        {"ActiveSpace", dActiveSpace},
        {"ModelSpace", dModelSpace},
        {"PaperSpace", dPaperSpace},
        {"Utility", dUtility},
        {"Layers", dLayers},
        {"TextStyles", dTextStyles},
        {"Linetypes", dLinetypes},
        {"DimStyles", dDimStyles},
        {"Blocks", dBlocks},
        {"SelectionSets", dSelectionSets},
        {"RegisteredApplications", dRegisteredApplications},
        {"ActiveLayer", dActiveLayer},
        {"ActiveTextStyle", dActiveTextStyle},
        {"ActiveDimStyle", dActiveDimStyle},
        {"GetVariable", dGetVariable},
        {"SetVariable", dSetVariable},
        {"Regen", dRegen},
        {"SummaryInfo", dSummaryInfo},
        {"Close", dClose},
        {"SaveAs", dSaveAs},
        {"ReadOnly", dReadOnly},
        {"Application", dApplication},
        {"HandleToObject", dHandleToObject},
    };
    return table;
}

Variant Document::InvokeMember(DISPID id, std::uint16_t flags, const Args& args)
{
    if (closed_)
        Raise(ErrObjectErased, QStringLiteral("The drawing is closed"));
    const bool put = IsPut(flags);
    // The record a property write names: one of this drawing's table.
    auto record = [&](TableKind kind) -> Record* {
        auto* r = HostCast<Record>(PutValue(args));
        if (!r || r->Doc() != this || r->Kind() != kind)
            RaiseInvalid("Invalid argument: a record of this drawing is required");
        return r;
    };
    switch (id) {
    case dName:
        return Variant(name);
    case dFullName:
        return Variant(fullName);
    case dPath:
        return Variant(fullName.isEmpty() ? QString() : QFileInfo(fullName).absolutePath());
    case dReadOnly:
        return Variant(readOnly);
    case dActiveSpace:
        if (!put)
            return Variant(activeSpace);
        if (const std::int32_t s = ToEnum(PutValue(args)); s == 0 || s == 1)
            activeSpace = s;
        else
            RaiseInvalid("Invalid argument: active space");
        return {};
    case dModelSpace:
        return Variant(Ptr<IDispatch>(modelSpace_));
    case dPaperSpace:
        return Variant(Ptr<IDispatch>(paperSpace_));
    case dUtility:
        return Variant(Ptr<IDispatch>(utility_.get()));
    case dLayers:
        return Variant(Ptr<IDispatch>(layers_.get()));
    case dTextStyles:
        return Variant(Ptr<IDispatch>(textStyles_.get()));
    case dLinetypes:
        return Variant(Ptr<IDispatch>(linetypes_.get()));
    case dDimStyles:
        return Variant(Ptr<IDispatch>(dimStyles_.get()));
    case dBlocks:
        return Variant(Ptr<IDispatch>(blocks_.get()));
    case dRegisteredApplications:
        return Variant(Ptr<IDispatch>(regApps_.get()));
    case dSelectionSets:
        return Variant(Ptr<IDispatch>(selectionSets_.get()));
    case dActiveLayer:
        if (!put)
            return Variant(Ptr<IDispatch>(activeLayer_));
        activeLayer_ = static_cast<host::Layer*>(record(TableKind::Layers));
        return {};
    case dActiveTextStyle:
        if (!put)
            return Variant(Ptr<IDispatch>(activeTextStyle_));
        activeTextStyle_ = static_cast<TextStyle*>(record(TableKind::TextStyles));
        return {};
    case dActiveDimStyle:
        if (!put)
            return Variant(Ptr<IDispatch>(activeDimStyle_));
        activeDimStyle_ = static_cast<DimStyle*>(record(TableKind::DimStyles));
        return {};
    case dGetVariable: {
        args.Require(1, 1);
        const QString varName = ToText(args[0]);
        if (SameName(varName, QStringLiteral("CLAYER")))
            return Variant(activeLayer_->Name());
        if (SameName(varName, QStringLiteral("TEXTSTYLE")))
            return Variant(activeTextStyle_->Name());
        if (SameName(varName, QStringLiteral("DIMSTYLE")))
            return Variant(activeDimStyle_->Name());
        if (SameName(varName, QStringLiteral("DWGNAME")))
            return Variant(name);
        if (SameName(varName, QStringLiteral("DWGPREFIX")))
            return Variant(fullName.isEmpty() ? QString() : QFileInfo(fullName).absolutePath() + u'/');
        if (const Variant* v = Variable(varName))
            return *v;
        Raise(ErrInvalidInput, QStringLiteral("Error getting system variable %1").arg(varName));
    }
    case dSetVariable:
        args.Require(2, 2);
        SetVariable(ToText(args[0]), args[1]);
        return {};
    case dRegen:
        return {};
    case dSummaryInfo:
        if (!summary_) {
            static const MemberTable members = {{"Comments", siComments}, {"Title", siTitle}, {"Subject", siSubject},
                                                {"Author", siAuthor},     {"Keywords", siKeywords}};
            auto fields = std::make_shared<std::array<QString, 4>>();
            summary_ = Ptr<HostObject>(new SimpleObject(members, [this, fields](DISPID m, std::uint16_t f, const Args& a) {
                QString& slot = m == siComments ? comments : (*fields)[static_cast<std::size_t>(m - siTitle)];
                if (!IsPut(f))
                    return Variant(slot);
                slot = ToText(PutValue(a));
                return Variant();
            }));
        }
        return Variant(Ptr<IDispatch>(summary_.get()));
    case dClose:
        app_->CloseDocument(this);
        return {};
    case dSaveAs: {
        args.Require(1, 3);
        const QString path = ToText(args[0]);
        drawingfile::WriteDxfFile(path, *this);
        fullName = QFileInfo(path).absoluteFilePath();
        name = QFileInfo(path).fileName();
        return {};
    }
    case dApplication:
        return Variant(Ptr<IDispatch>(app_));
    case dHandleToObject: {
        args.Require(1, 1);
        bool ok = false;
        const std::uint64_t h = ToText(args[0]).toULongLong(&ok, 16);
        Entity* found = nullptr;
        ForEachEntity([&](const Entity& e) {
            if (ok && e.Handle() == h)
                found = const_cast<Entity*>(&e);
        });
        if (!found)
            Raise(ErrKeyNotFound, QStringLiteral("Invalid object handle"));
        return Variant(Ptr<IDispatch>(found));
    }
    default:
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
}

// ---- Application --------------------------------------------------------------------------------

namespace {

enum ApplicationMember : DISPID {
    aActiveDocument = 1,
    aDocuments,
    aPreferences,
    aHWND,
    aLocaleID,
    aUpdate,
    aZoomExtents,
    aZoomAll,
    aName,
    aVersion,
    aVisible,
};
enum DocumentsMember : DISPID { dsCount = 1, dsItem, dsAdd, dsOpen, dsClose };
enum PreferencesMember : DISPID { pFiles = 1, pSupportPath };

} // namespace

Application::Application()
{
    NewDocument();
    static const MemberTable documents = {
        {"Count", dsCount}, {"Item", dsItem}, {"Add", dsAdd}, {"Open", dsOpen}, {"Close", dsClose}};
    documents_ = Ptr<HostObject>(new SimpleObject(documents, [this](DISPID id, std::uint16_t, const Args& args) -> Variant {
        switch (id) {
        case dsCount:
            return Variant(static_cast<std::int32_t>(docs_.size()));
        case dsItem: {
            args.Require(1, 1);
            const Variant& key = args[0];
            if (key.Type() == VT_BSTR) {
                for (const Ptr<Document>& d : docs_)
                    if (SameName(d->name, key.ToString()))
                        return Variant(Ptr<IDispatch>(d.get()));
                Raise(ErrKeyNotFound, QStringLiteral("Key not found"));
            }
            const std::int32_t i = key.ToInt();
            if (i < 0 || i >= static_cast<std::int32_t>(docs_.size()))
                Raise(E_INVALIDARG, QStringLiteral("Invalid index"));
            return Variant(Ptr<IDispatch>(docs_[static_cast<std::size_t>(i)].get()));
        }
        case dsAdd:
            return Variant(Ptr<IDispatch>(NewDocument()));
        case dsOpen:
            args.Require(1, 3);
            return Variant(Ptr<IDispatch>(Open(ToText(args[0]), args.Has(1) && args[1].ToBool())));
        case dsClose:
            while (!docs_.empty())
                CloseDocument(docs_.back().get());
            return {};
        default:
            throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
        }
    }));
    static const MemberTable files = {{"SupportPath", pSupportPath}};
    Ptr<HostObject> filesObject(new SimpleObject(files, [this](DISPID, std::uint16_t flags, const Args& args) {
        if (!IsPut(flags))
            return Variant(supportPath);
        supportPath = ToText(PutValue(args));
        return Variant();
    }));
    static const MemberTable preferences = {{"Files", pFiles}};
    preferences_ = Ptr<HostObject>(new SimpleObject(preferences, [filesObject](DISPID, std::uint16_t, const Args&) {
        return Variant(Ptr<IDispatch>(filesObject.get()));
    }));
}

Application::~Application()
{
    for (const Ptr<Document>& d : docs_)
        d->Close();
}

Document* Application::NewDocument()
{
    docs_.push_back(MakePtr<Document>(this, QStringLiteral("Drawing%1.dwg").arg(++drawingCount_)));
    Activate(docs_.back().get());
    return active_;
}

Document* Application::Open(const QString& path, bool readOnly)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        Raise(ErrFile, QStringLiteral("Cannot open %1").arg(path));
    const DrawingBytes file(f);
    const QByteArray& bytes = file.Bytes();
    auto doc = MakePtr<Document>(this, QFileInfo(path).fileName());
    doc->fullName = QFileInfo(path).absoluteFilePath();
    doc->readOnly = readOnly;
    const DrawingOpener* opener = nullptr;
    for (const DrawingOpener& o : DrawingOpeners())
        if (o.accepts(bytes.left(256)))
            opener = &o;
    if (opener) {
        QString error;
        if (!opener->read(*doc, path, &error))
            Raise(ErrFile, QStringLiteral("Cannot read %1: %2").arg(path, error));
    } else {
        ReadDxf(*doc, bytes);
    }
    doc->DropUnusedAnonymousBlocks();
    docs_.push_back(doc);
    Activate(doc.get());
    return active_;
}

void Application::CloseDocument(Document* doc)
{
    auto it = std::ranges::find_if(docs_, [&](const Ptr<Document>& d) { return d.get() == doc; });
    if (it == docs_.end())
        return;
    Ptr<Document> keep = *it;
    docs_.erase(it);
    keep->Close();
    std::erase(activatedBefore_, doc);
    if (active_ != doc)
        return;
    // The host goes back to the drawing that was active before the closed one.
    if (!activatedBefore_.empty()) {
        active_ = activatedBefore_.back();
        activatedBefore_.pop_back();
    } else {
        active_ = docs_.empty() ? nullptr : docs_.back().get();
    }
}

void Application::Activate(Document* doc)
{
    if (active_ && active_ != doc) {
        std::erase(activatedBefore_, active_);
        activatedBefore_.push_back(active_);
    }
    active_ = doc;
}

const MemberTable& Application::Members() const
{
    static const MemberTable table = {
        {"ActiveDocument", aActiveDocument}, {"Documents", aDocuments}, {"Preferences", aPreferences},
        {"HWND", aHWND},                     {"LocaleID", aLocaleID},   {"Update", aUpdate},
        {"ZoomExtents", aZoomExtents},       {"ZoomAll", aZoomAll},     {"Name", aName},
        {"Version", aVersion},               {"Visible", aVisible},
    };
    return table;
}

Variant Application::InvokeMember(DISPID id, std::uint16_t flags, const Args& args)
{
    switch (id) {
    case aActiveDocument:
        if (IsPut(flags)) {
            auto* doc = HostCast<Document>(PutValue(args));
            if (!doc || doc->App() != this || doc->Closed())
                RaiseInvalid("Invalid argument: a document of this application is required");
            Activate(doc);
            return {};
        }
        if (!active_)
            Raise(E_FAIL, QStringLiteral("No document is open"));
        return Variant(Ptr<IDispatch>(active_));
    case aDocuments:
        return Variant(Ptr<IDispatch>(documents_.get()));
    case aPreferences:
        return Variant(Ptr<IDispatch>(preferences_.get()));
    case aHWND:
        return Variant(static_cast<std::int32_t>(hwnd));
    case aLocaleID:
        return Variant(localeId);
    case aUpdate:
    case aZoomExtents:
    case aZoomAll:
        return {};
    case aName:
        return Variant(QStringLiteral("AutoCAD"));
    case aVersion:
        return Variant(QStringLiteral("15.0"));
    case aVisible:
        return IsPut(flags) ? Variant() : Variant(true);
    default:
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
}

Ptr<IDispatch> CreateApplication() { return MakePtr<Application>(); }

QString DefaultSupportPath()
{
    if (!QCoreApplication::instance())
        return {};
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("support"));
}

} // namespace host
