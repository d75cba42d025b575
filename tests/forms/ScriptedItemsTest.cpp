// Scripted answers that reach items inside controls, menus, nested forms, message boxes and file dialogs.

#include "forms/Forms.h"
#include "forms/Messages.h"
#include "support/DialogScript.h"
#include "support/ShownForm.h"

#include "automation/Automation.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace forms;

// A custom-painted palette: cells by colour number, a click at a point picks the cell under it.
class Palette : public QWidget, public ItemControl {
public:
    explicit Palette(QWidget* parent) : QWidget(parent) { resize(80, 10); }
    QStringList ItemNames() const override { return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}; }
    ItemResult PressItem(const QString& item) override
    {
        const int n = item.toInt();
        if (n < 1 || n > 3)
            return ItemResult::NoItem;
        if (n == 3)
            return ItemResult::Disabled;
        chosen = n;
        return ItemResult::Done;
    }
    int chosen = 0;
    QPoint clickedAt{-1, -1};
    int doubleClicks = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override { clickedAt = e->position().toPoint(); }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
};

// A control whose context menu runs its own loop and acts on the item it returns.
class ExecMenuBox : public QWidget {
public:
    using QWidget::QWidget;
    QString chosen;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        QMenu menu;
        menu.addAction(QStringLiteral("Копировать"))->setObjectName(QStringLiteral("miCopy"));
        menu.addAction(QStringLiteral("Вставить"))->setObjectName(QStringLiteral("miPaste"));
        const QAction* a = menu.exec(e->globalPos());
        chosen = a ? a->objectName() : QStringLiteral("none");
    }
};

// A second form, opened from the first.
class Picker : public Form {
public:
    explicit Picker(QWidget* owner) : Form(owner)
    {
        setObjectName(QStringLiteral("frmPicker"));
        auto* layout = new QVBoxLayout(this);
        edPick = new QLineEdit(this);
        edPick->setObjectName(QStringLiteral("edPick"));
        layout->addWidget(edPick);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("btnOk"));
        layout->addWidget(ok);
        SetButtonResult(ok, mrOk);
        SetDefaultButton(ok);
    }
    QLineEdit* edPick;
};

// The test form: a list with a context menu, a table, a tree, a memo, a palette and buttons that open
// a second form directly, through a queued call and ask a question.
class ItemsForm : public Form {
public:
    ItemsForm()
    {
        setObjectName(QStringLiteral("frmItems"));
        auto* layout = new QVBoxLayout(this);
        lbNames = Add<QListWidget>(layout, "lbNames");
        lbNames->addItems({QStringLiteral("Сталь"), QStringLiteral("Медь"), QStringLiteral("Латунь")});
        lbNames->item(0)->setFlags(lbNames->item(0)->flags() | Qt::ItemIsEditable);
        lbNames->item(2)->setFlags(Qt::NoItemFlags);
        lbNames->setContextMenuPolicy(Qt::CustomContextMenu);
        pmList = new QMenu(this);
        pmList->setObjectName(QStringLiteral("pmList"));
        connect(pmList, &QMenu::aboutToShow, this, [this] {
            pmList->clear();
            auto* add = pmList->addAction(QStringLiteral("Добавить"));
            add->setObjectName(QStringLiteral("pmiAdd"));
            connect(add, &QAction::triggered, this, [this] { lbNames->addItem(QStringLiteral("Новый")); });
            auto* off = pmList->addAction(QStringLiteral("Удалить"));
            off->setObjectName(QStringLiteral("pmiDelete"));
            off->setEnabled(false);
        });
        connect(lbNames, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { pmList->popup(lbNames->mapToGlobal(at)); });
        connect(lbNames, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { opened = i->text(); });

        sgLayers = Add<QTableWidget>(layout, "sgLayers");
        sgLayers->setRowCount(3);
        sgLayers->setColumnCount(2);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                sgLayers->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1-%2").arg(r).arg(c)));
        auto* on = new QTableWidgetItem;
        on->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        on->setCheckState(Qt::Unchecked);
        sgLayers->setItem(2, 1, on);

        tvMaterials = Add<QTreeWidget>(layout, "tvMaterials");
        auto* metals = new QTreeWidgetItem(tvMaterials, {QStringLiteral("Металлы")});
        new QTreeWidgetItem(metals, {QStringLiteral("Сталь 45")});
        new QTreeWidgetItem(metals, {QStringLiteral("Д16/Т")});
        new QTreeWidgetItem(tvMaterials, {QStringLiteral("Пластмассы")});
        connect(tvMaterials, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* i) { activated = i->text(0); });

