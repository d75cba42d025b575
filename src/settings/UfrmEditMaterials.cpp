#include "settings/UfrmEditMaterials.h"

#include "automation/Automation.h"
#include "core/ulxGrabSplitter.h"
#include "core/ulxNumericEdit.h"
#include "core/ulxUtils.h"
#include "forms/Messages.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr char MimeType[] = "application/x-veldor-materials";

// The memo holds lines; the entry keeps them joined by CR LF, as the library's file always had them.
QString MemoToComment(const QString& Text)
{
    QString t = Text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.replace(u'\n', QStringLiteral("\r\n"));
}

QString CommentToMemo(const QString& Text)
{
    QString t = Text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.replace(u'\r', u'\n');
}

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// ---- Icons of the speed buttons, drawn here ----

enum class Glyph { AddChild, Delete, InsBefore, InsAfter, Help };

QIcon DrawGlyph(Glyph Kind)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 110), add(30, 140, 60), del(200, 40, 40);
    auto entry = [&](int y, bool lit) {
        p.setPen(QPen(ink, 1.5));
        p.setBrush(lit ? QColor(250, 230, 150) : QColor(235, 240, 250));
        p.drawRect(QRectF(9.5, y + 0.5, 20, 7));
    };
    auto plus = [&](QPointF c) {
        p.setPen(QPen(add, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0));
        p.drawLine(c + QPointF(0, -4), c + QPointF(0, 4));
    };
    switch (Kind) {
    case Glyph::AddChild:
        entry(3, false);
        p.setPen(QPen(ink, 1.5));
        p.drawLine(QPointF(13, 11), QPointF(13, 22));
        p.drawLine(QPointF(13, 22), QPointF(17, 22));
        entry(18, true);
        plus({6, 22});
        break;
    case Glyph::Delete:
        entry(12, false);
        p.setPen(QPen(del, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 6), QPointF(17, 26));
        p.drawLine(QPointF(17, 6), QPointF(5, 26));
        break;
    case Glyph::InsBefore:
        entry(4, true);
        entry(18, false);
        plus({5, 8});
        break;
    case Glyph::InsAfter:
        entry(4, false);
        entry(18, true);
        plus({5, 22});
        break;
    case Glyph::Help: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 90, 190));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(20);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    return QIcon(pm);
}

} // namespace

// ---- The tree's model over the library ----

class TMaterialsModel : public QAbstractItemModel {
public:
    TMaterialsModel(TMaterialTree& Tree, QObject* parent) : QAbstractItemModel(parent), FTree(Tree) {}

    std::function<void(TMaterialItem*)> OnEdited; // an in-place edit took a new text

