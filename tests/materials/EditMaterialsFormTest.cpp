// The materials library's dialog: opening as picker and editor, editing, drops, search and saving.

#include "settings/UfrmEditMaterials.h"

#include "automation/Automation.h"
#include "core/ulxNumericEdit.h"
#include "forms/Messages.h"
#include "support/DialogScript.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/ShownForm.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using forms::MessageRecord;

void Queue(std::initializer_list<const char*> lines)
{
    testsupport::QueueDialogScript(lines);
}

const QString Round = QStringLiteral("Круг");
const QString RoundUp = QStringLiteral("В 20 ГОСТ 2590-2006");
const QString RoundDown = QStringLiteral("Сталь 45 ГОСТ 1050-2013");

class MaterialsForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::ClearDialogAnswers();
        forms::SetMessageResponder([this](const MessageRecord& m) {
            boxes.push_back(m);
            return answer;
        });
        TMaterialTree tree;
        TMaterialItem* steels = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
        tree.Insert(steels, TMaterialAttach::LastChild,
                    {"Сталь 10 ГОСТ 1050-2013", {}, {}, {}, "углеродистая", 5, 0.8});
        tree.Insert(steels, TMaterialAttach::LastChild, {"Сталь 20 ГОСТ 1050-2013", {}, {}, {}, {}, 5, 0.8});
        tree.Insert(steels, TMaterialAttach::LastChild, {Round, RoundUp, RoundDown, {}, "прокат\r\nкруглый", 3.5, 0.9});
        TMaterialItem* plastics = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Пластмассы"});
        tree.Insert(plastics, TMaterialAttach::LastChild, {"Полиамид 610 литьевой", {}, {}, {}, {}, 5, 0.8});
        tree.Insert(plastics, TMaterialAttach::LastChild, {"Фторопласт-4 ГОСТ 10007-80", {}, {}, {}, {}, 5, 0.8});
        original = MaterialsToXml(tree);
        WriteLibrary(original);
    }
    void TearDown() override
    {
        forms::SetMessageResponder({});
        forms::ClearDialogAnswers();
    }

    QString Library() const { return dir.filePath(QStringLiteral("Materials.xml")); }
    void WriteLibrary(const QByteArray& bytes) const
    {
        QFile f(Library());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray LibraryBytes() const { return testsupport::Read(Library()); }
    // The library on disk as names, one per node, dots for depth.
    static QString Names(const TMaterialTree& tree)
    {
        QStringList out;
        for (const TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n))
            out << QString(n->Depth(), u'.') + n->Data.ATLeft;
        return out.join(u' ');
    }
    QString SavedNames() const
    {
        TMaterialTree tree;
        LoadMaterials(Library(), tree);
        return Names(tree);
    }
    static TMaterialItem* Find(TMaterialTree& tree, const QString& left)
    {
        for (TMaterialItem* n = tree.First(); n; n = TMaterialTree::Next(n))
            if (n->Data.ATLeft == left)
                return n;
        return nullptr;
    }
    // A form on the test's library, as the editor opens it.
    std::unique_ptr<TfrmEditMaterials> Open(bool confirm = true)
    {
        auto form = std::make_unique<TfrmEditMaterials>();
        form->Tune(dir.path(), confirm);
        return form;
    }

    QTemporaryDir dir;
    QByteArray original;
    std::vector<MessageRecord> boxes;
    int answer = forms::IDOK;
};

const char* const AllNames = "Стали .Сталь 10 ГОСТ 1050-2013 .Сталь 20 ГОСТ 1050-2013 .Круг Пластмассы "
                             ".Полиамид 610 литьевой .Фторопласт-4 ГОСТ 10007-80";

// ---- Opening ----

