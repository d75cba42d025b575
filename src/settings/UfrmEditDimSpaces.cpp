#include "settings/UfrmEditDimSpaces.h"

#include "core/ulxUtils.h"
#include "settings/ulxDialogButtons.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kHelpContext = 190;
constexpr QSize PictureSize(382, 41);

} // namespace

// ---- TSpacesPicture ----------------------------------------------------------------------------------

TSpacesPicture::TSpacesPicture(QWidget* parent) : QLabel(parent)
{
    setFixedSize(PictureSize);
    setFocusPolicy(Qt::StrongFocus);
}

const std::array<QRect, 8>& TSpacesPicture::Slots()
{
    // Left, top, right, bottom, the right and bottom edges outside the slot.
    const auto slot = [](int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); };
    static const std::array<QRect, 8> table = {
        slot(40, 12, 48, 30),   slot(75, 12, 82, 30),   slot(134, 12, 143, 30), slot(169, 12, 176, 30),
        slot(220, 12, 228, 30), slot(255, 12, 263, 30), slot(299, 12, 307, 30), slot(351, 1, 359, 20),
    };
    return table;
}

int TSpacesPicture::SlotAt(QPoint At)
{
    for (int j = 0; j < int(Slots().size()); ++j)
        if (Slots()[j].contains(At))
            return j;
    return -1;
}

void TSpacesPicture::mousePressEvent(QMouseEvent* event)
{
    const int slot = SlotAt(event->position().toPoint());
    if (slot >= 0) {
        FCurrent = slot;
        if (OnSlotClick)
            OnSlotClick(slot);
    }
}

void TSpacesPicture::keyPressEvent(QKeyEvent* event)
{
    const int last = int(Slots().size()) - 1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: FCurrent = std::max(0, FCurrent - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: FCurrent = std::min(last, FCurrent + 1); break;
    case Qt::Key_Home: FCurrent = 0; break;
    case Qt::Key_End: FCurrent = last; break;
    case Qt::Key_Space:
        if (OnSlotClick)
            OnSlotClick(FCurrent);
        break;
    default: QLabel::keyPressEvent(event); return;
    }
    update();
}

void TSpacesPicture::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus: a dotted frame around the current slot, clear of its own outline.
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Slots()[FCurrent].adjusted(-2, -1, 2, 1));
}

void TSpacesPicture::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    update();
}

void TSpacesPicture::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    update();
}

QStringList TSpacesPicture::ItemNames() const
{
    return {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")};
}

forms::ItemResult TSpacesPicture::PressItem(const QString& item)
{
    bool ok = false;
    const int slot = item.trimmed().toInt(&ok);
    if (!ok || slot < 0 || slot > 7)
        return forms::ItemResult::NoItem;
    if (OnSlotClick)
        OnSlotClick(slot);
    return forms::ItemResult::Done;
}

// ---- TfrmEditDimSpaces -------------------------------------------------------------------------------

TfrmEditDimSpaces::TfrmEditDimSpaces(QWidget* owner) : forms::Form(owner)
{
    SetPlacement(Placement::OwnerCenter);
    setObjectName(QStringLiteral("frmEditDimSpaces"));
    setWindowTitle(QStringLiteral("Настройка пробелов"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(417, 114);
    SetHelpContext(kHelpContext);
    gbDimSpaces = new QGroupBox(QStringLiteral(" Расстановка пробелов "), this);
    gbDimSpaces->setObjectName(QStringLiteral("gbDimSpaces"));
    gbDimSpaces->setGeometry(8, 8, 401, 65);
    imSpaces = new TSpacesPicture(gbDimSpaces);
    imSpaces->setObjectName(QStringLiteral("imSpaces"));
    imSpaces->move(8, 16);
    imSpaces->OnSlotClick = [this](int slot) { FlipSlot(slot); };
    const TDialogButtons buttons =
        MakeDialogButtons(this, QPoint(8, 80), {248, 80}, {336, 80}, false, QStringLiteral("Ок"));
    btnHelp = buttons.Help;
    btnOk = buttons.Ok;
    btnCancel = buttons.Cancel;
}

void TfrmEditDimSpaces::Open(std::uint8_t Spaces)
{
    FSpaces = Spaces;
    DrawSpaces();
}

void TfrmEditDimSpaces::FlipSlot(int Slot)
{
    std::uint32_t bits = FSpaces;
    const int bit = 7 - Slot;
    if (IsBitSet(bits, bit))
        ClearBit(bits, bit);
    else
        SetBit(bits, bit);
    FSpaces = std::uint8_t(bits);
    DrawSpaces();
}

void TfrmEditDimSpaces::DrawSpaces()
{
    QPixmap picture(PictureSize);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    // The parts of the text in one row, the last two stacked at the right end.
    const QColor part(160, 160, 160);
    const int lefts[] = {2, 49, 83, 144, 177, 229, 264};
    const int rights[] = {39, 74, 133, 168, 219, 254, 298};
    for (int i = 0; i < 7; ++i)
        p.fillRect(QRect(QPoint(lefts[i], 12), QPoint(rights[i], 30)), part);
    p.fillRect(QRect(QPoint(308, 1), QPoint(350, 19)), part);
    p.fillRect(QRect(QPoint(308, 22), QPoint(350, 40)), part);
    p.fillRect(QRect(QPoint(360, 1), QPoint(380, 20)), part);
    p.setPen(Qt::black);
    for (int i = 0; i < 8; ++i) {
        const QRect slot = TSpacesPicture::Slots()[7 - i];
        const QRect box(slot.left(), slot.top(), slot.width() + 1, slot.height());
        p.fillRect(box, IsBitSet(FSpaces, i) ? Qt::red : Qt::white);
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    p.end();
    imSpaces->setPixmap(picture);
}

bool EditDimSpaces(std::uint8_t& Spaces)
{
    TfrmEditDimSpaces form;
    form.Open(Spaces);
    if (form.ShowModal() != forms::mrOk)
        return false;
    Spaces = form.Spaces();
    return true;
}
