// The axes and holes dialogs: what they show from the options, what OK stores, the mode and view
// buttons, the cross-checks between the hole's sizes, and what odd stored values come to.

#include "AxesSession.h"

#include "commands/FillSectorCombo.h"
#include "commands/UfrmAxes.h"
#include "commands/UfrmHoles.h"
#include "core/CommandResult.h"
#include "core/FormatSettings.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxNumericEdit.h"
#include "forms/Forms.h"
#include "host/Host.h"
#include "support/ShownForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <numbers>

using namespace axestest;

namespace {

using Dialogs = AxesSession;

// Types into an edit as the user would and leaves it.
void TypeAndLeave(TulxNumericEdit* Edit, const QString& Text)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Edit, &in);
    // Typed keys map the decimal point to the locale's separator.
    Edit->setText(QString(Text).replace(u'.', FormatSettings().DecimalSeparator));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Edit, &out);
}

TEST_F(Dialogs, AxesOkStoresTheControlsAndTheNextDialogShowsThem)
{
    ASSERT_EQ(
        Axes(
            {{"btnCircles", "1"}, {"chbThread", "1"}, {"edThreadStep", "1,5"}, {"chbFill", "1"}, {"cbFillSector", "7"}},
            {"enter"}),
        cr::Cancelled);
    const auto saved = Saved();
    EXPECT_TRUE(saved->CenterLines.Circles);
    EXPECT_TRUE(saved->CenterLines.UseThread);
    EXPECT_TRUE(saved->CenterLines.UseFill);
    EXPECT_DOUBLE_EQ(saved->CenterLines.Thread.Step, 1.5);
    EXPECT_EQ(saved->CenterLines.Fill.Sector, 7);
    EXPECT_FALSE(saved->Holes.UseThread) << "the holes keep groups of their own";

    TfrmAxes form;
    testsupport::ShowForm(form);
    EXPECT_TRUE(form.btnCircles->isChecked());
    EXPECT_FALSE(form.btnLines->isChecked());
    EXPECT_TRUE(form.chbThread->isChecked());
    EXPECT_TRUE(form.chbFill->isChecked());
    EXPECT_DOUBLE_EQ(form.edThreadStep->Value(), 1.5);
    EXPECT_EQ(form.edThreadStep->Min(), 0.01);
    EXPECT_EQ(form.edThreadStep->Max(), 10);
    EXPECT_FALSE(form.edThreadStep->CheckRange());
    EXPECT_EQ(form.cbFillSector->count(), 11);
    EXPECT_EQ(form.cbFillSector->itemText(10), QStringLiteral("10"));
    EXPECT_EQ(form.cbFillSector->currentIndex(), 7);
    EXPECT_EQ(form.imlFillSector->Count(), 11);
    EXPECT_EQ(form.imlFillSector->Image(0).size(), QSize(14, 14));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Осевые линии"));
    EXPECT_EQ(form.HelpContext(), 1070);
}

TEST_F(Dialogs, OnlyTheModeButtonsSwitchTheCheckBoxes)
{
    Preset([](TVeldorOpt& o) {
        o.CenterLines.Circles = false;
        o.CenterLines.UseThread = true;
        o.CenterLines.UseFill = true;
    });
    TfrmAxes form;
    testsupport::ShowForm(form);
    // Opened in the two-point mode, the boxes show what is stored and can be changed.
    EXPECT_TRUE(form.btnLines->isChecked());
    EXPECT_TRUE(form.chbThread->isChecked() && form.chbThread->isEnabled());
    EXPECT_TRUE(form.chbFill->isChecked() && form.chbFill->isEnabled());
    form.btnLines->click();
    EXPECT_FALSE(form.chbThread->isChecked() || form.chbThread->isEnabled());
    EXPECT_FALSE(form.chbFill->isChecked() || form.chbFill->isEnabled());
    form.btnCircles->click();
    EXPECT_TRUE(form.chbThread->isEnabled() && form.chbFill->isEnabled());
    EXPECT_FALSE(form.chbThread->isChecked() || form.chbFill->isChecked());
}

