#include "commands/UfrmBreakLine.h"

#include "commands/BreakTrim.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using automation::Variant;

namespace {

constexpr int kHelpContext = 1090;
constexpr int acLine = 19;

Variant Utility()
{
    return AcadApp.Get(u"ActiveDocument").Get(u"Utility");
}

// A further point picked from B with a dashed rubber band.
Variant PickFrom(const Variant& B, const QString& Prompt)
{
    const Variant utility = Utility();
    const Variant base = utility.Call(u"TranslateCoordinates", B, 0, 1, false, Variant::Doubles({0, 0, 0}));
    utility.Call(u"InitializeUserInput", 32);
    return utility.Call(u"GetPoint", base, Prompt);
}

// A flat x, y, z array of the points, as AddSpline takes its fit points.
Variant FitArray(const std::vector<Variant>& Points)
{
    std::vector<double> flat;
    flat.reserve(Points.size() * 3);
    for (const Variant& p : Points) {
        const std::vector<double> xyz = p.ToDoubles();
        flat.insert(flat.end(), {xyz.at(0), xyz.at(1), xyz.size() > 2 ? xyz[2] : 0.0});
    }
    return Variant::Doubles(std::move(flat));
}

// A unit direction at the angle. Tangents are directions, taken from the origin whatever the
// elevation of the curve, so that they lie in its plane.
Variant Direction(const THostPlane& G, double Angle)
{
    return G.Polar(MakePoint(0, 0, 0), Angle, 1);
}

// The point at parameter 0 .. 1 between A and B lies on the segment (P is on the line through them).
bool Between(const Variant& A, const Variant& B, const Variant& P)
{
    const std::vector<double> a = A.ToDoubles(), b = B.ToDoubles(), p = P.ToDoubles();
    double dd = 0, dp = 0;
    for (int i = 0; i < 3; ++i) {
        dd += (b[i] - a[i]) * (b[i] - a[i]);
        dp += (p[i] - a[i]) * (b[i] - a[i]);
    }
    if (dd == 0)
        return false;
    const double t = dp / dd;
    return t >= -kTolerance && t <= 1 + kTolerance;
}

// Whether P lies on the straight line through A and B (in plan): such a point is on neither side.
bool OnLineThrough(const Variant& A, const Variant& B, const Variant& P)
{
    const std::vector<double> a = A.ToDoubles(), b = B.ToDoubles(), p = P.ToDoubles();
    const double dx = b.at(0) - a.at(0), dy = b.at(1) - a.at(1);
    const double length = std::hypot(dx, dy);
    return length < kTolerance || std::abs(dx * (p.at(1) - a.at(1)) - dy * (p.at(0) - a.at(0))) / length < kTolerance;
}

// Deletes the objects when it goes, on every path.
class TProvisional {
public:
    ~TProvisional()
    {
        for (const Variant& v : FObjects)
            Discard(v);
    }
    void Add(const Variant& V) { FObjects.push_back(V); }
    // Deletes them now.
    void Clear()
    {
        for (const Variant& v : FObjects)
            Discard(v);
        FObjects.clear();
    }

private:
    std::vector<Variant> FObjects;
};

} // namespace

CommandResult RunDrawBreakLine()
{
    return RunCommandForm<TfrmBreakLine>();
}

TfrmBreakLine::TfrmBreakLine() : TCommandForm(kHelpContext, cr::NoApplication)
{
    BuildControls();
    FormCreate();
}

