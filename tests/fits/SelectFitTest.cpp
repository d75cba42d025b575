// The fit selection dialog over the generated database: list filling, clicks, the size field, the kind
// buttons, the number formats and what OK returns.

#include "core/FormatSettings.h"
#include "dimtext/UfrmSelFit.h"
#include "fits/FitsFile.h"
#include "support/ShownForm.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Row IDs of a class in the generated database.
std::pair<int, int> ClassIds(const QString& dev, int grade)
{
    const bool hole = dev.front().isUpper();
    db::Connection c;
    c.Open(FitsFile());
    db::Statement q(c, QStringLiteral("SELECT d.ID, g.ID FROM tb%1Dev d JOIN tb%1Grade g ON g.DevID = d.ID "
                                      "WHERE d.Deviation = :dev AND g.Grade = :grade")
                           .arg(hole ? QStringLiteral("Hole") : QStringLiteral("Shaft")));
    q.Bind(QStringLiteral(":dev"), dev);
    q.Bind(QStringLiteral(":grade"), grade);
    EXPECT_TRUE(q.Step()) << dev.toStdString() << grade;
    return {q.Column(0).toInt(), q.Column(1).toInt()};
}

TFitRec Fit(const QString& hole, int holeGrade, const QString& shaft, int shaftGrade, double value,
            unsigned precision = 0)
{
    TFitRec f;
    f.Value = value;
    f.Precision = precision;
    f.Kind = fkAsm;
    std::tie(f.HoleDevID, f.HoleGradeID) = ClassIds(hole, holeGrade);
    std::tie(f.ShaftDevID, f.ShaftGradeID) = ClassIds(shaft, shaftGrade);
    return f;
}

// A click on the item with that text.
void Select(QListWidget* list, const char* text)
{
    const auto items = list->findItems(QLatin1String(text), Qt::MatchExactly);
    ASSERT_FALSE(items.isEmpty()) << text;
    list->setCurrentItem(items.front());
}

class SelectFitDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dmFits = new TdmFits;
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        forms::ClearDialogAnswers();
    }
    void TearDown() override
    {
        delete dmFits;
        dmFits = nullptr;
        FormatSettings() = saved;
        forms::ClearDialogAnswers();
    }
    static void Enter(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    TFormatSettings saved{};
};

