#include "commands/RoughnessSign.h"

#include "commands/TempBlock.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxUtils.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

using automation::Variant;

const std::array<QString, 8> SurfaceLaySymbols = {
    QStringLiteral(" "), QStringLiteral("="), QStringLiteral("T"), QStringLiteral("X"),
    QStringLiteral("M"), QStringLiteral("C"), QStringLiteral("R"), QStringLiteral("P"),
};

namespace {

constexpr double Pi = std::numbers::pi;
const double Sin60 = std::sin(Pi / 3);
const double Tan60 = std::tan(Pi / 3);

std::vector<double> Xyz(const Variant& P)
{
    return P.ToDoubles();
}

bool IsWholeNumber(const Variant& V)
{
    switch (V.Deref().Type()) {
    case automation::VT_I2:
    case automation::VT_I4:
    case automation::VT_UI4:
        return true;
    default:
        return false;
    }
}

} // namespace

TRoughnessMarks MarksOf(const TRoughnessOpt& O)
{
    return {O.Machining, O.Around, O.Remaining, O.Features, O.SurfaceLay};
}

void ApplyMarks(TRoughnessOpt& O, const TRoughnessMarks& Marks)
{
    O.Machining = Marks.Machining;
    O.Around = Marks.Around;
    O.Remaining = Marks.Remaining;
    O.Features = Marks.Features;
    O.SurfaceLay = Marks.SurfaceLay;
}

std::uint16_t RoughnessFlags(const TRoughnessMarks& Marks)
{
    std::uint16_t flags = 0;
    if (Marks.Machining == rmWithoutMachining)
        flags |= 1;
    if (Marks.Machining == rmMachining)
        flags |= 2;
    if (Marks.Around)
        flags |= 4;
    if (Marks.Remaining)
        flags |= 8;
    flags |= static_cast<std::uint16_t>((Marks.Features & 3) << 4);
    return flags;
}

void BuildRoughnessXData(const TRoughnessMarks& Marks, Variant& Codes, Variant& Values)
{
    Codes = Variant::Shorts({1001, 1002, 1070, 1070, 1070, 1002});
    Values = Variant::Variants({Variant(RoughnessKindTag), Variant(u"{"), Variant::I2(1),
                                Variant::I2(static_cast<std::int16_t>(RoughnessFlags(Marks))),
                                Variant::I2(static_cast<std::int16_t>(Marks.SurfaceLay)), Variant(u"}")});
}

TRecordRead ReadRoughnessXData(const Variant& Codes, const Variant& Values, TRoughnessMarks& Marks)
{
    if (!Codes.IsArray() || !Values.IsArray() || Codes.LowBound() == Codes.HighBound() ||
        Values.LowBound() == Values.HighBound() || Codes.ArrayData().Length() == 0 || Values.ArrayData().Length() == 0)
        return TRecordRead::NoRecord;
    const std::int32_t low = Values.LowBound();
    if (Values.ArrayData().Length() < 5)
        return TRecordRead::Damaged;
    const Variant flagsItem = Values.Element(low + 3), layItem = Values.Element(low + 4);
    if (!IsWholeNumber(flagsItem) || !IsWholeNumber(layItem))
        return TRecordRead::Damaged;
    const std::int32_t lay = layItem.ToInt();
    if (lay < rslNone || lay > rslPoint)
        return TRecordRead::Damaged;
    const std::uint32_t flags = static_cast<std::uint32_t>(flagsItem.ToInt());
    TRoughnessMarks m;
    m.Machining = flags & 2 ? rmMachining : flags & 1 ? rmWithoutMachining : rmNone;
    m.Around = flags & 4;
    m.Remaining = flags & 8;
    m.Features = static_cast<TRoughFeatures>((flags >> 4) & 3);
    m.SurfaceLay = static_cast<TRoughSurfaceLay>(lay);
    Marks = m;
    return TRecordRead::Marks;
}