TEST_F(MaterialsForm, PickerFocusesTheBestMatchAndReturnsTheEditorOnOk)
{
    {
        // The designation passed in is focused in the tree; the editor keeps what was passed.
        TfrmEditMaterials form;
        form.SetWorkDir(dir.path());
        form.edLeft->setText(Round);
        form.edUp->setText(QStringLiteral("В 22 ГОСТ 2590-2006"));
        form.edDown->setText(RoundDown);
        form.edHeight->SetValue(7);
        form.LoadLibrary(form.LibraryFile());
        form.FocusBestMatch();
        ASSERT_NE(form.FocusedNode(), nullptr);
        EXPECT_EQ(form.FocusedNode()->Data.ATUp, RoundUp);
        EXPECT_EQ(form.edUp->text(), QStringLiteral("В 22 ГОСТ 2590-2006"));
        EXPECT_DOUBLE_EQ(form.edHeight->Value(), 7);
        EXPECT_TRUE(form.memComment->toPlainText().isEmpty());
    }
    QString left = Round, up = RoundUp, down = RoundDown, right;
    std::uint8_t stack = 0;
    double height = 3.5, width = 0.9;
    int count = -1;
    // Focusing another entry shows it in the editor; OK takes the editor.
    Queue({"click vtMaterials[Стали/Сталь 20 ГОСТ 1050-2013]", "edRight=, лист", "click imgStack", "press btnOk"});
    EXPECT_TRUE(SelectMaterial(dir.path(), left, up, down, right, stack, height, width, count, true));
    EXPECT_EQ(left, QStringLiteral("Сталь 20 ГОСТ 1050-2013"));
    EXPECT_EQ(up, QString());
    EXPECT_EQ(down, QString());
    EXPECT_EQ(right, QStringLiteral(", лист"));
    EXPECT_EQ(stack, 1); // stepped once from 0
    EXPECT_DOUBLE_EQ(height, 5);
    EXPECT_DOUBLE_EQ(width, 0.8);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(LibraryBytes(), original); // nothing changed: nothing written
}

TEST_F(MaterialsForm, CancelInThePickerKeepsTheDesignationButSavesTheLibrary)
{
    QString left = QStringLiteral("АБС-пластик"), up, down, right;
    std::uint8_t stack = 2;
    double height = 5, width = 1;
    int count = -1;
    Queue({"press vtMaterials[Пластмассы]", "press btnInsAfter", "press btnCancel"});
    EXPECT_FALSE(SelectMaterial(dir.path(), left, up, down, right, stack, height, width, count, true));
    EXPECT_EQ(left, QStringLiteral("АБС-пластик"));
    EXPECT_EQ(stack, 2);
    EXPECT_DOUBLE_EQ(width, 1);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(SavedNames(), QString::fromUtf8(AllNames) + QStringLiteral(" Пластмассы"));
}

TEST_F(MaterialsForm, EditorOnlyOpeningAndTheStackPicture)
{
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Библиотека материалов"));
    EXPECT_TRUE(form->btnOk->isHidden());
    EXPECT_EQ(form->btnCancel->text(), QStringLiteral("Закрыть"));
    EXPECT_EQ(form->FocusedNode(), nullptr); // nothing to match
    EXPECT_EQ(form->Tree().LeafCount(), 5);
    EXPECT_EQ(form->StackIndex(), 1);
    Queue({"click imgStack", "click imgStack", "press btnCancel"});
    form->ShowModal();
    EXPECT_EQ(form->StackIndex(), 0);
    EXPECT_FALSE(form->Modified());

    int count = -1;
    Queue({"close"});
    EditMaterialsLibrary(dir.path(), count, true);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(LibraryBytes(), original);
}

// Shown and focused as the user gets it, the tree takes the focus; that must not focus an entry,
// which would copy it into the editor (OK would return it) and give "Удалить" a target.
TEST_F(MaterialsForm, OpeningOnADesignationTheLibraryLacksFocusesNothing)
{
    const QString bronze = QStringLiteral("Бронза БрАЖ9-4 ГОСТ 18175-78");
    {
        TfrmEditMaterials form;
        form.SetWorkDir(dir.path());
        form.SetReqConfirmOnDel(false);
        form.edLeft->setText(bronze);
        form.edHeight->SetValue(4.5);
        form.LoadLibrary(form.LibraryFile());
        testsupport::ShowForm(form);
        EXPECT_EQ(form.FocusedNode(), nullptr);
        EXPECT_EQ(form.edLeft->text(), bronze);
        EXPECT_DOUBLE_EQ(form.edHeight->Value(), 4.5);
        form.DeleteNode();
        EXPECT_FALSE(form.Modified());
        EXPECT_EQ(form.Tree().LeafCount(), 5);
    }
    {
        auto form = Open(false);
        testsupport::ShowForm(*form);
        EXPECT_EQ(form->FocusedNode(), nullptr);
        EXPECT_TRUE(form->edLeft->text().isEmpty());
    }
    EXPECT_EQ(LibraryBytes(), original);

    // The same through the picker's and the library's own openings.
    QString left = bronze, up, down, right = QStringLiteral(", лист");
    std::uint8_t stack = 1;
    double height = 4.5, width = 0.9;
    int count = -1;
    Queue({"press btnOk"});
    EXPECT_TRUE(SelectMaterial(dir.path(), left, up, down, right, stack, height, width, count, false));
    EXPECT_EQ(QStringList({left, up, down, right}), QStringList({bronze, {}, {}, QStringLiteral(", лист")}));
    EXPECT_DOUBLE_EQ(height, 4.5);
    EXPECT_DOUBLE_EQ(width, 0.9);
    Queue({"press btnDelete", "press btnCancel"});
    EditMaterialsLibrary(dir.path(), count, false);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(LibraryBytes(), original);
}

