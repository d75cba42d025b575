#include "core/FormatSettings.h"
#include "core/ulxEditPopupMenu.h"
#include "core/ulxGrabSplitter.h"
#include "core/ulxNumericEdit.h"
#include "dimtext/DimAssistant.h"
#include "dimtext/UfrmEditDim.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Menu = TulxEditPopupMenu;

std::vector<bool> Enabled(const Menu& m)
{
    std::vector<bool> r;
    for (auto item : {Menu::siUndo, Menu::siCut, Menu::siCopy, Menu::siPaste, Menu::siDelete, Menu::siSelectAll})
        r.push_back(m.StandardItem(item)->isEnabled());
    return r;
}

TEST(EditPopupMenu, StandardItemsWithTheSystemCaptions)
{
    Menu m;
    QStringList captions;
    for (const QAction* a : m.actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("&Отменить"), QStringLiteral("-"), QStringLiteral("Вы&резать"),
                           QStringLiteral("&Копировать"), QStringLiteral("Вст&авить"), QStringLiteral("&Удалить"),
                           QStringLiteral("-"), QStringLiteral("Выделить &все")}));
}

TEST(EditPopupMenu, EnablingFollowsTheField)
{
    struct Case {
        const char* name;
        const char* text;
        int selStart, selLength;
        bool readOnly, typed;
        std::vector<bool> expected; // undo, cut, copy, paste, delete, select all
    };
    const Case cases[] = {
        {"empty", "", 0, 0, false, false, {false, false, false, true, false, false}},
        {"caret", "abc", 1, 0, false, false, {false, false, false, true, false, true}},
        {"part selected", "abc", 0, 2, false, false, {false, true, true, true, true, true}},
        {"all selected", "abc", 0, 3, false, false, {false, true, true, true, true, false}},
        {"read-only with selection", "abc", 0, 2, true, false, {false, false, true, false, false, true}},
        {"after typing", "abc", 3, 0, false, true, {true, false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        QLineEdit edit;
        edit.setText(QString::fromUtf8(c.text));
        if (c.typed)
            QTest::keyClick(&edit, Qt::Key_X);
        if (c.selLength)
            edit.setSelection(c.selStart, c.selLength);
        else
            edit.setCursorPosition(c.selStart);
        edit.setReadOnly(c.readOnly);
        Menu m;
        m.SetPopupComponent(&edit);
        m.UpdateItems();
        EXPECT_EQ(Enabled(m), c.expected) << c.name;
    }

    Menu m; // without a field the items keep their state
    QLabel label;
    m.StandardItem(Menu::siPaste)->setEnabled(false);
    m.SetPopupComponent(&label);
    EXPECT_EQ(m.Edit(), nullptr);
    m.UpdateItems();
    EXPECT_FALSE(m.StandardItem(Menu::siPaste)->isEnabled());
    m.StandardItem(Menu::siSelectAll)->trigger(); // and the actions do nothing
}

TEST(EditPopupMenu, ActionsWorkOnTheFieldOfTheClick)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("Сталь 45"));
    Menu m;
    m.SetPopupComponent(&combo);
    EXPECT_EQ(m.Edit(), &combo);
    m.StandardItem(Menu::siSelectAll)->trigger();
    EXPECT_EQ(combo.lineEdit()->selectedText(), QStringLiteral("Сталь 45"));
    m.StandardItem(Menu::siCut)->trigger();
    EXPECT_EQ(combo.currentText(), QString());
    m.StandardItem(Menu::siPaste)->trigger();
    EXPECT_EQ(combo.currentText(), QStringLiteral("Сталь 45"));
    combo.lineEdit()->setSelection(0, 6);
    m.StandardItem(Menu::siDelete)->trigger();
    EXPECT_EQ(combo.currentText(), QStringLiteral("45"));

    // A numeric field pastes with its separator mapping.
    const QChar saved = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = u',';
    TulxNumericEdit numeric;
    numeric.selectAll();
    QApplication::clipboard()->setText(QStringLiteral("2.5"));
    m.SetPopupComponent(&numeric);
    m.StandardItem(Menu::siPaste)->trigger();
    EXPECT_EQ(numeric.text(), QStringLiteral("2,5"));
    FormatSettings().DecimalSeparator = saved;
}

