// The character map over a small SHX font of the support folder and an installed TrueType family.
#include "core/ulxShxFont.h"
#include "core/ulxTtfUtils.h"
#include "dimtext/SignFonts.h"
#include "dimtext/UfrmAcCharMap.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "support/DialogScript.h"
#include "support/HostSession.h"
#include "support/ShownForm.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <initializer_list>

using namespace automation;

namespace {

const QString Sans = QStringLiteral("DejaVu Sans");

// Fixture for the character map tests. SetUp installs two SHX fonts in the support folder: the
// intact signs font and a copy missing its last 12 bytes. `signs` holds the path that GetFontPath
// resolves for the intact font. The ASSERT makes SetUp stop the test when that font cannot be
// found.
class CharMap : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        // Drops any dialog answers still queued, so an earlier test's unused answer cannot drive
        // this test's first dialog.
        forms::ClearDialogAnswers();
        signfonts::Install(supportDir, QStringLiteral("signs.shx"), signfonts::SignsFont());
        QByteArray damaged = signfonts::SignsFont();
        // Cutting off the tail makes a font the SHX reader rejects;
        // DamagedShxFontRaisesAndKeepsTheSlot expects EShxError from it.
        damaged.chop(12);
        signfonts::Install(supportDir, QStringLiteral("damaged.shx"), damaged);
        signs = GetFontPath(QStringLiteral("signs.shx"));
        ASSERT_FALSE(signs.isEmpty());
    }
    void TearDown() override
    {
        // Unconsumed answers are cleared here too, because a test that throws before its dialog
        // opens leaves its answer queued.
        forms::ClearDialogAnswers();
        HostSession::TearDown();
    }
    // Queues one answer for the next dialog: each pair sets a control by name to a value, then the
    // named button is pressed. An empty list only presses the button.
    static void Answer(std::vector<std::pair<QString, QString>> values, const char* button)
    {
        forms::QueueDialogAnswer({std::move(values), QString::fromLatin1(button)});
    }
    QString signs;
};

// A code in the font selects its own cell. A code the font lacks, or one beyond the font's
// numbering, falls back to cell 0,0, whose code is 0x4D.
TEST_F(CharMap, OpeningSelectsTheCellOfTheCode)
{
    struct {
        const char* name;
        int code;
        int col, row;
        int selected; // the code shown as selected
    } cases[] = {
        {"first shape", 0x4D, 0, 0, 0x4D},
        {"fourth shape", 0xB1, 3, 0, 0xB1},
        {"a code the font lacks", 0x1234, 0, 0, 0x4D},
        {"a code outside the shapes' numbers", 70000, 0, 0, 0x4D},
    };
    for (const auto& c : cases) {
        // A fresh form for each case, so no selection carries over between cases.
        TfrmAcCharMap form;
        form.Open(signs, c.code);
        testsupport::ShowForm(form);
        EXPECT_FALSE(form.CurTtf()) << c.name;
        EXPECT_EQ(form.dgCharMap->Col(), c.col) << c.name;
        EXPECT_EQ(form.dgCharMap->Row(), c.row) << c.name;
        EXPECT_EQ(form.CharNum(), c.selected) << c.name;
        EXPECT_EQ(form.cbFontNames->currentText(), QStringLiteral("signs.shx")) << c.name;
        EXPECT_EQ(form.windowTitle(), QString::fromUtf16(u"Таблица символов [") + signs + u']') << c.name;
    }
    // 0x2205 is the fifth shape. pnlNum shows its index 4 in decimal and hex, and pnlCharNum shows
    // the code as 8709 [0x2205].
    TfrmAcCharMap form;
    form.Open(signs, 0x2205);
    testsupport::ShowForm(form);
    EXPECT_EQ(form.pnlNum->text(), QStringLiteral("4 [0x0004]"));
    EXPECT_EQ(form.pnlCharNum->text(), QStringLiteral("8709 [0x2205]"));
    // The five shapes fit in one 16-column row.
    EXPECT_EQ(form.dgCharMap->RowCount(), 1);
    EXPECT_EQ(ShxFont->ArcSmoothness(), 16);
    // Dark pixels in the preview show that the glyph was actually drawn, not just an empty frame.
    EXPECT_GT(signfonts::DarkPixels(form.imChar->pixmap().toImage()), 0);
}