TEST_F(MaterialsForm, MissingAndDamagedFiles)
{
    QFile::remove(Library());
    {
        auto form = Open();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Файл %1 не найден.").arg(Library()));
        EXPECT_EQ(boxes[0].flags, forms::MB_OK | forms::MB_ICONINFORMATION);
        EXPECT_TRUE(form->Tree().IsEmpty());
        form->edLeft->setText(QStringLiteral("Сталь 3"));
        form->AddNode(TMaterialAttach::After); // no focused node: at the end of the top level
    }
    EXPECT_EQ(SavedNames(), QStringLiteral("Сталь 3"));

    // A damaged file: the error names the file, the form goes without writing anything.
    const QByteArray damaged("<MaterialsTree-1.0>\n<Item TL=\"x\">\n</MaterialsTree-1.0>");
    WriteLibrary(damaged);
    int count = 7;
    try {
        EditMaterialsLibrary(dir.path(), count, true);
        ADD_FAILURE() << "no error";
    } catch (const automation::Exception& e) {
        EXPECT_TRUE(e.Message().contains(Library())) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("строка 3"))) << e.Message().toStdString();
    }
    EXPECT_EQ(count, 7);
    EXPECT_EQ(LibraryBytes(), damaged);
}

// ---- Editing ----

TEST_F(MaterialsForm, AddUpdateAndDelete)
{
    {
        auto form = Open(true);
        TMaterialTree& tree = form->Tree();
        form->FocusNode(Find(tree, QStringLiteral("Сталь 20 ГОСТ 1050-2013")));
        form->edLeft->setText(QStringLiteral("А"));
        form->AddNode(TMaterialAttach::Before);
        form->edLeft->setText(QStringLiteral("Б"));
        form->AddNode(TMaterialAttach::After);
        form->edLeft->setText(QStringLiteral("В"));
        form->edUp->setText(QStringLiteral("верх"));
        form->memComment->setPlainText(QStringLiteral("строка 1\nстрока 2"));
        form->edHeight->SetValue(2.5);
        form->AddNode(TMaterialAttach::FirstChild);
        // The new nodes are not focused.
        EXPECT_EQ(form->FocusedNode()->Data.ATLeft, QStringLiteral("Сталь 20 ГОСТ 1050-2013"));
        const TMaterialItem* added = Find(tree, QStringLiteral("В"));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->Data.AComment, QStringLiteral("строка 1\r\nстрока 2"));
        EXPECT_EQ(added->Data.ATUp, QStringLiteral("верх"));
        EXPECT_DOUBLE_EQ(added->Data.AHeight, 2.5);
        // The stacked node is twice as high as a plain one.
        const QModelIndex plain = form->vtMaterials->currentIndex();
        const QModelIndex stacked = form->vtMaterials->model()->index(0, 0, plain);
        form->vtMaterials->expand(plain);
        EXPECT_EQ(form->vtMaterials->visualRect(stacked).height(), 2 * form->vtMaterials->visualRect(plain).height());

        // Updating takes the editor's values into the focused node.
        form->FocusNode(Find(tree, QStringLiteral("Полиамид 610 литьевой")));
        EXPECT_EQ(form->edLeft->text(), QStringLiteral("Полиамид 610 литьевой")); // shown in the editor
        EXPECT_TRUE(form->edUp->text().isEmpty());
        form->edRight->setText(QStringLiteral(" ПА"));
        form->edWidth->SetValue(0.7);
        form->UpdateNode();
        const TMaterialItem* updated = Find(tree, QStringLiteral("Полиамид 610 литьевой"));
        EXPECT_EQ(updated->Data.ATRight, QStringLiteral(" ПА"));
        EXPECT_DOUBLE_EQ(updated->Data.AWidth, 0.7);

        // Deleting asks first; anything but Yes keeps the node.
        form->FocusNode(Find(tree, QStringLiteral("Стали")));
        answer = forms::IDNO;
        form->DeleteNode();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Удалить материал Стали?"));
        EXPECT_EQ(boxes[0].flags, forms::MB_YESNO | forms::MB_ICONQUESTION);
        EXPECT_NE(Find(tree, QStringLiteral("Стали")), nullptr);
        answer = forms::IDYES;
        form->DeleteNode();
        EXPECT_EQ(Find(tree, QStringLiteral("Стали")), nullptr);
        EXPECT_EQ(Find(tree, QStringLiteral("А")), nullptr); // with its subtree
        EXPECT_TRUE(form->Modified());
    }
    EXPECT_EQ(SavedNames(), QStringLiteral("Пластмассы .Полиамид 610 литьевой .Фторопласт-4 ГОСТ 10007-80"));

    // Without confirmation the node goes at once; without a focused node nothing happens.
    boxes.clear();
    auto form = Open(false);
    form->DeleteNode();
    form->UpdateNode();
    EXPECT_FALSE(form->Modified());
    form->FocusNode(Find(form->Tree(), QStringLiteral("Пластмассы")));
    form->DeleteNode();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(form->Tree().IsEmpty());
}

