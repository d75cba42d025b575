// The break-line dialog: what it shows from the options, what OK and Cancel store and save, and how it
// behaves before the host is connected.

#include "BreakLineSession.h"

#include "commands/UfrmBreakLine.h"
#include "core/CommandResult.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "host/Host.h"
#include "support/DialogScript.h"
#include "support/ShownForm.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QToolButton>

using namespace breaklinetest;

namespace {

using BreakLineForm = BreakLineSession;

TEST_F(BreakLineForm, TheDialogShowsTheKindAndTrimmingOfTheOptions)
{
    struct Case {
        int kind; // as the file holds it
        bool trimming;
        const char* down;
        bool trimmingEnabled;
    };
    const Case cases[] = {
        {bkSingle, true, "btnSingle", true},
        {bkDouble, false, "btnDouble", true},
        {bkPocket, true, "btnPocket", true},
        // The free kind never trims: the box keeps its value but cannot be changed.
        {bkFree, true, "btnFree", false},
        // A kind outside the type opens as the single break.
        {9, false, "btnSingle", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Preset([&](TBreakLineOpt& o) {
            o.BreakKind = static_cast<TBreakKind>(c.kind);
            o.Trimming = c.trimming;
        });
        TfrmBreakLine form;
        testsupport::ShowForm(form);
        int down = 0;
        for (QToolButton* b : {form.btnSingle, form.btnDouble, form.btnPocket, form.btnFree}) {
            down += b->isChecked();
            if (b->isChecked()) {
                EXPECT_EQ(b->objectName(), QLatin1StringView(c.down));
            }
        }
        EXPECT_EQ(down, 1);
        EXPECT_EQ(form.chbTrimming->isChecked(), c.trimming);
        EXPECT_EQ(form.chbTrimming->isEnabled(), c.trimmingEnabled);
    }
}

TEST_F(BreakLineForm, OkStoresTheControlsAndCancelStillSaves)
{
    // Esc at the first point: nothing is drawn, the choice is stored and saved all the same.
    ASSERT_EQ(Run(Kind("btnPocket", true), {"esc"}), cr::Cancelled);
    EXPECT_EQ(SavedKind(), bkPocket);
    EXPECT_TRUE(SavedTrimming());
    // The trimming box is stored also while the free kind disables it.
    ASSERT_EQ(Run({{"btnFree", "1"}}, {"esc"}), cr::Cancelled);
    EXPECT_EQ(SavedKind(), bkFree);
    EXPECT_TRUE(SavedTrimming());

    QFile::remove(iniFile);
    host::ClearTranscript();
    Preset([](TBreakLineOpt& o) {
        o.Bending = 7;
        o.TrimGap = 2;
    });
    EXPECT_EQ(Run(Kind("btnDouble", true), {}, QStringLiteral("btnCancel")), cr::DialogCancelled);
    EXPECT_TRUE(QFile::exists(iniFile));
    const TVeldorOpt saved(iniFile);
    EXPECT_EQ(saved.BreakLine.BreakKind, bkSingle) << "Cancel stores nothing from the controls";
    EXPECT_FALSE(saved.BreakLine.Trimming);
    EXPECT_DOUBLE_EQ(saved.BreakLine.Bending, 7);
    EXPECT_DOUBLE_EQ(saved.BreakLine.TrimGap, 2);
    EXPECT_TRUE(Entities().empty());
    EXPECT_TRUE(host::Transcript().isEmpty()) << "no point is asked";
}

TEST_F(BreakLineForm, BeforeTheHostIsConnectedOkGivesOne)
{
    Preset([](TBreakLineOpt& o) { o.BreakKind = bkPocket; });
    AcadApp = Variant();
    {
        TfrmBreakLine form;
        testsupport::ShowForm(form);
        EXPECT_TRUE(form.btnSingle->isChecked()) << "the layout's values";
    }
    EXPECT_EQ(Run(Kind("btnDouble", true), {}), cr::NoApplication);
    EXPECT_TRUE(host::Transcript().isEmpty()) << "the early code comes without a message";
    EXPECT_EQ(SavedKind(), bkPocket) << "nothing stored";
}

TEST_F(BreakLineForm, ButtonsOfTheDialog)
{
    TfrmBreakLine form;
    testsupport::ShowForm(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Линия обрыва"));
    EXPECT_EQ(form.size(), QSize(338, 122));
    EXPECT_EQ(form.DefaultButton(), form.btnOk);
    EXPECT_EQ(form.CancelButton(), form.btnCancel);
    // The settings button opens the settings dialog, which ends through its close box.
    testsupport::QueueDialogScript({"close"});
    form.btnSettings->click();
    EXPECT_FALSE(forms::HasDialogAnswer()) << "the settings dialog took its answer";
    EXPECT_EQ(form.btnSettings->text(), QStringLiteral("&Настройки..."));
    EXPECT_EQ(form.chbTrimming->text(), QStringLiteral("Подрезка"));
    forms::ClearHelpLog();
    forms::Application::SetHelpFile(QStringLiteral("Veldor.chm"));
    form.btnHelp->click();
    ASSERT_EQ(forms::HelpLog().size(), 1u);
    EXPECT_EQ(forms::HelpLog().front().context, 1090);

    const QStringList hints = {"Простая", "Обрыв", "Вырыв", "Свободная"};
    const QToolButton* buttons[] = {form.btnSingle, form.btnDouble, form.btnPocket, form.btnFree};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->toolTip(), hints[i]);
        EXPECT_EQ(buttons[i]->size(), QSize(44, 44));
    }
    // The free button disables trimming, any other kind enables it again.
    form.btnFree->click();
    EXPECT_FALSE(form.chbTrimming->isEnabled());
    EXPECT_FALSE(form.btnSingle->isChecked());
    form.btnPocket->click();
    EXPECT_TRUE(form.chbTrimming->isEnabled());
}

TEST_F(BreakLineForm, EveryKindHasAPictureOfItsOwn)
{
    std::vector<QImage> pictures;
    for (int kind = bkSingle; kind <= bkFree; ++kind) {
        const QImage image = BreakKindPicture(static_cast<TBreakKind>(kind), 36).toImage();
        ASSERT_EQ(image.size(), QSize(36, 36));
        for (const QImage& other : pictures)
            EXPECT_NE(image, other) << "kind " << kind;
        pictures.push_back(image);
    }
}

} // namespace