TEST_F(Dialogs, BeforeTheConnectionTheDialogsShowTheirLayout)
{
    Preset([](TVeldorOpt& o) {
        o.CenterLines.Circles = true;
        o.Holes.TopView = true;
        o.Holes.HoleDia = 20;
    });
    AcadApp = Variant();
    TfrmAxes axes;
    testsupport::ShowForm(axes);
    EXPECT_TRUE(axes.btnLines->isChecked());
    EXPECT_EQ(axes.cbFillSector->count(), 0);
    TfrmHoles holes;
    testsupport::ShowForm(holes);
    EXPECT_TRUE(holes.btnSideView->isChecked());
    EXPECT_TRUE(holes.btnClosedHole->isChecked());
    EXPECT_DOUBLE_EQ(holes.edHoleDia->Value(), 5);
    EXPECT_FALSE(holes.chbFill->isEnabled());
    EXPECT_EQ(Run(RunDrawHoles, {}, {}), cr::NoApplication);
}

TEST_F(Dialogs, HolesOkStoresTheControlsAndTheNextDialogShowsThem)
{
    const DialogValues values = {
        {"btnTopView", "1"},      {"btnThroughHole", "1"}, {"btnChamferHole", "1"},      {"btnSteppedHole", "1"},
        {"edHoleDia", "6,5"},     {"edHoleDep", "12"},     {"edHoleAng", "118"},         {"edGrooveDia", "9"},
        {"edGrooveDep", "3"},     {"edGrooveAng", "60"},   {"pctrlMain", "tsAddParams"}, {"chbThread", "1"},
        {"edThreadStep", "0,75"}, {"chbFill", "1"},        {"cbFillSector", "4"},        {"chbAxes", "1"},
    };
    ASSERT_EQ(Holes(values, {"esc"}), cr::Cancelled);
    const auto saved = Saved();
    const THolesOpt& o = saved->Holes;
    EXPECT_TRUE(o.TopView);
    EXPECT_TRUE(o.Through);
    EXPECT_EQ(o.Shape, hsStepped) << "the step button releases the chamfer button";
    EXPECT_DOUBLE_EQ(o.HoleDia, 6.5);
    EXPECT_DOUBLE_EQ(o.HoleDep, 12);
    EXPECT_DOUBLE_EQ(o.HoleAng, 118);
    EXPECT_DOUBLE_EQ(o.GrooveDia, 9);
    EXPECT_DOUBLE_EQ(o.GrooveDep, 3);
    EXPECT_DOUBLE_EQ(o.GrooveAng, 60);
    EXPECT_TRUE(o.UseThread);
    EXPECT_DOUBLE_EQ(o.Thread.Step, 0.75);
    EXPECT_TRUE(o.UseFill);
    EXPECT_EQ(o.Fill.Sector, 4);
    EXPECT_TRUE(o.UseAxes);

    TfrmHoles form;
    testsupport::ShowForm(form);
    EXPECT_TRUE(form.btnTopView->isChecked());
    EXPECT_TRUE(form.btnThroughHole->isChecked());
    EXPECT_FALSE(form.btnChamferHole->isChecked());
    EXPECT_TRUE(form.btnSteppedHole->isChecked());
    EXPECT_DOUBLE_EQ(form.edHoleDia->Value(), 6.5);
    EXPECT_DOUBLE_EQ(form.edGrooveAng->Value(), 60);
    EXPECT_TRUE(form.chbFill->isEnabled());
    EXPECT_EQ(form.cbFillSector->currentIndex(), 4);
    EXPECT_EQ(form.edHoleAng->Min(), 1);
    EXPECT_EQ(form.edHoleAng->Max(), 179);
    EXPECT_EQ(form.edHoleAng->BlankValue(), 120);
    EXPECT_EQ(form.edHoleDia->Min(), 0.001);
    EXPECT_EQ(form.edHoleDia->Max(), 1000);
    EXPECT_EQ(form.edGrooveDep->BlankValue(), 5);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Отверстия"));
    EXPECT_EQ(form.HelpContext(), 1080);

    // Both shape buttons up: a simple hole.
    ASSERT_EQ(Holes({{"btnSteppedHole", "0"}}, {"esc"}), cr::Cancelled);
    EXPECT_EQ(Saved()->Holes.Shape, hsSimple);
}