        meNote = Add<QPlainTextEdit>(layout, "meNote");
        edLong = Add<QLineEdit>(layout, "edLong");
        palette = Add<Palette>(layout, "cgColors");
        execBox = Add<ExecMenuBox>(layout, "pnlExec");
        lbHint = Add<QLabel>(layout, "lbHint");
        lbHint->setText(QStringLiteral("<b>Сталь</b> & <i>медь</i>"));
        lbHint->setToolTip(QStringLiteral("<b>жирный</b>"));

        miAdd = new QAction(QStringLiteral("Добавить"), this);
        miAdd->setObjectName(QStringLiteral("miAdd"));
        connect(miAdd, &QAction::triggered, this, [this] { ++added; });

        btnOk = Button(layout, "btnOk", QStringLiteral("OK"));
        btnCancel = Button(layout, "btnCancel", QStringLiteral("Отмена"));
        SetButtonResult(btnOk, mrOk);
        SetButtonResult(btnCancel, mrCancel);
        SetDefaultButton(btnOk);
        SetCancelButton(btnCancel);
        connect(Button(layout, "btnPicker", QStringLiteral("Выбрать")), &QPushButton::clicked, this,
                [this] { Pick(); });
        connect(Button(layout, "btnLater", QStringLiteral("Позже")), &QPushButton::clicked, this,
                [this] { QTimer::singleShot(0, this, [this] { Pick(); }); });
        connect(Button(layout, "btnTwice", QStringLiteral("Дважды")), &QPushButton::clicked, this, [this] {
            Pick();
            Pick();
        });
        connect(Button(layout, "btnAsk", QStringLiteral("Спросить")), &QPushButton::clicked, this, [this] {
            answers.push_back(MessageBox(QStringLiteral("Удалить <b>формат</b>?"), QStringLiteral("Форматы"),
                                         MB_YESNO | MB_ICONQUESTION));
        });
        connect(Button(layout, "btnFile", QStringLiteral("Файлы")), &QPushButton::clicked, this, [this] {
            FileDialogOptions o;
            o.multiSelect = true;
            o.mustExist = false;
            files = OpenFileDialog(o, this);
            fileDialogReturned = true;
        });
    }
    void Pick()
    {
        Picker p(this);
        const int result = p.ShowModal();
        pickerResults.push_back(result);
        if (result == mrOk)
            picked << p.edPick->text();
    }
    template <class W> W* Add(QVBoxLayout* layout, const char* name)
    {
        auto* w = new W(this);
        w->setObjectName(QString::fromLatin1(name));
        layout->addWidget(w);
        return w;
    }
    QPushButton* Button(QVBoxLayout* layout, const char* name, const QString& caption)
    {
        auto* b = Add<QPushButton>(layout, name);
        b->setText(caption);
        return b;
    }

    QListWidget* lbNames;
    QMenu* pmList;
    QTableWidget* sgLayers;
    QTreeWidget* tvMaterials;
    QPlainTextEdit* meNote;
    QLineEdit* edLong;
    Palette* palette;
    ExecMenuBox* execBox;
    QLabel* lbHint;
    QAction* miAdd;
    QPushButton *btnOk, *btnCancel;
    QString opened, activated;
    QStringList picked, files;
    std::vector<int> answers, pickerResults;
    int added = 0, closes = 0;
    bool fileDialogReturned = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closes;
        Form::closeEvent(e);
    }
};

// Reads script lines into answers as veldor-host does.
std::vector<DialogAnswer> Script(std::initializer_list<const char*> lines)
{
    return testsupport::DialogScript(lines);
}

class ScriptedItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDialogAnswers();
        ClearMessageLog();
    }
    void TearDown() override { ClearDialogAnswers(); }
    // Runs the form with the script's answers; the error message, empty when it closed.
    QString Run(ItemsForm& f, std::initializer_list<const char*> lines, int* result = nullptr)
    {
        for (DialogAnswer& a : Script(lines))
            QueueDialogAnswer(std::move(a));
        try {
            const int r = f.ShowModal();
            if (result)
                *result = r;
            return QString();
        } catch (const automation::Exception& e) {
            return e.Message();
        }
    }
};