void TfrmBreakLine::BuildControls()
{
    setObjectName(QStringLiteral("frmBreakLine"));
    setWindowTitle(QStringLiteral("Линия обрыва"));
    setFont(QFont(QStringLiteral("Tahoma")));

    chbTrimming = Named(new QCheckBox(QStringLiteral("Подрезка")), "chbTrimming");
    gbBreakKind = Named(new QGroupBox(QStringLiteral(" Вариант ")), "gbBreakKind");
    auto* kinds = new QHBoxLayout(gbBreakKind);
    kinds->setContentsMargins(6, 2, 6, 4);
    const QButtonGroup* group =
        MakeKindButtons(kinds, {{btnSingle, "btnSingle", QStringLiteral("Простая"), BreakKindPicture(bkSingle, 36)},
                                {btnDouble, "btnDouble", QStringLiteral("Обрыв"), BreakKindPicture(bkDouble, 36)},
                                {btnPocket, "btnPocket", QStringLiteral("Вырыв"), BreakKindPicture(bkPocket, 36)},
                                {btnFree, "btnFree", QStringLiteral("Свободная"), BreakKindPicture(bkFree, 36)}});
    connect(group, &QButtonGroup::buttonToggled, this, [this] { BtnBreakKindClick(); });

    QHBoxLayout* buttons = MakeCommandButtons(btnOk, btnCancel, btnSettings, btnHelp);

    auto* side = new QVBoxLayout;
    side->addWidget(chbTrimming);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(gbBreakKind);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setFixedSize(QSize(338, 122).expandedTo(layout->minimumSize()));
    UpdateTrimming();
}

void TfrmBreakLine::BtnBreakKindClick()
{
    UpdateTrimming();
}

void TfrmBreakLine::UpdateTrimming()
{
    chbTrimming->setEnabled(!btnFree->isChecked());
}

void TfrmBreakLine::OptionsToControls()
{
    const TBreakLineOpt& O = VeldorOpt->BreakLine;
    btnSingle->setChecked(true);
    // A kind outside the type, as the file may hold, opens as the single break.
    if (O.BreakKind > bkSingle && O.BreakKind <= bkFree)
        KindButtons()[O.BreakKind]->setChecked(true);
    chbTrimming->setChecked(O.Trimming);
    UpdateTrimming();
}

void TfrmBreakLine::ControlsToOptions()
{
    TBreakLineOpt& O = VeldorOpt->BreakLine;
    const auto buttons = KindButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            O.BreakKind = static_cast<TBreakKind>(i);
    O.Trimming = chbTrimming->isChecked();
}

CommandResult TfrmBreakLine::Draw()
{
    switch (VeldorOpt->BreakLine.BreakKind) {
    case bkDouble:
        return DrawDoubleBreak();
    case bkPocket:
        return DrawPocketBreak();
    case bkFree:
        return DrawFreeBreak();
    default:
        return DrawSingleBreak();
    }
}

void TfrmBreakLine::PrepareLayers()
{
    ResolveLineOpt(FLayer, VeldorOpt->BreakLine.Lines, FLTName);
}

void TfrmBreakLine::BuildBreakSpline(const Variant& P1, const Variant& P2, Variant& FitPoints, Variant& StartTangent,
                                     Variant& EndTangent) const
{
    const THostPlane G;
    const double A = G.Angle(P1, P2);
    const double D = PointDistance(P1, P2);
    const double b = VeldorOpt->BreakLine.Bending * 0.017453292519943295;
    const Variant Q1 = G.Polar(P1, A + b, D * 0.25);
    const Variant Q2 = G.Polar(P1, A - b, D * 0.75);
    FitPoints = FitArray({P1, Q1, Q2, P2});
    StartTangent = Direction(G, G.Angle(P1, Q1));
    EndTangent = Direction(G, G.Angle(Q2, P2));
}

Variant TfrmBreakLine::AddBreakSpline(const Variant& P1, const Variant& P2) const
{
    Variant fit, t1, t2;
    BuildBreakSpline(P1, P2, fit, t1, t2);
    return GetActiveSpace().Call(u"AddSpline", fit, t1, t2);
}

void TfrmBreakLine::StyleSpline(const Variant& Spline) const
{
    ApplyLineOpt(Spline, VeldorOpt->BreakLine.Lines, FLayer.Get(u"Name").ToString(), FLTName);
}

