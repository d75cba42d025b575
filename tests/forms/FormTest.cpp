#include "forms/Forms.h"

#include "automation/Automation.h"
#include "core/FormatSettings.h"
#include "core/ulxNumericEdit.h"
#include "dimtext/UfrmAcCharMap.h"
#include "settings/UfrmEditDimSpaces.h"
#include "support/ShownForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>

namespace {

using namespace forms;

// A small form as the commands build theirs: named controls, OK, Cancel and a pick button.
class SampleForm : public Form {
public:
    SampleForm()
    {
        setObjectName(QStringLiteral("frmSample"));
        auto* layout = new QVBoxLayout(this);
        edName = Add<QLineEdit>(layout, "edName");
        cbKind = Add<QComboBox>(layout, "cbKind");
        cbKind->addItems({QStringLiteral("Нет"), QStringLiteral("Пайка"), QStringLiteral("Склеивание")});
        cbItem = Add<QComboBox>(layout, "cbItem");
        cbItem->setEditable(true);
        cbItem->addItems({QStringLiteral("п.1"), QStringLiteral("п.2")});
        chbLeg = Add<QCheckBox>(layout, "chbLeg");
        chbLeg->setChecked(true);
        rbLeft = Add<QRadioButton>(layout, "rbLeft");
        rbRight = Add<QRadioButton>(layout, "rbRight");
        rbLeft->setChecked(true);
        edArrowSize = Add<TulxNumericEdit>(layout, "edArrowSize");
        edArrowSize->SetIntegersOnly(false);
        edArrowSize->SetDisplayFormat(QStringLiteral("0.0##"));
        edArrowSize->SetFloatSettings(10, 0.5, 5, 3);
        edArrowSize->SetCheckRange(true);
        edCount = Add<TulxNumericEdit>(layout, "edCount");
        pcMain = Add<QTabWidget>(layout, "pcMain");
        pcMain->addTab(new QWidget, QStringLiteral("Пара&метры"));
        pcMain->addTab(new QWidget, QStringLiteral("Ст&релка"));
        btnOk = Add<QPushButton>(layout, "btnOk");
        btnOk->setText(QStringLiteral("OK"));
        btnCancel = Add<QPushButton>(layout, "btnCancel");
        btnCancel->setText(QStringLiteral("Отмена"));
        btnPick = Add<QPushButton>(layout, "btnPick");
        btnCount = Add<QPushButton>(layout, "btnCount");
        SetButtonResult(btnOk, mrOk);
        SetButtonResult(btnCancel, mrCancel);
        SetButtonResult(btnPick, mrRetry);
        connect(btnCount, &QPushButton::clicked, this, [this] { ++counted; });
        connect(edName, &QLineEdit::editingFinished, this, [this] { ++edited; });
        SetDefaultButton(btnOk);
        SetCancelButton(btnCancel);
    }
    template <class W> W* Add(QVBoxLayout* layout, const char* name)
    {
        auto* w = new W(this);
        w->setObjectName(QString::fromLatin1(name));
        layout->addWidget(w);
        return w;
    }
    void FormShow() override { ++shown; }

    QLineEdit* edName;
    QComboBox* cbKind;
    QComboBox* cbItem;
    QCheckBox* chbLeg;
    QRadioButton* rbLeft;
    QRadioButton* rbRight;
    TulxNumericEdit* edArrowSize;
    TulxNumericEdit* edCount;
    QTabWidget* pcMain;
    QPushButton *btnOk, *btnCancel, *btnPick, *btnCount;
    int shown = 0, counted = 0, edited = 0;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { ClearDialogAnswers(); }
    void TearDown() override { ClearDialogAnswers(); }
};

TEST_F(FormTest, ScriptedAnswerFillsControlsByNameAndPressesTheButton)
{
    SampleForm f;
    QueueDialogAnswer({{{QStringLiteral("edName"), QStringLiteral("Вал")},
                        {QStringLiteral("cbKind"), QStringLiteral("Склеивание")},
                        {QStringLiteral("cbItem"), QStringLiteral("п.7")},
                        {QStringLiteral("chbLeg"), QStringLiteral("0")},
                        {QStringLiteral("rbRight"), QStringLiteral("1")},
                        {QStringLiteral("pcMain"), QStringLiteral("Стрелка")}},
                       QStringLiteral("btnOk")});
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.shown, 1);
    EXPECT_EQ(f.edName->text(), QStringLiteral("Вал"));
    EXPECT_EQ(f.edited, 1); // typed as the user would, focus left
    EXPECT_EQ(f.cbKind->currentIndex(), 2);
    EXPECT_EQ(f.cbItem->currentText(), QStringLiteral("п.7"));
    EXPECT_FALSE(f.chbLeg->isChecked());
    EXPECT_TRUE(f.rbRight->isChecked());
    EXPECT_FALSE(f.rbLeft->isChecked()); // the group releases the other button
    EXPECT_EQ(f.pcMain->currentIndex(), 1);
    EXPECT_FALSE(HasDialogAnswer());
}