TRoughnessTexts ReadRoughnessTexts(const std::vector<std::pair<QString, QString>>& Attributes)
{
    TRoughnessTexts t;
    const std::pair<const char16_t*, QString TRoughnessTexts::*> fields[] = {
        {u"METHOD", &TRoughnessTexts::Method},     {u"PARAMUP", &TRoughnessTexts::ParamUp},
        {u"PARAMDOWN", &TRoughnessTexts::ParamDn}, {u"RANGE", &TRoughnessTexts::Range},
        {u"STEP", &TRoughnessTexts::Step},         {u"LENGTH", &TRoughnessTexts::Length},
    };
    for (const auto& [tag, text] : Attributes)
        for (const auto& [name, field] : fields)
            if (SameText(tag, QString::fromUtf16(name))) {
                t.*field = text;
                break;
            }
    return t;
}

TPickedSign PickRoughnessSign()
{
    TPickedSign picked;
    Variant U, O, point;
    try {
        U = ActiveDocument().Get(u"Utility");
        U.Call(u"GetEntity", Variant::ByRef(&O), Variant::ByRef(&point), QStringLiteral("\r\nВыберите блок:"));
    } catch (...) {
        return picked;
    }
    try {
        if (O.Get(u"EntityType").ToInt() != 7) {
            picked.Kind = TPickedSign::NotABlock;
            ReportMessage(0, QStringLiteral("Выбран не блок."));
            return picked;
        }
        Variant codes, values;
        O.Call(u"GetXData", QString::fromUtf16(RoughnessKindTag), Variant::ByRef(&codes), Variant::ByRef(&values));
        switch (ReadRoughnessXData(codes, values, picked.Marks)) {
        case TRecordRead::NoRecord:
            picked.Kind = TPickedSign::NoRecord;
            ReportMessage(0, QStringLiteral("Блок не содержит расширенных данных."));
            return picked;
        case TRecordRead::Damaged:
            throw std::runtime_error("damaged record");
        case TRecordRead::Marks:
            break;
        }
        picked.HasAttributes = O.Get(u"HasAttributes").ToBool();
        if (picked.HasAttributes) {
            std::vector<std::pair<QString, QString>> attributes;
            const Variant list = O.Call(u"GetAttributes");
            if (list.IsArray())
                for (std::int32_t i = list.LowBound(); i <= list.HighBound(); ++i) {
                    const Variant a = list.Element(i);
                    attributes.emplace_back(a.Get(u"TagString").ToString(), a.Get(u"TextString").ToString());
                }
            picked.Texts = ReadRoughnessTexts(attributes);
        }
        picked.Kind = TPickedSign::Sign;
    } catch (...) {
        picked = TPickedSign{TPickedSign::Damaged};
        ReportMessage(0, QStringLiteral("Ошибка чтения свойств блока."));
    }
    return picked;
}

QStringList SplitPickList(const QStringList& Lines)
{
    QStringList out;
    auto take = [&out](QString entry, bool quoted) {
        if (!quoted)
            entry = entry.trimmed();
        if (!entry.isEmpty())
            out << entry;
    };
    for (const QString& line : Lines) {
        QString entry;
        bool quoted = false, inQuotes = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (inQuotes) {
                if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                    entry += c;
                    ++i;
                } else if (c == u'"') {
                    inQuotes = false;
                } else {
                    entry += c;
                }
            } else if (c == u'"' && entry.trimmed().isEmpty()) {
                entry.clear();
                inQuotes = quoted = true;
            } else if (c == u',') {
                take(entry, quoted);
                entry.clear();
                quoted = false;
            } else if (!quoted) {
                entry += c;
            }
        }
        take(entry, quoted);
    }
    return out;
}

// ---- The sign ------------------------------------------------------------------------------------

void TRoughnessSign::PrepareLayers()
{
    ResolveLineOpt(FLayer, O.Lines, FLTName);
    ResolveLineOpt(FTxtLayer, O.Text.Layer, FTxtLTName);
    ResolveTextOpt(FTxtStyle, O.Text, FTxtHeight, FTxtWidth, FTxtOblique);
    if (O.Features == rfLeader)
        ResolveLineOpt(FLeaderLayer, O.Leader.Lines, FLeaderLTName);
}