TEST_F(SelectFitDialog, OpensOnTheFitItCameWith)
{
    const TFitRec fit = Fit(QStringLiteral("H"), 12, QStringLiteral("h"), 12, 25);
    EXPECT_EQ(fit.HoleDevID, 11);
    EXPECT_EQ(fit.HoleGradeID, 203);
    TfrmSelFit form(FitsFile(), fit);
    testsupport::ShowForm(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Допуски"));
    EXPECT_TRUE(form.btnAsm->isChecked());
    EXPECT_FALSE(form.btnHole->isChecked());
    EXPECT_EQ(form.edValue->text(), QStringLiteral("25"));
    EXPECT_EQ(form.lbHoleDev->count(), 28);
    EXPECT_EQ(form.lbHoleDev->currentItem()->text(), QStringLiteral("H"));
    EXPECT_EQ(form.lbHoleGrade->currentItem()->text(), QStringLiteral("12"));
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0.21"));
    EXPECT_EQ(form.edHoleDownDev->text(), QStringLiteral("0"));
    EXPECT_EQ(form.edHoleMaxValue->text(), QStringLiteral("25.21"));
    EXPECT_EQ(form.edHoleMinValue->text(), QStringLiteral("25"));
    EXPECT_EQ(form.lbShaftDev->currentItem()->text(), QStringLiteral("h"));
    EXPECT_EQ(form.edShaftUpDev->text(), QStringLiteral("0"));
    EXPECT_EQ(form.edShaftDownDev->text(), QStringLiteral("-0.21"));
    EXPECT_TRUE(form.edHoleUpDev->isReadOnly());
}

TEST_F(SelectFitDialog, UnknownRowsSelectTheFirst)
{
    TFitRec fit = Fit(QStringLiteral("H"), 7, QStringLiteral("h"), 6, 25);
    fit.HoleDevID = 999;
    fit.ShaftGradeID = 999;
    TfrmSelFit form(FitsFile(), fit);
    testsupport::ShowForm(form);
    EXPECT_EQ(form.lbHoleDev->currentRow(), 0);
    EXPECT_EQ(form.lbHoleDev->currentItem()->text(), QStringLiteral("A"));
    EXPECT_EQ(form.lbHoleGrade->currentItem()->text(), QStringLiteral("9")); // A's first grade
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0.352"));           // A9 at 25: +300 +52
    EXPECT_EQ(form.lbShaftDev->currentItem()->text(), QStringLiteral("h"));
    EXPECT_EQ(form.lbShaftGrade->currentItem()->text(), QStringLiteral("1"));
}

TEST_F(SelectFitDialog, SizeOnABoundaryTakesTheLowerRange)
{
    TfrmSelFit form(FitsFile(), Fit(QStringLiteral("H"), 7, QStringLiteral("g"), 6, 30));
    testsupport::ShowForm(form);
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0.021"));
    EXPECT_EQ(form.edShaftUpDev->text(), QStringLiteral("-0.007"));
    EXPECT_EQ(form.edShaftDownDev->text(), QStringLiteral("-0.02"));
    Enter(form.edValue, QStringLiteral("30.5"));
    EXPECT_EQ(form.edValue->text(), QStringLiteral("31")); // shown with the fit's precision
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0.025"));
}

TEST_F(SelectFitDialog, ChangingTheDeviationKeepsTheGradeWhereItExists)
{
    TfrmSelFit form(FitsFile(), Fit(QStringLiteral("H"), 7, QStringLiteral("h"), 6, 25));
    testsupport::ShowForm(form);
    const struct {
        const char* dev;
        const char* grade; // selected afterwards
        const char* up;
    } steps[] = {
        {"G", "7", "+0.028"}, // G has grade 7
        {"CD", "7", "0"},     // CD has 7 but no row above 10 mm
        {"A", "9", "+0.352"}, // A has no 7: its first grade
        {"H", "9", "+0.052"}, // the grade kept is now 9
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.dev);
        Select(form.lbHoleDev, s.dev);
        EXPECT_EQ(form.lbHoleGrade->currentItem()->text(), QLatin1String(s.grade));
        EXPECT_EQ(form.edHoleUpDev->text(), QLatin1String(s.up));
    }
    Select(form.lbHoleGrade, "11");
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0.13"));
    EXPECT_EQ(form.Result().HoleTolCls, QStringLiteral("H11"));
}

TEST_F(SelectFitDialog, TypedSizes)
{
    TfrmSelFit form(FitsFile(), Fit(QStringLiteral("H"), 7, QStringLiteral("h"), 6, 10));
    testsupport::ShowForm(form);
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0.015"));
    Enter(form.edValue, QStringLiteral("-30")); // the sign is dropped
    EXPECT_EQ(form.edValue->text(), QStringLiteral("30"));
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0.021"));
    EXPECT_EQ(form.edShaftDownDev->text(), QStringLiteral("-0.013"));
    EXPECT_EQ(form.edHoleMaxValue->text(), QStringLiteral("30.021"));

    Enter(form.edValue, QStringLiteral("abc")); // not a number: the size stays
    EXPECT_EQ(form.edValue->text(), QStringLiteral("30"));
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0.021"));

    Enter(form.edValue, QStringLiteral("0")); // stored, nothing refreshed
    EXPECT_EQ(form.edValue->text(), QStringLiteral("0"));
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0.021"));

    Enter(form.edValue, QStringLiteral("5,5")); // comma or point
    EXPECT_EQ(form.edValue->text(), QStringLiteral("6"));
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0.012"));

    // The typed size is not returned.
    EXPECT_EQ(form.Result().Value, 10);
}

