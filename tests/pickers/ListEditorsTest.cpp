// The name/value list, string list and dimension-spaces editors.
#include "automation/Automation.h"
#include "core/VeldorOptions.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "settings/UfrmEditDimSpaces.h"
#include "settings/UfrmEditList.h"
#include "settings/UfrmEditNameValueList.h"
#include "settings/ulxDrawGrid.h"

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using forms::DialogAnswer;

class ListEditors : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::ClearDialogAnswers();
        forms::ClearMessageLog();
        forms::SetMessageResponder([this](const forms::MessageRecord&) { return answer; });
    }
    void TearDown() override
    {
        forms::SetMessageResponder({});
        forms::ClearDialogAnswers();
        delete VeldorOpt;
        VeldorOpt = nullptr;
    }
    static QString LastMessage() { return forms::MessageLog().empty() ? QString() : forms::MessageLog().back().text; }
    int answer = forms::IDYES;
    QTemporaryDir dir;
};

const QStringList Pairs = {QStringLiteral("center=осевая"), QStringLiteral("dashed=штриховая"),
                           QStringLiteral("hidden=невидимая")};

TEST_F(ListEditors, NameValueCellsEditNameOrValue)
{
    TfrmEditNameValueList form;
    form.Open(QStringLiteral("Английский"), QStringLiteral("Русский"), Pairs, 50);
    EXPECT_EQ(form.HelpContext(), 50);
    const QAbstractItemModel* m = form.dgNameValueList->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Английский"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Русский"));
    EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("dashed"));
    EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("штриховая"));
    forms::ItemControl* cells = forms::ItemsOf(form.dgNameValueList);
    cells->SetItemValue(QStringLiteral("1,0"), QStringLiteral("dash")); // a rename keeps the value
    cells->SetItemValue(QStringLiteral("2,1"), QStringLiteral("скрытая"));
    EXPECT_EQ(form.List(), QStringList({QStringLiteral("center=осевая"), QStringLiteral("dash=штриховая"),
                                        QStringLiteral("hidden=скрытая")}));
    // "=" and the other forbidden characters are refused with the name message; the old text stays.
    cells->SetItemValue(QStringLiteral("0,0"), QStringLiteral("a=b"));
    cells->SetItemValue(QStringLiteral("0,1"), QString());
    EXPECT_EQ(form.List()[0], QStringLiteral("center=осевая"));
    ASSERT_EQ(forms::MessageLog().size(), 2u);
    EXPECT_TRUE(forms::MessageLog()[0].text.contains(QStringLiteral("Допустимое имя слоя: ab")));
}

TEST_F(ListEditors, NameValueAddAndDelete)
{
    VeldorOpt = new TVeldorOpt(dir.filePath(QStringLiteral("Veldor.ini")));
    TfrmEditNameValueList form;
    form.Open(QStringLiteral("A"), QStringLiteral("B"), {QStringLiteral("x=1")}, 80);
    form.AddRow(); // no current row: appended
    form.AddRow();
    EXPECT_EQ(form.List(),
              QStringList({QStringLiteral("x=1"), QStringLiteral("New=Новый"), QStringLiteral("New=Новый")}));
    form.dgNameValueList->SetCurrentCell(0, 1);
    form.AddRow(); // before the current line
    EXPECT_EQ(form.List()[0], QStringLiteral("New=Новый"));
    EXPECT_EQ(form.List()[1], QStringLiteral("x=1"));
    EXPECT_EQ(form.dgNameValueList->RowCount(), 4);

    form.dgNameValueList->SetCurrentCell(1, 0);
    answer = forms::IDNO;
    form.DeleteRow();
    EXPECT_EQ(LastMessage(), QStringLiteral("Удалить запись x=1?"));
    EXPECT_EQ(form.List().size(), 4);
    answer = forms::IDYES;
    form.DeleteRow();
    EXPECT_EQ(form.List().size(), 3);
    EXPECT_FALSE(form.List().contains(QStringLiteral("x=1")));
    VeldorOpt->RequestConfirmOnDel = false;
    forms::ClearMessageLog();
    form.dgNameValueList->SetCurrentCell(0, 0);
    form.DeleteRow();
    form.dgNameValueList->SetCurrentCell(0, 0);
    form.DeleteRow();
    EXPECT_TRUE(forms::MessageLog().empty());
    // The last line stays, through the menu as the user deletes.
    form.dgNameValueList->SetCurrentCell(0, 0);
    form.miDelete->trigger();
    EXPECT_EQ(LastMessage(), QStringLiteral("Должна быть хотя бы одна запись!"));
    EXPECT_EQ(form.List(), QStringList{QStringLiteral("New=Новый")});
}