TEST_F(FormTest, NumericEditsAreTypedKeyByKey)
{
    const QChar saved = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = u',';
    struct Case {
        const char* value;
        double expected;
    };
    for (const Case c : {Case{"2.5", 2.5}, Case{"2,25", 2.25}, Case{"20", 10}, Case{"", 5}}) {
        SampleForm f;
        QueueDialogAnswer({{{QStringLiteral("edArrowSize"), QString::fromUtf8(c.value)}}, QStringLiteral("btnOk")});
        EXPECT_EQ(f.ShowModal(), mrOk);
        EXPECT_EQ(f.edArrowSize->Value(), c.expected) << c.value; // range-checked when left
    }
    SampleForm f;
    QueueDialogAnswer({{{QStringLiteral("edCount"), QStringLiteral("2.5")}}, QStringLiteral("btnOk")});
    EXPECT_THROW(f.ShowModal(), automation::Exception); // whole numbers only: the key is refused
    FormatSettings().DecimalSeparator = saved;
}

TEST_F(FormTest, ComboTakesAnIndexAndButtonsTheirCaption)
{
    SampleForm f;
    QueueDialogAnswer({{{QStringLiteral("cbKind"), QStringLiteral("1")}}, QStringLiteral("Отмена")});
    EXPECT_EQ(f.ShowModal(), mrCancel);
    EXPECT_EQ(f.cbKind->currentText(), QStringLiteral("Пайка"));
}

TEST_F(FormTest, AnswerWithoutButtonPressesTheDefaultButton)
{
    SampleForm f;
    QueueDialogAnswer({});
    EXPECT_EQ(f.ShowModal(), mrOk);
}

TEST_F(FormTest, PressThatKeepsTheFormOpenTakesTheNextAnswer)
{
    SampleForm f;
    QueueDialogAnswer({{}, QStringLiteral("btnCount")});
    QueueDialogAnswer({{}, QStringLiteral("btnPick")});
    QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    EXPECT_EQ(f.ShowModal(), mrRetry); // a pick closes with its own result
    EXPECT_EQ(f.counted, 1);
    EXPECT_EQ(f.ShowModal(), mrOk); // shown again: the next answer
    EXPECT_EQ(f.shown, 2);
}

TEST_F(FormTest, BadAnswersRaiseClearErrors)
{
    struct Bad {
        DialogAnswer answer;
        const char* message;
    };
    const Bad cases[] = {
        {{{{QStringLiteral("edNope"), QStringLiteral("1")}}, QStringLiteral("btnOk")}, "no control edNope"},
        {{{{QStringLiteral("cbKind"), QStringLiteral("Шов")}}, QStringLiteral("btnOk")},
         "control cbKind does not take"},
        {{{{QStringLiteral("chbLeg"), QStringLiteral("maybe")}}, QStringLiteral("btnOk")},
         "control chbLeg does not take"},
        {{{}, QStringLiteral("btnNope")}, "no button btnNope"},
        {{{}, QStringLiteral("btnCount")}, "no scripted answer is left"},
    };
    for (const Bad& c : cases) {
        SampleForm f;
        ClearDialogAnswers();
        QueueDialogAnswer(c.answer);
        try {
            f.ShowModal();
            ADD_FAILURE() << c.message;
        } catch (const automation::Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("frmSample")));
        }
    }
    SampleForm f;
    f.edName->setEnabled(false);
    QueueDialogAnswer({{{QStringLiteral("edName"), QStringLiteral("x")}}, QStringLiteral("btnOk")});
    EXPECT_THROW(f.ShowModal(), automation::Exception);
}