TEST_F(ScriptedItems, EachAddressAndVerbReachesItsItem)
{
    struct Case {
        std::initializer_list<const char*> script;
        std::function<bool(ItemsForm&)> done;
        const char* what;
    };
    const Case cases[] = {
        {{"press lbNames[1]", "press btnOk"},
         [](ItemsForm& f) { return f.lbNames->currentRow() == 1; },
         "list row by index"},
        {{"press lbNames[Медь]", "press btnOk"},
         [](ItemsForm& f) { return f.lbNames->currentRow() == 1; },
         "list row by text"},
        {{"lbNames[0]=Чугун", "press btnOk"},
         [](ItemsForm& f) { return f.lbNames->item(0)->text() == u"Чугун"; },
         "list row edited"},
        {{"dblclick lbNames[Сталь]", "press btnOk"},
         [](ItemsForm& f) { return f.opened == u"Сталь"; },
         "double click on a row"},
        {{"sgLayers[1,0]=Контур", "press btnOk"},
         [](ItemsForm& f) { return f.sgLayers->item(1, 0)->text() == u"Контур"; },
         "table cell through its editor"},
        {{"sgLayers[2,1]=1", "press btnOk"},
         [](ItemsForm& f) { return f.sgLayers->item(2, 1)->checkState() == Qt::Checked; },
         "checkable cell"},
        {{"click sgLayers[0-1]", "press btnOk"},
         [](ItemsForm& f) { return f.sgLayers->currentRow() == 0 && f.sgLayers->currentColumn() == 1; },
         "table cell by its text"},
        {{"press tvMaterials[Металлы/Сталь 45]", "press btnOk"},
         [](ItemsForm& f) { return f.activated == u"Сталь 45" && f.tvMaterials->topLevelItem(0)->isExpanded(); },
         "tree node by its path"},
        {{"press tvMaterials[0/1]", "press btnOk"},
         [](ItemsForm& f) { return f.activated == u"Д16/Т"; },
         "tree node by indexes (a caption may hold the separator)"},
        {{"press cgColors[2]", "press btnOk"},
         [](ItemsForm& f) { return f.palette->chosen == 2; },
         "custom-painted control by its interface"},
        {{"click cgColors 12,5", "dblclick cgColors 3,4", "press btnOk"},
         [](ItemsForm& f) { return f.palette->clickedAt == QPoint(3, 4) && f.palette->doubleClicks == 1; },
         "clicks at a point"},
        {{"press miAdd", "press btnOk"}, [](ItemsForm& f) { return f.added == 1; }, "action by object name"},
        {{"menu lbNames", "press pmiAdd", "press btnOk"},
         [](ItemsForm& f) { return f.lbNames->count() == 4 && !f.pmList->isVisible(); },
         "context menu built when shown, then chosen"},
        {{"menu pnlExec", "press miPaste", "press btnOk"},
         [](ItemsForm& f) { return f.execBox->chosen == u"miPaste"; },
         "a menu that runs its own loop returns the item chosen"},
        {{"menu pnlExec", "press btnOk"},
         [](ItemsForm& f) { return f.execBox->chosen == u"none"; },
         "... and closes when the next answer is not one of its items"},
        {{"meNote=строка 1\\nстрока 2 \\\\ конец", "press btnOk"},
         [](ItemsForm& f) { return f.meNote->toPlainText() == u"строка 1\nстрока 2 \\ конец"; },
         "memo with line breaks"},
    };
    for (const Case& c : cases) {
        ItemsForm f;
        int result = mrNone;
        const QString error = Run(f, c.script, &result);
        EXPECT_TRUE(error.isEmpty()) << c.what << ": " << error.toStdString();
        EXPECT_EQ(result, mrOk) << c.what;
        EXPECT_TRUE(c.done(f)) << c.what;
        EXPECT_FALSE(HasDialogAnswer()) << c.what;
    }
}

