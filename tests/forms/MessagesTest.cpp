/*
 * Tests the message-box layer of forms. Guarded wraps a handler so that an exception it lets
 * escape becomes one error box. A responder set with SetMessageResponder answers each box in place
 * of a user, while MessageLog records every box raised. Each test installs a responder or clears
 * the log first and removes the responder afterwards, so no answer or record carries into the next
 * test.
 */
#include "forms/Messages.h"

#include "forms/Forms.h"

#include "automation/Automation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace forms;

TEST(Messages, ExceptionsOfHandlersAreShownInErrorBoxes)
{
    struct Case {
        std::function<void()> raise;
        const char* shown; // nullptr: nothing shown
    };
    // The cases show how the box text is built. EOleError and std::runtime_error texts gain a full
    // stop. Exception texts ending in "." or ")" stay as they are. A thrown non-exception gives
    // "Unknown exception.". EAbort, like a handler that returns normally, shows nothing.
    const Case cases[] = {
        {[] { throw automation::EOleError(QStringLiteral("Слой не найден")); }, "Слой не найден."},
        {[] { throw automation::Exception(QStringLiteral("Готово.")); }, "Готово."},
        {[] { throw automation::Exception(QStringLiteral("Нет (1)")); }, "Нет (1)"},
        {[] { throw std::runtime_error("disk full"); }, "disk full."},
        {[] { throw 42; }, "Unknown exception."},
        {[] { throw automation::EAbort(QString()); }, nullptr},
        {[] {}, nullptr},
    };
    for (const Case& c : cases) {
        ClearMessageLog();
        // IDOK closes the box at once without a user; the empty function at the next step but one
        // removes the responder again.
        SetMessageResponder([](const MessageRecord&) { return IDOK; });
        Guarded(c.raise)();
        SetMessageResponder({});
        if (!c.shown) {
            EXPECT_TRUE(MessageLog().empty());
            continue;
        }
        // ASSERT stops before MessageLog()[0] is read from an empty log, and streaming the
        // expected text names the failing case.
        ASSERT_EQ(MessageLog().size(), 1u) << c.shown;
        EXPECT_EQ(MessageLog()[0].text, QString::fromUtf8(c.shown));
        EXPECT_EQ(MessageLog()[0].flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(MessageLog()[0].caption, QStringLiteral("Veldor"));
    }
    ClearMessageLog();
}

TEST(Messages, QtsOwnTextsAreRussian)
{
    Form form; // the first form loads the translation
    // The box comes back as an owned widget, so its buttons can be read directly and it is
    // destroyed when the test ends.
    const std::unique_ptr<QMessageBox> box =
        CreateMessageBoxWidget(QStringLiteral("Удалить?"), QStringLiteral("Veldor"), MB_YESNOCANCEL);
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
    EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("&Нет"));
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
    // The file dialog Qt draws itself.
    QFileDialog files;
    // Without this option the platform draws the dialog and no QLabel children exist for
    // findChildren to search.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* label : files.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("&Имя файла:"))) << labels.join(u'|').toStdString();
}

TEST(Messages, AnsweredBoxesAreShownBeforeTheirAnswer)
{
    const Form form; // the first form loads the translation
    struct Seen {
        bool shown = false;
        QString yes;
    } seen;
    // The responder runs while the box is up: it records whether the box is visible and active and
    // reads its translated Yes text, and IDNO becomes MessageBox's result.
    SetMessageResponder([&](const MessageRecord&) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        seen = {box && box->isVisible() && box->isActiveWindow(),
                box ? box->button(QMessageBox::Yes)->text() : QString()};
        return IDNO;
    });
    EXPECT_EQ(MessageBox(QStringLiteral("Удалить?"), QStringLiteral("Veldor"), MB_YESNO), IDNO);
    SetMessageResponder({});
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.yes, QStringLiteral("&Да"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box closed with its answer";
}

} // namespace
