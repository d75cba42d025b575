#include "commands/ArcToCircle.h"

#include "core/VeldorCommon.h"
#include "core/ulxAcadIntf.h"

#include <vector>

using automation::Variant;

namespace {

// The arc's circle, made and styled whole, or nothing (what was made of it deleted again).
bool MakeCircle(const Variant& Space, const Variant& Arc)
{
    Variant circle;
    try {
        // An arc that refuses a change could not be erased (its layer locked, say): it keeps its place
        // and gets no circle.
        Arc.Put(u"Layer", Arc.Get(u"Layer"));
        circle = Space.Call(u"AddCircle", Arc.Get(u"Center"), Arc.Get(u"Radius"));
        CopyEntityProps(circle, Arc);
        return true;
    } catch (...) {
        Discard(circle);
        return false;
    }
}

} // namespace

CommandResult RunArc2Circle()
{
    return WithSelectedSet(u"Arc", [](const Variant& Set, int Count) {
        std::vector<Variant> converted;
        try {
            const Variant space = GetActiveSpace();
            for (int i = 0; i < Count; ++i) {
                const Variant arc = Set.Call(u"Item", i);
                if (MakeCircle(space, arc))
                    converted.push_back(arc);
            }
            // Only arcs that have their circle go, all at once, once every circle stands.
            if (converted.size() < static_cast<std::size_t>(Count)) {
                Set.Call(u"Clear");
                if (!converted.empty()) {
                    std::vector<automation::Ptr<automation::IDispatch>> arcs;
                    for (const Variant& arc : converted)
                        arcs.push_back(arc.ToDispatch());
                    Set.Call(u"AddItems", Variant::Objects(arcs));
                }
            }
            if (!converted.empty())
                Set.Call(u"Erase");
        } catch (...) {
            return cr::DrawFailed;
        }
        return converted.size() < static_cast<std::size_t>(Count) ? cr::DrawFailed : cr::Done;
    });
}
