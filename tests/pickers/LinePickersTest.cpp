// The line-type picker over the session's LIN files, and the line-weight picker with its samples.
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "settings/UfrmSelectLT.h"
#include "settings/UfrmSelectLW.h"
#include "settings/ulxAcLWBox.h"
#include "support/HostSession.h"
#include "support/ShownForm.h"

#include <QImage>
#include <QLabel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class LineTypePicker : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        forms::ClearDialogAnswers();
    }
    void TearDown() override
    {
        forms::ClearDialogAnswers();
        HostSession::TearDown();
    }
    // The row of a listed line type in a list with Fixed rows before the line types.
    static int RowOf(const char* Name, int Fixed)
    {
        return AcLineTypes->GetLineTypeIndex(QString::fromLatin1(Name)) + Fixed;
    }
};

TEST_F(LineTypePicker, RowsWithAndWithoutByBlockAndByLayer)
{
    const int n = AcLineTypes->Count();
    ASSERT_GT(n, 3);
    TfrmSelectLT narrow;
    narrow.Open(QStringLiteral("HIDDEN"), false);
    testsupport::ShowForm(narrow);
    EXPECT_EQ(narrow.RowCount(), n + 1);
    EXPECT_EQ(narrow.RowName(0), QStringLiteral("CONTINUOUS"));
    EXPECT_EQ(narrow.lvLineTypes->model()->index(0, 1).data().toString(), QStringLiteral("Непрерывная"));
    EXPECT_EQ(narrow.RowName(1), AcLineTypes->GetLineType(0).Name());
    EXPECT_EQ(narrow.lvLineTypes->model()->index(n, 1).data().toString(),
              AcLineTypes->GetLineType(n - 1).Description());

    TfrmSelectLT wide;
    wide.Open(QStringLiteral("HIDDEN"), true);
    testsupport::ShowForm(wide);
    EXPECT_EQ(wide.RowCount(), n + 3);
    EXPECT_EQ(wide.RowName(0), QStringLiteral("ПоБлоку"));
    EXPECT_EQ(wide.RowName(1), QStringLiteral("ПоСлою"));
    EXPECT_EQ(wide.RowName(2), QStringLiteral("CONTINUOUS"));
    EXPECT_TRUE(wide.lvLineTypes->model()->index(1, 1).data().toString().isEmpty());
    EXPECT_EQ(wide.RowName(3), AcLineTypes->GetLineType(0).Name());
    EXPECT_EQ(wide.lvLineTypes->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Тип линии"));
    EXPECT_EQ(wide.lvLineTypes->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Описание"));
}

TEST_F(LineTypePicker, OpeningSelectsTheRowOfTheName)
{
    struct {
        const char16_t* name;
        bool extended;
        int row;            // -1: the row of HIDDEN
        const char16_t* ok; // what OK gives back
    } cases[] = {
        {u"ПоСлою", true, 1, u"ПоСлою"},         {u"ByLayer", true, 1, u"ПоСлою"},
        {u"bylayer", true, 1, u"ПоСлою"},        {u"ByBlock", true, 0, u"ПоБлоку"},
        {u"поблоку", true, 0, u"ПоБлоку"},       {u"Непрерывная", true, 2, u"CONTINUOUS"},
        {u"continuous", true, 2, u"CONTINUOUS"}, {u"unknown", true, 0, u"ПоБлоку"},
        {u"hidden", true, -1, u"HIDDEN"},        {u"ByLayer", false, 0, u"CONTINUOUS"},
        {u"ПоБлоку", false, 0, u"CONTINUOUS"},   {u"unknown", false, 0, u"CONTINUOUS"},
        {u"hidden", false, -1, u"HIDDEN"},       {u"", false, 0, u"CONTINUOUS"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        const int row = c.row >= 0 ? c.row : RowOf("HIDDEN", c.extended ? 3 : 1);
        TfrmSelectLT form;
        form.Open(name, c.extended);
        testsupport::ShowForm(form);
        EXPECT_EQ(form.SelectedRow(), row) << name.toStdString() << ' ' << c.extended;
        EXPECT_EQ(form.lvLineTypes->currentIndex().row(), row);

        forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
        QString picked = name;
        EXPECT_TRUE(SelectLineType(QStringLiteral("Выбор типа линии"), c.extended, picked));
        EXPECT_EQ(picked, QString::fromUtf16(c.ok)) << name.toStdString();
    }
}

TEST_F(LineTypePicker, GivesTheChosenRowOnlyOnOk)
{
    forms::QueueDialogAnswer({{}, QStringLiteral("lvLineTypes[PHANTOM]")});
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    QString name = QStringLiteral("ByLayer");
    EXPECT_TRUE(SelectLineType(QStringLiteral("Выбор типа линии"), true, name));
    EXPECT_EQ(name, QStringLiteral("PHANTOM"));

    for (const auto verb : {forms::DialogAnswer::Press, forms::DialogAnswer::Close}) {
        forms::QueueDialogAnswer({{}, QStringLiteral("lvLineTypes[ПоБлоку]")});
        forms::QueueDialogAnswer(
            {{}, verb == forms::DialogAnswer::Press ? QStringLiteral("btnCancel") : QString(), verb});
        EXPECT_FALSE(SelectLineType(QStringLiteral("Выбор типа линии"), true, name));
        EXPECT_EQ(name, QStringLiteral("PHANTOM"));
    }
    EXPECT_FALSE(forms::HasDialogAnswer());
}

TEST_F(LineTypePicker, HelpOpensItsTopic)
{
    forms::ClearHelpLog();
    forms::QueueDialogAnswer({{}, QStringLiteral("btnHelp")});
    forms::QueueDialogAnswer({{}, QStringLiteral("btnCancel")});
    QString name = QStringLiteral("CENTER");
    EXPECT_FALSE(SelectLineType(QStringLiteral("Выбор типа линии"), false, name));
    ASSERT_EQ(forms::HelpLog().size(), 1u);
    EXPECT_EQ(forms::HelpLog()[0].context, 22);
}

// Before any connection the line-type list is empty: a plain name cannot be placed.
TEST(LineTypePickerUnconnected, EmptyListRaisesForAPlainName)
{
    TAcLineTypes* const filled = AcLineTypes;
    AcLineTypes = new TAcLineTypes;
    forms::ClearDialogAnswers();
    QString name = QStringLiteral("CENTER");
    try {
        SelectLineType(QStringLiteral("Выбор типа линии"), true, name);
        ADD_FAILURE() << "no error";
    } catch (const automation::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Список типов линий пуст!"));
    }
    EXPECT_EQ(name, QStringLiteral("CENTER"));
    // Special names need no list.
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    name = QStringLiteral("ByLayer");
    EXPECT_TRUE(SelectLineType(QStringLiteral("Выбор типа линии"), true, name));
    EXPECT_EQ(name, QStringLiteral("ПоСлою"));
    delete AcLineTypes;
    AcLineTypes = filled;
}

// ---- Line weights ----

TEST(LineWeightPicker, RowsOfTheShortAndTheExtendedList)
{
    TulxAcLWBox box;
    EXPECT_TRUE(box.Extended());
    EXPECT_EQ(box.count(), 27);
    EXPECT_EQ(box.AcLineWeight(), 25);
    EXPECT_EQ(box.item(26)->text(), QStringLiteral("ByLayer"));
    box.SetExtended(false);
    EXPECT_EQ(box.count(), 25);
    EXPECT_EQ(box.item(24)->text(), QStringLiteral("Default"));
    EXPECT_EQ(box.AcLineWeight(), 25);
    box.SetAcLineWeight(-1); // no such row: nothing changes
    EXPECT_EQ(box.AcLineWeight(), 25);
    box.SetAcLineWeight(211);
    EXPECT_EQ(box.currentRow(), 23);
}

TEST(LineWeightPicker, OpeningTable)
{
    struct {
        int weight;
        bool extended;
        int row;
        const char* org; // the text after "Исходный: " and "Новый: "
    } cases[] = {
        {50, false, 11, "0.50 mm"}, {-1, false, 24, "ByLayer"}, {-2, false, 24, "ByBlock"}, {-1, true, 26, "ByLayer"},
        {-2, true, 25, "ByBlock"},  {-3, true, 24, "Default"},  {7, true, 24, ""},          {0, false, 0, "0.00 mm"},
    };
    for (const auto& c : cases) {
        TfrmSelectLW form;
        form.Open(QStringLiteral("Выберите вес линии:"), c.extended, c.weight);
        testsupport::ShowForm(form);
        EXPECT_EQ(form.lbLineWeight->currentRow(), c.row) << c.weight << ' ' << c.extended;
        EXPECT_EQ(form.lblPrompt->text(), QStringLiteral("Выберите вес линии:"));
        EXPECT_EQ(form.lblOrgWeight->text(), QStringLiteral("Исходный: ") + QLatin1StringView(c.org));
        EXPECT_EQ(form.lblNewWeight->text(), QStringLiteral("Новый: ") + QLatin1StringView(c.org));
        EXPECT_EQ(form.lbLineWeight->count(), c.extended ? 27 : 25);
        // OK untouched: the weight opened with, or Default when it is no row.
        forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
        int weight = c.weight;
        EXPECT_TRUE(
            SelectLineWeight(QStringLiteral("Вес линии"), QStringLiteral("Выберите вес линии:"), c.extended, weight));
        EXPECT_EQ(weight, TulxAcLWBox::RowWeight(c.row));
    }
}

TEST(LineWeightPicker, ChoiceFollowsTheSelectionAndIsGivenOnlyOnOk)
{
    TfrmSelectLW form;
    form.Open(QString(), true, 25);
    testsupport::ShowForm(form);
    form.lbLineWeight->setCurrentRow(13);
    EXPECT_EQ(form.NewWeight(), 60);
    EXPECT_EQ(form.lblNewWeight->text(), QStringLiteral("Новый: 0.60 mm"));
    EXPECT_EQ(form.lblOrgWeight->text(), QStringLiteral("Исходный: 0.25 mm"));

    forms::QueueDialogAnswer({{{QStringLiteral("lbLineWeight"), QStringLiteral("1.00 mm")}}, QStringLiteral("btnOk")});
    int weight = 25;
    EXPECT_TRUE(SelectLineWeight(QStringLiteral("Вес линии"), QString(), false, weight));
    EXPECT_EQ(weight, 100);
    forms::QueueDialogAnswer({{{QStringLiteral("lbLineWeight"), QStringLiteral("ByBlock")}}, QStringLiteral("btnOk")});
    EXPECT_THROW(SelectLineWeight(QStringLiteral("Вес линии"), QString(), false, weight), automation::Exception);
    forms::ClearDialogAnswers();
    forms::QueueDialogAnswer(
        {{{QStringLiteral("lbLineWeight"), QStringLiteral("ByBlock")}}, QStringLiteral("btnCancel")});
    EXPECT_FALSE(SelectLineWeight(QStringLiteral("Вес линии"), QString(), true, weight));
    EXPECT_EQ(weight, 100);
}

// The dark rows of the sample of a painted row, counted in the middle of the sample.
int SampleRows(TulxAcLWBox& Box, int Row)
{
    Box.resize(209, 27 * TulxAcLWBox::ItemHeight + 8);
    Box.setCurrentRow(Row == 0 ? 1 : 0);
    QImage image(Box.size(), QImage::Format_RGB32);
    Box.render(&image); // lays the hidden list out first
    const QRect r = Box.visualItemRect(Box.item(Row)).translated(Box.viewport()->pos());
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        dark += qGray(image.pixel(r.left() + 2 * r.height(), y)) < 100;
    return dark;
}

TEST(LineWeightPicker, SamplesGrowWithTheWeight)
{
    TulxAcLWBox box;
    EXPECT_EQ(SampleRows(box, 0), 1);   // 0.00 mm
    EXPECT_EQ(SampleRows(box, 6), 1);   // 0.20 mm
    EXPECT_EQ(SampleRows(box, 7), 2);   // 0.25 mm
    EXPECT_EQ(SampleRows(box, 23), 10); // 2.11 mm
    EXPECT_EQ(SampleRows(box, 25), 1);  // ByBlock
    box.SetByLayerLineWeight(211);
    EXPECT_EQ(SampleRows(box, 26), 10);
    box.SetDefaultLineWeight(0);
    EXPECT_EQ(SampleRows(box, 24), 1);
}

} // namespace