TEST_F(ScriptedItems, WrongAnswersNameWhatTheFormHas)
{
    struct Case {
        std::initializer_list<const char*> script;
        std::vector<const char*> message; // every part must be in the error
    };
    const Case cases[] = {
        {{"lbNope[1]=x"}, {"no control lbNope", "lbNames", "sgLayers", "tvMaterials"}},
        {{"press lbNames[Олово]"}, {"no item Олово in lbNames", "Сталь, Медь, Латунь"}},
        {{"press sgLayers[7,0]"}, {"no item 7,0 in sgLayers", "0,0, 0,1"}},
        {{"press tvMaterials[Металлы/Титан]"}, {"no item", "Металлы/Сталь 45"}},
        {{"press lbNames[Латунь]"}, {"item Латунь of lbNames is disabled"}},
        {{"press cgColors[3]"}, {"item 3 of cgColors is disabled"}},
        {{"press cgColors[9]"}, {"no item 9 in cgColors", "1, 2, 3"}},
        {{"sgLayers[2,1]=может быть"}, {"item 2,1 of sgLayers does not take the value \"может быть\""}},
        {{"cgColors[1]=red"}, {"item 1 of cgColors does not take"}},
        {{"btnOk[1]=x"}, {"control btnOk has no items"}},
        {{"press pmiNope"}, {"no button pmiNope", "btnPicker", "miAdd"}},
        {{"menu lbNames", "press pmiDelete"}, {"menu item pmiDelete is disabled"}},
        {{"menu btnOk"}, {"control btnOk opened no menu"}},
        {{"file a.dwg"}, {"for a file dialog"}},
        {{"press btnCount"}, {"no button btnCount"}},
        {{"click lbNames"}, {"no scripted answer is left"}},
    };
    for (const Case& c : cases) {
        ItemsForm f;
        ClearDialogAnswers();
        const QString error = Run(f, c.script);
        for (const char* part : c.message)
            EXPECT_TRUE(error.contains(QString::fromUtf8(part))) << part << " in: " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("frmItems"))) << error.toStdString();
    }
}

TEST_F(ScriptedItems, NestedAndQueuedFormsTakeTheNextAnswersInOrder)
{
    ItemsForm f;
    const QString error = Run(f, {"press btnPicker", "edPick=первый", "press btnOk", // opened by the handler
                                  "press btnLater", "edPick=второй", "press btnOk",  // through a queued call
                                  "press btnOk"});
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(f.picked, (QStringList{QStringLiteral("первый"), QStringLiteral("второй")}));
    EXPECT_FALSE(HasDialogAnswer());

    // The second form runs out of answers: the error names it.
    ItemsForm g;
    EXPECT_TRUE(Run(g, {"press btnPicker"}).contains(QStringLiteral("frmPicker")));
}

TEST_F(ScriptedItems, AFailedNestedFormLetsItsHandlerFinishBeforeTheErrorIsRaised)
{
    // The failure may not unwind through Qt's click: the handler sees Cancel, a second form it opens
    // is cancelled without taking answers, and the error arrives once the click has returned.
    ItemsForm f;
    const QString error = Run(f, {"press btnTwice", "press btnNope", "press btnOk"});
    EXPECT_TRUE(error.contains(QStringLiteral("frmPicker"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("no button btnNope"))) << error.toStdString();
    EXPECT_EQ(f.pickerResults, (std::vector<int>{mrCancel, mrCancel}));
    ASSERT_TRUE(HasDialogAnswer());
    EXPECT_EQ(NextDialogAnswer().button, QStringLiteral("btnOk"));

    // The same through a queued call and for a file dialog that gets another form's answer.
    ClearDialogAnswers();
    ItemsForm g;
    EXPECT_TRUE(Run(g, {"press btnLater"}).contains(QStringLiteral("frmPicker")));
    EXPECT_EQ(g.pickerResults, std::vector<int>{mrCancel});
    ItemsForm h;
    ClearDialogAnswers();
    EXPECT_TRUE(Run(h, {"press btnFile", "press btnOk"}).contains(QStringLiteral("file dialog")));
    EXPECT_TRUE(h.files.isEmpty());
    EXPECT_TRUE(h.fileDialogReturned);
}

TEST_F(ScriptedItems, MessageBoxesTakeQueuedButtonsOrKeepTheirDefault)
{
    std::vector<MessageRecord> heard;
    SetMessageListener([&](const MessageRecord& m) { heard.push_back(m); });
    ItemsForm f;
    const QString error = Run(f, {"press btnAsk", "press No", // answered
                                  "press btnAsk",             // not answered: the default
                                  "press btnOk"});
    SetMessageListener({});
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(f.answers, (std::vector<int>{IDNO, IDYES}));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].caption, QStringLiteral("Форматы"));
    EXPECT_EQ(MessageButtonName(heard[0].flags, heard[0].answer), QStringLiteral("No"));
    EXPECT_EQ(MessageButtonName(heard[1].flags, heard[1].answer), QStringLiteral("Yes"));
    // A box without that button leaves the answer to the form.
    ItemsForm g;
    EXPECT_TRUE(Run(g, {"press btnAsk", "press Cancel"}).contains(QStringLiteral("no button Cancel")));
}

