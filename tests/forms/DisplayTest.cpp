// Forms under a real display: the test starts Xvfb and runs itself there (skipped without Xvfb).

#include "forms/Forms.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using namespace forms;

class OkForm : public Form {
public:
    OkForm()
    {
        setObjectName(QStringLiteral("frmOk"));
        auto* layout = new QVBoxLayout(this);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("btnOk"));
        layout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, this, [this] {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            shownWhenAnswered = isVisible() && isActiveWindow() && windowHandle()->isExposed();
            centred = (frameGeometry().center() - screen.center()).manhattanLength() <= 2;
        });
        SetButtonResult(ok, mrOk); // after the look above: it closes the form
        SetDefaultButton(ok);
    }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        return Form::event(e);
    }
    int shows = 0;
    bool shownWhenAnswered = false, centred = false;
};

// The checks, run in the child under the display.
void CheckUnderDisplay()
{
    ASSERT_TRUE(Application::CanShowWindows());
    OkForm unanswered;
    bool exposed = false;
    QTimer::singleShot(0, &unanswered, [&] {
        exposed = QTest::qWaitForWindowExposed(&unanswered, 10000);
        unanswered.SetModalResult(mrOk); // the user presses OK
    });
    EXPECT_EQ(unanswered.ShowModal(), mrOk);
    EXPECT_TRUE(exposed) << "an unanswered form is a window a person can use";

    OkForm answered;
    QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    EXPECT_EQ(answered.ShowModal(), mrOk);
    EXPECT_EQ(answered.shows, 1);
    EXPECT_TRUE(answered.shownWhenAnswered) << "an answered form is the window a person gets, shown and active";
    EXPECT_TRUE(answered.centred);
    EXPECT_FALSE(answered.isVisible());
}

TEST(FormsOnDisplay, AnsweredAndUnansweredFormsOpenAsWindows)
{
    if (qEnvironmentVariableIsSet("VELDOR_UNDER_XVFB")) {
        CheckUnderDisplay();
        return;
    }
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    display = display.trimmed();
    if (display.isEmpty()) {
        server.kill();
        server.waitForFinished();
        GTEST_SKIP() << "Xvfb did not start";
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELDOR_UNDER_XVFB"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FormsOnDisplay.AnsweredAndUnansweredFormsOpenAsWindows")});
    const bool finished = child.waitForFinished(60000);
    const QString out = QString::fromUtf8(child.readAll());
    server.terminate();
    server.waitForFinished(5000);
    ASSERT_TRUE(finished) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

} // namespace