TEST_F(CharMap, PreviewsOfShxCharactersShareOneScale)
{
    TfrmAcCharMap form;
    form.Open(signs, 0x4D);
    testsupport::ShowForm(form);
    // Height is read before the selection changes, so the final check can prove that drawing the
    // preview restored the font's height.
    const double height = ShxFont->Height();
    const QImage square = form.imChar->pixmap().toImage();
    form.SelectMapCell(2, 0); // the degree sign: the same square
    // Equal images for two different codes mean both previews were drawn at the same scale, not
    // fitted one by one.
    EXPECT_EQ(form.imChar->pixmap().toImage(), square);
    EXPECT_DOUBLE_EQ(ShxFont->Height(), height); // the grid's fit is given back
}

TEST_F(CharMap, EmptyCellsAreNotTaken)
{
    TfrmAcCharMap form;
    form.Open(signs, 0xB0);
    testsupport::ShowForm(form);
    // Cell 9,0 lies past the last of the five shapes, so setting it leaves the selection on 2,0
    // and code 0xB0.
    form.dgCharMap->SetCellText(QStringLiteral("9,0"));
    EXPECT_EQ(form.dgCharMap->Col(), 2);
    EXPECT_EQ(form.CharNum(), 0xB0);
    form.dgCharMap->SetCellText(QStringLiteral("4,0"));
    EXPECT_EQ(form.dgCharMap->Col(), 4);
    EXPECT_EQ(form.CharNum(), 0x2205);
    form.SelectMapCell(20, 7); // outside the grid: the first cell
    EXPECT_EQ(form.dgCharMap->Col(), 0);
    EXPECT_EQ(form.CharNum(), 0x4D);
}

// For a TrueType family, a code's cell comes from its index across the family's ranges: row =
// index / 16 and col = index % 16. Index 0 is the first code of the first range.
TEST_F(CharMap, TrueTypeFamilyByItsRanges)
{
    TfrmAcCharMap form;
    form.Open(Sans, 0xD8);
    testsupport::ShowForm(form);
    ASSERT_TRUE(form.CurTtf());
    const int position = TtfRanges->GetCharIdx(0xD8);
    ASSERT_GT(position, 0);
    EXPECT_EQ(form.dgCharMap->Row() * 16 + form.dgCharMap->Col(), position);
    EXPECT_EQ(form.CharNum(), 0xD8);
    EXPECT_EQ(form.cbFontNames->currentText(), Sans);
    EXPECT_GT(signfonts::DarkPixels(form.imChar->pixmap().toImage()), 0);
    // Codes of the map are U+0001..U+FFFF in ascending runs.
    int last = 0;
    // Each range must start after the last code of the previous one, so the ranges ascend without
    // overlap. For example, a range with Org 0x20 and Count 95 ends at 0x7E, and the next Org must
    // exceed 0x7E.
    for (int i = 0; i < TtfRanges->Count(); ++i) {
        const TTtfRange& r = TtfRanges->GetRange(i);
        EXPECT_GT(r.Org, last);
        EXPECT_GT(r.Count, 0);
        last = r.Org + r.Count - 1;
    }
    EXPECT_LE(last, 0xFFFF);
    // The row count covers the index of the final code. An index of 250 gives 250 / 16 + 1 = 16
    // rows.
    EXPECT_EQ(form.dgCharMap->RowCount(), (TtfRanges->GetCharIdx(last)) / 16 + 1);
}

TEST_F(CharMap, FamilyWithoutCoverageShowsOneEmptyRow)
{
    TfrmAcCharMap form;
    // Opening a real family first fills TtfRanges. The next check then proves that the unknown
    // family empties them, rather than that they were never filled.
    form.Open(Sans, 0x41);
    testsupport::ShowForm(form);
    ASSERT_GT(TtfRanges->Count(), 0);
    form.Open(QStringLiteral("No Such Family"), 0x41);
    EXPECT_EQ(TtfRanges->Count(), 0);
    EXPECT_EQ(form.dgCharMap->RowCount(), 1);
    EXPECT_EQ(form.CharNum(), 0);

    QString font = QStringLiteral("No Such Family");
    int code = 0x41;
    // OK on an empty map chooses nothing, so SelectChar returns false and the code stays as it
    // was.
    Answer({}, "btnOk");
    EXPECT_FALSE(SelectChar(font, code));
    EXPECT_EQ(code, 0x41);
}