TEST_F(SelectFitDialog, NoRowForTheSizeShowsAndReturnsZero)
{
    TfrmSelFit form(FitsFile(), Fit(QStringLiteral("H"), 7, QStringLiteral("js"), 6, 25));
    testsupport::ShowForm(form);
    Enter(form.edValue, QStringLiteral("5000"));
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("0"));
    EXPECT_EQ(form.edHoleDownDev->text(), QStringLiteral("0"));
    EXPECT_EQ(form.edHoleMaxValue->text(), QStringLiteral("5000"));
    const TFitRec r = form.Result();
    EXPECT_EQ(r.HoleUpDev, 0);
    EXPECT_EQ(r.HoleDownDev, 0);
    EXPECT_EQ(r.ShaftUpDev, 0);
    EXPECT_EQ(r.HoleTolCls, QStringLiteral("H7"));
}

TEST_F(SelectFitDialog, NumberFormatsFollowTheUserLocale)
{
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    TfrmSelFit form(FitsFile(), Fit(QStringLiteral("H"), 7, QStringLiteral("h"), 6, 25.25, 1));
    testsupport::ShowForm(form);
    EXPECT_EQ(form.edValue->text(), QStringLiteral("25,3")); // "%.*f" rounds halves away from zero
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0,021"));
    EXPECT_EQ(form.edHoleDownDev->text(), QStringLiteral("0"));
    EXPECT_EQ(form.edShaftDownDev->text(), QStringLiteral("-0,013"));
    // the nominal size rounded to one decimal, halves to even, plus the deviation
    EXPECT_EQ(form.edHoleMaxValue->text(), QStringLiteral("25,221"));
    EXPECT_EQ(form.edShaftMinValue->text(), QStringLiteral("25,187"));
    Enter(form.edValue, QStringLiteral("12.5"));
    EXPECT_EQ(form.edValue->text(), QStringLiteral("12,5"));
    EXPECT_EQ(form.edHoleUpDev->text(), QStringLiteral("+0,018"));
}

TEST_F(SelectFitDialog, OkReturnsTheChosenFit)
{
    TFitRec fit = Fit(QStringLiteral("H"), 12, QStringLiteral("h"), 12, 25);
    forms::QueueDialogAnswer({{{QStringLiteral("btnHole"), QStringLiteral("true")},
                               {QStringLiteral("lbHoleDev"), QStringLiteral("K")},
                               {QStringLiteral("lbHoleGrade"), QStringLiteral("7")},
                               {QStringLiteral("lbShaftDev"), QStringLiteral("js")},
                               {QStringLiteral("lbShaftGrade"), QStringLiteral("6")}},
                              QStringLiteral("btnOk")});
    ASSERT_TRUE(SelectFit(FitsFile(), fit));
    EXPECT_EQ(fit.Kind, fkHole);
    EXPECT_EQ(fit.Value, 25);
    EXPECT_EQ(fit.HoleTolCls, QStringLiteral("K7"));
    EXPECT_DOUBLE_EQ(fit.HoleUpDev, 0.006);
    EXPECT_DOUBLE_EQ(fit.HoleDownDev, -0.015);
    EXPECT_EQ(std::make_pair(fit.HoleDevID, fit.HoleGradeID), ClassIds(QStringLiteral("K"), 7));
    EXPECT_EQ(fit.ShaftTolCls, QStringLiteral("js6"));
    EXPECT_DOUBLE_EQ(fit.ShaftUpDev, 0.0065);
    EXPECT_DOUBLE_EQ(fit.ShaftDownDev, -0.0065);
    EXPECT_EQ(std::make_pair(fit.ShaftDevID, fit.ShaftGradeID), ClassIds(QStringLiteral("js"), 6));
}