TEST(EditPopupMenu, CustomItemsAboveTheStandardOnes)
{
    Menu m;
    int clicks = 0;
    QAction* sender = nullptr;
    TulxMenuItem* item = m.CreateCustomItem(
        QStringLiteral("Диаметр"), QKeySequence(), true, false, [&](QAction* s) { ++clicks, sender = s; }, 1040,
        QStringLiteral("miDiameter"), QStringLiteral("Знак диаметра"));
    EXPECT_EQ(m.actions().size(), 8); // not inserted by itself
    m.insertAction(m.StandardItem(Menu::siUndo), item);
    m.insertAction(m.StandardItem(Menu::siUndo),
                   m.CreateCustomItem(QStringLiteral("Градус"), QKeySequence(), false, true, nullptr, 0,
                                      QStringLiteral("miDegree"), QString()));
    ASSERT_EQ(m.actions().size(), 10);
    EXPECT_EQ(m.actions().front(), item);
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->objectName(), QStringLiteral("miDiameter"));
    EXPECT_EQ(item->statusTip(), QStringLiteral("Знак диаметра"));
    EXPECT_EQ(item->property("helpContext").toInt(), 1040);
    item->setEnabled(true);
    item->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, item);

    m.ClearCustomItems();
    ASSERT_EQ(m.actions().size(), 8);
    EXPECT_EQ(m.actions().front(), m.StandardItem(Menu::siUndo));
}

TEST(EditPopupMenu, ADashCaptionIsAPlainSeparator)
{
    // Qt draws the text of a separator beside its line: a "-" row keeps none.
    Menu m;
    m.insertAction(m.StandardItem(Menu::siUndo),
                   m.CreateCustomItem(QStringLiteral("-"), {}, false, true, nullptr, 0, {}, {}));
    auto* sub = new QMenu(&m);
    sub->addAction(new TulxMenuItem(QStringLiteral("-"), sub));
    sub->addAction(new TulxMenuItem(QStringLiteral("Ra"), sub));
    for (QMenu* menu : {static_cast<QMenu*>(&m), sub})
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                EXPECT_TRUE(a->text().isEmpty()) << a->text().toStdString();
            }
        }
    EXPECT_TRUE(sub->actions().front()->isSeparator());
    EXPECT_FALSE(sub->actions().back()->isSeparator());

    // The dimension editor's insert menus, from their rows.
    for (const int tag : {1, 2, 3}) {
        SCOPED_TRACE(tag);
        const std::span<const TMenuItemRec> rows = InsertItems(tag);
        Menu inserts;
        FillSymbolPopupMenu(inserts, rows, nullptr);
        int separators = 0;
        for (QAction* a : inserts.actions())
            if (a->isSeparator()) {
                ++separators;
                EXPECT_TRUE(a->text().isEmpty());
            }
        EXPECT_EQ(separators, std::count_if(rows.begin(), rows.end(), [](const TMenuItemRec& r) {
                                  return r.Caption == u"-";
                              }) + 2); // and the two of the standard items
    }
}

TEST(EditPopupMenu, AttachedFieldOpensTheMenu)
{
    QLineEdit edit;
    edit.setText(QStringLiteral("abc"));
    edit.setReadOnly(true);
    Menu m;
    m.Attach(&edit);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    Q_EMIT edit.customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(m.PopupComponent(), &edit);
    EXPECT_TRUE(m.isVisible());
    EXPECT_FALSE(m.StandardItem(Menu::siPaste)->isEnabled());
    m.hide();
}

TEST(GrabSplitter, FiveRaisedDotsAlongTheBar)
{
    struct Case {
        Qt::Orientation orientation;
        QSize size;
    };
    for (const Case c : {Case{Qt::Horizontal, QSize(205, 100)}, Case{Qt::Vertical, QSize(100, 205)}}) {
        TSplitter splitter(c.orientation);
        splitter.setHandleWidth(5);
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        splitter.resize(c.size);
        splitter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
        QSplitterHandle* handle = splitter.handle(1);
        const QImage image = handle->grab().toImage();
        const QColor dark = handle->palette().color(QPalette::Dark);
        const QColor light = handle->palette().color(QPalette::Light);
        const bool vertical = c.orientation == Qt::Horizontal;
        const int cx = handle->width() / 2, cy = handle->height() / 2;
        for (int i = -2; i <= 2; ++i) {
            const QPoint dot = vertical ? QPoint(cx - 1, cy + 3 * i) : QPoint(cx + 3 * i, cy - 1);
            EXPECT_EQ(image.pixel(dot), dark.rgb()) << i;
            EXPECT_EQ(image.pixel(dot + QPoint(2, 2)), light.rgb()) << i;
        }
    }
}

} // namespace
