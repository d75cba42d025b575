#include "host/SelectionSet.h"

#include "host/BlockReference.h"
#include "host/Document.h"
#include "host/Utility.h"

#include <limits>

namespace host {

using namespace automation;

namespace {
enum SetMember : DISPID { sName = 1, sCount, sItem, sSelectOnScreen, sSelect, sAddItems, sClear, sErase, sDelete, sHighlight, sUpdate };
enum SetsMember : DISPID { ssCount = 1, ssItem, ssAdd };
// Select modes.
constexpr std::int32_t acSelectionSetWindow = 0, acSelectionSetCrossing = 1, acSelectionSetAll = 5;

bool Inside(const Entity& e, const Point3& lo, const Point3& hi)
{
    Point3 a, b;
    e.Extents(a, b);
    return a.x >= lo.x && a.y >= lo.y && b.x <= hi.x && b.y <= hi.y;
}

bool Crosses(const Entity& e, const Point3& lo, const Point3& hi)
{
    Point3 a, b;
    e.Extents(a, b);
    return a.x <= hi.x && b.x >= lo.x && a.y <= hi.y && b.y >= lo.y;
}

} // namespace

std::optional<Variant> Entity::FilterValue(int code) const
{
    switch (code) {
    case 0: return Variant(QString::fromLatin1(DxfName()));
    case 8: return Variant(layer_);
    case 6: return Variant(linetype_);
    case 62: return Variant(color_);
    case 370: return Variant(lineweight_);
    default: return std::nullopt;
    }
}

Entity* PickEntity(Document& doc, const Point3& p)
{
    Entity* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const Ptr<Entity>& e : doc.ActiveSpaceBlock().Entities()) {
        const double d = e->DistanceTo(p);
        if (d <= PickAperture && d < bestDistance) {
            best = e.get();
            bestDistance = d;
        }
    }
    return best;
}

// ---- Filters ------------------------------------------------------------------------------------

SelectionFilter::SelectionFilter(const Variant& types, const Variant& values)
{
    if (!types.IsArray() || !values.IsArray() || types.ArrayData().Length() != values.ArrayData().Length())
        RaiseInvalid("Invalid argument: filter arrays");
    for (std::int32_t i = types.LowBound(), j = values.LowBound(); i <= types.HighBound(); ++i, ++j) {
        Item item{types.Element(i).ToInt(), values.Element(j).Deref(), {}, {}};
        if (item.value.Type() == VT_BSTR && item.code != -4)
            for (const QString& alt : item.value.ToString().split(u',')) {
                const QString name = alt.trimmed();
                if (name.contains(u'*') || name.contains(u'?'))
                    item.masks.emplace_back(QRegularExpression::wildcardToRegularExpression(name),
                                            QRegularExpression::CaseInsensitiveOption);
                else
                    item.names << name;
            }
        items_.push_back(std::move(item));
    }
    int depth = 0;
    for (const Item& item : items_) {
        if (item.code != -4)
            continue;
        const QString op = item.value.ToString();
        depth += op.startsWith(u'<') ? 1 : op.endsWith(u'>') ? -1 : 0;
        if (depth < 0)
            RaiseInvalid("Invalid argument: unbalanced filter operators");
    }
    if (depth != 0)
        RaiseInvalid("Invalid argument: unbalanced filter operators");
}

bool SelectionFilter::NameMatches(const Item& item, QStringView name)
{
    for (const QString& n : item.names)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    for (const QRegularExpression& re : item.masks)
        if (re.match(name.toString()).hasMatch())
            return true;
    return false;
}

bool SelectionFilter::Test(const Entity& e, const Item& item) const
{
    if (item.code == 0 && item.value.Type() == VT_BSTR) {
        // The type name without making a variant: the common filter on large drawings.
        const QString name = QString::fromLatin1(e.DxfName());
        return NameMatches(item, name);
    }
    if (item.code == 1001) {
        for (const XDataRecord& r : e.XData())
            if (NameMatches(item, r.app))
                return true;
        return false;
    }
    const std::optional<Variant> v = e.FilterValue(item.code);
    if (!v)
        return false;
    if (v->Type() == VT_BSTR)
        return item.value.Type() == VT_BSTR && NameMatches(item, v->ToString());
    if (item.value.Type() == VT_BSTR)
        return false;
    return v->ToDouble() == item.value.ToDouble();
}

