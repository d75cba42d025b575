// The colour picker: its two palette controls and the dialog over them, opened without a host.
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "settings/UfrmSelectColor.h"
#include "settings/ulxAcColorGrid.h"
#include "support/ShownForm.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

QColor Screen(int Aci)
{
    const std::uint32_t c = AciToColor(Aci);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QColor SquareColor(const QFrame* Square)
{
    return Square->palette().color(QPalette::Window);
}

void Mouse(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButtons Held)
{
    QMouseEvent e(Type, QPointF(At), W->mapToGlobal(QPointF(At)),
                  Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &e);
}

void Enter(TfrmSelectColor& Form, const QString& Text)
{
    Form.edColor->setText(Text);
    QTest::keyClick(Form.edColor, Qt::Key_Return);
}

class ColorPicker : public ::testing::Test {
protected:
    void SetUp() override { forms::ClearDialogAnswers(); }
    void TearDown() override { forms::ClearDialogAnswers(); }
};

TEST_F(ColorPicker, OpeningShowsTheColourInEditCellsSquaresAndStatus)
{
    const QPoint none = TCustomAcColorGrid::NoCell;
    struct {
        int color;
        const char16_t* text;
        QPoint palette, main;
        int square; // the colour both squares show
    } cases[] = {
        {256, u"ПоСлою", none, none, 7}, {0, u"ПоБлоку", none, none, 7}, {7, u"7", none, {6, 0}, 7},
        {10, u"10", {0, 4}, none, 10},   {44, u"44", {3, 2}, none, 44},  {255, u"255", none, {14, 0}, 255},
        {300, u"300", none, none, 300}, // outside the palette: no cell, not the cell of its low byte (44)
    };
    for (const auto& c : cases) {
        TfrmSelectColor form;
        form.Open(c.color, true);
        testsupport::ShowForm(form);
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(form.edColor->text(), text) << c.color;
        EXPECT_EQ(form.AcColorGrid1->SelCell(), c.palette) << c.color;
        EXPECT_EQ(form.AcColorLine1->SelCell(), c.main) << c.color;
        EXPECT_EQ(SquareColor(form.spOrgColor), Screen(c.square)) << c.color;
        EXPECT_EQ(SquareColor(form.spNewColor), Screen(c.square)) << c.color;
        EXPECT_EQ(form.sBarPanels[0]->text(), QStringLiteral("Оригинальный: ") + text) << c.color;
        EXPECT_EQ(form.SelColor(), c.color);
    }
}

TEST_F(ColorPicker, EveryPaletteIndexSitsInOneCell)
{
    TAcColorGrid grid;
    std::multiset<int> seen;
    for (int c = 0; c < grid.ColCount(); ++c)
        for (int r = 0; r < grid.RowCount(); ++r)
            seen.insert(grid.CellColor({c, r}));
    for (int i = 10; i <= 249; ++i)
        EXPECT_EQ(seen.count(i), 1u) << i;
    EXPECT_EQ(seen.size(), 240u);
    // The full colours of a hue meet in the middle rows.
    EXPECT_EQ(grid.CellColor({5, 4}), 60);
    EXPECT_EQ(grid.CellColor({5, 5}), 61);
    EXPECT_EQ(grid.CellColor({23, 0}), 248);
    EXPECT_EQ(grid.CellColor({23, 9}), 249);
    EXPECT_EQ(grid.CellSize(), 15);
    TAcColorLine line;
    EXPECT_EQ(line.CellSize(), 24);
    EXPECT_EQ(line.ItemNames().join(u' '), QStringLiteral("1 2 3 4 5 6 7 8 9 250 251 252 253 254 255"));
}

TEST_F(ColorPicker, CellsArePaintedWithTheirColourAndOnePixelApart)
{
    TAcColorGrid grid;
    grid.Colors()->SetBoundaryColor(QColor(1, 2, 3));
    QImage image(grid.size(), QImage::Format_RGB32);
    grid.render(&image);
    for (const QPoint cell : {QPoint(0, 0), QPoint(3, 2), QPoint(23, 9)}) {
        const QRect r = grid.CellRect(cell.x(), cell.y());
        EXPECT_EQ(QColor(image.pixel(r.center())), Screen(grid.CellColor(cell))) << cell.x() << ',' << cell.y();
        EXPECT_EQ(QColor(image.pixel(r.right(), r.center().y())), QColor(1, 2, 3));
        EXPECT_EQ(QColor(image.pixel(r.center().x(), r.bottom())), QColor(1, 2, 3));
    }
}

TEST_F(ColorPicker, SettingTheSameColourAgainStillPlacesTheCell)
{
    TAcColorGrid grid;
    EXPECT_EQ(grid.Colors()->SelectedColor(), 10);
    EXPECT_EQ(grid.SelCell(), TCustomAcColorGrid::NoCell); // created with no selected cell
    grid.Colors()->SetSelectedColor(10);
    EXPECT_EQ(grid.SelCell(), QPoint(0, 4));
    grid.Colors()->SetSelectedColor(256);
    EXPECT_EQ(grid.SelCell(), TCustomAcColorGrid::NoCell);
}

TEST_F(ColorPicker, ClickMovesTheSelectionBetweenPaletteAndMainRow)
{
    TfrmSelectColor form;
    form.Open(7, false);
    testsupport::ShowForm(form);
    ASSERT_EQ(form.AcColorLine1->SelCell(), QPoint(6, 0));
    Mouse(form.AcColorGrid1, QEvent::MouseButtonPress, form.AcColorGrid1->CellRect(3, 2).center(), Qt::LeftButton);
    EXPECT_EQ(form.AcColorGrid1->SelCell(), QPoint(3, 2));
    EXPECT_EQ(form.AcColorLine1->SelCell(), TCustomAcColorGrid::NoCell);
    EXPECT_EQ(form.SelColor(), 44);
    EXPECT_EQ(form.edColor->text(), QStringLiteral("44"));
    EXPECT_EQ(SquareColor(form.spNewColor), Screen(44));
    EXPECT_EQ(SquareColor(form.spOrgColor), Screen(7)); // the opening colour stays

    ASSERT_EQ(forms::ItemsOf(form.AcColorLine1)->PressItem(QStringLiteral("250")), forms::ItemResult::Done);
    EXPECT_EQ(form.AcColorLine1->SelCell(), QPoint(9, 0));
    EXPECT_EQ(form.AcColorGrid1->SelCell(), TCustomAcColorGrid::NoCell);
    EXPECT_EQ(form.SelColor(), 250);
    EXPECT_EQ(forms::ItemsOf(form.AcColorGrid1)->PressItem(QStringLiteral("5")), forms::ItemResult::NoItem);
}

TEST_F(ColorPicker, MouseOverACellShowsItsNumberAndRgb)
{
    TfrmSelectColor form;
    form.Open(7, true);
    testsupport::ShowForm(form);
    Mouse(form.AcColorGrid1, QEvent::MouseMove, form.AcColorGrid1->CellRect(0, 0).center(), Qt::NoButton);
    EXPECT_EQ(form.AcColorGrid1->Cell(), QPoint(0, 0));
    const QColor c = Screen(18);
    EXPECT_EQ(form.sBarPanels[1]->text(), QStringLiteral("Текущий: 18"));
    EXPECT_EQ(form.sBarPanels[2]->text(), QStringLiteral("RGB: %1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue()));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form.AcColorGrid1, &leave);
    EXPECT_EQ(form.AcColorGrid1->Cell(), TCustomAcColorGrid::NoCell);
    EXPECT_TRUE(form.sBarPanels[1]->text().isEmpty());
    EXPECT_TRUE(form.sBarPanels[2]->text().isEmpty());
}

TEST_F(ColorPicker, DragOutWithTheButtonHeldFindsNoCell)
{
    TAcColorGrid grid;
    Mouse(&grid, QEvent::MouseButtonPress, grid.CellRect(2, 3).center(), Qt::LeftButton);
    ASSERT_EQ(grid.Colors()->SelectedColor(), grid.CellColor({2, 3}));
    Mouse(&grid, QEvent::MouseMove, grid.CellRect(2, 3).center(), Qt::LeftButton);
    const int current = grid.Colors()->CurrentColor();
    // Left of it, above it, beyond it, with one coordinate inside only.
    for (const QPoint p : {QPoint(-1, 20), QPoint(20, -1), QPoint(-7, -7), QPoint(360, 20), QPoint(20, 150),
                           QPoint(-200, 75), QPoint(400, 400)}) {
        EXPECT_EQ(grid.CellAtPoint(p.x(), p.y()), TCustomAcColorGrid::NoCell) << p.x() << ',' << p.y();
        Mouse(&grid, QEvent::MouseMove, p, Qt::LeftButton);
        EXPECT_EQ(grid.Cell(), TCustomAcColorGrid::NoCell);
        EXPECT_EQ(grid.Colors()->CurrentColor(), current);
        Mouse(&grid, QEvent::MouseButtonPress, p, Qt::LeftButton);
        EXPECT_EQ(grid.SelCell(), QPoint(2, 3));
    }
    TAcColorLine line;
    EXPECT_EQ(line.CellAtPoint(30, 23), QPoint(1, 0));
    EXPECT_EQ(line.CellAtPoint(30, 24), TCustomAcColorGrid::NoCell);
    EXPECT_EQ(line.CellAtPoint(-1, 5), TCustomAcColorGrid::NoCell);
}

TEST_F(ColorPicker, ByLayerAndByBlockOnlyWhenAllowed)
{
    TfrmSelectColor narrow;
    narrow.Open(5, false);
    testsupport::ShowForm(narrow);
    EXPECT_FALSE(narrow.btnByLayer->isEnabled());
    EXPECT_FALSE(narrow.btnByBlock->isEnabled());
    // Without them only a palette number is read; any other text shows the chosen colour again.
    struct {
        const char16_t* typed;
        int color; // after Enter, starting from 5
    } typed[] = {{u"ПоСлою", 5}, {u"ПоБлоку", 5}, {u"0", 5}, {u"256", 5}, {u"abc", 5}, {u"44", 44}, {u" 3 ", 3},
                 {u"255", 255}, {u"1", 1}};
    for (const auto& t : typed) {
        narrow.Open(5, false);
        Enter(narrow, QString::fromUtf16(t.typed));
        EXPECT_EQ(narrow.SelColor(), t.color) << QString::fromUtf16(t.typed).toStdString();
        EXPECT_EQ(narrow.edColor->text(), QString::number(t.color));
        EXPECT_EQ(narrow.ModalResult(), forms::mrNone);
    }

    TfrmSelectColor wide;
    wide.Open(5, true);
    testsupport::ShowForm(wide);
    ASSERT_TRUE(wide.btnByLayer->isEnabled());
    wide.btnByLayer->click();
    EXPECT_EQ(wide.SelColor(), 256);
    EXPECT_EQ(wide.edColor->text(), QStringLiteral("ПоСлою"));
    EXPECT_EQ(wide.AcColorLine1->SelCell(), TCustomAcColorGrid::NoCell);
    wide.btnByBlock->click();
    EXPECT_EQ(wide.SelColor(), 0);
    EXPECT_EQ(wide.edColor->text(), QStringLiteral("ПоБлоку"));
    EXPECT_EQ(SquareColor(wide.spNewColor), Screen(7));
}

TEST_F(ColorPicker, EnterReadsTheTypedColourAndNeverCloses)
{
    struct {
        const char16_t* typed;
        int color; // after Enter, starting from 44
        const char16_t* shown;
    } cases[] = {
        {u"ПоБлоку", 0, u"ПоБлоку"}, {u"byblock", 0, u"ПоБлоку"}, {u"ByLayer", 256, u"ПоСлою"},
        {u"пОсЛоЮ", 256, u"ПоСлою"}, {u"abc", 7, u"7"},           {u"300", 44, u"44"},
        {u"-1", 44, u"44"},          {u"256", 256, u"ПоСлою"},    {u"120", 120, u"120"},
    };
    for (const auto& c : cases) {
        TfrmSelectColor form;
        form.Open(44, true);
        testsupport::ShowForm(form);
        Enter(form, QString::fromUtf16(c.typed));
        EXPECT_EQ(form.SelColor(), c.color) << QString::fromUtf16(c.typed).toStdString();
        EXPECT_EQ(form.edColor->text(), QString::fromUtf16(c.shown));
        EXPECT_EQ(form.ModalResult(), forms::mrNone);
        if (c.color == 0 || c.color == 256) {
            EXPECT_EQ(form.AcColorGrid1->SelCell(), TCustomAcColorGrid::NoCell);
            EXPECT_EQ(form.AcColorLine1->SelCell(), TCustomAcColorGrid::NoCell);
        }
    }
}

TEST_F(ColorPicker, SelectAcColorGivesTheColourOnlyOnOk)
{
    struct {
        std::vector<forms::DialogAnswer> answers;
        bool ok;
        int color;
        bool extended = true; // ByLayer and ByBlock allowed
    } cases[] = {
        {{{{}, QStringLiteral("AcColorGrid1[44]")}, {{}, QStringLiteral("btnOk")}}, true, 44},
        {{{{}, QStringLiteral("AcColorLine1[3]")}, {{}, QStringLiteral("btnOk")}}, true, 3},
        {{{{}, QStringLiteral("btnByLayer")}, {{}, QStringLiteral("btnOk")}}, true, 256},
        {{{{}, QStringLiteral("btnOk")}}, true, 12},
        {{{{}, QStringLiteral("AcColorGrid1[44]")}, {{}, QStringLiteral("btnCancel")}}, false, 12},
        {{{{}, QStringLiteral("AcColorGrid1[44]")}, {.verb = forms::DialogAnswer::Close}}, false, 12},
        // A number typed and OK pressed without Enter: taken, also where the layer table opens it.
        {{{{{QStringLiteral("edColor"), QStringLiteral("3")}}, QStringLiteral("btnOk")}}, true, 3, false},
        {{{{{QStringLiteral("edColor"), QStringLiteral("3")}}, QStringLiteral("btnOk")}}, true, 3},
        {{{{{QStringLiteral("edColor"), QStringLiteral("ПоБлоку")}}, QStringLiteral("btnOk")}}, true, 0},
        {{{{{QStringLiteral("edColor"), QStringLiteral("ПоБлоку")}}, QStringLiteral("btnOk")}}, true, 12, false},
        {{{{{QStringLiteral("edColor"), QStringLiteral("300")}}, QStringLiteral("btnOk")}}, true, 12, false},
        {{{{{QStringLiteral("edColor"), QStringLiteral("3")}}, QStringLiteral("btnCancel")}}, false, 12, false},
    };
    for (auto& c : cases) {
        for (auto& a : c.answers)
            forms::QueueDialogAnswer(a);
        int color = 12;
        EXPECT_EQ(SelectAcColor(QStringLiteral("Выбор цвета"), c.extended, color), c.ok);
        EXPECT_EQ(color, c.color);
        EXPECT_FALSE(forms::HasDialogAnswer());
    }
    // Without ByLayer and ByBlock their buttons cannot be pressed.
    forms::QueueDialogAnswer({{}, QStringLiteral("btnByLayer")});
    int color = 12;
    EXPECT_THROW(SelectAcColor(QStringLiteral("Выбор цвета"), false, color), automation::Exception);
    EXPECT_EQ(color, 12);
    forms::ClearDialogAnswers();
}

} // namespace