    TMaterialItem* ItemOf(const QModelIndex& Index) const
    {
        return Index.isValid() ? static_cast<TMaterialItem*>(Index.internalPointer()) : FTree.Root();
    }
    QModelIndex IndexOf(const TMaterialItem* Item) const
    {
        if (!Item || !Item->Parent())
            return {};
        return createIndex(Item->Index(), 0, const_cast<TMaterialItem*>(Item));
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        const TMaterialItem* p = ItemOf(parent);
        if (column != 0 || row < 0 || row >= p->ChildCount())
            return {};
        return createIndex(row, 0, p->Child(row));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        return child.isValid() ? IndexOf(ItemOf(child)->Parent()) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.column() > 0 ? 0 : ItemOf(parent)->ChildCount();
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override { return ItemOf(parent)->ChildCount() > 0; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return ItemOf(index)->Data.ATLeft;
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        TMaterialItem* item = ItemOf(index);
        const QString text = value.toString();
        if (text.isEmpty() || item->Data.Stacked())
            return false;
        item->Data.ATLeft = text;
        Q_EMIT dataChanged(index, index);
        if (OnEdited)
            OnEdited(item);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        if (!ItemOf(index)->Data.Stacked())
            f |= Qt::ItemIsEditable;
        return f;
    }

    QStringList mimeTypes() const override { return {QString::fromLatin1(MimeType)}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        auto* data = new QMimeData;
        QByteArray bytes;
        for (const QModelIndex& i : indexes)
            bytes += QByteArray::number(quintptr(ItemOf(i))) + ' ';
        data->setData(QString::fromLatin1(MimeType), bytes);
        return data;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }

    // Changes, each announced to the view.
    void Reset(const std::function<void()>& Change)
    {
        beginResetModel();
        Change();
        endResetModel();
    }
    TMaterialItem* InsertAt(TMaterialItem* Parent, int Row, const TMaterialNode& Data, const TMaterialItem* CopyOf)
    {
        if (!Parent)
            Parent = FTree.Root();
        Row = std::clamp(Row, 0, Parent->ChildCount());
        beginInsertRows(IndexOf(Parent), Row, Row);
        TMaterialItem* added = CopyOf ? FTree.CopyTo(CopyOf, Parent, Row) : FTree.InsertAt(Parent, Row, Data);
        endInsertRows();
        return added;
    }
    void Remove(TMaterialItem* Item)
    {
        beginRemoveRows(IndexOf(Item->Parent()), Item->Index(), Item->Index());
        FTree.Remove(Item);
        endRemoveRows();
    }
    // False when the node would stay where it is or cannot go there.
    bool MoveTo(TMaterialItem* Item, TMaterialItem* Parent, int Row)
    {
        if (!Parent)
            Parent = FTree.Root();
        if (TMaterialTree::IsSelfOrAncestor(Item, Parent))
            return false;
        Row = std::clamp(Row, 0, Parent->ChildCount());
        if (!beginMoveRows(IndexOf(Item->Parent()), Item->Index(), Item->Index(), IndexOf(Parent), Row))
            return false;
        FTree.MoveTo(Item, Parent, Row);
        endMoveRows();
        return true;
    }
    void Refresh(const TMaterialItem* Item)
    {
        const QModelIndex i = IndexOf(Item);
        Q_EMIT dataChanged(i, i);
    }
    void RefreshAll() { Q_EMIT layoutChanged(); }

private:
    TMaterialTree& FTree;
};

// ---- Painting of the entries ----

namespace {

class TMaterialsDelegate : public QStyledItemDelegate {
public:
    TMaterialsDelegate(TfrmEditMaterials* Form, QObject* parent) : QStyledItemDelegate(parent), FForm(Form) {}

