#include "commands/BreakTrim.h"

#include "core/ulxAcadIntf.h"

#include <QSet>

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

TLineEntity LineRecord(TLineMembers& M, const Variant& Line, const Variant& StartPoint, const Variant& EndPoint)
{
    return TLineEntity(StartPoint, EndPoint, M.Layer.Get(Line).ToString(), EnumValue(M.Color.Get(Line)),
                       M.Linetype.Get(Line).ToString(), M.LinetypeScale.Get(Line).ToDouble(),
                       EnumValue(M.Lineweight.Get(Line)), M.Thickness.Get(Line).ToDouble());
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

Variant CrossingAt(const Variant& Crossings, int Index)
{
    // A list of doubles is read in place; a list of one crossing from 0 is that point already.
    const Variant& list = Crossings.Deref();
    const automation::SafeArray& a = list.ArrayData();
    if (const auto* d = std::get_if<automation::SafeArray::Doubles>(&a.data);
        d && Index >= 0 && 3 * std::size_t(Index) + 3 <= d->size()) {
        if (d->size() == 3 && a.lowBound == 0 && list.Type() == (automation::VT_ARRAY | automation::VT_R8))
            return list;
        const double* p = d->data() + 3 * std::size_t(Index);
        return MakePoint(p[0], p[1], p[2]);
    }
    const std::int32_t first = Crossings.LowBound() + 3 * Index;
    return MakePoint(Crossings.Element(first).ToDouble(), Crossings.Element(first + 1).ToDouble(),
                     Crossings.Element(first + 2).ToDouble());
}

int CrossingCount(const Variant& Crossings)
{
    return VarArrayLength(Crossings) / 3;
}

void TTrimPlan::AddPiece(const TLineEntity& Line, const Variant& StartPoint, const Variant& EndPoint)
{
    TLineEntity& piece = FPieces.emplace_back(Line);
    piece.SetStartPoint(StartPoint.Deref());
    piece.SetEndPoint(EndPoint.Deref());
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

void TTrimPlan::DeleteLine(const Variant& Line, TLineEntity Record)
{
    FDeletions.push_back({TMember::Dispatch(Line), std::move(Record)});
}

void TTrimPlan::CutLine(const Variant& Line, const TLineEntity& Whole,
                        std::initializer_list<std::pair<Variant, Variant>> Pieces)
{
    for (const auto& [from, to] : Pieces)
        if (PointDistance(from, to) > kTolerance)
            AddPiece(Whole, from, to);
    DeleteLine(Line, Whole);
}

void TTrimPlan::Reserve(std::size_t Lines)
{
    FPieces.reserve(2 * Lines);
    FEnds.reserve(2 * Lines);
    FDeletions.reserve(Lines);
    FMoved.reserve(Lines + 1);
}

bool TTrimPlan::Empty() const
{
    return FPieces.empty() && FEnds.empty() && FMoved.empty() && FDeletions.empty();
}

void TTrimPlan::Apply(const Variant& Space)
{
    // A line on a locked layer cannot be deleted or changed, and its pieces, on that layer too, could not
    // be taken back: such a cut is refused before anything changes. Each layer is asked once.
    QSet<QString> asked;
    const auto refuseLocked = [&asked](const QString& Name) {
        if (asked.contains(Name))
            return;
        asked.insert(Name);
        const Variant layer = FindLayer(Name);
        if (!layer.IsClear() && layer.Get(u"Lock").ToBool())
            throw automation::Exception(QStringLiteral("On locked layer: ") + Name);
    };
    for (const TLineEntity& piece : FPieces)
        refuseLocked(piece.Layer());
    for (const TDeletion& d : FDeletions)
        refuseLocked(d.Record.Layer());
    FSpace = Space;
    FAdded.reserve(FPieces.size());
    try {
        for (const TLineEntity& piece : FPieces)
            FAdded.push_back(TMember::Dispatch(AddLineEntity(FMembers, Space, piece)));
        for (; FEndsDone < FEnds.size(); ++FEndsDone) {
            const TEndWrite& w = FEnds[FEndsDone];
            (w.Start ? FMembers.StartPoint : FMembers.EndPoint).Put(w.Line, w.New);
        }
        for (; FMovedDone < FMoved.size(); ++FMovedDone)
            FMembers.Move.Call(FMoved[FMovedDone], FFrom, FTo);
        for (; FDeletionsDone < FDeletions.size(); ++FDeletionsDone)
            FMembers.Delete.Call(FDeletions[FDeletionsDone].Line);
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
        const TDeletion& d = FDeletions[--FDeletionsDone];
        attempt([&] { AddLineEntity(FMembers, FSpace, d.Record); });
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
