// The document-name parameters dialog answered headless, and the aligned edit.

#include "forms/Forms.h"
#include "sheets/UfrmDocNameParams.h"
#include "sheets/ulxAlignEdit.h"
#include "support/ShownForm.h"
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(DocNameParams, OkGivesTheTypedValuesKeptInsideTheirRanges)
{
    struct Case {
        const char* height;
        const char* width;
        const char* button;
        bool ok;
        double h, w;
    };
    const Case cases[] = {
        {"5", "0.7", "btnOk", true, 5, 0.7},      {"250", "20", "btnOk", true, 100, 10},
        {"0", "0", "btnOk", true, 0.001, 0.001},  {"", "", "btnOk", true, 3.0, 0.8},
        {"5", "0.7", "btnCancel", false, 7, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.width << " " << c.button);
        forms::QueueDialogAnswer({{{QStringLiteral("edHeight"), QString::fromLatin1(c.height)},
                                   {QStringLiteral("edWidth"), QString::fromLatin1(c.width)}},
                                  QString::fromLatin1(c.button)});
        double h = 7, w = 0.9;
        EXPECT_EQ(EditDocNameParams(h, w), c.ok);
        EXPECT_DOUBLE_EQ(h, c.h);
        EXPECT_DOUBLE_EQ(w, c.w);
        EXPECT_FALSE(forms::HasDialogAnswer());
    }
}

TEST(DocNameParams, ValuesFromADrawingAreShownAsTheyAre)
{
    TfrmDocNameParams form;
    testsupport::ShowForm(form);
    EXPECT_EQ(form.btnOk->text(), QStringLiteral("ОК"));
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    double h = 250, w = 0.5;
    EXPECT_TRUE(EditDocNameParams(h, w));
    EXPECT_DOUBLE_EQ(h, 250) << "a field not left keeps its value";
}

TEST(AlignEdit, AlignsItsTextAndIgnoresTheSameValue)
{
    TulxAlignEdit edit;
    EXPECT_EQ(edit.Alignment(), taLeftJustify);
    EXPECT_TRUE(edit.alignment() & Qt::AlignLeft);
    struct Case {
        TAlignment value;
        Qt::Alignment shown;
    };
    for (const Case& c :
         {Case{taCenter, Qt::AlignHCenter}, Case{taRightJustify, Qt::AlignRight}, Case{taLeftJustify, Qt::AlignLeft}}) {
        edit.SetAlignment(c.value);
        EXPECT_EQ(edit.Alignment(), c.value);
        EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, c.shown);
    }
    // The same value leaves an alignment set by other means alone.
    edit.setAlignment(Qt::AlignRight);
    edit.SetAlignment(taLeftJustify);
    EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

} // namespace