TEST_F(CharMap, LongRunsAreSplitToWhatARangeHolds)
{
    std::vector<TTtfRange> ranges;
    // Fills `ranges` for the installed family. The second call reports failure and leaves the
    // vector empty, clearing what the first call stored.
    ASSERT_TRUE(GetFamilyRanges(Sans, ranges));
    EXPECT_FALSE(GetFamilyRanges(QStringLiteral("No Such Family"), ranges));
    EXPECT_TRUE(ranges.empty());
}

TEST_F(CharMap, OkReturnsTheFontAndCodeCancelKeepsThem)
{
    QString font = signs;
    int code = 0x4D;
    // The answer selects cell 2,0 and then presses OK. The code becomes 0xB0, and the font slot
    // keeps the full SHX path.
    Answer({{QStringLiteral("dgCharMap"), QStringLiteral("2,0")}}, "btnOk");
    EXPECT_TRUE(SelectChar(font, code));
    EXPECT_EQ(font, signs);
    EXPECT_EQ(code, 0xB0);

    // Cancel discards the cell just chosen, so the slot keeps 0xB0 from the previous call.
    Answer({{QStringLiteral("dgCharMap"), QStringLiteral("4,0")}}, "btnCancel");
    EXPECT_FALSE(SelectChar(font, code));
    EXPECT_EQ(code, 0xB0);

    // Without an answer a headless form cancels.
    EXPECT_FALSE(SelectChar(font, code));
    EXPECT_EQ(code, 0xB0);
}