double TRoughnessSign::TextWidth(const QString& Text) const
{
    if (Text.isEmpty())
        return 0;
    return MeasureTextWidth(Text, FTxtStyle.Get(u"Name").ToString(), FTxtWidth, FTxtHeight, FTxtOblique);
}

void TRoughnessSign::AddSignLine(const Variant& P1, const Variant& P2) const
{
    ApplyLineOpt(FBlock.Call(u"AddLine", P1, P2), O.Lines, FLayer.Get(u"Name").ToString(), FLTName);
}

void TRoughnessSign::AddSignCircle(const Variant& Center, double Radius) const
{
    ApplyLineOpt(FBlock.Call(u"AddCircle", Center, Radius), O.Lines, FLayer.Get(u"Name").ToString(), FLTName);
}

void TRoughnessSign::AddSignArc(const Variant& Center, double Radius, double StartAngle, double EndAngle) const
{
    ApplyLineOpt(FBlock.Call(u"AddArc", Center, Radius, StartAngle, EndAngle), O.Lines, FLayer.Get(u"Name").ToString(),
                 FLTName);
}

Variant TRoughnessSign::AddSignAttribute(const QString& Value, const QString& Tag, const Variant& Point) const
{
    const Variant a = FBlock.Call(u"AddAttribute", FTxtHeight, 16, Tag, Point, Tag, Value);
    ApplyLineOpt(a, O.Text.Layer, FTxtLayer.Get(u"Name").ToString(), FTxtLTName);
    ApplyTextProps(a, FTxtStyle.Get(u"Name").ToString(), FTxtHeight, FTxtWidth, FTxtOblique);
    return a;
}