TEST_F(ListEditors, NameValueListIsWrittenOnlyOnOk)
{
    for (const bool ok : {false, true}) {
        forms::QueueDialogAnswer({{}, QStringLiteral("miAdd")});
        forms::QueueDialogAnswer({{{QStringLiteral("dgNameValueList[3,1]"), QStringLiteral("новая")}},
                                  ok ? QStringLiteral("btnOk") : QStringLiteral("btnCancel")});
        QStringList list = Pairs;
        EXPECT_EQ(EditNameValueList(QStringLiteral("Соответствие типов линий"), QStringLiteral("Английский"),
                                    QStringLiteral("Русский"), list, 50),
                  ok);
        EXPECT_EQ(list, ok ? Pairs + QStringList{QStringLiteral("New=новая")} : Pairs);
    }
    forms::ClearHelpLog();
    forms::QueueDialogAnswer({{}, QStringLiteral("btnHelp")});
    forms::QueueDialogAnswer({{}, QStringLiteral("btnCancel")});
    QStringList list = Pairs;
    EditNameValueList(QString(), QString(), QString(), list, 80);
    ASSERT_EQ(forms::HelpLog().size(), 1u);
    EXPECT_EQ(forms::HelpLog()[0].context, 80);
}

TEST_F(ListEditors, NameValueColumnsStayEquallyWide)
{
    TfrmEditNameValueList form;
    form.Open(QStringLiteral("A"), QStringLiteral("B"), Pairs, 0);
    for (const QSize size : {QSize(322, 354), QSize(500, 400), QSize(301, 300)}) {
        form.resize(size);
        QImage image(form.size(), QImage::Format_RGB32);
        form.render(&image); // lays the hidden form out
        const int w0 = form.dgNameValueList->columnWidth(0), w1 = form.dgNameValueList->columnWidth(1);
        EXPECT_LE(std::abs(w0 - w1), 1) << size.width();
        EXPECT_EQ(w0 + w1, form.dgNameValueList->viewport()->width() - 2) << size.width();
        EXPECT_EQ(form.dgNameValueList->width(), size.width() - 17);
    }
}