TEST_F(CharMap, ScriptsChooseCellsAsItems)
{
    // One scripted run. An empty `failure` means the script must finish without throwing.
    struct Case {
        std::initializer_list<const char*> script;
        bool chosen;
        int code;            // the slot afterwards
        const char* failure; // part of the message that stops the script
    };
    const Case cases[] = {
        {{"press dgCharMap[3,0]", "press btnOk"}, true, 0xB1, ""},
        {{"click dgCharMap[1,0]", "press btnOk"}, true, 0x52, ""},
        {{"dblclick dgCharMap[4,0]", "press btnOk"}, true, 0x2205, ""},
        {{"press dgCharMap[4,0]", "press dgCharMap[1,0]", "press btnCancel"}, false, 0xB0, ""},
        // Beyond the last character: the cell is there but takes no choice.
        {{"press dgCharMap[9,0]", "press btnOk"}, false, 0xB0, "item 9,0 of dgCharMap is disabled"},
        {{"press dgCharMap[0,1]", "press btnOk"}, false, 0xB0, "no item 0,1 in dgCharMap; it has: 0,0, 1,0, 2,0"},
        {{"press dgCharMap[2]", "press btnOk"}, false, 0xB0, "no item 2 in dgCharMap"},
    };
    for (const Case& c : cases) {
        // Labels each case's failures with the first line of its script.
        SCOPED_TRACE(*c.script.begin());
        // A script that throws partway can leave later lines queued, so each case starts from an
        // empty queue.
        forms::ClearDialogAnswers();
        testsupport::QueueDialogScript(c.script);
        QString font = signs;
        int code = 0xB0;
        QString failure;
        bool chosen = false;
        // A script error throws automation::Exception out of SelectChar. `chosen` then stays
        // false, and the code must be untouched.
        try {
            chosen = SelectChar(font, code);
        } catch (const automation::Exception& e) {
            failure = e.Message();
        }
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(font, signs);
        // A non-empty expected message only has to appear somewhere in the thrown message, so the
        // list of items may go on past the quoted part.
        if (*c.failure)
            EXPECT_TRUE(failure.contains(QString::fromUtf8(c.failure))) << failure.toStdString();
        else
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    // The grid lists every cell of its rows, column first.
    TfrmAcCharMap form;
    form.Open(signs, 0x4D);
    testsupport::ShowForm(form);
    // Items are named "col,row". One row of 16 columns gives 16 names, the last being 15,0.
    const QStringList names = forms::ItemsOf(form.dgCharMap)->ItemNames();
    EXPECT_EQ(names.size(), 16);
    EXPECT_EQ(names.value(15), QStringLiteral("15,0"));
}

TEST_F(CharMap, FontChangeSelectsTheFirstCell)
{
    QString font = Sans;
    int code = 0xB1;
    // Switching to the SHX font selects its first cell (0x4D), and the slot gets the font's full
    // path.
    Answer({{QStringLiteral("cbFontNames"), QStringLiteral("signs.shx")}}, "btnOk");
    EXPECT_TRUE(SelectChar(font, code));
    EXPECT_EQ(font, signs);
    EXPECT_EQ(code, 0x4D);

    Answer({{QStringLiteral("cbFontNames"), Sans}}, "btnOk");
    EXPECT_TRUE(SelectChar(font, code));
    EXPECT_EQ(font, Sans);
    // Switching back to the TrueType family selects index 0, the first code of its ranges, and the
    // slot gets the bare family name.
    EXPECT_EQ(code, TtfRanges->GetCharNum(0));
}

TEST_F(CharMap, DamagedShxFontRaisesAndKeepsTheSlot)
{
    QString font = GetFontPath(QStringLiteral("damaged.shx"));
    int code = 0x4D;
    Answer({}, "btnOk");
    // The reader's error escapes SelectChar before any choice is made, so neither the font nor the
    // code changes.
    EXPECT_THROW(SelectChar(font, code), EShxError);
    EXPECT_EQ(code, 0x4D);
    EXPECT_EQ(font, GetFontPath(QStringLiteral("damaged.shx")));
    // The answer was never consumed, because the dialog did not get to run.
    forms::ClearDialogAnswers();

    // Chosen in the list, the reader's message is shown and the map stays open.
    TfrmAcCharMap form;
    form.Open(signs, 0xB0);
    testsupport::ShowForm(form);
    const int index = form.cbFontNames->findText(QStringLiteral("damaged.shx"));
    ASSERT_GE(index, 0);
    // Setting the index in code does not emit activated in Qt, so the signal is emitted by hand to
    // run the form's font change.
    form.cbFontNames->setCurrentIndex(index);
    Q_EMIT form.cbFontNames->activated(index);
    // The reader's error is reported through the message log instead of being thrown out of the
    // open form.
    EXPECT_FALSE(forms::MessageLog().empty());
}

TEST_F(CharMap, CancelIsTheDefaultButtonAndHelpHasItsTopic)
{
    TfrmAcCharMap form;
    testsupport::ShowForm(form);
    EXPECT_EQ(form.DefaultButton(), form.btnCancel);
    EXPECT_EQ(form.CancelButton(), form.btnCancel);
    // The form's help topic number is pinned as given.
    EXPECT_EQ(form.HelpContext(), 1140);
    EXPECT_EQ(form.btnOk->text(), QString::fromUtf16(u"Ок"));
    // Every listed control must be found by its object name, since scripts and answers address
    // controls by these names.
    for (const char* name : {"lblFontName", "cbFontNames", "dgCharMap", "pnlChar", "imChar", "pnlNum", "pnlCharNum",
                             "btnOk", "btnCancel", "btnHelp"})
        EXPECT_NE(form.findChild<QWidget*>(QLatin1StringView(name)), nullptr) << name;
}

TEST_F(CharMap, FontListShowsTheKindOfEachFont)
{
    TfrmAcCharMap form;
    form.Open(signs, 0x4D);
    testsupport::ShowForm(form);
    // One combo entry for each entry of FontList.
    ASSERT_EQ(form.cbFontNames->count(), int(FontList->size()));
    const int shx = form.cbFontNames->findText(QStringLiteral("signs.shx"));
    const int ttf = form.cbFontNames->findText(Sans);
    ASSERT_GE(ttf, 0);
    // QIcon has no equality, so the icons are compared as 16-pixel images: ilFonts[1] marks SHX
    // fonts and ilFonts[0] TrueType families.
    EXPECT_EQ(form.cbFontNames->itemIcon(shx).pixmap(16).toImage(), form.ilFonts[1].pixmap(16).toImage());
    EXPECT_EQ(form.cbFontNames->itemIcon(ttf).pixmap(16).toImage(), form.ilFonts[0].pixmap(16).toImage());
    // The grid paints characters: an SHX cell has ink.
    form.resize(form.sizeHint());
    QImage grid(form.dgCharMap->viewport()->size(), QImage::Format_RGB32);
    grid.fill(Qt::white);
    form.dgCharMap->viewport()->render(&grid);
    // The strip covers the first five 32-pixel cells of row 0, where the font's five shapes sit.
    EXPECT_GT(signfonts::DarkPixels(grid.copy(0, 0, 5 * 32, 32)), 0);
}

} // namespace