    static int BaseHeight(const QFontMetrics& fm) { return std::max(18, fm.height() + 4); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TMaterialNode& d = Node(index);
        const QFontMetrics fm(option.font);
        const int w = std::max(fm.horizontalAdvance(d.ATUp), fm.horizontalAdvance(d.ATDown)) +
                      fm.horizontalAdvance(d.ATLeft + d.ATRight) + 8;
        return {w, BaseHeight(fm) * (d.Stacked() ? 2 : 1)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear(); // the entry's texts are drawn below
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);

        const TMaterialNode& d = Node(index);
        const QFontMetrics fm(option.font);
        const int th = fm.boundingRect(QStringLiteral("Wj")).height();
        const QRect r = option.rect;
        const int top = r.top(), bottom = r.height(); // the node's own height, from its top
        const bool selected = option.state & QStyle::State_Selected;
        const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        p->save();
        p->setFont(option.font);
        p->setPen(ink);
        auto text = [&](int x, int y, const QString& s) {
            p->drawText(QRect(x, top + y, fm.horizontalAdvance(s) + 1, th), Qt::AlignLeft | Qt::AlignTop, s);
        };
        const int middleY = (bottom - th) / 2;
        text(r.left(), middleY, d.ATLeft);
        if (d.Stacked()) {
            const int x0 = r.left() + fm.horizontalAdvance(d.ATLeft) + 2;
            const int up = fm.horizontalAdvance(d.ATUp), down = fm.horizontalAdvance(d.ATDown);
            const int w0 = std::max(up, down);
            text(x0 + (w0 - up) / 2, (bottom / 2 - th) / 2, d.ATUp);
            text(x0 + (w0 - down) / 2, (bottom / 2 + bottom - th) / 2, d.ATDown);
            if (FForm->StackIndex() == 1)
                p->drawLine(x0, top + bottom / 2, x0 + w0, top + bottom / 2);
            else if (FForm->StackIndex() == 2)
                p->drawLine(x0, top + bottom / 2 + 2, x0 + w0, top + bottom / 2 - 2);
            text(x0 + w0 + 2, middleY, d.ATRight);
        }
        p->restore();
    }

private:
    static const TMaterialNode& Node(const QModelIndex& index)
    {
        return static_cast<const TMaterialItem*>(index.internalPointer())->Data;
    }
    TfrmEditMaterials* FForm;
};

} // namespace

// ---- The tree control ----

TMaterialsView::TMaterialsView(TfrmEditMaterials* Form, QWidget* parent) : QTreeView(parent), FForm(Form)
{
    setHeaderHidden(true);
    setUniformRowHeights(false);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDefaultDropAction(Qt::MoveAction);
    setAutoExpandDelay(700);
    setExpandsOnDoubleClick(true);
}

void TMaterialsView::startDrag(Qt::DropActions supportedActions)
{
    FForm->SetDragging(true);
    QTreeView::startDrag(supportedActions);
    FForm->SetDragging(false);
}

bool TMaterialsView::Acceptable(QDropEvent* event) const
{
    if (event->source() != this)
        return false;
    const QModelIndex over = indexAt(event->position().toPoint());
    return !over.isValid() || FForm->CanDropOn(FForm->Model()->ItemOf(over));
}

void TMaterialsView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void TMaterialsView::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event);
    if (!Acceptable(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(event->modifiers() & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void TMaterialsView::dropEvent(QDropEvent* event)
{
    const QModelIndex over = indexAt(event->position().toPoint());
    // The indicator's place is worked out by the base class while the drag moves.
    const DropIndicatorPosition place = dropIndicatorPosition();
    const bool copy = event->modifiers() & Qt::ControlModifier;
    // The tree takes the drop itself: the base class would remove the dragged rows again.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    setState(NoState);
    viewport()->update();
    if (!Acceptable(event))
        return;
    if (!event->mimeData()->hasFormat(QString::fromLatin1(MimeType))) {
        if (event->mimeData()->formats().isEmpty())
            QApplication::beep();
        return;
    }
    if (!over.isValid() || place == OnViewport)
        return;
    TMaterialAttach mode = TMaterialAttach::LastChild;
    if (place == AboveItem)
        mode = TMaterialAttach::Before;
    else if (place == BelowItem)
        mode = TMaterialAttach::After;
    std::vector<TMaterialItem*> sources;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        sources.push_back(FForm->Model()->ItemOf(i));
    FForm->DropNodes(sources, FForm->Model()->ItemOf(over), mode, copy);
}

// ---- The stack picture ----

TStackPicture::TStackPicture(TfrmEditMaterials* Form, QWidget* parent) : QWidget(parent), FForm(Form)
{
    setFixedHeight(5);
    setCursor(Qt::PointingHandCursor);
}

void TStackPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    if (FForm->StackIndex() == 1)
        p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    else if (FForm->StackIndex() == 2)
        p.drawLine(r.left(), r.bottom(), r.right(), r.top());
}

void TStackPicture::mousePressEvent(QMouseEvent*)
{
    FForm->StepStack();
}

// ---- The form ----

TfrmEditMaterials::TfrmEditMaterials(QWidget* owner) : forms::Form(owner)
{
    setObjectName(QStringLiteral("frmEditMaterials"));
    SetHostIcon(this);
    FModel = new TMaterialsModel(FTree, this);
    FModel->OnEdited = [this](TMaterialItem* item) {
        Changed();
        if (item == FocusedNode())
            ShowInEditor(item->Data);
    };
    BuildControls();
    SetHelpContext(60);
}

TfrmEditMaterials::~TfrmEditMaterials()
{
    try {
        QString error;
        if (FModify && !SaveMaterials(LibraryFile(), FTree, &error, &FSource))
            forms::ShowMessage(QStringLiteral("Не удалось сохранить файл %1: %2").arg(LibraryFile(), error),
                               forms::MB_OK | forms::MB_ICONERROR);
    } catch (...) {
        // Nothing leaves the form's destruction.
    }
    // The view and its model go before the tree they show.
    delete vtMaterials;
    delete FModel;
}

void TfrmEditMaterials::BuildControls()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    setSizeGripEnabled(true);
    resize(579, 458);
    setMinimumSize(579, 458);

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1StringView(name));
        return w;
    };

    // The tree and its buttons.
    pnlMain = named(new QWidget(this), "pnlMain");
    vtMaterials = new TMaterialsView(this, pnlMain);
    named(vtMaterials, "vtMaterials");
    QFont treeFont(QStringLiteral("Tahoma"));
    treeFont.setPointSize(9);
    vtMaterials->setFont(treeFont);
    vtMaterials->setModel(FModel);
    vtMaterials->setItemDelegate(new TMaterialsDelegate(this, vtMaterials));
    pnlTree = named(new QWidget(pnlMain), "pnlTree");
    // As wide as its buttons reach (8 + 78): narrower, it cut their right edge.
    pnlTree->setFixedWidth(86);
    auto speed = [&](const char* name, Glyph glyph, int x, int y, const QString& hint) {
        auto* b = new QToolButton(pnlTree);
        named(b, name);
        b->setGeometry(x, y, 38, 38);
        b->setIcon(DrawGlyph(glyph));
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        b->setToolTip(hint);
        return b;
    };
    btnAddChildFirst = speed("btnAddChildFirst", Glyph::AddChild, 8, 0,
                             QStringLiteral("Добавить новый элемент дочерним к выделенному"));
    btnDelete = speed("btnDelete", Glyph::Delete, 48, 0, QStringLiteral("Удалить выделенный элемент"));
    btnInsBefore =
        speed("btnInsBefore", Glyph::InsBefore, 8, 40, QStringLiteral("Добавить новый элемент перед выделеным"));
    btnInsAfter =
        speed("btnInsAfter", Glyph::InsAfter, 48, 40, QStringLiteral("Добавить новый элемент после выделенного"));
    btnFind = new QPushButton(QStringLiteral("Поиск"), pnlTree);
    named(btnFind, "btnFind")->setGeometry(8, 174, 78, 25);
    btnUpdate = new QPushButton(QStringLiteral("Обновить"), pnlTree);
    named(btnUpdate, "btnUpdate")->setGeometry(8, 202, 78, 25);
    pnlTree->setMinimumHeight(228);
    auto* mainLayout = new QHBoxLayout(pnlMain);
    mainLayout->setContentsMargins(8, 8, 8, 8);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(vtMaterials, 1);
    mainLayout->addWidget(pnlTree);

    // The entry's editor.
    pnlEditor = named(new QWidget(this), "pnlEditor");
    pnlEditor->setFixedHeight(47);
    Splitter1 = new TSplitter(Qt::Horizontal, pnlEditor);
    named(Splitter1, "Splitter1");
    Splitter1->setHandleWidth(5);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
    pnlEditLeft = named(new QWidget(Splitter1), "pnlEditLeft");
    pnlEditLeft->setMinimumWidth(144);
    auto number = [&](const char* name, double value, const QString& hint) {
        auto* e = new TulxNumericEdit(pnlEditLeft);
        named(e, name);
        e->SetIntegersOnly(false);
        e->SetDisplayFormat(QStringLiteral("0.0#"));
        e->SetFloatSettings(100, 0.01, value, value);
        e->SetCheckRange(true);
        e->setFixedSize(37, 21);
        e->setToolTip(hint);
        return e;
    };
    edHeight = number("edHeight", 3, QStringLiteral("Высота (в ед. документа)"));
    edWidth = number("edWidth", 1, QStringLiteral("Коэффициент сжатия"));
    auto line = [&](QWidget* parent, const char* name, const QString& hint) {
        auto* e = new QLineEdit(parent);
        named(e, name);
        e->setFixedHeight(21);
        e->setToolTip(hint);
        return e;
    };
    edLeft = line(pnlEditLeft, "edLeft", QStringLiteral("Материал в одну строку или средний член трехстрочной записи"));
    auto* left = new QGridLayout(pnlEditLeft);
    left->setContentsMargins(8, 0, 1, 0);
    left->setHorizontalSpacing(3);
    left->setVerticalSpacing(5);
    left->addWidget(edHeight, 0, 0);
    left->addWidget(edWidth, 1, 0);
    left->addWidget(edLeft, 0, 1, 2, 1, Qt::AlignVCenter);
    pnlEditorRight = named(new QWidget(Splitter1), "pnlEditorRight");
    pnlEditorRight->setMinimumWidth(144);
    edUp = line(pnlEditorRight, "edUp", QStringLiteral("Верхний член трехстрочной записи"));
    imgStack = new TStackPicture(this, pnlEditorRight);
    named(imgStack, "imgStack");
    edDown = line(pnlEditorRight, "edDown", QStringLiteral("Нижний член трехстрочной записи"));
    edRight = line(pnlEditorRight, "edRight", QStringLiteral("Правый член трехстрочной записи"));
    auto* right = new QGridLayout(pnlEditorRight);
    right->setContentsMargins(0, 0, 8, 0);
    right->setHorizontalSpacing(3);
    right->setVerticalSpacing(0);
    right->addWidget(edUp, 0, 0);
    right->addWidget(imgStack, 1, 0);
    right->addWidget(edDown, 2, 0);
    right->addWidget(edRight, 0, 1, 3, 1, Qt::AlignVCenter);
    right->setColumnStretch(0, 153);
    right->setColumnStretch(1, 89);
    Splitter1->addWidget(pnlEditLeft);
    Splitter1->addWidget(pnlEditorRight);
    Splitter1->setSizes({320, 245});
    auto* editor = new QHBoxLayout(pnlEditor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->addWidget(Splitter1);

    // The comment.
    pnlComment = named(new QWidget(this), "pnlComment");
    pnlComment->setFixedHeight(126);
    gbComment = new QGroupBox(QStringLiteral(" Описание "), pnlComment);
    named(gbComment, "gbComment");
    memComment = new QPlainTextEdit(gbComment);
    named(memComment, "memComment");
    memComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* box = new QVBoxLayout(gbComment);
    box->addWidget(memComment);
    auto* comment = new QVBoxLayout(pnlComment);
    comment->setContentsMargins(8, 0, 8, 8);
    comment->addWidget(gbComment);

    // The buttons.
    pnlCtrls = named(new QWidget(this), "pnlCtrls");
    pnlCtrls->setFixedHeight(43);
    auto* bevel = new QFrame(pnlCtrls);
    named(bevel, "Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    btnHelp = new QPushButton(DrawGlyph(Glyph::Help), QStringLiteral("Справка"), pnlCtrls);
    named(btnHelp, "btnHelp");
    btnOk = new QPushButton(QStringLiteral("OK"), pnlCtrls);
    named(btnOk, "btnOk");
    btnCancel = new QPushButton(QStringLiteral("Отмена"), pnlCtrls);
    named(btnCancel, "btnCancel");
    SetButtonResult(btnOk, forms::mrOk);
    SetDefaultButton(btnOk);
    SetButtonResult(btnCancel, forms::mrCancel);
    SetCancelButton(btnCancel);
    SetHelpButton(btnHelp);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 6);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* ctrls = new QVBoxLayout(pnlCtrls);
    ctrls->setContentsMargins(0, 0, 0, 0);
    ctrls->addWidget(bevel);
    ctrls->addStretch();
    ctrls->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlMain, 1);
    layout->addWidget(pnlEditor);
    layout->addWidget(pnlComment);
    layout->addWidget(pnlCtrls);

    FindDlg = new forms::FindDialog(this);
    FindDlg->setObjectName(QStringLiteral("FindDlg"));
    FindDlg->SetOptionsShown(true, false);
    FindDlg->SetWholeWord(true);
    FindDlg->OnFind = forms::Guarded([this] { FindNext(); });

    connect(btnAddChildFirst, &QToolButton::clicked, this,
            forms::Guarded([this] { AddNode(TMaterialAttach::FirstChild); }));
    connect(btnInsBefore, &QToolButton::clicked, this, forms::Guarded([this] { AddNode(TMaterialAttach::Before); }));
    connect(btnInsAfter, &QToolButton::clicked, this, forms::Guarded([this] { AddNode(TMaterialAttach::After); }));
    connect(btnDelete, &QToolButton::clicked, this, forms::Guarded([this] { DeleteNode(); }));
    connect(btnUpdate, &QPushButton::clicked, this, forms::Guarded([this] { UpdateNode(); }));
    connect(btnFind, &QPushButton::clicked, this, forms::Guarded([this] { OpenFind(); }));
    connect(vtMaterials->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { NodeFocused(current); });
    connect(vtMaterials, &QTreeView::expanded, this, [this](const QModelIndex& i) { NodeToggled(i); });
    connect(vtMaterials, &QTreeView::collapsed, this, [this](const QModelIndex& i) { NodeToggled(i); });
}