CommandResult TfrmBreakLine::DrawSingleBreak()
{
    Variant P1, P2;
    if (!GetTwoPoints(QStringLiteral("\r\nНачальная точка: "), QStringLiteral("\rКонечная точка: "), 2, P1, P2))
        return ReportDone(cr::Cancelled);
    Variant S;
    const CommandResult drawn = PrepareAndDraw([this] { PrepareLayers(); },
                                               [&] {
                                                   S = AddBreakSpline(P1, P2);
                                                   StyleSpline(S);
                                               });
    if (drawn != cr::Done || !VeldorOpt->BreakLine.Trimming)
        return drawn;

    Variant K;
    try {
        K = PickFrom(P2, QStringLiteral("\rСторона подрезки: "));
    } catch (...) {
        Discard(S);
        return ReportDone(cr::Cancelled);
    }
    try {
        const bool Side = IsPointLeftOf(P1, P2, K);
        const Variant space = GetActiveSpace();
        PlanSingleTrim(space, S, P1, P2, Side).Apply(space);
    } catch (...) {
        // The lines are as they were; the break line goes with the trim.
        Discard(S);
        return cr::DrawFailed;
    }
    return cr::Done;
}

CommandResult TfrmBreakLine::DrawDoubleBreak()
{
    Variant P1, P2;
    if (!GetTwoPoints(QStringLiteral("\r\nНачальная точка: "), QStringLiteral("\rКонечная точка: "), 2, P1, P2))
        return ReportDone(cr::Cancelled);
    Variant S1;
    const CommandResult drawn = PrepareAndDraw([this] { PrepareLayers(); },
                                               [&] {
                                                   S1 = AddBreakSpline(P1, P2);
                                                   StyleSpline(S1);
                                               });
    if (drawn != cr::Done)
        return drawn;

    Variant C;
    try {
        C = PickFrom(P2, QStringLiteral("\r\nОбласть выреза: "));
    } catch (...) {
        Discard(S1);
        return ReportDone(cr::Cancelled);
    }
    // The second break line: the first moved by the vector from P2 to C. Until it exists, the first
    // one is provisional.
    Variant S2;
    const auto addSecond = [&] {
        try {
            const THostPlane G;
            const double A = G.Angle(P2, C);
            const double D = PointDistance(P2, C);
            S2 = AddBreakSpline(G.Polar(P1, A, D), G.Polar(P2, A, D));
            return true;
        } catch (...) {
            Discard(S1);
            return false;
        }
    };
    if (!VeldorOpt->BreakLine.Trimming) {
        if (!addSecond())
            return cr::DrawFailed;
        try {
            StyleSpline(S1);
            StyleSpline(S2);
        } catch (...) {
            return cr::DrawFailed;
        }
        return cr::Done;
    }
    // A cut area on the first line's own line gives no side to shorten towards.
    if (OnLineThrough(P1, P2, C)) {
        Discard(S1);
        return ReportDone(cr::Cancelled);
    }

    Variant SS;
    TProvisional selection;
    try {
        SS = NewTempSelectionSet();
        selection.Add(SS);
        Utility().Call(u"Prompt", QStringLiteral("\r\nОбъекты подрезки:"));
        SS.Call(u"SelectOnScreen");
        if (SS.Get(u"Count").ToInt() < 1) {
            Discard(S1);
            return ReportDone(cr::Cancelled);
        }
    } catch (...) {
        Discard(S1);
        return ReportDone(cr::SelectFailed);
    }
    if (!addSecond())
        return cr::DrawFailed;
    // Styled before anything is shortened, so that nothing can fail after the shortening.
    try {
        StyleSpline(S1);
        StyleSpline(S2);
    } catch (...) {
        Discard(S2);
        Discard(S1);
        return cr::DrawFailed;
    }
    return ShortenBetweenSplines(S1, S2, C, SS) ? cr::Done : cr::DrawFailed;
}