TEST_F(SelectFitDialog, KindButtons)
{
    const struct {
        const char* button;
        const char* down;
        TFeaturesKind kind;
    } cases[] = {
        {"btnAsm", "false", fkAsm}, // all up: the kind it came with
        {"btnShaft", "true", fkShaft},
        {"btnHole", "true", fkHole},
    };
    for (const auto& c : cases) {
        TFitRec fit = Fit(QStringLiteral("H"), 7, QStringLiteral("f"), 7, 40);
        forms::QueueDialogAnswer({{{QLatin1String(c.button), QLatin1String(c.down)}}, QStringLiteral("btnOk")});
        ASSERT_TRUE(SelectFit(FitsFile(), fit));
        EXPECT_EQ(fit.Kind, c.kind) << c.button;
        EXPECT_EQ(fit.ShaftTolCls, QStringLiteral("f7"));
        EXPECT_DOUBLE_EQ(fit.ShaftDownDev, -0.05);
    }
    // Pressing one releases the others.
    TfrmSelFit form(FitsFile(), Fit(QStringLiteral("H"), 7, QStringLiteral("f"), 7, 40));
    testsupport::ShowForm(form);
    form.btnShaft->click();
    EXPECT_TRUE(form.btnShaft->isChecked());
    EXPECT_FALSE(form.btnAsm->isChecked());
    form.btnShaft->click();
    EXPECT_FALSE(form.btnShaft->isChecked() || form.btnHole->isChecked() || form.btnAsm->isChecked());
}

TEST_F(SelectFitDialog, CancelLeavesTheFit)
{
    const TFitRec before = Fit(QStringLiteral("H"), 7, QStringLiteral("g"), 6, 25);
    TFitRec fit = before;
    forms::QueueDialogAnswer({{{QStringLiteral("lbHoleDev"), QStringLiteral("K")}}, QStringLiteral("btnCancel")});
    EXPECT_FALSE(SelectFit(FitsFile(), fit));
    EXPECT_EQ(fit.HoleDevID, before.HoleDevID);
    EXPECT_EQ(fit.HoleTolCls, before.HoleTolCls);
}

TEST_F(SelectFitDialog, HelpOpensItsTopic)
{
    forms::ClearHelpLog();
    forms::Application::SetHelpFile(QStringLiteral("Veldor.chm"));
    TfrmSelFit form(FitsFile(), Fit(QStringLiteral("H"), 7, QStringLiteral("g"), 6, 25));
    testsupport::ShowForm(form);
    form.btnHelp->click();
    ASSERT_FALSE(forms::HelpLog().empty());
    EXPECT_EQ(forms::HelpLog().back().context, 1150);
    forms::ClearHelpLog();
    QTest::keyClick(&form, Qt::Key_F1);
    ASSERT_FALSE(forms::HelpLog().empty());
    EXPECT_EQ(forms::HelpLog().back().context, 1150);
}

TEST_F(SelectFitDialog, FixedDialogBorder)
{
    TfrmSelFit form(FitsFile(), Fit(QStringLiteral("H"), 7, QStringLiteral("g"), 6, 25));
    testsupport::ShowForm(form);
    form.show();
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Допуски"));
}

TEST_F(SelectFitDialog, MissingDatabaseIsAnErrorForTheCaller)
{
    QTemporaryDir dir;
    TFitRec fit = Fit(QStringLiteral("H"), 7, QStringLiteral("g"), 6, 25);
    const TFitRec before = fit;
    try {
        SelectFit(dir.filePath(QStringLiteral("fits.s3db")), fit);
        FAIL() << "no error for a missing database";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("закрыт"))) << e.what();
    }
    EXPECT_EQ(fit.HoleGradeID, before.HoleGradeID);

    // A damaged file: the error the caller shows says why, not only that a list is closed.
    QFile junk(dir.filePath(QStringLiteral("junk.s3db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    try {
        SelectFit(junk.fileName(), fit);
        FAIL() << "no error for a damaged database";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("file is not a database"))) << e.what();
    }

    delete dmFits;
    dmFits = nullptr;
    EXPECT_THROW(SelectFit(FitsFile(), fit), db::Error);
}

} // namespace