QString TfrmEditMaterials::LibraryFile() const
{
    return QDir(FWorkDir).filePath(QString::fromUtf16(MaterialsFileName));
}

void TfrmEditMaterials::LoadLibrary(const QString& FileName)
{
    if (!QFile::exists(FileName)) {
        forms::ShowMessage(QStringLiteral("Файл %1 не найден.").arg(QDir::toNativeSeparators(FileName)),
                           forms::MB_OK | forms::MB_ICONINFORMATION);
        FModel->Reset([this] { FTree.Clear(); });
        FSource = {};
        return;
    }
    TMaterialTree loaded;
    TMaterialsSource source;
    LoadMaterials(FileName, loaded, &source);
    // The tree control lays out its expanded branches recursively: a chain deeper than this would
    // overflow its stack when shown, and no library nests so deep.
    if (const int depth = loaded.Levels(); depth > MaterialsViewLevels)
        throw automation::Exception(QStringLiteral("Ошибка в файле %1: записи вложены на %2 уровней, а дерево "
                                                   "библиотеки показывает не больше %3.")
                                        .arg(FileName)
                                        .arg(depth)
                                        .arg(MaterialsViewLevels));
    FModel->Reset([&] { FTree = std::move(loaded); });
    FSource = std::move(source);
    FFindNode = nullptr;
}