TEST_F(ListEditors, StringListButtons)
{
    TfrmEditList form;
    form.Open({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(form.lbList->currentRow(), 0);
    EXPECT_EQ(form.edItem->text(), QStringLiteral("a"));
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList lines;
        int current;
    } steps[] = {
        {"select c", [&] { form.lbList->setCurrentRow(2); }, {"a", "b", "c"}, 2},
        {"replace",
         [&] {
             form.edItem->setText(QStringLiteral("C"));
             form.btnReplace->click();
         },
         {"a", "b", "C"},
         2},
        {"add before the selected",
         [&] {
             form.edItem->setText(QStringLiteral("x"));
             form.btnAdd->click();
         },
         {"a", "b", "x", "C"},
         3},
        {"up", [&] { form.btnUp->click(); }, {"a", "b", "C", "x"}, 2},
        {"down", [&] { form.btnDown->click(); }, {"a", "b", "x", "C"}, 3},
        {"down at the end", [&] { form.btnDown->click(); }, {"a", "b", "x", "C"}, 3},
        {"add with an empty edit",
         [&] {
             form.edItem->clear();
             form.btnAdd->click();
         },
         {"a", "b", "x", "C"},
         3},
        {"replace with an empty edit", [&] { form.btnReplace->click(); }, {"a", "b", "x", "C"}, 3},
        {"first up",
         [&] {
             form.lbList->setCurrentRow(0);
             form.btnUp->click();
         },
         {"a", "b", "x", "C"},
         0},
        {"delete", [&] { form.btnDelete->click(); }, {"b", "x", "C"}, 0},
        {"add with no selection appends",
         [&] {
             form.lbList->setCurrentRow(-1);
             form.edItem->setText(QStringLiteral("z"));
             form.btnAdd->click();
         },
         {"b", "x", "C", "z"},
         -1},
        {"delete without a selection", [&] { form.btnDelete->click(); }, {"b", "x", "C", "z"}, -1},
        {"delete every line",
         [&] {
             for (int i = 0; i < 4; ++i) {
                 form.lbList->setCurrentRow(0);
                 form.btnDelete->click();
             }
         },
         {},
         -1},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(form.Lines(), s.lines) << s.what;
        EXPECT_EQ(form.lbList->currentRow(), s.current) << s.what;
    }
}

TEST_F(ListEditors, StringListIsWrittenOnlyOnOk)
{
    for (const bool ok : {false, true}) {
        forms::QueueDialogAnswer({{{QStringLiteral("edItem"), QStringLiteral("новая")}}, QStringLiteral("btnAdd")});
        forms::QueueDialogAnswer({{}, ok ? QStringLiteral("btnOk") : QStringLiteral("btnCancel")});
        QStringList list = {QStringLiteral("a")};
        EXPECT_EQ(EditStringList(QStringLiteral("Содержание"), list), ok);
        EXPECT_EQ(list,
                  ok ? QStringList({QStringLiteral("новая"), QStringLiteral("a")}) : QStringList{QStringLiteral("a")});
    }
    QStringList empty;
    forms::QueueDialogAnswer({{{QStringLiteral("edItem"), QStringLiteral("x")}}, QStringLiteral("btnAdd")});
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    EXPECT_TRUE(EditStringList(QString(), empty));
    EXPECT_EQ(empty, QStringList{QStringLiteral("x")});
}

// Whether the slot shows red.
bool Red(const TfrmEditDimSpaces& Form, int Slot)
{
    const QImage image = Form.imSpaces->pixmap().toImage();
    return QColor(image.pixel(TSpacesPicture::Slots()[Slot].center())) == QColor(Qt::red);
}

TEST_F(ListEditors, SpacesSlotsFlipTheirBits)
{
    TfrmEditDimSpaces form;
    form.Open(129);
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(Red(form, slot), slot == 0 || slot == 7) << slot;
    struct {
        int slot;
        int spaces; // after the click, from 0
    } cases[] = {{0, 0x80}, {7, 0x01}, {1, 0x40}, {4, 0x08}};
    for (const auto& c : cases) {
        form.Open(0);
        const QPoint at = TSpacesPicture::Slots()[c.slot].center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), form.imSpaces->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.imSpaces, &press);
        EXPECT_EQ(form.Spaces(), c.spaces) << c.slot;
        EXPECT_TRUE(Red(form, c.slot));
        QCoreApplication::sendEvent(form.imSpaces, &press); // flips back
        EXPECT_EQ(form.Spaces(), 0);
        EXPECT_FALSE(Red(form, c.slot));
    }
    // A press between the slots does nothing. Each slot holds its left and top edges, not its right
    // and bottom ones (left, top, right, bottom).
    EXPECT_EQ(TSpacesPicture::SlotAt({60, 20}), -1);
    const int rects[8][4] = {{40, 12, 48, 30},   {75, 12, 82, 30},   {134, 12, 143, 30}, {169, 12, 176, 30},
                             {220, 12, 228, 30}, {255, 12, 263, 30}, {299, 12, 307, 30}, {351, 1, 359, 20}};
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        const auto [l, t, r, b] = rects[j];
        EXPECT_EQ(TSpacesPicture::SlotAt({l, t}), j);
        EXPECT_EQ(TSpacesPicture::SlotAt({r - 1, b - 1}), j);
        EXPECT_EQ(TSpacesPicture::SlotAt({r, t}), -1);
        EXPECT_EQ(TSpacesPicture::SlotAt({l, b}), -1);
        EXPECT_EQ(TSpacesPicture::SlotAt({l - 1, t}), -1);
    }
}

TEST_F(ListEditors, SpacesAreGivenOnlyOnOk)
{
    for (const bool ok : {false, true}) {
        forms::QueueDialogAnswer({{}, QStringLiteral("imSpaces[0]")});
        forms::QueueDialogAnswer({{}, QStringLiteral("imSpaces[7]")});
        forms::QueueDialogAnswer({{}, ok ? QStringLiteral("btnOk") : QStringLiteral("btnCancel")});
        std::uint8_t spaces = 189;
        EXPECT_EQ(EditDimSpaces(spaces), ok);
        EXPECT_EQ(spaces, ok ? 189 ^ 0x81 : 189);
    }
    // OK is not the default button: an answer without a button finds none.
    forms::QueueDialogAnswer({{}, QString()});
    std::uint8_t spaces = 0;
    EXPECT_THROW(EditDimSpaces(spaces), automation::Exception);
    forms::ClearDialogAnswers();
}

} // namespace