TEST_F(Dialogs, TheViewButtonsEnableTheFillButKeepItsTick)
{
    Preset([](TVeldorOpt& o) { o.Holes.UseFill = true; });
    {
        TfrmHoles form;
        testsupport::ShowForm(form);
        EXPECT_TRUE(form.btnSideView->isChecked());
        EXPECT_TRUE(form.chbFill->isChecked());
        // The sector goes with the fill.
        const auto fillEnabled = [&form] {
            return QList<bool>{form.chbFill->isEnabled(), form.lblFillSector->isEnabled(),
                               form.cbFillSector->isEnabled()};
        };
        EXPECT_EQ(fillEnabled(), QList<bool>({false, false, false}));
        form.btnTopView->click();
        EXPECT_EQ(fillEnabled(), QList<bool>({true, true, true}));
        form.btnSideView->click();
        EXPECT_EQ(fillEnabled(), QList<bool>({false, false, false}));
        EXPECT_TRUE(form.chbFill->isChecked());
    }
    // The side view never fills, and the disabled tick is stored all the same.
    ASSERT_EQ(Holes({}, {"point 0,0", "point 10,0", "esc"}), cr::Cancelled);
    EXPECT_EQ(DrawnKinds(), QStringList(5, QStringLiteral("LINE")));
    EXPECT_TRUE(Saved()->Holes.UseFill);
}

TEST_F(Dialogs, LeavingASizeKeepsTheHoleInsideItsGroove)
{
    struct Case {
        const char* edit;
        const char* typed;
        double holeDia, grooveDia, holeDep, grooveDep; // shown afterwards
    };
    // Before each case: hole 5 x 10, groove 10 x 5, as stored.
    const Case cases[] = {
        {"edHoleDia", "12", 12, 12.001, 10, 5}, {"edGrooveDia", "4", 3.999, 4, 10, 5},
        {"edHoleDep", "4", 5, 10, 4, 3.999},    {"edGrooveDep", "10", 5, 10, 10.001, 10},
        {"edHoleDia", "6", 6, 10, 10, 5},       // nothing to mend
        {"edHoleDia", "1000", 5, 10, 10, 5},    // 1000.001 is out of range: both as stored
        {"edGrooveDia", "0.001", 5, 10, 10, 5}, // 0 is out of range
        {"edGrooveDep", "1000", 5, 10, 10, 5},  // 1000.001
        {"edHoleDep", "0.001", 5, 10, 10, 5},   // 0
        {"edHoleDia", "2000", 5, 10, 10, 5},    // the range makes it 1000 first
        {"edHoleDia", "10", 10, 10.001, 10, 5}, // equal counts too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1StringView(c.edit), QLatin1StringView(c.typed)).toStdString());
        TfrmHoles form;
        testsupport::ShowForm(form);
        TypeAndLeave(form.findChild<TulxNumericEdit*>(QLatin1StringView(c.edit)), QString::fromUtf8(c.typed));
        EXPECT_DOUBLE_EQ(form.edHoleDia->Value(), c.holeDia);
        EXPECT_DOUBLE_EQ(form.edGrooveDia->Value(), c.grooveDia);
        EXPECT_DOUBLE_EQ(form.edHoleDep->Value(), c.holeDep);
        EXPECT_DOUBLE_EQ(form.edGrooveDep->Value(), c.grooveDep);
    }
    // The options change only on OK.
    EXPECT_DOUBLE_EQ(Saved()->Holes.GrooveDia, 10);
}