void TRoughnessSign::BuildRoughnessBlock(double& Width, double& VertexOffset)
{
    FUtility = ActiveDocument().Get(u"Utility");
    auto polar = [this](const Variant& P, double A, double D) { return FUtility.Call(u"PolarPoint", P, A, D); };
    const double H = FTxtHeight, gap = O.TextGap, space = O.TextSpace, around = O.AroundRadius, ratio = O.H2hRatio;
    const bool hasLay = O.SurfaceLay != rslNone;
    const QString lay = SurfaceLaySymbols.at(O.SurfaceLay);
    const double LW = hasLay ? TextWidth(lay) : 0;
    const double Hc = O.Features == rfCorner ? H * O.CornerCoeff : H;
    const double S = Hc / Sin60;

    // The text lines from the bottom; the lowest one carries the lay sign.
    int n = 0, lowest = 0;
    const std::pair<const QString*, int> lines[] = {{&O.Length, 1}, {&O.Step, 2}, {&O.ParamDn, 3}, {&O.ParamUp, 4}};
    for (const auto& [text, index] : lines)
        if (!text->isEmpty()) {
            ++n;
            if (hasLay && lowest == 0)
                lowest = index;
        }
    const bool layInColumn = lowest == 3 || lowest == 4;

    double Hl = (H + gap) * n + space;
    if (Hl / Hc < ratio)
        Hl = Hc * ratio;
    const double Wr = 2 * gap + 2 * H * ratio;

    const QString sym = layInColumn ? lay : QString();
    const double MW = TextWidth(O.Method);
    double TW = 0;
    for (const QString& t : {sym + O.ParamUp + O.Range, sym + O.ParamDn + O.Range, sym + O.Step, sym + O.Length})
        TW = std::max(TW, TextWidth(t));
    const bool shelf = TW > 1e-12 || MW > 1e-12;
    double L = 0;
    if (shelf) {
        TW += gap;
        if (O.Remaining)
            L = MW > TW + Wr ? MW : TW + Wr;
        else
            L = MW > TW ? MW : TW;
        if (O.Around)
            L += around;
        if (layInColumn)
            L += 2 * gap;
    } else {
        L = O.Remaining ? Wr : 0;
    }

    std::vector<double> v0 = {0, 0, 0};
    if (O.Features == rfCorner)
        v0 = {-(Hl / Tan60 + L) - O.CornerXGap, -Hl - O.CornerYGap, 0};
    const Variant V0 = MakePoint(v0[0], v0[1], v0[2]);

    const Variant P1 = polar(V0, 2 * Pi / 3, S);
    AddSignLine(P1, V0);
    const Variant P2 = polar(V0, Pi / 3, Hl / Sin60);
    AddSignLine(V0, P2);
    Variant P3;
    if (shelf) {
        P3 = polar(P2, 0, L);
        AddSignLine(P2, P3);
    } else {
        P3 = polar(P2, 0, Wr);
    }
    const std::vector<double> p1 = Xyz(P1), p2 = Xyz(P2), p3 = Xyz(P3);
    Width = p3[0] - p1[0];
    VertexOffset = v0[0] - p1[0];

    if (O.Around)
        AddSignCircle(P2, around);
    if (O.Machining == rmWithoutMachining) {
        const double s = 3 * S / 2, r = std::sqrt(std::pow(s - S, 3) / s);
        AddSignCircle(MakePoint(v0[0], p1[1] - r, v0[2]), r);
    } else if (O.Machining == rmMachining) {
        AddSignLine(P1, polar(P1, 0, S));
    }

    // The texts: a column rising from the vertex's level, right of the long leg's top.
    std::vector<double> T = {p2[0], v0[1] + space, v0[2]};
    if (O.Around)
        T[0] += around;
    if (layInColumn)
        T[0] += LW;
    auto at = [](double x, double y, double z) { return MakePoint(x, y, z); };
    auto lineStep = [&] { T[1] += H + gap; };
    bool layAdded = false;
    auto addLay = [&] {
        if (layAdded || !hasLay)
            return;
        layAdded = true;
        // The sign stands in a box of LW by H that ends a gap before the column. The perpendicular lay's
        // T is turned about that box's centre: its insertion point is the box's upper right corner, so
        // that the turned T (⊥) keeps as clear of the long leg as an upright sign.
        if (O.SurfaceLay == rslPerpendicular) {
            const Variant a = AddSignAttribute(lay, QStringLiteral("LAY"), at(T[0] - gap, T[1] + H, T[2]));
            a.Put(u"Rotation", Pi);
        } else {
            AddSignAttribute(lay, QStringLiteral("LAY"), at(T[0] - LW - gap, T[1], T[2]));
        }
    };
    if (!O.Length.isEmpty()) {
        AddSignAttribute(O.Length, QStringLiteral("LENGTH"), at(T[0], T[1], T[2]));
        addLay();
        lineStep();
    }
    if (!O.Step.isEmpty()) {
        AddSignAttribute(O.Step, QStringLiteral("STEP"), at(T[0], T[1], T[2]));
        addLay();
        lineStep();
    }
    double RW = 0;
    if (!O.Range.isEmpty()) {
        RW = TextWidth(O.Range);
        AddSignAttribute(O.Range, QStringLiteral("RANGE"), at(T[0], T[1] + (H + gap) / 2, T[2]));
    }
    if (!O.ParamDn.isEmpty()) {
        AddSignAttribute(O.ParamDn, QStringLiteral("PARAMDOWN"), at(T[0] + RW, T[1], T[2]));
        addLay();
        lineStep();
    }
    if (!O.ParamUp.isEmpty()) {
        AddSignAttribute(O.ParamUp, QStringLiteral("PARAMUP"), at(T[0] + RW, T[1], T[2]));
        addLay();
    }
    if (!O.Method.isEmpty())
        AddSignAttribute(O.Method, QStringLiteral("METHOD"), at(p2[0] + (L - MW) / 2, p2[1] + gap, p2[2]));

    // The remaining-surfaces sign: a small check mark under the shelf's end between two bracket arcs.
    if (O.Remaining) {
        const double S2 = H / Sin60, Hr = H * ratio;
        const Variant V1 = MakePoint(p3[0] - Hr, v0[1], 0);
        AddSignLine(polar(V1, 2 * Pi / 3, S2), V1);
        AddSignLine(V1, polar(V1, Pi / 3, Hr / Sin60));
        const Variant C = MakePoint(p3[0] - Hr, v0[1] + Hr / 2, 0);
        AddSignArc(C, Hr, 5 * Pi / 6, 7 * Pi / 6);
        AddSignArc(C, Hr, 11 * Pi / 6, Pi / 6);
    }
}