bool TfrmBreakLine::ShortenBetweenSplines(const Variant& S1, const Variant& S2, const Variant& C, const Variant& SS)
{
    try {
        const THostPlane G;
        const Variant fit1 = S1.Get(u"FitPoints");
        const Variant A1 = CrossingAt(fit1, 0);
        const Variant B1 = CrossingAt(fit1, CrossingCount(fit1) - 1);
        const Variant A2 = CrossingAt(S2.Get(u"FitPoints"), 0);
        const double Ang = G.Angle(A1, A2);
        const double Dist = PointDistance(A1, A2) - VeldorOpt->BreakLine.TrimGap;
        const auto back = [&](const TPoint3& P) { return Point3Of(G.Polar(PointOf(P), Ang, -Dist)); };
        TMember item(u"Item");
        const TLineSide sideOfS1(A1, B1);
        const bool SideC = sideOfS1.IsLeft(C);

        TTrimPlan plan;
        TLineMembers& M = plan.Members();
        plan.SetDisplacement(A2, G.Polar(A2, Ang, -Dist));
        const int count = SS.Get(u"Count").ToInt();
        plan.Reserve(std::size_t(std::max(count, 0)));
        for (int i = count - 1; i >= 0; --i) {
            const Variant E = item.Call(SS, i);
            // The first break line stays where it is, selected or not.
            if (SameObject(E, S1))
                continue;
            if (M.EntityType.Get(E).ToInt() != acLine) {
                plan.MoveObject(E);
                continue;
            }
            const Variant X1 = M.IntersectWith.Call(S1, E, 0);
            const Variant X2 = M.IntersectWith.Call(S2, E, 0);
            const int n1 = VarArrayLength(X1), n2 = VarArrayLength(X2);
            if (n1 == 0 && n2 == 0) {
                plan.MoveObject(E);
                continue;
            }
            if (n1 != 3 || n2 != 3)
                continue;
            const Variant start = M.StartPoint.Get(E), end = M.EndPoint.Get(E);
            const bool startFar = sideOfS1.IsLeft(start) == SideC;
            const TPoint3 s = Point3Of(start), e = Point3Of(end);
            const TPoint3& nearEnd = startFar ? e : s;
            const TPoint3& farEnd = startFar ? s : e;
            plan.CutLine(E, s, e, {{nearEnd, CrossingPoint3(X1, 0)}, {back(farEnd), back(CrossingPoint3(X2, 0))}});
        }
        plan.MoveObject(S2);
        plan.Apply(GetActiveSpace());
        return true;
    } catch (...) {
        Discard(S2);
        Discard(S1);
        return false;
    }
}

CommandResult TfrmBreakLine::DrawPocketBreak()
{
    Variant P1, P2;
    if (!GetTwoPoints(QStringLiteral("\r\nУкажите глубину вырыва 2-мя точками. Начальная точка: "),
                      QStringLiteral("\rКонечная точка: "), 2, P1, P2))
        return ReportDone(cr::Cancelled);
    Variant W;
    try {
        W = PickFrom(P1, QStringLiteral("\r\nУкажите точкой ширину вырыва: "));
    } catch (...) {
        return ReportDone(cr::Cancelled);
    }
    const double Wd = PointDistance(P1, W);
    if (Wd < kTolerance || PointDistance(P1, P2) < kTolerance)
        return cr::Done;

    Variant S;
    try {
        const THostPlane G;
        const Variant Q = G.Polar(P2, G.Angle(P1, W), Wd);
        S = GetActiveSpace().Call(u"AddSpline", FitArray({P1, P2, Q, W}), Direction(G, G.Angle(P1, P2)),
                                  Direction(G, G.Angle(Q, W)));
    } catch (...) {
        return cr::DrawFailed;
    }
    try {
        // Styled first: once lines are cut, nothing else may fail.
        ApplyBreakLineProps(S);
        if (VeldorOpt->BreakLine.Trimming)
            TrimInsidePocket(S, P1, W);
    } catch (...) {
        Discard(S);
        return cr::DrawFailed;
    }
    // Shows the cut lines at once; the drawing is complete, so a refused regeneration changes nothing.
    try {
        AcadApp.Get(u"ActiveDocument").Call(u"Regen", 0);
    } catch (...) {
    }
    return cr::Done;
}