TEST_F(MaterialsForm, InPlaceEditingOfPlainEntriesOnly)
{
    auto form = Open();
    forms::ItemControl* items = forms::ItemsOf(form->vtMaterials);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->SetItemValue(QStringLiteral("Стали/Сталь 10 ГОСТ 1050-2013"), QStringLiteral("Сталь 15")),
              forms::ItemResult::Done);
    TMaterialTree& tree = form->Tree();
    EXPECT_NE(Find(tree, QStringLiteral("Сталь 15")), nullptr);
    EXPECT_EQ(form->edLeft->text(), QStringLiteral("Сталь 15")); // the editor shows the new text
    EXPECT_TRUE(form->Modified());
    // An empty text is ignored; a stacked entry is not edited in place.
    items->SetItemValue(QStringLiteral("Стали/Сталь 15"), QString());
    EXPECT_NE(Find(tree, QStringLiteral("Сталь 15")), nullptr);
    EXPECT_EQ(items->SetItemValue(QStringLiteral("Стали/Круг"), QStringLiteral("Лист")), forms::ItemResult::Refused);
}

// A control character typed or pasted (a vertical tab from a word processor) is taken as a space by
// every way an entry's texts are set, so the library saved holds none.
TEST_F(MaterialsForm, ControlCharactersTypedAreSpaces)
{
    const QString typed = QStringLiteral("Сталь\v45") + QChar(1) + QChar(0xFFFF);
    const QString kept = QStringLiteral("Сталь 45  ");
    {
        auto form = Open();
        TMaterialTree& tree = form->Tree();
        form->FocusNode(Find(tree, QStringLiteral("Стали")));
        for (QLineEdit* edit : {form->edLeft, form->edUp, form->edDown, form->edRight})
            edit->setText(typed);
        form->memComment->setPlainText(typed);
        form->AddNode(TMaterialAttach::After);
        form->UpdateNode();
        // The focused group updated, the entry added after it.
        for (const int row : {0, 1}) {
            SCOPED_TRACE(row);
            const TMaterialItem* n = tree.Root()->Child(row);
            for (const QString* part : {&n->Data.ATLeft, &n->Data.ATUp, &n->Data.ATDown, &n->Data.ATRight})
                EXPECT_EQ(*part, kept);
            EXPECT_EQ(n->Data.AComment, kept);
        }
        // In place: the text the tree's editor hands over.
        QAbstractItemModel* model = form->vtMaterials->model();
        EXPECT_TRUE(model->setData(model->index(0, 0, model->index(2, 0)), typed, Qt::EditRole));
        EXPECT_EQ(tree.Root()->Child(2)->Child(0)->Data.ATLeft, kept);
    }
    const QByteArray saved = LibraryBytes();
    for (const char c : saved)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    EXPECT_FALSE(saved.contains("&#11;") || saved.contains("&#1;") || saved.contains("\xEF\xBF\xBF"));
}

