#include "commands/UfrmPositions.h"

#include "commands/PositionsCallout.h"
#include "commands/TempBlock.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcArrowheadCombo.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxNumericEdit.h"
#include "core/ulxUtils.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using automation::Variant;

namespace {

constexpr int kHelpContext = 1060;
const QString FormCaption = QStringLiteral("Позиции");

enum class TButtonPicture { Pick, Delete, Up, Down };

// Our own 16 x 16 pictures of the list buttons.
QIcon ButtonPicture(TButtonPicture Kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    switch (Kind) {
    case TButtonPicture::Pick: // a pick box over a callout's row
        p.drawRect(QRectF(2.5, 2.5, 6, 6));
        p.drawLine(QPointF(5.5, 8.5), QPointF(5.5, 13.5));
        p.drawLine(QPointF(5.5, 13.5), QPointF(14, 13.5));
        break;
    case TButtonPicture::Delete:
        p.setPen(QPen(Qt::darkRed, 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TButtonPicture::Up:
    case TButtonPicture::Down: {
        p.setBrush(Qt::darkBlue);
        p.setPen(Qt::NoPen);
        const bool up = Kind == TButtonPicture::Up;
        const QPointF tri[] = {{8, up ? 3.0 : 13.0}, {3, up ? 11.0 : 5.0}, {13, up ? 11.0 : 5.0}};
        p.drawPolygon(tri, 3);
        break;
    }
    }
    return QIcon(pm);
}

} // namespace

CommandResult RunDrawPositions()
{
    return RunCommandFormWithPick<TfrmPositions>(TfrmPositions::mrPick, &TfrmPositions::PickBlockToEdit);
}

TfrmPositions::TfrmPositions() : TCommandForm(kHelpContext, cr::Cancelled)
{
    BuildControls();
    setWindowTitle(FormCaption);
    FormCreate();
}

void TfrmPositions::BuildControls()
{
    setObjectName(QStringLiteral("frmPositions"));
    setFont(QFont(QStringLiteral("Tahoma")));

    memContent = Named(new QPlainTextEdit, "memContent");
    memContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto tool = [this](QToolButton*& button, const char* name, const QString& hint, TButtonPicture picture,
                       void (TfrmPositions::*click)()) {
        button = Named(new QToolButton, name);
        button->setAutoRaise(true);
        button->setIcon(ButtonPicture(picture));
        button->setToolTip(hint);
        connect(button, &QToolButton::clicked, this, click);
    };
    tool(btnInherit, "btnInherit", QStringLiteral("Редактировать..."), TButtonPicture::Pick,
         &TfrmPositions::btnInheritClick);
    tool(btnDelete, "btnDelete", QStringLiteral("Удалить текущую позицию"), TButtonPicture::Delete,
         &TfrmPositions::btnDeleteClick);
    tool(btnUp, "btnUp", QStringLiteral("Переместить текущую позицию вверх"), TButtonPicture::Up,
         &TfrmPositions::btnUpClick);
    tool(btnDown, "btnDown", QStringLiteral("Переместить текущую позицию вниз"), TButtonPicture::Down,
         &TfrmPositions::btnDownClick);
    auto* tools = new QVBoxLayout;
    tools->setSpacing(2);
    for (QToolButton* b : {btnInherit, btnDelete, btnUp, btnDown})
        tools->addWidget(b);
    tools->addStretch();
    gbText = Named(new QGroupBox(QStringLiteral(" Позиции ")), "gbText");
    auto* text = new QHBoxLayout(gbText);
    text->setContentsMargins(6, 2, 6, 6);
    text->setSpacing(4);
    text->addWidget(memContent, 1);
    text->addLayout(tools);

    edArrowSize = Named(new TulxNumericEdit, "edArrowSize");
    edArrowSize->SetIntegersOnly(false);
    edArrowSize->SetDisplayFormat(QStringLiteral("0.0##"));
    edArrowSize->SetCheckRange(true);
    edArrowSize->SetFloatSettings(5, 0.5, 1, 1);
    lblArrowSize = Caption("lblArrowSize", QStringLiteral("&Размер:"), edArrowSize);
    cbArrowhead = Named(new TulxAcArrowheadCombo, "cbArrowhead");
    lblArrowhead = Caption("lblArrowhead", QStringLiteral("&Вид:"), cbArrowhead);
    gbArrow = Named(new QGroupBox(QStringLiteral(" Стрелка ")), "gbArrow");
    auto* arrow = new QFormLayout(gbArrow);
    arrow->setContentsMargins(6, 2, 6, 4);
    arrow->setVerticalSpacing(3);
    arrow->addRow(lblArrowSize, edArrowSize);
    arrow->addRow(lblArrowhead, cbArrowhead);

    QHBoxLayout* buttons = MakeCommandButtons(btnOk, btnCancel, btnSettings, btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 7);
    layout->setSpacing(4);
    layout->addWidget(gbText, 1);
    layout->addWidget(gbArrow);
    layout->addLayout(buttons);
    setFixedSize(QSize(311, 273).expandedTo(layout->minimumSize()));
    memContent->setFocus();
}

QStringList TfrmPositions::Lines() const
{
    return SetStringsText(memContent->toPlainText());
}

void TfrmPositions::SetLines(const QStringList& Lines)
{
    memContent->setPlainText(Lines.join(u'\n'));
}

void TfrmPositions::OptionsToControls()
{
    const TPositionsOpt& O = VeldorOpt->Positions;
    SetLines(O.Content);
    cbArrowhead->SetAcArrowhead(O.Leader.ArrowHead);
    edArrowSize->SetFloatSettings(5, 0.5, 1, O.Leader.ArrowSize);
}

void TfrmPositions::ControlsToOptions()
{
    TPositionsOpt& O = VeldorOpt->Positions;
    O.Content = Lines();
    O.Leader.ArrowHead = cbArrowhead->AcArrowhead();
    O.Leader.ArrowSize = edArrowSize->Value();
}

void TfrmPositions::PrepareLayers()
{
    const TPositionsOpt& O = VeldorOpt->Positions;
    ResolveLineOpt(FLeaderLayer, O.Leader.Lines, FLeaderLTName);
    ResolveLineOpt(FTxtLayer, O.Text.Layer, FTxtLTName);
    ResolveTextOpt(FTxtStyle, O.Text, FTxtHeight, FTxtWidth, FTxtOblique);
}

CommandResult TfrmPositions::Draw()
{
    return FInheritBlockValid ? RedrawPickedBlock() : DrawNewPositions();
}

bool TfrmPositions::NothingEntered() const
{
    if (!TrimControls(Lines().join(QStringLiteral("\r\n"))).isEmpty())
        return false;
    ReportMessage(cr::NothingEntered, QStringLiteral("\r\nПозиции не введены."));
    return true;
}

void TfrmPositions::AddPosAttribute(const QString& Value, const QString& Tag, const Variant& Point, bool Invisible)
{
    const TPositionsOpt& O = VeldorOpt->Positions;
    const Variant a = FBlock.Call(u"AddAttribute", FTxtHeight, 16, Tag, Point, Tag, Value);
    ApplyLineOpt(a, O.Text.Layer, FTxtLayer.Get(u"Name").ToString(), FTxtLTName);
    ApplyTextProps(a, FTxtStyle.Get(u"Name").ToString(), FTxtHeight, FTxtWidth, FTxtOblique);
    a.Put(u"LockPosition", false);
    a.Put(u"Invisible", Invisible);
}

void TfrmPositions::AddPosLine(const Variant& P1, const Variant& P2)
{
    const TPositionsOpt& O = VeldorOpt->Positions;
    ApplyLineOpt(FBlock.Call(u"AddLine", P1, P2), O.Leader.Lines, FLeaderLayer.Get(u"Name").ToString(), FLeaderLTName);
}

double TfrmPositions::BuildPositionsBlock(TTempBlock& Block, bool OnTheLeft)
{
    const TPositionsOpt& O = VeldorOpt->Positions;
    FBlock = Block.Definition();
    const double H = FTxtHeight, G = O.TextGap, R = H + 2 * G;
    const QStringList lines = Lines();
    const QString style = FTxtStyle.Get(u"Name").ToString();
    double W = 0;
    for (const QString& line : lines)
        if (!line.isEmpty())
            W = std::max(W, MeasureTextWidth(line, style, FTxtWidth, H, FTxtOblique));
    W += 2 * G;

    AddPosAttribute(PositionsSideText(OnTheLeft), QString::fromUtf16(PositionsSideTag), MakePoint(0, 0, 0), true);
    AddPosAttribute(PositionsWidthText(W), QString::fromUtf16(PositionsWidthTag), MakePoint(0, 0, 0), true);
    int k = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        AddPosAttribute(lines[i], QString::fromUtf16(PositionsItemTag) + QString::number(i), MakePoint(G, G - k * R, 0),
                        false);
        AddPosLine(MakePoint(0, -k * R, 0), MakePoint(W, -k * R, 0));
        ++k;
    }
    const double x = OnTheLeft ? 0 : W;
    AddPosLine(MakePoint(x, 0, 0), MakePoint(x, -(k - 1) * R, 0));
    return W;
}

CommandResult TfrmPositions::DrawNewPositions()
{
    if (NothingEntered())
        return cr::NothingEntered;
    Variant P1, P2;
    if (!GetTwoPoints(QStringLiteral("\r\nТочка начала выноски: "), QStringLiteral("\rТочка конца выноски: "), 0, P1,
                      P2))
        return ReportDone(cr::Cancelled);
    try {
        PrepareLayers();
    } catch (...) {
        return cr::PrepareFailed;
    }

    CommandResult result = cr::Done;
    std::unique_ptr<TTempBlock> block;
    bool referenced = false; // a reference still uses the named definition
    try {
        block = std::make_unique<TTempBlock>(QString::fromUtf16(PositionsSideTag));
        const Variant space = GetActiveSpace();
        const std::vector<double> p1 = P1.ToDoubles(), p2 = P2.ToDoubles();
        const bool fromRight = p1.at(0) > p2.at(0);
        const double W = BuildPositionsBlock(*block, !fromRight);
        const Variant ref = block->Insert(space, fromRight ? MakePoint(p2.at(0) - W, p2.at(1), 0) : P2);
        referenced = true;
        // A leader the host refuses leaves the callout, which is still made anonymous.
        try {
            const Variant noAnnotation{automation::Ptr<automation::IDispatch>()};
            const Variant leader =
                space.Call(u"AddLeader", Variant::Doubles({p1.at(0), p1.at(1), p1.at(2), p2.at(0), p2.at(1), p2.at(2)}),
                           noAnnotation, 2);
            ApplyLeaderOpt(leader, VeldorOpt->Positions.Leader, FLeaderLayer.Get(u"Name").ToString(), FLeaderLTName);
        } catch (...) {
            result = cr::DrawFailed;
        }
        ref.Call(u"ConvertToAnonymousBlock");
        referenced = false;
    } catch (...) {
        result = cr::DrawFailed;
    }
    // A definition a reference still uses stays; the named one of a converted callout goes.
    if (block && !referenced) {
        try {
            block->Delete();
        } catch (...) {
            return cr::Unexpected;
        }
    }
    return result;
}

CommandResult TfrmPositions::RedrawPickedBlock()
{
    if (NothingEntered())
        return cr::NothingEntered;
    try {
        PrepareLayers();
    } catch (...) {
        return cr::PrepareFailed;
    }
    // The new callout stands before the old one goes, so a failure never loses the callout.
    std::unique_ptr<TTempBlock> block;
    Variant ref;
    try {
        block = std::make_unique<TTempBlock>(QString::fromUtf16(PositionsSideTag));
        const double W = BuildPositionsBlock(*block, FInheritBlockOnTheLeft);
        std::vector<double> at = FInheritBlockInsPt.ToDoubles();
        // The edge on the leader's side keeps its place.
        if (!FInheritBlockOnTheLeft)
            at.at(0) += FInheritBlockWidth - W;
        ref = block->Insert(GetActiveSpace(), Variant::Doubles(at));
        ref.Call(u"ConvertToAnonymousBlock");
    } catch (...) {
        DeleteEntity(ref);
        if (block)
            DeleteEntity(block->Definition());
        return cr::DrawFailed;
    }
    CommandResult result = cr::Done;
    try {
        FInheritBlockRef.Call(u"Delete");
    } catch (...) {
        result = cr::DrawFailed;
    }
    try {
        block->Delete();
    } catch (...) {
        return cr::Unexpected;
    }
    return result;
}

void TfrmPositions::PickBlockToEdit()
{
    Variant U, O, point;
    // A host that will not hand out its utility object fails the request as a refused pick does.
    try {
        U = AcadApp.Get(u"ActiveDocument").Get(u"Utility");
        U.Call(u"GetEntity", Variant::ByRef(&O), Variant::ByRef(&point), QStringLiteral("\r\nВыберите блок:"));
    } catch (...) {
        return;
    }
    try {
        if (O.Get(u"EntityType").ToInt() != 7) {
            U.Call(u"Prompt", QStringLiteral("Выбран не блок."));
            return;
        }
        if (!O.Get(u"HasAttributes").ToBool())
            return;
        FInheritBlockValid = false;
        std::vector<TTagText> attributes;
        const Variant list = O.Call(u"GetAttributes");
        for (int i = list.LowBound(); i <= list.HighBound(); ++i) {
            const Variant a = list.Element(i);
            attributes.emplace_back(a.Get(u"TagString").ToString(), a.Get(u"TextString").ToString());
        }
        const TPositionsCallout callout = ReadPositionsCallout(attributes);
        if (!callout.Valid)
            return;
        FInheritBlockOnTheLeft = callout.OnTheLeft;
        FInheritBlockWidth = callout.Width;
        SetLines(callout.Lines);
        FInheritBlockInsPt = O.Get(u"InsertionPoint");
        FInheritBlockRef = O;
        FInheritBlockValid = true;
        setWindowTitle(QStringLiteral("%1 - %2").arg(FormCaption, QStringLiteral("редактирование")));
    } catch (...) {
        FInheritBlockValid = false;
        try {
            U.Call(u"Prompt", QStringLiteral("Ошибка чтения свойств блока."));
        } catch (...) {
        }
    }
}

void TfrmPositions::btnInheritClick()
{
    FInheritBlockRef = Variant();
    FInheritBlockValid = false;
    FInheritBlockInsPt = Variant();
    FInheritBlockWidth = 0;
    // Back to a new callout whatever the pick brings: only a loaded callout says "редактирование".
    setWindowTitle(FormCaption);
    SetModalResult(mrPick);
}

void TfrmPositions::btnDeleteClick()
{
    QStringList lines = Lines();
    const int y = memContent->textCursor().blockNumber();
    if (lines.isEmpty() || y < 0 || y >= lines.size())
        return;
    lines.removeAt(y);
    SetLines(lines);
}

void TfrmPositions::SwapLines(int A, int B)
{
    QStringList lines = Lines();
    lines.swapItemsAt(A, B);
    SetLines(lines);
    QTextCursor cursor(memContent->document()->findBlockByNumber(B));
    memContent->setTextCursor(cursor);
}

void TfrmPositions::btnUpClick()
{
    const int y = memContent->textCursor().blockNumber();
    if (y > 0 && y < Lines().size())
        SwapLines(y, y - 1);
}

void TfrmPositions::btnDownClick()
{
    const int y = memContent->textCursor().blockNumber();
    if (y >= 0 && y < Lines().size() - 1)
        SwapLines(y, y + 1);
}
