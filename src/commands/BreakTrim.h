#pragma once
// Cutting existing lines around a break line. A trim first reads everything it needs (crossings, end
// points, the properties of the lines it cuts) and only then changes the drawing, in a fixed order:
// pieces added, end points written, objects moved, lines deleted. When the host refuses a change
// part way (a line on a locked layer), what was done is undone in reverse, as far as the host lets it, so the
// drawing is left as it was.

#include "automation/Automation.h"
#include "core/VeldorCommon.h"

#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

// Points this close are one, and no piece is made this short.
inline constexpr double kTolerance = 1e-9;

// A member called as automation clients call it over many objects of one interface: its name looked
// up once, on the first object, then invoked by its DISPID. One instance serves one interface only
// (the members every entity has, a line's own, the one space or selection set walked).
class TMember {
public:
    explicit TMember(const char16_t* Name) : FName(Name) {}
    // Object is a variant holding the object, or the object's interface itself.
    template <class O, class... A> automation::Variant Call(const O& Object, A&&... Args)
    {
        automation::Variant a[] = {automation::Variant(std::forward<A>(Args))..., automation::Variant()};
        return Invoke(Dispatch(Object), automation::DISPATCH_METHOD | automation::DISPATCH_PROPERTYGET,
                      std::span<const automation::Variant>(a, sizeof...(A)));
    }
    template <class O> automation::Variant Get(const O& Object)
    {
        return Invoke(Dispatch(Object), automation::DISPATCH_PROPERTYGET, {});
    }
    template <class O> void Put(const O& Object, const automation::Variant& Value)
    {
        Invoke(Dispatch(Object), automation::DISPATCH_PROPERTYPUT, std::span<const automation::Variant>(&Value, 1));
    }

    // The object's interface; raises as a call does when Object holds none.
    static automation::Ptr<automation::IDispatch> Dispatch(const automation::Variant& Object);

private:
    static const automation::Ptr<automation::IDispatch>& Dispatch(const automation::Ptr<automation::IDispatch>& Object)
    {
        return Object;
    }
    automation::Variant Invoke(const automation::Ptr<automation::IDispatch>& Object, std::uint16_t Flags,
                               std::span<const automation::Variant> Args);
    const char16_t* FName;
    automation::DISPID FId = 0;
    bool FKnown = false;
};

// The members a trim calls on the entities it looks at and on the pieces it adds: those of every
// entity, and those of a line (asked of lines only).
struct TLineMembers {
    TMember EntityType{u"EntityType"}, Layer{u"Layer"}, Color{u"Color"}, Linetype{u"Linetype"},
        LinetypeScale{u"LinetypeScale"}, Lineweight{u"Lineweight"}, Thickness{u"Thickness"}, Move{u"Move"},
        Delete{u"Delete"}, IntersectWith{u"IntersectWith"};
    TMember StartPoint{u"StartPoint"}, EndPoint{u"EndPoint"};
    // Of the space the pieces go to.
    TMember AddLine{u"AddLine"};
};

// A point as a trim keeps it until it hands it to the host: its three coordinates. A trim of many lines
// keeps several points a line, and a point made for the host is an array of its own.
struct TPoint3 {
    double x = 0, y = 0, z = 0;
};
// The coordinates of a point (two or three numbers; z 0 for two); raises for anything else.
TPoint3 Point3Of(const automation::Variant& Point);
automation::Variant PointOf(const TPoint3& P);
double Distance(const TPoint3& A, const TPoint3& B);
// Each coordinate within the tolerance, as PointsEqual.
bool SamePoint(const TPoint3& A, const TPoint3& B);

class TTrimPlan {
public:
    // Writes the start or the end point of a line; Old is what it held.
    void SetEnd(const automation::Variant& Line, bool Start, const automation::Variant& Old,
                const automation::Variant& New);
    // Every moved object goes by the one displacement From -> To.
    void SetDisplacement(const automation::Variant& From, const automation::Variant& To);
    void MoveObject(const automation::Variant& Object);
    // A cut line from Start to End gives way to Pieces (start and end points), those of them longer than the
    // tolerance, added as new lines with its properties, which are read here; the line itself is deleted.
    void CutLine(const automation::Variant& Line, const TPoint3& Start, const TPoint3& End,
                 std::initializer_list<std::pair<TPoint3, TPoint3>> Pieces);

    // Room for the changes of Lines lines (two pieces each, their ends, their deletions, moves), so that a
    // long scan never grows its lists by copying them.
    void Reserve(std::size_t Lines);
    // The members the plan calls, for the scan that makes it too.
    TLineMembers& Members() { return FMembers; }

    bool Empty() const;

    // Makes the changes into Space. When one fails, the changes made are undone and the failure
    // passes on.
    void Apply(const automation::Variant& Space);
    // Takes back the changes Apply made (a later step failed); never raises.
    void Undo() noexcept;

private:
    // Objects are kept by their interface alone: a plan of many lines holds several of them a line.
    using TObject = automation::Ptr<automation::IDispatch>;
    struct TEndWrite {
        TObject Line;
        bool Start;
        automation::Variant Old, New;
    };
    // The properties of a cut line as read, which its pieces take.
    struct TLineProps {
        QString Layer, Linetype;
        std::uint32_t Color = 0, Lineweight = 0;
        double LinetypeScale = 0, Thickness = 0;
        bool operator==(const TLineProps&) const = default;
    };
    // A cut line and where it ran: it is deleted, and made again from this and its properties when the
    // changes are taken back.
    struct TCut {
        TObject Line;
        TPoint3 Start, End;
        std::uint32_t Props; // its properties' place in FProps
    };
    struct TPiece {
        std::uint32_t Cut; // its line's place in FCuts
        TPoint3 Start, End;
    };
    // The record of a line from Start to End with the properties of the cut line.
    TLineEntity Record(const TCut& Cut, const TPoint3& Start, const TPoint3& End) const;

    std::vector<TPiece> FPieces;
    std::vector<TEndWrite> FEnds;
    std::vector<TObject> FMoved;
    automation::Variant FFrom, FTo;
    std::vector<TCut> FCuts;
    // Lines cut one after another mostly share their properties: each set is kept once for a run of them.
    std::vector<TLineProps> FProps;
    TLineMembers FMembers;

    // How far Apply came.
    automation::Variant FSpace;
    std::vector<TObject> FAdded;
    std::size_t FEndsDone = 0, FMovedDone = 0, FDeletionsDone = 0;
};

// Adds a line from the record to Space: AddLine, then layer, colour, line type, line-type scale, line
// weight and thickness.
automation::Variant AddLineEntity(TLineMembers& Members, const automation::Variant& Space, const TLineEntity& Record);

// The crossing at Index (0 the first) of a list IntersectWith gave: three values from its lower bound.
automation::Variant CrossingAt(const automation::Variant& Crossings, int Index);
// The same crossing as its coordinates.
TPoint3 CrossingPoint3(const automation::Variant& Crossings, int Index);
// The number of crossings in such a list.
int CrossingCount(const automation::Variant& Crossings);

// The single break's trim over every line of Space: a line the break spline S crosses loses its
// part on the side Side of the straight line P1-P2 (its start point first, else its end point moves
// to the first crossing); a crossing at P1 or P2 leaves it alone.
TTrimPlan PlanSingleTrim(const automation::Variant& Space, const automation::Variant& S, const automation::Variant& P1,
                         const automation::Variant& P2, bool Side);
