// The leader dialog: what it shows from the options, what OK and Cancel store and save, and how it
// behaves before the host is connected.

#include "LeaderSession.h"

#include "commands/LeaderSymbols.h"
#include "commands/UfrmLeaders.h"
#include "core/CommandResult.h"
#include "core/ulxAcArrowheadCombo.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxNumericEdit.h"
#include "forms/Forms.h"
#include "host/Host.h"
#include "support/DialogScript.h"
#include "support/ShownForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace leadertest;

namespace {

using LeaderForm = LeaderSession;

QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

TEST_F(LeaderForm, OkStoresTheControlsAndTheNextDialogShowsThem)
{
    const DialogValues values = {{"btnStraightClip", "1"},         {"chbLeg", "1"},        {"cbItem1", "п.7"},
                                 {"edItem2", "Клей 88"},           {"chbAround", "1"},     {"pcMain", "tshArrow"},
                                 {"cbArrowhead", "acArrowOpen30"}, {"edArrowSize", "3,25"}};
    // Esc at the first point: nothing is drawn, the options are stored and saved all the same.
    ASSERT_EQ(Run(values, {"esc"}), cr::Cancelled);
    const auto saved = Saved();
    EXPECT_EQ(saved->LeaderKind, lkStraightClip);
    EXPECT_TRUE(saved->Leg);
    EXPECT_EQ(saved->Item1, QStringLiteral("п.7"));
    EXPECT_EQ(saved->Item2, QStringLiteral("Клей 88"));
    EXPECT_TRUE(saved->Around);
    EXPECT_EQ(saved->Leader.ArrowHead, 10);
    EXPECT_DOUBLE_EQ(saved->Leader.ArrowSize, 3.25);

    TfrmLeaders form;
    testsupport::ShowForm(form);
    EXPECT_TRUE(form.btnStraightClip->isChecked());
    EXPECT_FALSE(form.btnNone->isChecked());
    EXPECT_TRUE(form.chbLeg->isChecked());
    EXPECT_EQ(form.cbItem1->currentText(), QStringLiteral("п.7"));
    EXPECT_EQ(form.edItem2->text(), QStringLiteral("Клей 88"));
    EXPECT_TRUE(form.chbAround->isChecked());
    EXPECT_EQ(form.cbArrowhead->AcArrowhead(), 10);
    EXPECT_DOUBLE_EQ(form.edArrowSize->Value(), 3.25);
    EXPECT_EQ(form.edArrowSize->Min(), 0.5);
    EXPECT_EQ(form.edArrowSize->Max(), 10);
    EXPECT_EQ(form.edArrowSize->BlankValue(), 5);
    EXPECT_EQ(VeldorOpt->Leaders.Item2, QStringLiteral("Клей 88")) << "the form works on a fresh VeldorOpt";
}

TEST_F(LeaderForm, TheUpperTextOffersTwentyNumberedEntriesAfterThePrefix)
{
    struct Case {
        QString prefix;
        QString first, last;
    };
    // The prefix is text, whatever it holds.
    const Case cases[] = {
        {QStringLiteral("п."), QStringLiteral("п.1"), QStringLiteral("п.20")},
        {QStringLiteral("%d%s%%"), QStringLiteral("%d%s%%1"), QStringLiteral("%d%s%%20")},
        {QString(), QStringLiteral("1"), QStringLiteral("20")},
    };
    for (const Case& c : cases) {
        Preset([&](TLeadersOpt& o) {
            o.ItemsPrefix = c.prefix;
            o.Item1 = QStringLiteral("своё");
        });
        TfrmLeaders form;
        testsupport::ShowForm(form);
        const QStringList items = Items(form.cbItem1);
        ASSERT_EQ(items.size(), 20);
        EXPECT_EQ(items.first(), c.first);
        EXPECT_EQ(items.last(), c.last);
        EXPECT_EQ(form.cbItem1->currentText(), QStringLiteral("своё")) << "the entries leave the text alone";
    }
}

TEST_F(LeaderForm, CancelGivesFourteenAndStillSavesTheOptions)
{
    ASSERT_FALSE(QFile::exists(iniFile));
    EXPECT_EQ(Run({{"btnSew", "1"}, {"chbLeg", "1"}}, {}, QStringLiteral("btnCancel")), cr::DialogCancelled);
    EXPECT_TRUE(QFile::exists(iniFile)) << "the options are written when the form goes";
    EXPECT_EQ(Saved()->LeaderKind, lkNone) << "Cancel stores nothing from the controls";
    EXPECT_TRUE(Entities().empty());
    EXPECT_TRUE(host::Transcript().isEmpty()) << "no point is asked";
}

TEST_F(LeaderForm, BeforeTheHostIsConnectedTheDialogShowsItsLayoutAndOkGivesThree)
{
    Preset([](TLeadersOpt& o) {
        o.LeaderKind = lkSew;
        o.Item1 = QStringLiteral("п.4");
        o.Leader.ArrowSize = 7;
    });
    AcadApp = Variant();
    {
        TfrmLeaders form;
        testsupport::ShowForm(form);
        EXPECT_TRUE(form.btnNone->isChecked());
        EXPECT_TRUE(form.cbItem1->currentText().isEmpty());
        EXPECT_EQ(form.cbItem1->count(), 0);
        EXPECT_DOUBLE_EQ(form.edArrowSize->Value(), 5);
        ASSERT_NE(VeldorOpt, nullptr);
        EXPECT_EQ(VeldorOpt->FileName, iniFile) << "Veldor.ini beside the library, connected or not";
    }
    EXPECT_EQ(Run({{"chbLeg", "1"}}, {}), cr::Cancelled);
    EXPECT_TRUE(host::Transcript().isEmpty()) << "the early code comes without a message";
    EXPECT_EQ(Saved()->LeaderKind, lkSew) << "nothing stored, the file kept its values";
}

TEST_F(LeaderForm, TheArrowSizeIsKeptInsideItsRange)
{
    ASSERT_EQ(Run({{"pcMain", "tshArrow"}, {"edArrowSize", "20"}}, {"esc"}), cr::Cancelled);
    EXPECT_DOUBLE_EQ(Saved()->Leader.ArrowSize, 10);
    ASSERT_EQ(Run({{"pcMain", "tshArrow"}, {"edArrowSize", "0,1"}}, {"esc"}), cr::Cancelled);
    EXPECT_DOUBLE_EQ(Saved()->Leader.ArrowSize, 0.5);
}

TEST_F(LeaderForm, ButtonsOfTheDialog)
{
    TfrmLeaders form;
    testsupport::ShowForm(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Выноски"));
    EXPECT_EQ(form.DefaultButton(), form.btnOk);
    EXPECT_EQ(form.CancelButton(), form.btnCancel);
    // The settings button opens the settings dialog, which ends through its close box.
    testsupport::QueueDialogScript({"close"});
    form.btnSettings->click();
    EXPECT_FALSE(forms::HasDialogAnswer()) << "the settings dialog took its answer";
    forms::ClearHelpLog();
    forms::Application::SetHelpFile(QStringLiteral("Veldor.chm"));
    form.btnHelp->click();
    ASSERT_EQ(forms::HelpLog().size(), 1u);
    EXPECT_EQ(forms::HelpLog().front().context, 1040);
    EXPECT_EQ(form.btnHelp->toolTip(), QStringLiteral("Справка"));

    // One kind button is down at a time, each with its own picture.
    form.btnGlue->click();
    form.btnAngleClip->click();
    int down = 0;
    for (QToolButton* b :
         {form.btnNone, form.btnSolder, form.btnGlue, form.btnStraightClip, form.btnAngleClip, form.btnSew}) {
        down += b->isChecked();
        EXPECT_EQ(b->size(), QSize(44, 44));
    }
    EXPECT_EQ(down, 1);
    EXPECT_TRUE(form.btnAngleClip->isChecked());
    EXPECT_EQ(form.btnSolder->toolTip(), QStringLiteral("Пайка"));
    EXPECT_EQ(form.btnSew->toolTip(), QStringLiteral("Сшивание"));
}

TEST_F(LeaderForm, EveryKindHasAPictureOfItsOwn)
{
    std::vector<QImage> pictures;
    for (int kind = lkNone; kind <= lkSew; ++kind) {
        const QImage image = LeaderKindPicture(static_cast<TLeaderKind>(kind), 36).toImage();
        ASSERT_EQ(image.size(), QSize(36, 36));
        for (const QImage& other : pictures)
            EXPECT_NE(image, other) << "kind " << kind;
        pictures.push_back(image);
    }
}

} // namespace