TEST_F(ScriptedItems, CloseRunsTheCloseEventAndCancels)
{
    ItemsForm f;
    int result = mrNone;
    EXPECT_TRUE(Run(f, {"edLong=x", "close"}, &result).isEmpty());
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(f.closes, 1);
}

TEST_F(ScriptedItems, ModelessFormIsReachedWhileItsOwnerIsModal)
{
    ItemsForm f;
    FindDialog* find = new FindDialog(&f);
    QStringList found;
    find->OnFind = [&] { found << find->FindText(); };
    find->Execute();
    for (DialogAnswer& a :
         Script({"edFind=Сталь", "chbWholeWord=1", "press btnFindNext", "close FindDialog", "press btnOk"}))
        QueueDialogAnswer(std::move(a));
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_EQ(found, QStringList{QStringLiteral("Сталь")});
    EXPECT_TRUE(find->WholeWord());
    EXPECT_FALSE(find->isVisible());
}

TEST_F(ScriptedItems, LongValuesAreTypedInOneStep)
{
    const QString value(20000, u'ж');
    ItemsForm f;
    int edits = 0;
    QObject::connect(f.edLong, &QLineEdit::textEdited, [&](const QString& text) { edits += !text.isEmpty(); });
    QueueDialogAnswer({{{QStringLiteral("edLong"), value}}, QStringLiteral("btnOk")});
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_EQ(f.edLong->text(), value);
    EXPECT_EQ(edits, 1);
    // A validator still judges the whole text.
    ItemsForm g;
    g.edLong->setMaxLength(5);
    QueueDialogAnswer({{{QStringLiteral("edLong"), QStringLiteral("123456")}}, QStringLiteral("btnOk")});
    EXPECT_THROW(g.ShowModal(), automation::Exception);
}

TEST_F(ScriptedItems, FileDialogsTakeTheirAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a.dwg")), b = dir.filePath(QStringLiteral("b.dwg"));
    for (const QString& file : {a, b}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FileDialogOptions open;
    open.filter = QStringLiteral("Чертежи|*.dwg|Все файлы|*.*");
    // The answered dialog is the one the user gets: shown, in Russian, while the answer is taken.
    struct Shown : QObject {
        QStringList labels;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog && event->type() == QEvent::Show)
                for (const QLabel* label : dialog->findChildren<QLabel*>())
                    labels << label->text();
            return false;
        }
    } shown;
    qApp->installEventFilter(&shown);
    QueueDialogAnswer({{}, {}, DialogAnswer::File, {}, {a}});
    EXPECT_EQ(OpenFileDialog(open), QStringList{a});
    qApp->removeEventFilter(&shown);
    EXPECT_TRUE(shown.labels.contains(QStringLiteral("&Имя файла:"))) << shown.labels.join(u'|').toStdString();
    QueueDialogAnswer({{}, {}, DialogAnswer::File, {}, {}});
    EXPECT_TRUE(OpenFileDialog(open).isEmpty()); // cancelled
    EXPECT_TRUE(OpenFileDialog(open).isEmpty()); // no answer, no display: cancelled
    // Several files only where the dialog allows them; an open dialog's files must exist.
    QueueDialogAnswer({{}, {}, DialogAnswer::File, {}, {a, b}});
    EXPECT_THROW(OpenFileDialog(open), automation::Exception);
    open.multiSelect = true;
    QueueDialogAnswer({{}, {}, DialogAnswer::File, {}, {a, b}});
    EXPECT_EQ(OpenFileDialog(open), (QStringList{a, b}));
    QueueDialogAnswer({{}, {}, DialogAnswer::File, {}, {dir.filePath(QStringLiteral("c.dwg"))}});
    EXPECT_THROW(OpenFileDialog(open), automation::Exception);
    // Save adds the default extension; a form's answer is no file answer.
    FileDialogOptions save;
    save.defaultExt = QStringLiteral("dxf");
    QueueDialogAnswer({{}, {}, DialogAnswer::File, {}, {dir.filePath(QStringLiteral("out"))}});
    EXPECT_EQ(SaveFileDialog(save), dir.filePath(QStringLiteral("out.dxf")));
    QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    EXPECT_THROW(SaveFileDialog(save), automation::Exception);
    ClearDialogAnswers();
    // From inside a form, in order with its answers.
    ItemsForm f;
    const QString error =
        Run(f, {"press btnFile", (QStringLiteral("file ") + a + u';' + b).toUtf8().constData(), "press btnOk"});
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(f.files, (QStringList{a, b}));
}