CommandResult TRoughnessSign::MarkSign(const Variant& Ref, TTempBlock& Block, CommandResult Result) const
{
    try {
        Variant codes, values;
        BuildRoughnessXData(MarksOf(O), codes, values);
        Ref.Call(u"SetXData", codes, values);
    } catch (...) {
        Result = cr::XDataFailed;
    }
    try {
        Ref.Call(u"ConvertToAnonymousBlock");
    } catch (...) {
        // The reference still uses the named definition: it stays.
        return cr::InsertFailed;
    }
    try {
        Block.Delete();
    } catch (...) {
        return cr::Unexpected;
    }
    return Result;
}

CommandResult TRoughnessSign::DrawRoughnessSign()
{
    Variant P1, P2, P;
    double angle = 0;
    if (O.Features == rfLeader) {
        if (!GetTwoPoints(QStringLiteral("\r\nТочка начала выноски: "), QStringLiteral("\rТочка конца выноски: "), 0,
                          P1, P2))
            return ReportDone(cr::Cancelled);
    } else {
        try {
            const Variant U = ActiveDocument().Get(u"Utility");
            P = U.Call(u"GetPoint", Variant::Omitted(), QStringLiteral("\r\nТочка вставки: "));
            if (O.Features == rfRotate) {
                const Variant B = U.Call(u"TranslateCoordinates", P, 0, 1, false, Variant::Doubles({0, 0, 0}));
                angle = U.Call(u"GetAngle", B, QStringLiteral("\rУгол поворота: ")).ToDouble();
            }
        } catch (...) {
            return ReportDone(cr::Cancelled);
        }
    }
    try {
        PrepareLayers();
    } catch (...) {
        return cr::PrepareFailed;
    }

    // A definition the run made and could not use goes again; one of the drawing's own is never touched.
    std::unique_ptr<TTempBlock> block;
    auto dropBlock = [&](CommandResult Code) {
        if (!block)
            return Code;
        try {
            block->Delete();
        } catch (...) {
            return cr::Unexpected;
        }
        return Code;
    };
    double W = 0, VO = 0;
    try {
        block = std::make_unique<TTempBlock>(QString::fromUtf16(RoughnessKindTag));
        FBlock = block->Definition();
        BuildRoughnessBlock(W, VO);
    } catch (...) {
        return dropBlock(cr::DrawFailed);
    }

    Variant R, space;
    double D = 0;
    std::vector<double> p1, p2;
    try {
        space = GetActiveSpace();
        Variant at = P;
        if (O.Features == rfLeader) {
            p1 = P1.ToDoubles();
            p2 = P2.ToDoubles();
            const double G = O.LeaderFlangeGap;
            if (p1.at(0) > p2.at(0)) {
                D = -(W + 2 * G);
                at = MakePoint(p2[0] + D + G + VO, p2[1], p2[2]);
            } else {
                D = W + 2 * G;
                at = MakePoint(p2[0] + G + VO, p2[1], p2[2]);
            }
        }
        R = block->Insert(space, at, angle);
    } catch (...) {
        return dropBlock(cr::InsertFailed);
    }

    CommandResult result = cr::Done;
    if (O.Features == rfLeader) {
        // A leader the host refuses leaves the sign, which is still marked and made anonymous.
        try {
            const Variant leader =
                space.Call(u"AddLeader",
                           Variant::Doubles({p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p2[0] + D, p2[1], p2[2]}), R, 2);
            ApplyLeaderOpt(leader, O.Leader, FLeaderLayer.Get(u"Name").ToString(), FLeaderLTName);
        } catch (...) {
            result = cr::DrawFailed;
        }
    }
    return MarkSign(R, *block, result);
}