void TfrmBreakLine::ApplyBreakLineProps(const Variant& Spline)
{
    PrepareLayers();
    StyleSpline(Spline);
}

bool TfrmBreakLine::TrimInsidePocket(const Variant& S, const Variant& P1, const Variant& W)
{
    const Variant space = GetActiveSpace();
    TTrimPlan plan;
    TLineMembers& M = plan.Members();
    TMember item(u"Item");
    std::optional<TLineSide> sideOfOpening; // asked of the host when a line first needs it
    const TPoint3 p1 = Point3Of(P1), w = Point3Of(W);
    const int count = space.Get(u"Count").ToInt();
    // Room for every line: what no cut takes is never touched.
    plan.Reserve(std::size_t(std::max(count, 0)));
    for (int i = count - 1; i >= 0; --i) {
        const Variant E = item.Call(space, i);
        if (M.EntityType.Get(E).ToInt() != acLine)
            continue;
        const Variant X = M.IntersectWith.Call(S, E, 0);
        const int n = CrossingCount(X);
        if (n == 0)
            continue;
        if (n == 1) {
            const Variant I = CrossingAt(X, 0);
            const Variant Xe = M.IntersectWith.Call(S, E, 2);
            if (CrossingCount(Xe) <= 1) {
                // The extended line leaves the outline through its open side.
                if (PointsEqual(I, P1) || PointsEqual(I, W))
                    continue;
                const Variant start = M.StartPoint.Get(E), end = M.EndPoint.Get(E);
                if (!sideOfOpening)
                    sideOfOpening.emplace(P1, W);
                const bool SideI = sideOfOpening->IsLeft(I);
                const bool SideS = sideOfOpening->IsLeft(start);
                const bool SideE = sideOfOpening->IsLeft(end);
                bool moveStart;
                if (SideS == SideE) {
                    const Variant M = MidPoint(P1, W);
                    moveStart = PointDistance(start, M) <= PointDistance(end, M);
                } else {
                    moveStart = SideS != SideI;
                }
                plan.SetEnd(E, moveStart, moveStart ? start : end, I);
            } else {
                // The extended line enters and leaves the outline: the end between the two is inside.
                const Variant J1 = CrossingAt(Xe, 0), J2 = CrossingAt(Xe, 1);
                const Variant start = M.StartPoint.Get(E);
                if (Between(J1, J2, start)) {
                    plan.SetEnd(E, true, start, I);
                } else {
                    const Variant end = M.EndPoint.Get(E);
                    if (Between(J1, J2, end))
                        plan.SetEnd(E, false, end, I);
                }
            }
            continue;
        }
        const TPoint3 J1 = CrossingPoint3(X, 0), J2 = CrossingPoint3(X, 1);
        // A line along the open side of the pocket.
        if ((SamePoint(J1, p1) && SamePoint(J2, w)) || (SamePoint(J1, w) && SamePoint(J2, p1)))
            continue;
        const TPoint3 start = Point3Of(M.StartPoint.Get(E)), end = Point3Of(M.EndPoint.Get(E));
        const bool nearJ2 = Distance(start, J2) <= Distance(start, J1);
        const TPoint3& first = nearJ2 ? J2 : J1;
        const TPoint3& second = nearJ2 ? J1 : J2;
        plan.CutLine(E, start, end, {{start, first}, {second, end}});
    }
    plan.Apply(space);
    return true;
}