// The test programs run under the C locale (LANG unset or C): the dialog still names kinds, dates and
// sizes in Russian, as it does its buttons.
TEST_F(ScriptedItems, FileDialogShowsKindsDatesAndSizesInRussianWhateverTheMachinesLocale)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Листы")));
    const QString file = dir.filePath(QStringLiteral("a.dwg"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'x'));
    }
    struct Shown : QObject {
        QString folder, file;
        QStringList kind, date, size;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* dialog = qobject_cast<QFileDialog*>(watched);
            if (!dialog || event->type() != QEvent::Show)
                return false;
            auto* files = dialog->findChild<QFileSystemModel*>();
            QAbstractProxyModel* shown = dialog->proxyModel();
            if (!files || !shown)
                return false;
            // The folder is read by a thread of the model's own.
            const auto row = [&](const QString& path, int column) {
                return shown->mapFromSource(files->index(path, column)).data().toString();
            };
            QDeadlineTimer deadline(5000);
            while (row(file, 3).isEmpty() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            kind = {row(folder, 2), files->index(folder, 2).data().toString()};
            date = {row(file, 3), QLocale(QLocale::Russian).toString(files->lastModified(files->index(file)),
                                                                      QLocale::ShortFormat)};
            size = {row(file, 1), QLocale(QLocale::Russian).formattedDataSize(3000)};
            return false;
        }
    } shown;
    shown.folder = dir.filePath(QStringLiteral("Листы"));
    shown.file = file;
    qApp->installEventFilter(&shown);
    FileDialogOptions open;
    open.initialDir = dir.path();
    QueueDialogAnswer({{}, {}, DialogAnswer::File, {}, {file}});
    EXPECT_EQ(OpenFileDialog(open), QStringList{file});
    qApp->removeEventFilter(&shown);
    ASSERT_EQ(shown.kind.size(), 2);
    EXPECT_EQ(shown.kind[0], QStringLiteral("Папка"));
    EXPECT_EQ(shown.date[0], shown.date[1]);
    EXPECT_EQ(shown.size[0], shown.size[1]);
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
}

TEST_F(ScriptedItems, ColourDialogTakesAColourAndCustomColours)
{
    ColorDialog d;
    d.SetColor(Qt::red);
    d.SetCustomColors({QStringLiteral("ColorA=000080"), QStringLiteral("ColorP=FFFFFF")});
    EXPECT_EQ(d.CustomColors()[0], QStringLiteral("ColorA=000080"));
    QueueDialogAnswer({{{QStringLiteral("cdColor"), QStringLiteral("0,128,255")},
                        {QStringLiteral("cdColor[B]"), QStringLiteral("#00ff00")}},
                       QStringLiteral("btnOk")});
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(d.Color(), QColor(0, 128, 255));
    EXPECT_EQ(d.CustomColors()[0], QStringLiteral("ColorA=000080")); // blue-green-red
    EXPECT_EQ(d.CustomColors()[1], QStringLiteral("ColorB=00FF00"));
    QueueDialogAnswer({{{QStringLiteral("cdColor"), QStringLiteral("нет цвета")}}, QStringLiteral("btnOk")});
    EXPECT_THROW(d.Execute(), automation::Exception);
    ClearDialogAnswers();
    QueueDialogAnswer({{}, QStringLiteral("btnCancel")});
    EXPECT_FALSE(d.Execute());
}

// The picker inside handles no Esc or Enter of its own: Esc cancels the whole dialog, Enter takes OK,
// whichever of its controls has the focus.
TEST_F(ScriptedItems, ColourDialogTakesEscAndEnterAsCancelAndOk)
{
    for (const auto& [key, result] : {std::pair(Qt::Key_Escape, int(mrCancel)), std::pair(Qt::Key_Return, int(mrOk))}) {
        ColorDialog d;
        d.SetColor(Qt::red);
        testsupport::ShowForm(d);
        QWidget* picker = d.findChild<QWidget*>(QStringLiteral("cdColor"));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && picker->isAncestorOf(focus)) << "the picker's control has the focus";
        QTest::keyClick(focus, key);
        EXPECT_EQ(d.ModalResult(), result) << key;
        EXPECT_TRUE(picker->isVisibleTo(&d)) << "the picker stays in the dialog";
    }
}