// One term at items_[i] (a condition or a bracketed group); i moves past it.
bool SelectionFilter::Match(const Entity& e, std::size_t& i) const
{
    const Item& item = items_[i++];
    if (item.code != -4)
        return Test(e, item);
    const QString op = item.value.ToString().toLower();
    std::vector<bool> terms;
    while (i < items_.size() && !(items_[i].code == -4 && items_[i].value.ToString().endsWith(u'>')))
        terms.push_back(Match(e, i));
    ++i; // the closing operator
    const auto count = std::count(terms.begin(), terms.end(), true);
    if (op == u"<or")
        return count > 0;
    if (op == u"<and")
        return count == static_cast<std::ptrdiff_t>(terms.size());
    if (op == u"<not")
        return count == 0;
    if (op == u"<xor")
        return count == 1;
    RaiseInvalid("Invalid argument: filter operator");
}

bool SelectionFilter::Accepts(const Entity& e) const
{
    std::size_t i = 0;
    while (i < items_.size())
        if (!Match(e, i))
            return false;
    return true;
}

// ---- Selection sets -----------------------------------------------------------------------------

void SelectionSet::Add(Entity* e)
{
    // Items taken into an empty set by one pass over a block are indexed when the first is added after them.
    if (members_.size() < items_.size())
        for (const Ptr<Entity>& item : items_)
            members_.insert(item.get());
    if (members_.insert(e).second)
        items_.emplace_back(e);
}

const MemberTable& SelectionSet::Members() const
{
    static const MemberTable table = {
        {"Name", sName},   {"Count", sCount},   {"Item", sItem},     {"SelectOnScreen", sSelectOnScreen},
        {"Select", sSelect}, {"AddItems", sAddItems}, {"Clear", sClear}, {"Erase", sErase},
        {"Delete", sDelete}, {"Highlight", sHighlight}, {"Update", sUpdate},
    };
    return table;
}

Variant SelectionSet::InvokeMember(DISPID id, std::uint16_t, const Args& args)
{
    if (!doc_ || doc_->Closed())
        Raise(ErrObjectErased, QStringLiteral("Object was erased"));
    auto filterOf = [&](std::size_t first) {
        return args.Has(first) && args.Has(first + 1) ? SelectionFilter(args[first], args[first + 1]) : SelectionFilter();
    };
    auto take = [&](const SelectionFilter& filter, auto&& wanted) {
        // A block holds each of its entities once: what an empty set takes from it needs no check.
        const bool empty = items_.empty();
        int found = 0;
        for (const Ptr<Entity>& e : doc_->ActiveSpaceBlock().Entities())
            if (wanted(*e) && filter.Accepts(*e)) {
                if (empty)
                    items_.emplace_back(e.get());
                else
                    Add(e.get());
                ++found;
            }
        return found;
    };
    switch (id) {
    case sName:
        return Variant(name_);
    case sCount:
        return Variant(static_cast<std::int32_t>(items_.size()));
    case sItem: {
        args.Require(1, 1);
        const std::int32_t i = args[0].ToInt();
        if (i < 0 || i >= static_cast<std::int32_t>(items_.size()))
            Raise(E_INVALIDARG, QStringLiteral("Invalid index"));
        return Variant(Ptr<IDispatch>(items_[static_cast<std::size_t>(i)].get()));
    }
    case sSelectOnScreen: {
        args.Require(0, 2);
        const SelectionFilter filter = filterOf(0);
        const QString prompt = QStringLiteral("\nВыберите объекты: ");
        WriteCommandLine(prompt);
        for (int passes = 0;; ++passes) {
            const Answer* peek = PeekAnswer();
            const bool isSelect = peek && (peek->kind == Answer::SelectAll || peek->kind == Answer::SelectPoints ||
                                           peek->kind == Answer::SelectWindow);
            if (passes > 0 && !isSelect && !(peek && (peek->kind == Answer::Enter || peek->kind == Answer::Esc)))
                break; // the selection ends where the next request's answers begin
            std::optional<Answer> a = TakeAnswer(prompt, QStringLiteral("selection"));
            if (!a)
                CancelRequest(QStringLiteral("no answer for the selection"));
            if (a->kind == Answer::Esc)
                CancelRequest({});
            if (a->kind == Answer::Enter) {
                WriteCommandLine(QStringLiteral("\n"));
                break;
            }
            int found = 0;
            switch (a->kind) {
            case Answer::SelectAll:
                found = take(filter, [](const Entity&) { return true; });
                break;
            case Answer::SelectWindow: {
                const Point3 lo{std::min(a->values[0], a->values[2]), std::min(a->values[1], a->values[3]), 0};
                const Point3 hi{std::max(a->values[0], a->values[2]), std::max(a->values[1], a->values[3]), 0};
                const ExtentsScope scope;
                found = take(filter, [&](const Entity& e) { return Inside(e, lo, hi); });
                break;
            }
            case Answer::SelectPoints:
                for (std::size_t i = 0; i + 1 < a->values.size(); i += 2)
                    if (Entity* e = PickEntity(*doc_, {a->values[i], a->values[i + 1], 0}); e && filter.Accepts(*e)) {
                        Add(e);
                        ++found;
                    }
                break;
            default:
                WriteCommandLine(EchoOf(*a) + u'\n');
                CancelRequest(QStringLiteral("a non-selection answer where a selection was asked"));
            }
            WriteCommandLine(QStringLiteral("%1\nНайдено: %2\n").arg(EchoOf(*a)).arg(found));
        }
        return {};
    }
    case sSelect: {
        args.Require(1, 5);
        const std::int32_t mode = args[0].ToInt();
        const SelectionFilter filter = filterOf(3);
        if (mode == acSelectionSetAll) {
            take(filter, [](const Entity&) { return true; });
            return {};
        }
        if (mode != acSelectionSetWindow && mode != acSelectionSetCrossing)
            RaiseInvalid("Invalid argument: selection mode");
        const Point3 p1 = ToPoint(args[1]), p2 = ToPoint(args[2]);
        const Point3 lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), 0}, hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), 0};
        const ExtentsScope scope;
        take(filter, [&](const Entity& e) { return mode == acSelectionSetWindow ? Inside(e, lo, hi) : Crosses(e, lo, hi); });
        return {};
    }
    case sAddItems: {
        args.Require(1, 1);
        const Variant& objects = args[0];
        if (!objects.IsArray())
            RaiseInvalid("Invalid argument: an array of entities is required");
        for (std::int32_t i = objects.LowBound(); i <= objects.HighBound(); ++i) {
            auto* e = HostCast<Entity>(objects.Element(i));
            if (!e || e->Erased())
                RaiseInvalid("Invalid argument: an entity of the drawing is required");
            Add(e);
        }
        return {};
    }
    case sClear:
        items_.clear();
        members_.clear();
        return {};
    case sErase:
        for (const Ptr<Entity>& e : items_)
            if (!e->Erased())
                e->Owner()->Remove(e.get());
        items_.clear();
        members_.clear();
        return {};
    case sDelete:
        doc_->Sets().Remove(this);
        return {};
    case sHighlight:
    case sUpdate:
        return {};
    default:
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
}