void TfrmEditMaterials::Tune(const QString& APath, bool AReqConfirmOnDel)
{
    setWindowTitle(QStringLiteral("Библиотека материалов"));
    btnOk->hide();
    btnCancel->setText(QStringLiteral("Закрыть"));
    FWorkDir = APath;
    FReqConfirmOnDel = AReqConfirmOnDel;
    LoadLibrary(LibraryFile());
    FocusBestMatch();
    imgStack->update();
}

void TfrmEditMaterials::FormShow()
{
    FocusBestMatch();
}

TMaterialItem* TfrmEditMaterials::FocusedNode() const
{
    const QModelIndex i = vtMaterials->currentIndex();
    return i.isValid() ? FModel->ItemOf(i) : nullptr;
}

void TfrmEditMaterials::FocusNode(TMaterialItem* Node)
{
    const QModelIndex index = FModel->IndexOf(Node);
    {
        // Showing a node inside collapsed branches expands them; that must not move the focus. From the
        // top down: each branch is then laid out once, as it opens, where an expansion from the node up
        // leaves the whole chain to one recursive layout.
        const bool quiet = std::exchange(FQuiet, true);
        std::vector<QModelIndex> branches;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            branches.push_back(p);
        for (auto p = branches.rbegin(); p != branches.rend(); ++p)
            if (!vtMaterials->isExpanded(*p))
                vtMaterials->expand(*p);
        FQuiet = quiet;
    }
    vtMaterials->selectionModel()->clearSelection();
    vtMaterials->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    vtMaterials->scrollTo(index);
}