TEST_F(MaterialsForm, DropsMoveOrCopyAndRefuseTheirOwnSubtree)
{
    auto form = Open();
    TMaterialTree& tree = form->Tree();
    TMaterialItem* steels = Find(tree, QStringLiteral("Стали"));
    TMaterialItem* plastics = Find(tree, QStringLiteral("Пластмассы"));
    TMaterialItem* steel10 = Find(tree, QStringLiteral("Сталь 10 ГОСТ 1050-2013"));
    TMaterialItem* polyamide = Find(tree, QStringLiteral("Полиамид 610 литьевой"));

    // A group onto one of its own entries, or onto itself, is refused.
    form->FocusNode(steels);
    EXPECT_FALSE(form->CanDropOn(steel10));
    EXPECT_TRUE(form->CanDropOn(plastics));
    EXPECT_FALSE(form->DropNodes({steels}, steel10, TMaterialAttach::LastChild, false));
    EXPECT_FALSE(form->DropNodes({steels}, steels, TMaterialAttach::Before, true));
    EXPECT_EQ(Names(tree), QString::fromUtf8(AllNames));
    EXPECT_FALSE(form->Modified());

    // Ctrl: two different nodes give two different copies, each with its own data, after the target.
    form->FocusNode(polyamide);
    EXPECT_TRUE(form->DropNodes({steel10, polyamide}, plastics, TMaterialAttach::After, true));
    EXPECT_EQ(Names(tree),
              QString::fromUtf8(AllNames) + QStringLiteral(" Сталь 10 ГОСТ 1050-2013 Полиамид 610 литьевой"));
    const TMaterialItem* copy = tree.Root()->Child(2);
    EXPECT_EQ(copy->Data, steel10->Data);
    EXPECT_NE(copy, steel10);
    EXPECT_TRUE(form->Modified());

    // Moving: before a node, and as the last child of a node.
    EXPECT_TRUE(form->DropNodes({polyamide}, steels, TMaterialAttach::Before, false));
    EXPECT_TRUE(form->DropNodes({steels}, plastics, TMaterialAttach::LastChild, false));
    EXPECT_EQ(Names(tree), QStringLiteral("Полиамид 610 литьевой Пластмассы .Фторопласт-4 ГОСТ 10007-80 .Стали "
                                          "..Сталь 10 ГОСТ 1050-2013 ..Сталь 20 ГОСТ 1050-2013 ..Круг "
                                          "Сталь 10 ГОСТ 1050-2013 Полиамид 610 литьевой"));
    // A copy of a group copies its entries too.
    EXPECT_TRUE(form->DropNodes({steels}, polyamide, TMaterialAttach::LastChild, true));
    EXPECT_EQ(tree.LeafCount(), 9);
}

// ---- Search ----

TEST_F(MaterialsForm, SearchContinuesRestartsAndEnds)
{
    auto form = Open();
    forms::FindDialog* find = form->FindDlg;
    auto next = [&](const QString& text, bool wholeWord) {
        find->SetFindText(text);
        find->SetWholeWord(wholeWord);
        boxes.clear();
        form->FindNext();
        return boxes.empty() ? form->FocusedNode()->Data.ATLeft : boxes.front().text;
    };
    form->OpenFind();
    EXPECT_TRUE(find->isVisible());
    EXPECT_TRUE(find->WholeWord());
    struct Step {
        const char* text;
        bool wholeWord;
        const char* result;
    } steps[] = {
        {"сталь", true, "Сталь 10 ГОСТ 1050-2013"}, // containment, any case
        {"сталь", true, "Сталь 20 ГОСТ 1050-2013"}, // continues after the last find
        {"СТАЛЬ", true, "Круг"},                    // the same text in another case continues; the lower part
        {"сталь", true, "Поиск завершен."},
        {"сталь", true, "Поиск завершен."},                 // ... until the text or the box changes
        {"45", false, "Круг"},                              // under four characters only containment
        {"Полиамид 61О литьевой", true, "Поиск завершен."}, // one letter off: not with the box on
        {"Полиамид 61О литьевой", false, "Полиамид 610 литьевой"},
        {"  Фторопласт-4 ГОСТ 10007-8О\t", false, "Фторопласт-4 ГОСТ 10007-80"}, // trimmed
    };
    for (const Step& s : steps)
        EXPECT_EQ(next(QString::fromUtf8(s.text), s.wholeWord), QString::fromUtf8(s.result)) << s.text;
    EXPECT_EQ(next(QStringLiteral("нет такого"), true), QStringLiteral("Поиск завершен."));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags, forms::MB_OK | forms::MB_ICONINFORMATION);
    // The found node shows in the editor.
    EXPECT_EQ(form->edLeft->text(), QStringLiteral("Фторопласт-4 ГОСТ 10007-80"));
    // Opening the dialog again starts from the first entry.
    next(QStringLiteral("сталь"), true);
    form->OpenFind();
    EXPECT_EQ(next(QStringLiteral("сталь"), true), QStringLiteral("Сталь 10 ГОСТ 1050-2013"));
}