void SelectionSets::Remove(SelectionSet* set)
{
    auto it = std::ranges::find_if(sets_, [&](const Ptr<SelectionSet>& s) { return s.get() == set; });
    if (it == sets_.end())
        return;
    Ptr<SelectionSet> keep = *it;
    sets_.erase(it);
    keep->Detach();
}

void SelectionSets::Clear()
{
    for (const Ptr<SelectionSet>& s : sets_)
        s->Detach();
    sets_.clear();
}

const MemberTable& SelectionSets::Members() const
{
    static const MemberTable table = {{"Count", ssCount}, {"Item", ssItem}, {"Add", ssAdd}};
    return table;
}

Variant SelectionSets::InvokeMember(DISPID id, std::uint16_t, const Args& args)
{
    if (doc_->Closed())
        Raise(ErrObjectErased, QStringLiteral("The drawing is closed"));
    switch (id) {
    case ssCount:
        return Variant(static_cast<std::int32_t>(sets_.size()));
    case ssItem: {
        args.Require(1, 1);
        const Variant& key = args[0];
        if (key.Type() == VT_BSTR) {
            for (const Ptr<SelectionSet>& s : sets_)
                if (SameName(s->Name(), key.ToString()))
                    return Variant(Ptr<IDispatch>(s.get()));
            Raise(ErrKeyNotFound, QStringLiteral("Key not found: %1").arg(key.ToString()));
        }
        const std::int32_t i = key.ToInt();
        if (i < 0 || i >= static_cast<std::int32_t>(sets_.size()))
            Raise(E_INVALIDARG, QStringLiteral("Invalid index"));
        return Variant(Ptr<IDispatch>(sets_[static_cast<std::size_t>(i)].get()));
    }
    case ssAdd: {
        args.Require(1, 1);
        const QString name = ToText(args[0]);
        if (name.isEmpty())
            RaiseInvalid("Invalid input: a selection set needs a name");
        for (const Ptr<SelectionSet>& s : sets_)
            if (SameName(s->Name(), name))
                Raise(ErrDuplicateKey, QStringLiteral("Duplicate record name: %1").arg(name));
        sets_.push_back(MakePtr<SelectionSet>(doc_, name));
        return Variant(Ptr<IDispatch>(sets_.back().get()));
    }
    default:
        throw InvokeFailure{DISP_E_MEMBERNOTFOUND};
    }
}

} // namespace host
