// The rows of the settings tree that open a picker or an editor: which dialog opens, with what caption,
// column titles, help topic and selection, and what OK and Cancel leave in the options.
#include "SettingsTree.h"

#include "core/VeldorCommon.h"
#include "core/ulxAcadIntf.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "settings/MaterialsLibrary.h"
#include "support/HostSession.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace settingstest;

// A dialog as it stood when the first mouse press reached it.
struct OpenedDialog {
    QString Title;
    int Help = 0;
    QStringList Columns; // of its first item view
    QString Current;     // that view's current row (first column), else the text of its first edit
};

// Takes a picture of every form that gets a mouse press, before the press is handled.
class DialogWatch : public QObject {
public:
    DialogWatch() { qApp->installEventFilter(this); }
    ~DialogWatch() override { qApp->removeEventFilter(this); }

    std::vector<OpenedDialog> Seen;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::MouseButtonPress)
            if (auto* w = qobject_cast<QWidget*>(Watched))
                if (auto* form = dynamic_cast<forms::Form*>(w->window()))
                    Seen.push_back(Take(form));
        return false;
    }

private:
    static OpenedDialog Take(forms::Form* Form)
    {
        OpenedDialog d{Form->windowTitle(), Form->HelpContext(), {}, {}};
        const auto views = Form->findChildren<QAbstractItemView*>();
        if (!views.isEmpty() && views.front()->model()) {
            const QAbstractItemView* v = views.front();
            for (int c = 0; c < v->model()->columnCount(); ++c)
                d.Columns << v->model()->headerData(c, Qt::Horizontal).toString();
            if (v->currentIndex().isValid())
                d.Current = v->model()->index(v->currentIndex().row(), 0).data().toString();
        } else if (const auto edits = Form->findChildren<QLineEdit*>(); !edits.isEmpty()) {
            d.Current = edits.front()->text();
        }
        return d;
    }
};

void Queue(const std::vector<const char*>& Lines)
{
    forms::DialogAnswer pending;
    for (const char* line : Lines) {
        bool finished = false;
        QString error;
        ASSERT_TRUE(forms::ReadDialogLine(QString::fromUtf8(line), pending, &finished, &error))
            << line << ": " << error.toStdString();
        if (finished)
            forms::QueueDialogAnswer(std::exchange(pending, {}));
    }
}

QString Count(qsizetype n)
{
    return QString::number(n);
}

// The lines of a list in sorted order: where the editor puts a new line is its own business.
QString Sorted(QStringList Lines)
{
    Lines.sort();
    return Lines.join(u',');
}

struct DialogCase {
    const char* path;
    const char* title; // null: not checked (the platform's own dialog)
    int help;          // -1: not checked
    QStringList columns;
    const char* current; // null: not checked
    std::vector<const char*> edits;
    const char* shownBefore;
    const char* shownAfterOk;
    // What the dialog may change, as text, and that text after OK.
    std::function<QString(const TVeldorOpt&)> state;
    const char* stateAfterOk;
};