TEST_F(ScriptedItems, StoredTextIsShownAsPlainText)
{
    ItemsForm f;
    QueueDialogAnswer({});
    f.ShowModal();
    EXPECT_EQ(f.lbHint->textFormat(), Qt::PlainText);
    const auto box = CreateMessageBoxWidget(QStringLiteral("<b>Формат</b> A4"), QStringLiteral("Форматы"), MB_OK);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("<b>Формат</b> A4"));
    // A hint with markup shows its characters.
    f.show();
    QHelpEvent hint(QEvent::ToolTip, QPoint(1, 1), f.lbHint->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(f.lbHint, &hint);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;"))) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

TEST(DialogScript, LinesReadIntoAnswers)
{
    struct Case {
        const char* line;
        bool ok;
        bool finished;
        DialogAnswer::Verb verb;
        const char* target;
    };
    const Case cases[] = {
        {"edName=Вал", true, false, DialogAnswer::Press, ""},
        {"sgLayers[2,1]=a=b", true, false, DialogAnswer::Press, ""},
        {"ObjectInspector[Leaders.Text.Height]=3.5", true, false, DialogAnswer::Press, ""},
        {"press btnOk", true, true, DialogAnswer::Press, "btnOk"},
        {"press", true, true, DialogAnswer::Press, ""},
        {"press ObjectInspector[Leaders.Text.Font]", true, true, DialogAnswer::Press,
         "ObjectInspector[Leaders.Text.Font]"},
        {"click tvMaterials[Металлы/Сталь 45]", true, true, DialogAnswer::Click, "tvMaterials[Металлы/Сталь 45]"},
        {"dblclick imgTitle 10,20", true, true, DialogAnswer::DoubleClick, "imgTitle"},
        {"menu edText", true, true, DialogAnswer::Menu, "edText"},
        {"close", true, true, DialogAnswer::Close, ""},
        {"file a.dwg;b.dwg", true, true, DialogAnswer::File, ""},
        {"file cancel", true, true, DialogAnswer::File, ""},
        {"pont 1,2", false, false, DialogAnswer::Press, ""},
        {"=1", false, false, DialogAnswer::Press, ""},
        {"click imgTitle 10", false, false, DialogAnswer::Press, ""},
        {"click lb[1] 3,4", false, false, DialogAnswer::Press, ""},
        {"menu a[1]", false, false, DialogAnswer::Press, ""},
        {"file", false, false, DialogAnswer::Press, ""},
        {"press a[]", false, false, DialogAnswer::Press, ""},
    };
    for (const Case& c : cases) {
        DialogAnswer a;
        bool finished = false;
        QString error;
        EXPECT_EQ(ReadDialogLine(QString::fromUtf8(c.line), a, &finished, &error), c.ok) << c.line;
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty()) << c.line;
            continue;
        }
        EXPECT_EQ(finished, c.finished) << c.line;
        EXPECT_EQ(a.verb, c.verb) << c.line;
        EXPECT_EQ(a.button, QString::fromUtf8(c.target)) << c.line;
    }
    DialogAnswer a;
    bool finished = false;
    QString error;
    ASSERT_TRUE(ReadDialogLine(QStringLiteral("sgLayers[2,1]=a=b"), a, &finished, &error));
    EXPECT_EQ(a.values.back(), std::make_pair(QStringLiteral("sgLayers[2,1]"), QStringLiteral("a=b")));
    ASSERT_TRUE(ReadDialogLine(QStringLiteral("dblclick imgTitle 10,20"), a, &finished, &error));
    EXPECT_EQ(a.at, QPoint(10, 20));
    a = {};
    ASSERT_TRUE(ReadDialogLine(QStringLiteral("file a.dwg; b.dwg"), a, &finished, &error));
    EXPECT_EQ(a.files, (QStringList{QStringLiteral("a.dwg"), QStringLiteral("b.dwg")}));
    EXPECT_EQ(DecodeScriptValue(QStringLiteral("a\\nb\\\\n\\t")), QStringLiteral("a\nb\\n\\t"));
}

} // namespace
