#include "commands/BreakTrim.h"

#include "core/ulxAcadIntf.h"

#include <QSet>

#include <cmath>
#include <optional>
#include <variant>

using automation::Variant;

namespace {

// Scales and thicknesses go to the host as doubles passed by reference, enumerations as unsigned values.
void PutDouble(TMember& Property, const Variant& Object, double Value)
{
    Variant v(Value);
    Property.Put(Object, Variant::ByRef(&v));
}

std::uint32_t EnumValue(const Variant& V)
{
    return static_cast<std::uint32_t>(V.ToInt());
}

} // namespace

automation::Ptr<automation::IDispatch> TMember::Dispatch(const Variant& Object)
{
    const Variant& o = Object.Deref();
    if (!o.IsObject())
        throw automation::EVariantInvalidOpError(QStringLiteral("Invalid variant operation"));
    return o.ToDispatch();
}

Variant TMember::Invoke(const automation::Ptr<automation::IDispatch>& disp, std::uint16_t Flags,
                        std::span<const Variant> Args)
{
    if (!FKnown) {
        const automation::HRESULT found = disp->GetIDsOfNames(FName, automation::ThreadLocale(), &FId);
        if (found == automation::DISP_E_UNKNOWNNAME)
            throw automation::EOleError(
                QStringLiteral("Method '%1' not supported by automation object").arg(QStringView(FName)));
        if (automation::Failed(found))
            throw automation::EOleSysError(automation::SysErrorMessage(found), found);
        FKnown = true;
    }
    Variant result;
    automation::ExcepInfo excep;
    const automation::HRESULT hr = disp->Invoke(FId, Flags, Args, &result, &excep);
    if (automation::Failed(hr))
        automation::RaiseInvokeError(hr, excep, FName);
    return result;
}

Variant AddLineEntity(TLineMembers& M, const Variant& Space, const TLineEntity& Record)
{
    const Variant line = M.AddLine.Call(Space, Record.StartPoint(), Record.EndPoint());
    try {
        M.Layer.Put(line, Record.Layer());
        M.Color.Put(line, Variant::UI4(Record.Color()));
        M.Linetype.Put(line, Record.Linetype());
        PutDouble(M.LinetypeScale, line, Record.LinetypeScale());
        M.Lineweight.Put(line, Variant::UI4(Record.Lineweight()));
        PutDouble(M.Thickness, line, Record.Thickness());
    } catch (...) {
        // A piece that cannot take its properties is not left behind half made.
        Discard(line);
        throw;
    }
    return line;
}

namespace {

// The three values of the crossing at Index where a list of doubles from 0 holds them; null otherwise.
const double* CrossingInPlace(const automation::SafeArray& List, int Index)
{
    const auto* d = std::get_if<automation::SafeArray::Doubles>(&List.data);
    if (!d || List.lowBound != 0 || Index < 0 || 3 * std::size_t(Index) + 3 > d->size())
        return nullptr;
    return d->data() + 3 * std::size_t(Index);
}

// The same read element by element, as any list is read (raising past its end).
TPoint3 CrossingByElements(const Variant& Crossings, int Index)
{
    const std::int32_t first = Crossings.LowBound() + 3 * Index;
    return {Crossings.Element(first).ToDouble(), Crossings.Element(first + 1).ToDouble(),
            Crossings.Element(first + 2).ToDouble()};
}

} // namespace

Variant CrossingAt(const Variant& Crossings, int Index)
{
    // A list of doubles is read in place; a list of one crossing from 0 is that point already.
    const Variant& list = Crossings.Deref();
    const automation::SafeArray& a = list.ArrayData();
    if (const double* p = CrossingInPlace(a, Index)) {
        if (a.Length() == 3 && list.Type() == (automation::VT_ARRAY | automation::VT_R8))
            return list;
        return MakePoint(p[0], p[1], p[2]);
    }
    return PointOf(CrossingByElements(Crossings, Index));
}

