#include "commands/UfrmLabeling.h"

#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcArrowheadCombo.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxNumericEdit.h"
#include "core/ulxUtils.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

using automation::Variant;

namespace {

constexpr int kHelpContext = 1050;

// The lists of the dialog as their resource texts hold them: comma text of quoted entries.
const char* const MarkingContents =
    "\"Т - товарный знак\",\"Ш - индекс изделия\",\"Ч - обозначение изделия\",\"Н - заводской номер изделия\","
    "\"М - марка материала\",\"П - номер плавки\",\"Х - технические данные\",\"С - группа селективности\","
    "\"З - знак полярности\",\"Д - дата изготовления\",\"Ц - цена изделия\"";
const char* const StampingContents = "\"И - испытания (контроль)\",\"К - окончательная приемка\"";
const char* const Methods = "\"у - Ударный\",\"г - Гравированием\",\"т - Травлением\",\"к - Краской\","
                            "\"л - Литьем или давлением\"";

QStringList CommaText(const char* Text)
{
    return SetCommaText(QString::fromUtf8(Text));
}

// A kind button's picture: a leader with its arrow running up to the sign.
QPixmap SignPicture(TLabelingKind Kind, int Size)
{
    QPixmap picture(Size, Size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = Size / 20.0;
    p.setTransform(QTransform(scale, 0, 0, -scale, 0, Size)); // 20 x 20 units, y up
    QPen pen(Qt::black, 1.4 / scale);
    p.setPen(pen);
    const QPointF P1(2, 2), P2(9, 9);
    p.drawLine(P1, P2);
    const QPointF tip[] = {P1, QPointF(5.2, 3.6), QPointF(3.6, 5.2)};
    p.setBrush(Qt::black);
    p.drawPolygon(tip, 3);
    p.setBrush(Qt::NoBrush);
    if (Kind == lkLabeling) {
        const double r = 4.5;
        p.drawEllipse(P2 + QPointF(r, r) / std::numbers::sqrt2, r, r);
    } else {
        const double side = 9;
        p.drawPolygon(QPolygonF({P2, P2 + QPointF(side, 0), P2 + QPointF(side / 2, side * std::sqrt(3.0) / 2)}));
    }
    return picture;
}

} // namespace

QString CodeOf(const QString& S)
{
    const qsizetype at = S.indexOf(QStringLiteral(" - "));
    return at < 0 ? S : S.left(at);
}

CommandResult RunDrawLabeling()
{
    return RunCommandForm<TfrmLabeling>();
}

TfrmLabeling::TfrmLabeling() : TCommandForm(kHelpContext, cr::Cancelled)
{
    BuildControls();
    FormCreate();
}

void TfrmLabeling::BuildControls()
{
    setObjectName(QStringLiteral("frmLabeling"));
    setWindowTitle(QStringLiteral("Маркировка и клеймение"));
    setFont(QFont(QStringLiteral("Tahoma")));

    auto* kinds = new QVBoxLayout;
    const QButtonGroup* group = MakeKindButtons(
        kinds, {{btnLabeling, "btnLabeling", QStringLiteral("Маркировка"), SignPicture(lkLabeling, 36)},
                {btnStamping, "btnStamping", QStringLiteral("Клеймение"), SignPicture(lkStamping, 36)}});
    connect(group, &QButtonGroup::buttonClicked, this, [this] { FillContentList(); });
    Bevel1 = Named(new QFrame, "Bevel1");
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    auto combo = [](const char* name) {
        auto* c = Named(new QComboBox, name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMaxVisibleItems(12);
        c->setMinimumWidth(220);
        return c;
    };
    cbContent = combo("cbContent");
    lblContent = Caption("lblContent", QStringLiteral("Сод&ержание:"), cbContent);
    cbMethod = combo("cbMethod");
    cbMethod->setToolTip(QStringLiteral("Способ нанесения"));
    lblMethod = Caption("lblMethod", QStringLiteral("Спосо&б:"), cbMethod);
    cbItem = combo("cbItem");
    lblItem = Caption("lblItem", QStringLiteral("Пу&нкт ТТ:"), cbItem);
    FillContentList();

    gbArrow = Named(new QGroupBox(QStringLiteral(" Стрелка ")), "gbArrow");
    MakeArrowControls(gbArrow, lblArrowSize, edArrowSize, lblArrowhead, cbArrowhead);

    auto* fields = new QFormLayout;
    fields->addRow(lblContent, cbContent);
    fields->addRow(lblMethod, cbMethod);
    fields->addRow(lblItem, cbItem);
    kinds->addStretch();
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(gbArrow);
    gbLeaderType = Named(new QGroupBox(QStringLiteral(" Тип ")), "gbLeaderType");
    auto* inner = new QHBoxLayout(gbLeaderType);
    inner->addLayout(kinds);
    inner->addWidget(Bevel1);
    inner->addLayout(right);

    QHBoxLayout* buttons = MakeCommandButtons(btnOk, btnCancel, btnSettings, btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbLeaderType);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmLabeling::FillContentList()
{
    const bool marking = btnLabeling->isChecked();
    const QString shown = cbContent->currentText();
    cbContent->clear();
    cbContent->addItems(CommaText(marking ? MarkingContents : StampingContents));
    cbContent->setCurrentIndex(-1);
    cbContent->setEditText(shown);
    cbContent->setToolTip(marking ? QStringLiteral("Содержание маркировки") : QStringLiteral("Содержание клейма"));
}

void TfrmLabeling::OptionsToControls()
{
    const TLabelingOpt& O = VeldorOpt->Labeling;
    btnLabeling->setChecked(O.LabelingKind == lkLabeling);
    btnStamping->setChecked(O.LabelingKind == lkStamping);
    // One entry, shown on one line.
    cbContent->setEditText(O.Content.join(QString()));
    cbMethod->setEditText(O.Method);
    FillNumberedItems(cbItem, O.ItemsPrefix, O.Item);
    FillContentList();
    const QString method = cbMethod->currentText();
    cbMethod->clear();
    cbMethod->addItems(CommaText(Methods));
    cbMethod->setCurrentIndex(-1);
    cbMethod->setEditText(method);
    ArrowToControls(O.Leader, edArrowSize, cbArrowhead);
}

void TfrmLabeling::ControlsToOptions()
{
    TLabelingOpt& O = VeldorOpt->Labeling;
    if (btnLabeling->isChecked())
        O.LabelingKind = lkLabeling;
    if (btnStamping->isChecked())
        O.LabelingKind = lkStamping;
    ControlsToArrow(O.Leader, edArrowSize, cbArrowhead);
    O.Content = SetStringsText(cbContent->currentText());
    O.Method = cbMethod->currentText();
    O.Item = cbItem->currentText();
    QString content = O.Content.join(QString());
    content.remove(u'\r').remove(u'\n');
    FContent = CodeOf(content) + CodeOf(O.Method);
}

void TfrmLabeling::PrepareLayers()
{
    const TLabelingOpt& O = VeldorOpt->Labeling;
    if (!O.Item.isEmpty() || !FContent.isEmpty()) {
        ResolveLineOpt(FTxtLayer, O.Text.Layer, FTxtLTName);
        ResolveTextOpt(FTxtStyle, O.Text, FTxtHeight, FTxtWidth, FTxtOblique);
    }
    ResolveLineOpt(FLeaderLayer, O.Leader.Lines, FLeaderLTName);
    ResolveLineOpt(FSymbolLayer, O.Symbol.Lines, FSymbolLTName);
}

CommandResult TfrmLabeling::DrawLabelingSign()
{
    Variant P1, P2;
    if (!GetTwoPoints(QStringLiteral("\r\nТочка начала выноски: "), QStringLiteral("\rТочка конца выноски: "), 0, P1,
                      P2))
        return ReportDone(cr::Cancelled);
    return PrepareAndDraw([this] { PrepareLayers(); }, [&] { AddEntities(P1, P2); });
}

void TfrmLabeling::AddEntities(const Variant& P1, const Variant& P2)
{
    constexpr double pi = std::numbers::pi;
    const TLabelingOpt& O = VeldorOpt->Labeling;
    const THostPlane G;
    const Variant Space = GetActiveSpace();
    double A = G.Angle(P1, P2);
    const double H = FTxtHeight;
    // A leader running to the left: the sign and the code turn round.
    const bool leftwards = P1.ToDoubles().at(0) > P2.ToDoubles().at(0);

    std::vector<double> vertices;
    for (const Variant& p : {P1, P2}) {
        const std::vector<double> xyz = p.ToDoubles();
        vertices.insert(vertices.end(), {xyz.at(0), xyz.at(1), xyz.at(2)});
    }
    const Variant noAnnotation{automation::Ptr<automation::IDispatch>()};
    const Variant leader = Space.Call(u"AddLeader", Variant::Doubles(std::move(vertices)), noAnnotation, 2);
    ApplyLeaderOpt(leader, O.Leader, FLeaderLayer.Get(u"Name").ToString(), FLeaderLTName);

    const double S = O.Symbol.Size;
    const QString symbolLayer = FSymbolLayer.Get(u"Name").ToString();
    Variant C;
    if (O.LabelingKind == lkLabeling) {
        C = G.Polar(P2, A, S / 2);
        ApplyLineOpt(Space.Call(u"AddCircle", C, S / 2), O.Symbol.Lines, symbolLayer, FSymbolLTName);
    } else {
        const double L = S / std::sin(pi / 3);
        const double dir = leftwards ? -1 : 1;
        const Variant V1 = G.Polar(P2, 0, dir * L);
        const Variant V2 = G.Polar(P2, leftwards ? 2 * pi / 3 : pi / 3, L);
        const Variant M = G.Polar(P2, 0, dir * L / 2);
        for (const auto& [from, to] : {std::pair{P2, V1}, std::pair{P2, V2}, std::pair{V1, V2}})
            ApplyLineOpt(Space.Call(u"AddLine", from, to), O.Symbol.Lines, symbolLayer, FSymbolLTName);
        C = G.Polar(M, pi / 2, O.TextGap + H / 2);
    }

    auto addText = [&](const QString& text, const Variant& T, const double* rotation) {
        const Variant entity = Space.Call(u"AddText", text, T, H);
        entity.Put(u"Alignment", 4);
        entity.Put(u"TextAlignmentPoint", T);
        if (rotation)
            entity.Put(u"Rotation", *rotation);
        ApplyLineOpt(entity, O.Text.Layer, FTxtLayer.Get(u"Name").ToString(), FTxtLTName);
        ApplyTextProps(entity, FTxtStyle.Get(u"Name").ToString(), H, FTxtWidth, FTxtOblique);
    };
    if (!O.Item.isEmpty())
        addText(O.Item, C, nullptr);
    if (!FContent.isEmpty()) {
        const double D = PointDistance(P1, P2) * O.Position / 100;
        Variant T;
        if (leftwards) {
            A += pi;
            T = G.Polar(P1, A, -D);
        } else {
            T = G.Polar(P1, A, D);
        }
        T = G.Polar(T, A + pi / 2, O.TextGap + H / 2);
        addText(FContent, T, &A);
    }
}