TEST_F(FormTest, ScriptedFormIsShownActiveAndFocusedBeforeItsAnswers)
{
    SampleForm f;
    f.edName->setFocus(); // the form's first focus
    struct Seen {
        bool visible = false, modal = false, active = false;
        QWidget* focus = nullptr;
    } seen;
    QObject::connect(f.btnCount, &QPushButton::clicked, [&] {
        seen = {f.isVisible(), QApplication::activeModalWidget() == &f, f.isActiveWindow(),
                QApplication::focusWidget()};
    });
    QueueDialogAnswer({{}, QStringLiteral("btnCount")});
    QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.active);
    EXPECT_EQ(seen.focus, f.edName);
    EXPECT_FALSE(f.isVisible()) << "closed with its result";

    // A failing answer still closes the window.
    SampleForm failing;
    QueueDialogAnswer({{{QStringLiteral("edNope"), QStringLiteral("x")}}, QStringLiteral("btnOk")});
    EXPECT_THROW(failing.ShowModal(), automation::Exception);
    EXPECT_FALSE(failing.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FormTest, FocusLeavesAListWithoutCurrentItemSo)
{
    // Qt makes the first item of a focused list current; a form's list keeps what the form set.
    struct Case {
        int current; // -1: none
    };
    for (const Case c : {Case{-1}, Case{1}}) {
        SCOPED_TRACE(c.current);
        Form f;
        auto* layout = new QVBoxLayout(&f);
        auto* list = new QListWidget(&f);
        list->addItems({QStringLiteral("Стали"), QStringLiteral("Чугуны"), QStringLiteral("Бронзы")});
        layout->addWidget(list);
        int changes = 0;
        QObject::connect(list, &QListWidget::currentRowChanged, [&] { ++changes; });
        if (c.current >= 0)
            list->setCurrentRow(c.current);
        changes = 0;
        list->setFocus();
        testsupport::ShowForm(f);
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_EQ(list->currentRow(), c.current);
        EXPECT_EQ(changes, 0);
        QTest::keyClick(list, Qt::Key_Down); // the user moves from there
        EXPECT_EQ(list->currentRow(), c.current + 1);
    }
}

TEST_F(FormTest, ShownFormsAreCentredOnTheScreenOrOnTheirOwner)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 2; };
    SampleForm parent;
    testsupport::ShowForm(parent);
    EXPECT_TRUE(near(parent.frameGeometry().center(), screen.center()));
    parent.move(screen.topLeft() + QPoint(20, 30));
    QCoreApplication::processEvents();

    struct Case {
        const char* what;
        Form::Placement placement;
        bool owned;
        QSize size;
        QPoint centre; // of the frame; none: the left top corner at the screen's
    };
    const Case cases[] = {
        {"on the screen", Form::Placement::ScreenCenter, true, {300, 200}, screen.center()},
        {"on its owner", Form::Placement::OwnerCenter, true, {100, 80}, parent.frameGeometry().center()},
        {"on the open modal form", Form::Placement::OwnerCenter, false, {100, 80}, parent.frameGeometry().center()},
        {"wider than the screen", Form::Placement::ScreenCenter, false, screen.size() + QSize(100, 100), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form f(c.owned ? &parent : nullptr);
        f.SetPlacement(c.placement);
        f.resize(c.size);
        testsupport::ShowForm(f);
        EXPECT_EQ(f.size(), c.size);
        if (c.centre.isNull())
            EXPECT_EQ(f.frameGeometry().topLeft(), screen.topLeft());
        else
            EXPECT_TRUE(near(f.frameGeometry().center(), c.centre))
                << f.frameGeometry().center().x() << "," << f.frameGeometry().center().y();
    }
}

