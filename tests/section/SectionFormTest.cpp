// The section dialog: its lists, what it shows from the options, what OK and Cancel store and save, the
// sign buttons and the arrow page.

#include "SectionSession.h"

#include "commands/UfrmSection.h"
#include "core/CommandResult.h"
#include "core/FormatSettings.h"
#include "core/VeldorConst.h"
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

using namespace sectiontest;

namespace {

using SectionForm = SectionSession;

QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// A number as the user types it, with the user's decimal separator.
QString Typed(const char* number)
{
    return QString::fromLatin1(number).replace(u'.', FormatSettings().DecimalSeparator);
}

TEST_F(SectionForm, TheListsOfLettersLegendsAndScales)
{
    TfrmSection form;
    testsupport::ShowForm(form);
    const QStringList letters = Items(form.cbLetter);
    ASSERT_EQ(letters.size(), 30);
    EXPECT_EQ(letters.join(QString()), QStringLiteral("АБВГДЕЖИКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"));
    const QStringList legends = Items(form.cbLegend);
    ASSERT_EQ(legends.size(), 30);
    EXPECT_EQ(legends.first(), QStringLiteral("А-А"));
    EXPECT_EQ(legends[7], QStringLiteral("И-И"));
    EXPECT_EQ(legends.last(), QStringLiteral("Я-Я"));
    EXPECT_EQ(Items(form.cbScale),
              (QStringList{"10:1", "5:1", "4:1", "2.5:1", "2:1", "1:1", "1:2", "1:2.5", "1:4", "1:5", "1:10"}));
    // The entries leave the texts of the options alone.
    EXPECT_EQ(form.cbLetter->currentText(), QStringLiteral("А"));
    EXPECT_EQ(form.cbLegend->currentText(), QStringLiteral("А-А"));
    EXPECT_EQ(form.cbScale->currentText(), QStringLiteral("1:1"));
    EXPECT_EQ(form.edTurnAngle->text(), QStringLiteral("90"));
}

TEST_F(SectionForm, OkStoresTheControlsAndTheNextDialogShowsThem)
{
    const DialogValues values = {{"btnView", "1"},
                                 {"cbLetter", "Ж"},
                                 {"chbFixedLeaderLen", "0"},
                                 {"cbLegend", "Ж-Ж"},
                                 {"cbScale", "1:2.5"},
                                 {"btnSymbolUnfolded", "1"},
                                 {"edTurnAngle", "30"},
                                 {"pcMain", "tshArrow"},
                                 {"cbArrowhead", "acArrowOpen30"},
                                 {"edArrowSize", Typed("3.25")}};
    // Esc at the first point: nothing is drawn, the options are stored and saved all the same.
    ASSERT_EQ(Run(values, {"esc"}), cr::Cancelled);
    const auto saved = Saved();
    EXPECT_EQ(saved->SectKind, skView);
    EXPECT_EQ(saved->Letter, QStringLiteral("Ж"));
    EXPECT_FALSE(saved->FixedLeaderLen);
    EXPECT_EQ(saved->Legend, QStringLiteral("Ж-Ж"));
    EXPECT_EQ(saved->Scale, QStringLiteral("1:2.5"));
    EXPECT_EQ(saved->Symbol.Symbol, ssUnfolded);
    EXPECT_EQ(saved->TurnAngle, QStringLiteral("30"));
    EXPECT_EQ(saved->Leader.ArrowHead, 10);
    EXPECT_DOUBLE_EQ(saved->Leader.ArrowSize, 3.25);

    TfrmSection form;
    testsupport::ShowForm(form);
    EXPECT_TRUE(form.btnView->isChecked());
    EXPECT_FALSE(form.btnSection->isChecked());
    EXPECT_EQ(form.cbLetter->currentText(), QStringLiteral("Ж"));
    EXPECT_FALSE(form.chbFixedLeaderLen->isChecked());
    EXPECT_EQ(form.cbLegend->currentText(), QStringLiteral("Ж-Ж"));
    EXPECT_EQ(form.cbScale->currentText(), QStringLiteral("1:2.5"));
    EXPECT_EQ(form.edTurnAngle->text(), QStringLiteral("30"));
    EXPECT_EQ(form.cbArrowhead->AcArrowhead(), 10);
    EXPECT_DOUBLE_EQ(form.edArrowSize->Value(), 3.25);
    EXPECT_EQ(form.edArrowSize->Min(), 0.5);
    EXPECT_EQ(form.edArrowSize->Max(), 10);
    EXPECT_EQ(form.edArrowSize->BlankValue(), 5);
    // The sign is chosen anew in every run.
    EXPECT_FALSE(form.btnSymbolTurned->isChecked());
    EXPECT_FALSE(form.btnSymbolUnfolded->isChecked());
    EXPECT_EQ(VeldorOpt->Sections.Symbol.Symbol, ssNone);
}

TEST_F(SectionForm, EveryKindOpensWithItsButtonDown)
{
    struct Case {
        int stored;
        bool section, view, mark;
    };
    // A kind outside the type leaves the layout's choice, the cut.
    const Case cases[] = {{skSection, true, false, false},
                          {skView, false, true, false},
                          {skMark, false, false, true},
                          {7, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Preset([&](TSectionsOpt& o) { o.SectKind = static_cast<TSectKind>(c.stored); });
        TfrmSection form;
        testsupport::ShowForm(form);
        EXPECT_EQ(form.btnSection->isChecked(), c.section);
        EXPECT_EQ(form.btnView->isChecked(), c.view);
        EXPECT_EQ(form.btnMark->isChecked(), c.mark);
    }
}

TEST_F(SectionForm, TheSignButtonsAreUpAtEachOpeningAndAtMostOneIsDown)
{
    for (TSectSymbol stored : {ssTurned, ssUnfolded}) {
        Preset([&](TSectionsOpt& o) { o.Symbol.Symbol = stored; });
        TfrmSection form;
        testsupport::ShowForm(form);
        EXPECT_FALSE(form.btnSymbolTurned->isChecked());
        EXPECT_FALSE(form.btnSymbolUnfolded->isChecked());
    }
    TfrmSection form;
    testsupport::ShowForm(form);
    form.btnSymbolTurned->click();
    EXPECT_TRUE(form.btnSymbolTurned->isChecked());
    form.btnSymbolUnfolded->click();
    EXPECT_TRUE(form.btnSymbolUnfolded->isChecked());
    EXPECT_FALSE(form.btnSymbolTurned->isChecked());
    form.btnSymbolUnfolded->click();
    EXPECT_FALSE(form.btnSymbolUnfolded->isChecked()) << "both may be up";
    EXPECT_FALSE(form.btnSymbolTurned->isChecked());
    EXPECT_EQ(form.btnSymbolTurned->toolTip(), QStringLiteral("Повернуто"));
    EXPECT_EQ(form.btnSymbolUnfolded->toolTip(), QStringLiteral("Развернуто"));
}

TEST_F(SectionForm, CancelGivesFourteenAndStillSavesTheOptions)
{
    Preset([](TSectionsOpt& o) { o.Symbol.Symbol = ssTurned; });
    EXPECT_EQ(Run({{"btnMark", "1"}, {"cbLetter", "Я"}}, {}, QStringLiteral("btnCancel")), cr::DialogCancelled);
    EXPECT_TRUE(QFile::exists(iniFile)) << "the options are written when the form goes";
    const auto saved = Saved();
    EXPECT_EQ(saved->SectKind, skSection) << "Cancel stores nothing from the controls";
    EXPECT_EQ(saved->Letter, QStringLiteral("А"));
    EXPECT_EQ(saved->Symbol.Symbol, ssNone) << "the sign the dialog cleared";
    EXPECT_TRUE(Entities().empty());
    EXPECT_TRUE(host::Transcript().isEmpty()) << "no point is asked";
}

TEST_F(SectionForm, TheFixedLengthCaptionNamesTheArrowLength)
{
    struct Case {
        double length;
        QString opening, afterSettings; // "0.0#", then "0.0##"
    };
    const Case cases[] = {
        {12, Typed("12.0"), Typed("12.0")},
        {12.125, Typed("12.13"), Typed("12.125")},
        {0.5, Typed("0.5"), Typed("0.5")},
        {99.9999, Typed("100.0"), Typed("100.0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Preset([&](TSectionsOpt& o) { o.LeaderLen = c.length; });
        TfrmSection form;
        testsupport::ShowForm(form);
        EXPECT_EQ(form.chbFixedLeaderLen->text(),
                  QStringLiteral("&Фиксированная длина стрелки вида [%1]").arg(c.opening));
        form.SettingsClosed();
        EXPECT_EQ(form.chbFixedLeaderLen->text(),
                  QStringLiteral("&Фиксированная длина стрелки вида [%1]").arg(c.afterSettings));
    }
}

TEST_F(SectionForm, BeforeTheHostIsConnectedTheDialogShowsItsLayout)
{
    Preset([](TSectionsOpt& o) {
        o.SectKind = skMark;
        o.Letter = QStringLiteral("Д");
    });
    AcadApp = Variant();
    TfrmSection form;
    testsupport::ShowForm(form);
    EXPECT_TRUE(form.btnSection->isChecked());
    EXPECT_EQ(form.cbLetter->count(), 0);
    EXPECT_TRUE(form.cbLetter->currentText().isEmpty());
    EXPECT_EQ(form.chbFixedLeaderLen->text(), QStringLiteral("&Фиксированная длина стрелки вида"));
    EXPECT_DOUBLE_EQ(form.edArrowSize->Value(), 5);
}

TEST_F(SectionForm, ButtonsAndPagesOfTheDialog)
{
    TfrmSection form;
    testsupport::ShowForm(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Виды, разрезы, сечения"));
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
    EXPECT_EQ(forms::HelpLog().front().context, 1030);
    EXPECT_EQ(form.pcMain->tabText(0), QStringLiteral("Пара&метры"));
    EXPECT_EQ(form.pcMain->tabText(1), QStringLiteral("Ст&релки"));
    EXPECT_EQ(form.cbScale->toolTip(), QStringLiteral("Масштаб"));
    EXPECT_EQ(form.edTurnAngle->toolTip(), QStringLiteral("Угол"));

    // One kind button is down at a time.
    form.btnView->click();
    form.btnMark->click();
    EXPECT_TRUE(form.btnMark->isChecked());
    EXPECT_FALSE(form.btnView->isChecked());
    EXPECT_FALSE(form.btnSection->isChecked());
    EXPECT_EQ(form.btnSection->text(), QStringLiteral("Разрез"));
    EXPECT_EQ(form.btnView->toolTip(), QStringLiteral("Вид"));
    EXPECT_EQ(form.btnMark->text(), QStringLiteral("Обозначение"));
}

TEST_F(SectionForm, EveryKindAndSignHasAPictureOfItsOwn)
{
    std::vector<QImage> pictures;
    auto distinct = [&](const QImage& image) {
        ASSERT_EQ(image.size(), QSize(32, 32));
        for (const QImage& other : pictures)
            EXPECT_NE(image, other);
        pictures.push_back(image);
    };
    for (int kind = skSection; kind <= skMark; ++kind)
        distinct(SectKindPicture(static_cast<TSectKind>(kind), 32).toImage());
    for (TSectSymbol sign : {ssTurned, ssUnfolded})
        distinct(SectSymbolPicture(sign, 32).toImage());
}

} // namespace