void TfrmEditMaterials::FocusBestMatch()
{
    TMaterialItem* best = BestMaterialMatch(FTree, edLeft->text(), edUp->text(), edDown->text(), edRight->text());
    if (!best)
        return;
    const bool quiet = std::exchange(FQuiet, true);
    FocusNode(best);
    FQuiet = quiet;
}

void TfrmEditMaterials::NodeFocused(const QModelIndex& Index)
{
    if (FQuiet || !Index.isValid())
        return;
    ShowInEditor(FModel->ItemOf(Index)->Data);
}

void TfrmEditMaterials::NodeToggled(const QModelIndex& Index)
{
    if (FQuiet || FDragging)
        return;
    vtMaterials->selectionModel()->clearSelection();
    vtMaterials->selectionModel()->setCurrentIndex(Index, QItemSelectionModel::ClearAndSelect);
}

TMaterialNode TfrmEditMaterials::EditorNode() const
{
    TMaterialNode d;
    d.ATLeft = edLeft->text();
    d.ATUp = edUp->text();
    d.ATDown = edDown->text();
    d.ATRight = edRight->text();
    d.AComment = MemoToComment(memComment->toPlainText());
    d.AHeight = edHeight->Value();
    d.AWidth = edWidth->Value();
    return d;
}

void TfrmEditMaterials::ShowInEditor(const TMaterialNode& Node)
{
    for (QLineEdit* e : {edLeft, edUp, edDown, edRight})
        e->clear();
    edLeft->setText(Node.ATLeft);
    edUp->setText(Node.ATUp);
    edDown->setText(Node.ATDown);
    edRight->setText(Node.ATRight);
    memComment->setPlainText(CommentToMemo(Node.AComment));
    edHeight->SetValue(Node.AHeight);
    edWidth->SetValue(Node.AWidth);
    imgStack->update();
}