TEST_F(FormTest, FormsOpenedFromTheDimensionEditorAreCentredOnIt)
{
    // Where each form stands when it shows.
    struct Shown : QObject {
        std::map<QString, QPoint> centres;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched->isWidgetType() && dynamic_cast<Form*>(watched))
                centres[watched->objectName()] = static_cast<QWidget*>(watched)->frameGeometry().center();
            return false;
        }
    } shown;
    SampleForm editor;
    editor.resize(500, 400);
    testsupport::ShowForm(editor);
    editor.move(editor.pos() + QPoint(30, 20)); // off the screen's centre, with room around it
    QCoreApplication::processEvents();
    qApp->installEventFilter(&shown);
    QueueDialogAnswer({{}, QStringLiteral("btnCancel")});
    std::uint8_t spaces = 0;
    EXPECT_FALSE(EditDimSpaces(spaces));
    QueueDialogAnswer({{}, QStringLiteral("btnCancel")});
    QString font;
    int character = 0;
    EXPECT_FALSE(SelectChar(font, character));
    qApp->removeEventFilter(&shown);
    ASSERT_EQ(shown.centres.size(), 2u);
    for (const auto& [name, centre] : shown.centres)
        EXPECT_LE((centre - editor.frameGeometry().center()).manhattanLength(), 2) << name.toStdString();
}

TEST_F(FormTest, WithoutDisplayOrAnswerTheFormCancels)
{
    SampleForm f;
    EXPECT_EQ(f.ShowModal(), mrCancel);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FormTest, KeysOfAShownFormPressDefaultAndCancelButtons)
{
    struct KeyCase {
        Qt::Key key;
        int result;
    };
    for (const KeyCase c : {KeyCase{Qt::Key_Return, mrOk}, KeyCase{Qt::Key_Escape, mrCancel}}) {
        SampleForm f;
        int cancelClicks = 0;
        QObject::connect(f.btnCancel, &QPushButton::clicked, [&] { ++cancelClicks; });
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        QTest::keyClick(f.edName, c.key);
        EXPECT_EQ(f.ModalResult(), c.result);
        EXPECT_EQ(cancelClicks, c.key == Qt::Key_Escape ? 1 : 0);
        EXPECT_FALSE(f.isVisible());
    }
    SampleForm f;
    f.show();
    f.close(); // the close box cancels without the cancel button's handlers
    EXPECT_EQ(f.ModalResult(), mrCancel);
}

TEST(Help, HelpButtonAndF1OpenTheFormsTopic)
{
    ClearHelpLog();
    Application::SetHelpFile(QStringLiteral("/opt/veldor/Veldor.chm"));
    SampleForm f;
    f.SetHelpContext(1040);
    f.SetHelpButton(f.btnCount);
    QueueDialogAnswer({{}, QStringLiteral("btnCount")}); // help keeps the form open
    QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    EXPECT_EQ(f.ShowModal(), mrOk);
    f.show();
    QTest::keyClick(f.edName, Qt::Key_F1);
    ASSERT_EQ(HelpLog().size(), 2u);
    EXPECT_EQ(HelpLog()[0].context, 1040);
    EXPECT_EQ(HelpLog()[1].context, 1040);
    Application::SetHelpFile(QString());
    ClearHelpLog();
    ClearDialogAnswers();
}

TEST(Help, ContextIsRecordedWithTheHelpFile)
{
    ClearHelpLog();
    Application::SetHelpFile(QString());
    EXPECT_FALSE(Application::HelpContext(1040));
    Application::SetHelpFile(QStringLiteral("/opt/veldor/Veldor.chm"));
    EXPECT_TRUE(Application::HelpContext(1040));
    ASSERT_EQ(HelpLog().size(), 2u);
    EXPECT_EQ(HelpLog()[1].file, QStringLiteral("/opt/veldor/Veldor.chm"));
    EXPECT_EQ(HelpLog()[1].context, 1040);
    Application::SetHelpFile(QString());
    ClearHelpLog();
}

TEST(FormOwner, FormsTakeTheHostIconAndOwnerWindow)
{
    QWidget host;
    host.setAttribute(Qt::WA_NativeWindow);
    host.winId();
    Application::SetHandle(static_cast<std::intptr_t>(host.internalWinId()));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    Application::SetIcon(QIcon(pixmap));
    Form f;
    EXPECT_EQ(f.parentWidget(), &host);
    EXPECT_FALSE(f.windowIcon().isNull());
    Application::SetHandle(0);
    Application::SetIcon(QIcon());
}

} // namespace