TEST_F(MaterialsForm, SearchStartsAtTheFirstEntryWhenItsPlaceGoes)
{
    auto form = Open(false);
    TMaterialTree& tree = form->Tree();
    forms::FindDialog* find = form->FindDlg;
    form->OpenFind();
    find->SetFindText(QStringLiteral("ГОСТ 1050"));
    form->FindNext();
    EXPECT_EQ(form->FocusedNode()->Data.ATLeft, QStringLiteral("Сталь 10 ГОСТ 1050-2013"));
    // The next search would start at "Сталь 20": it is deleted.
    form->FocusNode(Find(tree, QStringLiteral("Сталь 20 ГОСТ 1050-2013")));
    form->DeleteNode();
    form->FindNext();
    EXPECT_EQ(form->FocusedNode()->Data.ATLeft, QStringLiteral("Сталь 10 ГОСТ 1050-2013"));
    // ... now it would start at "Круг", whose group moves away.
    EXPECT_TRUE(form->DropNodes({Find(tree, QStringLiteral("Стали"))}, Find(tree, QStringLiteral("Пластмассы")),
                                TMaterialAttach::After, false));
    form->FindNext();
    EXPECT_EQ(form->FocusedNode()->Data.ATLeft, QStringLiteral("Сталь 10 ГОСТ 1050-2013"));
    form->FindNext();
    EXPECT_EQ(form->FocusedNode()->Data.ATLeft, QStringLiteral("Круг"));
}

TEST_F(MaterialsForm, ScriptsDriveTheFindDialog)
{
    auto form = Open();
    Queue({"press btnFind", "edFind=полиамид", "chbWholeWord=1", "press btnFindNext", "close FindDlg",
           "press btnCancel"});
    form->ShowModal();
    ASSERT_NE(form->FocusedNode(), nullptr);
    EXPECT_EQ(form->FocusedNode()->Data.ATLeft, QStringLiteral("Полиамид 610 литьевой"));
    EXPECT_FALSE(form->FindDlg->isVisible());
    EXPECT_FALSE(form->Modified());
}

// ---- Saving ----

TEST_F(MaterialsForm, FailedSaveIsShownAndKeepsTheOldFile)
{
    auto form = Open();
    form->FocusNode(Find(form->Tree(), QStringLiteral("Стали")));
    form->memComment->setPlainText(QString(8192, u'ж'));
    form->UpdateNode();
    {
        testsupport::FileSizeLimit limit(1024);
        EXPECT_NO_THROW(form.reset());
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(Library())) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("write"))) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].flags, forms::MB_OK | forms::MB_ICONERROR);
    EXPECT_EQ(LibraryBytes(), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Materials.xml")});
}

// Another user saved the library while the dialog was open: a change of another entry is kept with
// ours, a change of the same entry keeps the file as the other left it and tells the user.
TEST_F(MaterialsForm, AnotherUsersSaveMeanwhileIsKeptOrOursRefusedWithAMessage)
{
    for (const bool sameEntry : {false, true}) {
        SCOPED_TRACE(sameEntry);
        WriteLibrary(original);
        boxes.clear();
        auto form = Open();
        form->FocusNode(Find(form->Tree(), QStringLiteral("Стали")));
        form->memComment->setPlainText(QStringLiteral("наше"));
        form->UpdateNode();
        TMaterialTree other;
        TMaterialsSource read;
        LoadMaterials(Library(), other, &read);
        Find(other, sameEntry ? QStringLiteral("Стали") : QStringLiteral("Пластмассы"))->Data.AComment =
            QStringLiteral("их");
        ASSERT_TRUE(SaveMaterials(Library(), other, nullptr, &read));
        const QByteArray theirs = LibraryBytes();
        form.reset();
        TMaterialTree saved;
        LoadMaterials(Library(), saved);
        if (!sameEntry) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(Find(saved, QStringLiteral("Стали"))->Data.AComment, QStringLiteral("наше"));
            EXPECT_EQ(Find(saved, QStringLiteral("Пластмассы"))->Data.AComment, QStringLiteral("их"));
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Не удалось сохранить файл %1: ").arg(Library())))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("изменён другим пользователем")))
            << boxes[0].text.toStdString();
        EXPECT_EQ(boxes[0].flags, forms::MB_OK | forms::MB_ICONERROR);
        EXPECT_EQ(LibraryBytes(), theirs);
    }
}

} // namespace