void TfrmEditMaterials::AddNode(TMaterialAttach Mode)
{
    TMaterialItem* target = FocusedNode();
    TMaterialItem* parent = nullptr;
    int row = 0;
    if (!target) {
        row = Mode == TMaterialAttach::After || Mode == TMaterialAttach::LastChild ? FTree.TopCount() : 0;
    } else if (Mode == TMaterialAttach::Before || Mode == TMaterialAttach::After) {
        parent = target->Parent();
        row = target->Index() + (Mode == TMaterialAttach::After);
    } else {
        parent = target;
        row = Mode == TMaterialAttach::FirstChild ? 0 : target->ChildCount();
    }
    FModel->InsertAt(parent, row, EditorNode(), nullptr);
    Changed();
}

void TfrmEditMaterials::UpdateNode()
{
    TMaterialItem* node = FocusedNode();
    if (!node)
        return;
    node->Data = EditorNode();
    FModel->Refresh(node);
    Changed();
}

void TfrmEditMaterials::DeleteNode()
{
    TMaterialItem* node = FocusedNode();
    if (!node)
        return;
    if (FReqConfirmOnDel && forms::ShowMessage(QStringLiteral("Удалить материал %1?").arg(node->Data.ATLeft),
                                               forms::MB_YESNO | forms::MB_ICONQUESTION) != forms::IDYES)
        return;
    WaitCursor wait;
    const bool restart = HoldsFindStart(node);
    FModel->Remove(node);
    if (restart)
        FFindNode = FTree.First();
    Changed();
}

bool TfrmEditMaterials::HoldsFindStart(const TMaterialItem* Node) const
{
    return FFindNode && TMaterialTree::IsSelfOrAncestor(Node, FFindNode);
}

bool TfrmEditMaterials::CanDropOn(const TMaterialItem* Target) const
{
    for (const QModelIndex& i : vtMaterials->selectionModel()->selectedRows())
        if (TMaterialTree::IsSelfOrAncestor(FModel->ItemOf(i), Target))
            return false;
    return true;
}

bool TfrmEditMaterials::DropNodes(const std::vector<TMaterialItem*>& Sources, TMaterialItem* Target,
                                  TMaterialAttach Mode, bool Copy)
{
    if (!Target || Sources.empty())
        return false;
    for (const TMaterialItem* s : Sources)
        if (!s || TMaterialTree::IsSelfOrAncestor(s, Target))
            return false;
    // A node whose ancestor goes too goes with it; the others go in tree order.
    std::vector<TMaterialItem*> nodes;
    for (TMaterialItem* n = FTree.First(); n; n = TMaterialTree::Next(n)) {
        if (std::find(Sources.begin(), Sources.end(), n) == Sources.end())
            continue;
        const bool inside = std::any_of(nodes.begin(), nodes.end(),
                                        [n](const TMaterialItem* a) { return TMaterialTree::IsSelfOrAncestor(a, n); });
        if (!inside)
            nodes.push_back(n);
    }
    bool changed = false, restart = false;
    TMaterialItem* last = nullptr; // the node placed last: the next one follows it
    for (TMaterialItem* n : nodes) {
        TMaterialItem* parent = Mode == TMaterialAttach::LastChild ? Target : Target->Parent();
        int row = Target->Index();
        if (Mode == TMaterialAttach::LastChild)
            row = Target->ChildCount();
        else if (Mode == TMaterialAttach::After)
            row = (last ? last->Index() : Target->Index()) + 1;
        if (Copy) {
            // Every copy takes its own source's data, its subtree included.
            last = FModel->InsertAt(parent, row, n->Data, n);
            changed = true;
        } else {
            const bool holds = HoldsFindStart(n);
            if (FModel->MoveTo(n, parent, row)) {
                changed = true;
                restart |= holds;
            }
            last = n;
        }
    }
    if (restart)
        FFindNode = FTree.First();
    if (changed)
        Changed();
    return changed;
}