TEST_F(Dialogs, OddStoredValuesOpenAsTheDefaults)
{
    // Sizes and angles are plain numbers in the file; what an edit would refuse opens as its default.
    QFile file(iniFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Holes]\nShape=7\nHoleDia=0\nHoleDep=-4\nHoleAng=0\nGrooveDia=1e308\nGrooveDep=abc\nGrooveAng=0\n"
               "[Holes.Fill]\nSector=11\n[CenterLines.Fill]\nSector=11\n");
    file.close();
    TfrmHoles form;
    testsupport::ShowForm(form);
    EXPECT_DOUBLE_EQ(form.edHoleDia->Value(), 5);
    EXPECT_DOUBLE_EQ(form.edHoleDep->Value(), 10);
    EXPECT_DOUBLE_EQ(form.edHoleAng->Value(), 120);
    EXPECT_DOUBLE_EQ(form.edGrooveDia->Value(), 10);
    EXPECT_DOUBLE_EQ(form.edGrooveDep->Value(), 5);
    EXPECT_DOUBLE_EQ(form.edGrooveAng->Value(), 90);
    EXPECT_EQ(form.cbFillSector->currentIndex(), 0);
    EXPECT_FALSE(form.btnChamferHole->isChecked() || form.btnSteppedHole->isChecked());
}

TEST_F(Dialogs, StoredAnglesOfZeroDrawWithTheDefaults)
{
    Preset([](TVeldorOpt& o) {
        o.Holes.HoleAng = 0;
        o.Holes.GrooveAng = 0;
    });
    ASSERT_EQ(Holes({{"btnChamferHole", "1"}}, {"point 0,0", "point 50,0", "esc"}), cr::Cancelled);
    const QString tip = Num(10 + 2.5 / std::tan(std::numbers::pi / 3));
    EXPECT_EQ(Drawn(),
              (QStringList{"LINE 2.5,2.5 10,2.5", "LINE 2.5,2.5 0,5", "LINE 2.5,-2.5 10,-2.5", "LINE 2.5,-2.5 0,-5",
                           "LINE 2.5,2.5 2.5,-2.5", "LINE 10,2.5 10,-2.5", QStringLiteral("LINE 10,2.5 %1,0").arg(tip),
                           QStringLiteral("LINE 10,-2.5 %1,0").arg(tip)}));
    EXPECT_DOUBLE_EQ(Saved()->Holes.HoleAng, 120);
    EXPECT_DOUBLE_EQ(Saved()->Holes.GrooveAng, 90);
}

TEST_F(Dialogs, OkWithoutLeavingAnEditStillChecksItsRange)
{
    // OK pressed with Enter while the angle edit still has the focus: no leave, no check on leaving.
    TfrmHoles form;
    testsupport::ShowForm(form);
    form.edHoleAng->setText(QStringLiteral("0"));
    form.edHoleDia->setText(QStringLiteral("-3"));
    Answer({"point 0,0", "point 50,0", "esc"});
    EXPECT_EQ(form.Execute(), cr::Cancelled);
    // Diameter 0.001 and a drill point of 1 degree.
    const double r = 0.0005;
    const QString tip = Num(10 + r / std::tan(0.5 * std::numbers::pi / 180));
    EXPECT_EQ(Drawn(), (QStringList{"LINE 0,0.0005 10,0.0005", "LINE 0,-0.0005 10,-0.0005", "LINE 10,0.0005 10,-0.0005",
                                    QStringLiteral("LINE 10,0.0005 %1,0").arg(tip),
                                    QStringLiteral("LINE 10,-0.0005 %1,0").arg(tip)}));
    EXPECT_DOUBLE_EQ(VeldorOpt->Holes.HoleAng, 1);
}

} // namespace