CommandResult TfrmBreakLine::DrawFreeBreak()
{
    std::vector<Variant> Points;
    TProvisional Lines;
    Variant space;
    try {
        space = GetActiveSpace();
        Points.push_back(Utility().Call(u"GetPoint", Variant::Omitted(), QStringLiteral("\r\nНачальная точка: ")));
        for (;;) {
            Points.push_back(PickFrom(Points.back(), QStringLiteral("\rСледующая точка: ")));
            Lines.Add(space.Call(u"AddLine", Points[Points.size() - 2], Points.back()));
        }
    } catch (const automation::EOleSysError& e) {
        // Enter ends the list; anything else at the prompt is a cancel.
        if ((e.ErrorCode() & 0xFFFF) != 32 || Points.size() < 3) {
            Lines.Clear();
            return ReportDone(cr::Cancelled);
        }
    }
    try {
        PrepareLayers();
    } catch (...) {
        return cr::PrepareFailed;
    }
    try {
        Lines.Clear();
        const THostPlane G;
        const std::size_t n = Points.size();
        const Variant S = space.Call(u"AddSpline", FitArray(Points), Direction(G, G.Angle(Points[0], Points[1])),
                                     Direction(G, G.Angle(Points[n - 2], Points[n - 1])));
        StyleSpline(S);
        AcadApp.Get(u"ActiveDocument").Call(u"Regen", 0);
    } catch (...) {
        return cr::DrawFailed;
    }
    return cr::Done;
}

QPixmap BreakKindPicture(TBreakKind Kind, int Size)
{
    QPixmap picture(Size, Size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 20 x 20 drawing unit field, y up.
    const double scale = Size / 20.0;
    painter.setTransform(QTransform(scale, 0, 0, -scale, 0, Size));
    QPen contour(Qt::black, 1.6 / scale);
    QPen wave(QColor(0, 0, 160), 1.1 / scale);
    wave.setCapStyle(Qt::RoundCap);

    // A wave across from (x, y0) to (x, y1), bent to either side as a break line is.
    const auto breakWave = [](double x, double y0, double y1) {
        QPainterPath p(QPointF(x, y0));
        const double h = y1 - y0;
        p.cubicTo(QPointF(x + 3, y0 + h * 0.3), QPointF(x - 3, y0 + h * 0.7), QPointF(x, y1));
        return p;
    };
    switch (Kind) {
    case bkSingle:
        painter.setPen(contour);
        painter.drawLine(QPointF(2, 5), QPointF(10, 5));
        painter.drawLine(QPointF(2, 15), QPointF(10, 15));
        painter.setPen(wave);
        painter.drawPath(breakWave(10, 2, 18));
        break;
    case bkDouble:
        painter.setPen(contour);
        for (double y : {5.0, 15.0}) {
            painter.drawLine(QPointF(1, y), QPointF(7, y));
            painter.drawLine(QPointF(13, y), QPointF(19, y));
        }
        painter.setPen(wave);
        painter.drawPath(breakWave(7, 2, 18));
        painter.drawPath(breakWave(13, 2, 18));
        break;
    case bkPocket: {
        painter.setPen(contour);
        painter.drawLine(QPointF(1, 4), QPointF(19, 4));
        painter.setPen(wave);
        QPainterPath p(QPointF(5, 4));
        p.cubicTo(QPointF(3, 12), QPointF(8, 17), QPointF(11, 15));
        p.cubicTo(QPointF(15, 13), QPointF(17, 9), QPointF(15, 4));
        painter.drawPath(p);
        break;
    }
    case bkFree: {
        painter.setPen(wave);
        QPainterPath p(QPointF(2, 6));
        p.cubicTo(QPointF(5, 16), QPointF(8, 16), QPointF(10, 10));
        p.cubicTo(QPointF(12, 4), QPointF(16, 4), QPointF(18, 14));
        painter.drawPath(p);
        break;
    }
    }
    return picture;
}