// clang-format off
const DialogCase DialogCases[] = {
    // The root's tables open with no row selected.
    {"Layers", "Таблица слоев", 17, {"Имя", "Цвет", "Линия", "Вес"}, "",
     {"menu dgLayers", "press miAdd"}, "5", "6",
     [](auto& o) { return Count(o.Layers.Count()); }, "6"},
    // A line group's layer opens the table on its own layer; OK takes the row chosen.
    {"Leaders.Leader.Lines.Layer", "Таблица слоев", 17, {"Имя", "Цвет", "Линия", "Вес"}, "РАЗМЕРЫ",
     {"menu dgLayers", "press miAdd", "press dgLayers[2,0]"}, "РАЗМЕРЫ", "ОСИ",
     [](auto& o) { return o.Leaders.Leader.Lines.Layer + u'|' + Count(o.Layers.Count()); }, "ОСИ|6"},
    {"TextStyles", "Таблица текстовых стилей", 35, {"Имя", "Шрифт", "Высота", "Растяжение", "Наклон"}, "",
     {"menu dgTxtStyles", "press miAdd"}, "3", "4",
     [](auto& o) { return Count(o.TextStyles.Count()); }, "4"},
    {"Positions.Text.Style", "Таблица текстовых стилей", 35, {"Имя", "Шрифт", "Высота", "Растяжение", "Наклон"},
     "АТРИБУТЫ", {"menu dgTxtStyles", "press miAdd", "press dgTxtStyles[1,0]"}, "АТРИБУТЫ", "БАЗОВЫЙ",
     [](auto& o) { return o.Positions.Text.Style + u'|' + Count(o.TextStyles.Count()); }, "БАЗОВЫЙ|4"},
    // The two name/value lists with their captions, titles and help from the row.
    {"TitleBlock.DocKindList", "Список видов документов", 80, {"Вид документа", "Код"}, nullptr,
     {"menu dgNameValueList", "press miAdd"}, "26", "27",
     [](auto& o) { return Count(o.TitleBlock.DocKindList.List.size()); }, "27"},
    {"LineTypesMap", "Соответствие типов линий", 50, {"Английский", "Русский"}, nullptr,
     {"menu dgNameValueList", "press miAdd"}, "31", "32",
     [](auto& o) { return Count(o.LineTypesMap->List().size()); }, "32"},
    // String lists under the row's caption.
    {"Roughness.MethodsList", "Список методов", 70, {}, nullptr, {"edItem=Фрезеровать", "press btnAdd"}, "4", "5",
     [](auto& o) { return Sorted(o.Roughness.MethodsList); }, "Полировать,Точить,Фрезеровать,Шабрить,Шлифовать"},
    {"Roughness.ParamsList", "Список параметров", 70, {}, nullptr, {"edItem=Rmax", "press btnAdd"}, "2", "3",
     [](auto& o) { return Sorted(o.Roughness.ParamsList); }, "Ra,Rmax,Rz"},
    // Pickers of a line group.
    {"Leaders.Leader.Lines.Color", "Выбор цвета", -1, {}, "ПоСлою", {"press AcColorGrid1[44]"}, "ПоСлою", "44",
     [](auto& o) { return Count(o.Leaders.Leader.Lines.Color); }, "44"},
    {"Sections.Text.Layer.Color", "Выбор цвета", -1, {}, "ПоСлою", {"press btnByBlock"}, "ПоСлою", "ПоБлоку",
     [](auto& o) { return Count(o.Sections.Text.Layer.Color); }, "0"},
    {"Holes.Lines.LType", "Выбор типа линии", 22, {"Тип линии", "Описание"}, "ПоСлою",
     {"press lvLineTypes[HIDDEN]"}, "ByLayer", "HIDDEN",
     [](auto& o) { return o.Holes.Lines.LType; }, "HIDDEN"},
    {"BreakLine.Lines.Weight", "Вес линии", -1, {}, "ByLayer", {"lbLineWeight=0.50 mm"}, "ByLayer", "0.50 mm",
     [](auto& o) { return Count(o.BreakLine.Lines.Weight); }, "50"},
    // Slot 0 of the spaces picture is bit 7.
    {"DimEdit.Spaces", "Настройка пробелов", 190, {}, nullptr, {"press imSpaces[0]"}, "10111101", "00111101",
     [](auto& o) { return Count(o.DimEdit.Spaces); }, "61"},
    // The platform's colour dialog.
    {"TitleBlock.HighlightColor", nullptr, -1, {}, nullptr, {"cdColor=#FF0000"}, "204.255.204", "255.0.0",
     [](auto& o) { return Count(o.TitleBlock.HighlightColor); }, "255"},
};
// clang-format on

class DialogRows : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        forms::ClearDialogAnswers();
        forms::ClearMessageLog();
        forms::SetMessageResponder([](const forms::MessageRecord&) { return forms::IDYES; });
        tree = std::make_unique<DefaultTree>();
    }
    void TearDown() override
    {
        tree.reset();
        forms::SetMessageResponder({});
        forms::ClearDialogAnswers();
        HostSession::TearDown();
    }

    // Opens the row's dialog with the answers; the row's value afterwards.
    QString Run(const char* Path, const std::vector<const char*>& Answers)
    {
        PKroObjectInspectorPropertyInfo row = FindRow(tree->Walker, QString::fromLatin1(Path));
        if (!row) {
            ADD_FAILURE() << "no row " << Path;
            return {};
        }
        Queue(Answers);
        tree->Walker.ShowDialog(nullptr, row, QRect(150, 19, 150, 19));
        EXPECT_FALSE(forms::HasDialogAnswer()) << "the dialog left answers unused";
        forms::ClearDialogAnswers();
        row = FindRow(tree->Walker, QString::fromLatin1(Path));
        return row ? ShownValue(tree->Walker, *row, 2) : QString();
    }

    std::unique_ptr<DefaultTree> tree;
};