TPoint3 CrossingPoint3(const Variant& Crossings, int Index)
{
    if (const double* p = CrossingInPlace(Crossings.Deref().ArrayData(), Index))
        return {p[0], p[1], p[2]};
    return CrossingByElements(Crossings, Index);
}

int CrossingCount(const Variant& Crossings)
{
    return VarArrayLength(Crossings) / 3;
}

TPoint3 Point3Of(const Variant& Point)
{
    // A point from the host, an array of three doubles from 0, is read where it lies.
    const automation::SafeArray& a = Point.ArrayData();
    std::vector<double> converted;
    const std::vector<double>* d = a.lowBound == 0 ? std::get_if<automation::SafeArray::Doubles>(&a.data) : nullptr;
    if (!d) {
        converted = Point.ToDoubles();
        d = &converted;
    }
    if (d->size() != 2 && d->size() != 3)
        throw automation::EOleSysError(QString(), automation::E_INVALIDARG);
    return {(*d)[0], (*d)[1], d->size() == 3 ? (*d)[2] : 0.0};
}

Variant PointOf(const TPoint3& P)
{
    return MakePoint(P.x, P.y, P.z);
}

double Distance(const TPoint3& A, const TPoint3& B)
{
    const double dx = B.x - A.x, dy = B.y - A.y, dz = B.z - A.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool SamePoint(const TPoint3& A, const TPoint3& B)
{
    return std::fabs(A.x - B.x) < kTolerance && std::fabs(A.y - B.y) < kTolerance && std::fabs(A.z - B.z) < kTolerance;
}

void TTrimPlan::SetEnd(const Variant& Line, bool Start, const Variant& Old, const Variant& New)
{
    FEnds.push_back({TMember::Dispatch(Line), Start, Old, New});
}

void TTrimPlan::SetDisplacement(const Variant& From, const Variant& To)
{
    FFrom = From;
    FTo = To;
}

void TTrimPlan::MoveObject(const Variant& Object)
{
    FMoved.push_back(TMember::Dispatch(Object));
}

void TTrimPlan::CutLine(const Variant& Line, const TPoint3& Start, const TPoint3& End,
                        std::initializer_list<std::pair<TPoint3, TPoint3>> Pieces)
{
    TLineProps props;
    props.Layer = FMembers.Layer.Get(Line).ToString();
    props.Color = EnumValue(FMembers.Color.Get(Line));
    props.Linetype = FMembers.Linetype.Get(Line).ToString();
    props.LinetypeScale = FMembers.LinetypeScale.Get(Line).ToDouble();
    props.Lineweight = EnumValue(FMembers.Lineweight.Get(Line));
    props.Thickness = FMembers.Thickness.Get(Line).ToDouble();
    if (FProps.empty() || !(FProps.back() == props))
        FProps.push_back(std::move(props));
    const auto cut = static_cast<std::uint32_t>(FCuts.size());
    FCuts.push_back({TMember::Dispatch(Line), Start, End, static_cast<std::uint32_t>(FProps.size() - 1)});
    for (const auto& [from, to] : Pieces)
        if (Distance(from, to) > kTolerance)
            FPieces.push_back({cut, from, to});
}

TLineEntity TTrimPlan::Record(const TCut& Cut, const TPoint3& Start, const TPoint3& End) const
{
    const TLineProps& p = FProps[Cut.Props];
    return TLineEntity(PointOf(Start), PointOf(End), p.Layer, p.Color, p.Linetype, p.LinetypeScale, p.Lineweight,
                       p.Thickness);
}

void TTrimPlan::Reserve(std::size_t Lines)
{
    FPieces.reserve(2 * Lines);
    FEnds.reserve(2 * Lines);
    FCuts.reserve(Lines);
    FMoved.reserve(Lines + 1);
}

bool TTrimPlan::Empty() const
{
    return FPieces.empty() && FEnds.empty() && FMoved.empty() && FCuts.empty();
}

void TTrimPlan::Apply(const Variant& Space)
{
    // A line on a locked layer cannot be deleted or changed, and its pieces, on that layer too, could not
    // be taken back: such a cut is refused before anything changes. Each layer is asked once.
    QSet<QString> asked;
    for (const TLineProps& props : FProps) {
        if (asked.contains(props.Layer))
            continue;
        asked.insert(props.Layer);
        const Variant layer = FindLayer(props.Layer);
        if (!layer.IsClear() && layer.Get(u"Lock").ToBool())
            throw automation::Exception(QStringLiteral("On locked layer: ") + props.Layer);
    }
    FSpace = Space;
    FAdded.reserve(FPieces.size());
    try {
        for (const TPiece& piece : FPieces)
            FAdded.push_back(
                TMember::Dispatch(AddLineEntity(FMembers, Space, Record(FCuts[piece.Cut], piece.Start, piece.End))));
        for (; FEndsDone < FEnds.size(); ++FEndsDone) {
            const TEndWrite& w = FEnds[FEndsDone];
            (w.Start ? FMembers.StartPoint : FMembers.EndPoint).Put(w.Line, w.New);
        }
        for (; FMovedDone < FMoved.size(); ++FMovedDone)
            FMembers.Move.Call(FMoved[FMovedDone], FFrom, FTo);
        for (; FDeletionsDone < FCuts.size(); ++FDeletionsDone)
            FMembers.Delete.Call(FCuts[FDeletionsDone].Line);
    } catch (...) {
        Undo();
        throw;
    }
}

void TTrimPlan::Undo() noexcept
{
    // Each step on its own, tried once more when refused: one refusal does not stop the others.
    auto attempt = [](auto&& Step) {
        for (int tries = 0; tries < 2; ++tries) {
            try {
                Step();
                return;
            } catch (...) {
            }
        }
    };
    while (FDeletionsDone > 0) {
        const TCut& cut = FCuts[--FDeletionsDone];
        attempt([&] { AddLineEntity(FMembers, FSpace, Record(cut, cut.Start, cut.End)); });
    }
    while (FMovedDone > 0) {
        const TObject& object = FMoved[--FMovedDone];
        attempt([&] { FMembers.Move.Call(object, FTo, FFrom); });
    }
    while (FEndsDone > 0) {
        const TEndWrite& w = FEnds[--FEndsDone];
        attempt([&] { (w.Start ? FMembers.StartPoint : FMembers.EndPoint).Put(w.Line, w.Old); });
    }
    while (!FAdded.empty()) {
        Discard(Variant(FAdded.back()));
        FAdded.pop_back();
    }
}

TTrimPlan PlanSingleTrim(const Variant& Space, const Variant& S, const Variant& P1, const Variant& P2, bool Side)
{
    constexpr int acLine = 19;
    TTrimPlan plan;
    TLineMembers& M = plan.Members();
    TMember item(u"Item");
    std::optional<TLineSide> sideOfBreak; // asked of the host when a line first needs it
    const int n = Space.Get(u"Count").ToInt();
    for (int i = 0; i < n; ++i) {
        const Variant E = item.Call(Space, i);
        if (M.EntityType.Get(E).ToInt() != acLine)
            continue;
        const Variant X = M.IntersectWith.Call(S, E, 0);
        if (CrossingCount(X) == 0)
            continue;
        const Variant C = CrossingAt(X, 0);
        // A line the break line starts or ends on is the contour it was drawn from.
        if (PointsEqual(C, P1) || PointsEqual(C, P2))
            continue;
        const Variant start = M.StartPoint.Get(E);
        if (!sideOfBreak)
            sideOfBreak.emplace(P1, P2);
        if (sideOfBreak->IsLeft(start) == Side) {
            plan.SetEnd(E, true, start, C);
            continue;
        }
        const Variant end = M.EndPoint.Get(E);
        if (sideOfBreak->IsLeft(end) == Side)
            plan.SetEnd(E, false, end, C);
    }
    return plan;
}