void TfrmEditMaterials::OpenFind()
{
    FFindText.clear();
    FFindExactly = !FindDlg->WholeWord();
    FindDlg->Execute();
}

void TfrmEditMaterials::FindNext()
{
    const QString text = FindDlg->FindText();
    const bool exactly = FindDlg->WholeWord();
    if (!SameText(text, FFindText) || exactly != FFindExactly)
        FFindNode = FTree.First();
    FFindText = text;
    FFindExactly = exactly;
    TMaterialItem* found = FindMaterial(FFindNode, TrimControls(text), !exactly);
    if (!found) {
        FFindNode = nullptr;
        forms::ShowMessage(QStringLiteral("Поиск завершен."), forms::MB_OK | forms::MB_ICONINFORMATION);
        return;
    }
    FocusNode(found);
    FFindNode = TMaterialTree::Next(found);
    const QRect r = vtMaterials->visualRect(FModel->IndexOf(found));
    if (r.isValid()) {
        // Just below the node; above it where it would cover the fields that show the node.
        const QPoint below = vtMaterials->viewport()->mapToGlobal(r.bottomLeft() + QPoint(0, 1));
        const QRect fields(pnlEditor->mapToGlobal(QPoint(0, 0)), pnlEditor->size());
        QRect frame(below, FindDlg->frameGeometry().size());
        if (frame.intersects(fields))
            frame.moveBottom(vtMaterials->viewport()->mapToGlobal(r.topLeft()).y() - 1);
        FindDlg->move(frame.topLeft());
    }
}

void TfrmEditMaterials::SetStackIndex(std::uint8_t Value)
{
    FStackIndex = Value;
    imgStack->update();
    vtMaterials->viewport()->update();
}

void TfrmEditMaterials::StepStack()
{
    SetStackIndex(std::uint8_t((FStackIndex + 1) % 3));
}

// ---- Opening the library ----

bool SelectMaterial(const QString& WorkDir, QString& Left, QString& Up, QString& Down, QString& Right,
                    std::uint8_t& StackIndex, double& Height, double& Width, int& MaterialsCount, bool ReqConfirmOnDel)
{
    TfrmEditMaterials form;
    form.setWindowTitle(QStringLiteral("Библиотека материалов"));
    form.SetWorkDir(WorkDir);
    form.SetReqConfirmOnDel(ReqConfirmOnDel);
    form.edLeft->setText(Left);
    form.edUp->setText(Up);
    form.edDown->setText(Down);
    form.edRight->setText(Right);
    form.edHeight->SetValue(Height);
    form.edWidth->SetValue(Width);
    form.LoadLibrary(form.LibraryFile());
    form.SetStackIndex(StackIndex);
    const bool ok = form.ShowModal() == forms::mrOk;
    if (ok) {
        Left = form.edLeft->text();
        Up = form.edUp->text();
        Down = form.edDown->text();
        Right = form.edRight->text();
        StackIndex = form.StackIndex();
        Height = form.edHeight->Value();
        Width = form.edWidth->Value();
    }
    MaterialsCount = form.Tree().LeafCount();
    return ok;
}

void EditMaterialsLibrary(const QString& WorkDir, int& MaterialsCount, bool ReqConfirmOnDel)
{
    TfrmEditMaterials form;
    form.Tune(WorkDir, ReqConfirmOnDel);
    form.ShowModal();
    MaterialsCount = form.Tree().LeafCount();
}