TEST_F(DialogRows, EachRowOpensItsDialogAndOnlyOkChangesTheOptions)
{
    for (const DialogCase& c : DialogCases) {
        SCOPED_TRACE(c.path);
        tree.reset(); // one options object at a time
        tree = std::make_unique<DefaultTree>();
        const TVeldorOpt& opt = tree->Opt();
        const QString before = c.state(opt);

        // As it opens; closed with Cancel.
        DialogWatch watch;
        EXPECT_EQ(Run(c.path, {"click btnCancel"}), QString::fromUtf8(c.shownBefore));
        ASSERT_EQ(watch.Seen.size(), 1u);
        const OpenedDialog& d = watch.Seen.front();
        if (c.title) {
            EXPECT_EQ(d.Title, QString::fromUtf8(c.title));
        }
        if (c.help >= 0) {
            EXPECT_EQ(d.Help, c.help);
        }
        if (!c.columns.isEmpty()) {
            EXPECT_EQ(d.Columns, c.columns);
        }
        if (c.current) {
            EXPECT_EQ(d.Current, QString::fromUtf8(c.current));
        }
        EXPECT_EQ(c.state(opt), before);

        // Edited, then cancelled: nothing of it stays.
        std::vector<const char*> answers = c.edits;
        answers.push_back("press btnCancel");
        EXPECT_EQ(Run(c.path, answers), QString::fromUtf8(c.shownBefore));
        EXPECT_EQ(c.state(opt), before);

        // Edited, then OK.
        answers = c.edits;
        answers.push_back("press btnOk");
        EXPECT_EQ(Run(c.path, answers), QString::fromUtf8(c.shownAfterOk));
        EXPECT_EQ(c.state(opt), QString::fromUtf8(c.stateAfterOk));
    }
}

// The materials row counts the library's leaf entries after the editor, however it was closed.
TEST_F(DialogRows, MaterialsRowShowsTheNewCount)
{
    QTemporaryDir folder;
    TMaterialTree library;
    TMaterialItem* steels = library.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
    library.Insert(steels, TMaterialAttach::LastChild, {"Сталь 10 ГОСТ 1050-2013"});
    library.Insert(steels, TMaterialAttach::LastChild, {"Сталь 20 ГОСТ 1050-2013"});
    library.Insert(nullptr, TMaterialAttach::LastChild, {"Полиамид 610"});
    {
        QFile f(folder.filePath(QStringLiteral("Materials.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MaterialsToXml(library));
    }
    const QString module = ModuleFileName;
    ModuleFileName = folder.filePath(QStringLiteral("Veldor.so"));
    DialogWatch watch;
    EXPECT_EQ(ShownValue(tree->Walker, *FindRow(tree->Walker, QStringLiteral("MaterialsCount")), 2),
              QStringLiteral("280"));
    EXPECT_EQ(Run("MaterialsCount", {"click btnCancel"}), QStringLiteral("3"));
    EXPECT_EQ(tree->Opt().MaterialsCount, 3);
    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(watch.Seen.front().Help, 60);

    // A damaged library: the editor's error reaches the caller, the count stays.
    {
        QFile f(folder.filePath(QStringLiteral("Materials.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<MaterialsTree-1.0>\n<Item TL=\"x\">\n</MaterialsTree-1.0>");
    }
    forms::QueueDialogAnswer({.verb = forms::DialogAnswer::Close});
    EXPECT_THROW(tree->Walker.ShowDialog(nullptr, FindRow(tree->Walker, QStringLiteral("MaterialsCount")), QRect()),
                 automation::Exception);
    forms::ClearDialogAnswers();
    ModuleFileName = module;
    EXPECT_EQ(tree->Opt().MaterialsCount, 3);
}

// A row whose object is not the one its dialog works on opens nothing.
TEST_F(DialogRows, DialogsOfAnotherGroupOpenNothing)
{
    PKroObjectInspectorPropertyInfo row = FindRow(tree->Walker, QStringLiteral("Leaders.Leader.Lines.LType"));
    ASSERT_NE(row, nullptr);
    TKroObjectInspectorPropertyInfo foreign = *row;
    foreign.TheObject = foreign.NestedObject = TKroObject(&tree->Opt().DimEdit);
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    tree->Walker.ShowDialog(nullptr, &foreign, QRect());
    EXPECT_TRUE(forms::HasDialogAnswer()); // no form took the answer
    forms::ClearDialogAnswers();
    EXPECT_EQ(tree->Opt().Leaders.Leader.Lines.LType, QStringLiteral("ByLayer"));
}

} // namespace
