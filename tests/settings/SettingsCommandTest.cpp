// The settings dialog inside a command dialog: it edits the open dialog's options in place, its edits
// stay whatever the command dialog's outcome, and they reach the options file when that dialog closes.
#include "commands/UfrmLeaders.h"
#include "core/VeldorOptions.h"
#include "forms/Forms.h"
#include "support/CommandSession.h"
#include "support/DialogScript.h"
#include "support/ShownForm.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class SettingsCommand : public testsupport::OptionGroupSession<&TVeldorOpt::Leaders> {};

TEST_F(SettingsCommand, EditsGoIntoTheOpenDialogsOptionsAndReachTheFileWhenItCloses)
{
    {
        TfrmLeaders form;
        testsupport::ShowForm(form);
        ASSERT_NE(VeldorOpt, nullptr);
        testsupport::QueueDialogScript({"ObjectInspector[Leaders.Text.Height]=7", "close"});
        form.btnSettings->click();
        EXPECT_FALSE(forms::HasDialogAnswer()) << "the settings dialog took its answer";
        EXPECT_DOUBLE_EQ(VeldorOpt->Leaders.Text.Height, 7);
        EXPECT_DOUBLE_EQ(Saved()->Text.Height, 3) << "not in the file while the command dialog is open";
    }
    EXPECT_EQ(VeldorOpt, nullptr);
    EXPECT_DOUBLE_EQ(Saved()->Text.Height, 7);
}

TEST_F(SettingsCommand, EditsStayAfterTheCommandDialogIsCancelled)
{
    testsupport::QueueDialogScript({"press btnSettings", "ObjectInspector[Leaders.Text.Height]=6",
                                    "ObjectInspector[Leaders.Leader.Lines.Color]=1", "close", "press btnCancel"});
    EXPECT_EQ(RunDrawLeader(), cr::DialogCancelled);
    EXPECT_FALSE(forms::HasDialogAnswer());
    EXPECT_DOUBLE_EQ(Saved()->Text.Height, 6);
    EXPECT_EQ(Saved()->Leader.Lines.Color, 1);
}

} // namespace
