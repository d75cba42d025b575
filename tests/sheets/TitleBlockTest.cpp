// The title-block editor against the stand-in host: a format block made by the test, picked, filled in
// through scripted answers and written back, with what each failure leaves.

#include "core/CommandResult.h"
#include "core/FormatSettings.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxEditPopupMenu.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "host/Host.h"
#include "settings/MaterialsLibrary.h"
#include "sheets/UfrmTitleBlock.h"
#include "support/DialogScript.h"
#include "support/HostSession.h"
#include "support/ShownForm.h"

#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

using automation::Variant;
using DialogValues = std::vector<std::pair<QString, QString>>;

constexpr int MultipleLine = 32; // the host's multiple-line attribute mode

class TitleBlock : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
        forms::ClearDialogAnswers();
    }
    void TearDown() override
    {
        forms::ClearDialogAnswers();
        host::ClearFaults();
        HostSession::TearDown();
    }

    struct Tag {
        const char* tag;
        const char* value;
        bool multiline = false;
    };
    // A placed format at X: a block with these attributes, 3.5 high, and (unless Record is false) the
    // nine-item record with the material parts given.
    Variant Format(double X, std::initializer_list<Tag> Tags, bool Record = true,
                   const TFormatRecord& Material = {QStringLiteral("Сталь"), QStringLiteral("45"),
                                                    QStringLiteral("ГОСТ"), QString(), 1})
    {
        const QString name = QStringLiteral("FMT%1").arg(++blocks);
        const Variant def = doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), name);
        double y = 0;
        for (const Tag& t : Tags)
            def.Call(u"AddAttribute", 3.5, t.multiline ? MultipleLine : 0, QString(), Pt(0, y -= 5),
                     QString::fromUtf8(t.tag), QString::fromUtf8(t.value));
        const Variant ref = space.Call(u"InsertBlock", Pt(X, 0), name, 1.0, 1.0, 1.0, 0.0);
        if (Record) {
            Variant codes, values;
            BuildFormatXData(Material, codes, values);
            ref.Call(u"SetXData", codes, values);
        }
        return ref;
    }
    static QString Value(const Variant& Ref, const QString& Tag, const char16_t* Member = u"TextString")
    {
        const Variant list = Ref.Call(u"GetAttributes");
        for (int i = list.LowBound(); i <= list.HighBound(); ++i)
            if (list.Element(i).Get(u"TagString").ToString() == Tag)
                return list.Element(i).Get(Member).ToString();
        return QStringLiteral("<none>");
    }
    static QStringList Record(const Variant& Ref)
    {
        Variant codes, values;
        Ref.Call(u"GetXData", QString::fromUtf16(FormatXDataAppName), Variant::ByRef(&codes), Variant::ByRef(&values));
        QStringList out;
        for (int i = 0; i < VarArrayLength(values); ++i)
            out << QStringLiteral("%1 %2").arg(codes.Element(i).ToInt()).arg(values.Element(i).ToString());
        return out;
    }
    int Run(std::initializer_list<const char*> Picks, const DialogValues& Values = {},
            const QString& Button = QStringLiteral("btnOk"))
    {
        if (!Button.isEmpty())
            forms::QueueDialogAnswer({Values, Button});
        Answer(Picks);
        const int code = RunEditTitle();
        EXPECT_FALSE(forms::HasDialogAnswer());
        return code;
    }
    int blocks = 0;
};

const QString Missing = QStringLiteral("Значения для атрибутов %1 не найдены.");

TEST_F(TitleBlock, PicksOfAnythingButAFormatEndWithTheCompletionMessage)
{
    space.Call(u"AddLine", Pt(0, -100), Pt(10, -100));
    doc.Get(u"Blocks").Call(u"Add", Pt(0, 0), QStringLiteral("BARE"));
    space.Call(u"InsertBlock", Pt(200, -100), QStringLiteral("BARE"), 1.0, 1.0, 1.0, 0.0);
    Format(0, {{"DOC_DES", "A"}}, false);
    const char* picks[] = {"esc", "pick 300,300", "pick 5,-100", "pick 200,-100", "pick 0,-5"};
    for (const char* pick : picks) {
        SCOPED_TRACE(pick);
        host::ClearTranscript();
        EXPECT_EQ(Run({pick}, {}, {}), cr::Cancelled);
        EXPECT_TRUE(host::Transcript().contains(QStringLiteral("Выполнение завершено.")))
            << qPrintable(host::Transcript());
    }
}

TEST_F(TitleBlock, OkWritesEveryValueAndTheRecord)
{
    const Variant ref = Format(0, {{"DOC_DES", "АБВГ.000"},
                                   {"DOC_DES_UP", "old"},
                                   {"DOC_NAME", "\\W0.8;Вал", true},
                                   {"doc_kind_x", ""},
                                   {"developed", "Иванов"},
                                   {"SCALE", "1:1"},
                                   {"MATERIAL", "Сталь 45", true}});
    host::ClearTranscript();
    const int code = Run({"pick 0,-5"}, {{QStringLiteral("edDocDes"), QStringLiteral("АБВГ.123")},
                                         {QStringLiteral("memDocName"), QStringLiteral("Вал\nступенчатый \n\n")},
                                         {QStringLiteral("edDeveloped"), QStringLiteral("Петров")},
                                         {QStringLiteral("edScale"), QStringLiteral("2:1")}});
    EXPECT_EQ(code, cr::Done);
    EXPECT_EQ(Value(ref, QStringLiteral("DOC_DES")), QStringLiteral("АБВГ.123"));
    EXPECT_EQ(Value(ref, QStringLiteral("DOC_DES_UP")), QStringLiteral("АБВГ.123"));
    EXPECT_EQ(Value(ref, QStringLiteral("DOC_NAME"), u"MTextAttributeContent"), QStringLiteral("Вал\nступенчатый"));
    EXPECT_EQ(Value(ref, QStringLiteral("developed")), QStringLiteral("Петров")) << "tags compare without case";
    EXPECT_EQ(Value(ref, QStringLiteral("SCALE")), QStringLiteral("2:1"));
    EXPECT_EQ(Value(ref, QStringLiteral("MATERIAL"), u"MTextAttributeContent"), QStringLiteral("Сталь 45"));
    EXPECT_EQ(Record(ref), (QStringList{"1001 FRMT-4A4B-B54F-D2629F524B30", "1002 {", "1070 1", "1000 Сталь", "1000 45",
                                        "1000 ГОСТ", "1000 ", "1070 1", "1002 }"}));
    EXPECT_TRUE(host::Transcript().contains(Missing.arg(QStringLiteral("doc_kind_x"))))
        << qPrintable(host::Transcript());

    // The options keep the names and designation typed, newest first.
    TVeldorOpt options(iniFile);
    EXPECT_EQ(options.TitleBlock.NamesList.value(0), QStringLiteral("Петров"));
    EXPECT_EQ(options.TitleBlock.DocDesList.value(0), QStringLiteral("АБВГ.123"));
}

TEST_F(TitleBlock, TheDocumentNameKeepsItsHeightAndWidthFactor)
{
    const Variant ref = Format(0, {{"DOC_NAME", "\\W0.8;Вал", true}});
    ref.Call(u"GetAttributes").Element(0).Put(u"ScaleFactor", 0.7);
    EXPECT_EQ(Run({"pick 0,-5"}), cr::Done);
    const Variant a = ref.Call(u"GetAttributes").Element(0);
    EXPECT_EQ(a.Get(u"MTextAttributeContent").ToString(), QStringLiteral("Вал"));
    EXPECT_DOUBLE_EQ(a.Get(u"ScaleFactor").ToDouble(), 0.7);
    EXPECT_DOUBLE_EQ(a.Get(u"Height").ToDouble(), 3.5);
}

TEST_F(TitleBlock, TheNameHintWritesHeightAndWidthFactorWithTheUsersSeparator)
{
    const TFormatSettings saved = FormatSettings();
    for (QChar separator : {u'.', u','}) {
        SCOPED_TRACE(separator.toLatin1());
        FormatSettings().DecimalSeparator = separator;
        NewDrawing();
        const Variant ref = Format(0, {{"DOC_NAME", "Вал", true}});
        ref.Call(u"GetAttributes").Element(0).Put(u"ScaleFactor", 0.7);
        Answer({"pick 0,-5"});
        TfrmTitleBlock form;
        form.FSetEnable = true;
        ASSERT_TRUE(form.SelectBlock());
        EXPECT_EQ(form.memDocName->toolTip(), QStringLiteral("Высота текста: 3") + separator +
                                                  QStringLiteral("5000\r\nКоэффициент сжатия: 0") + separator +
                                                  QStringLiteral("7000"));
    }
    FormatSettings() = saved;
}

TEST_F(TitleBlock, AShortRecordGivesWhatItHoldsAndAForeignOneIsNoFormat)
{
    struct Case {
        const char* what;
        std::vector<std::int16_t> codes;
        std::vector<Variant> values;
        int code;
        QStringList written; // the record after OK
    };
    const QString app = QString::fromUtf16(FormatXDataAppName);
    const Case cases[] = {
        {"short: the left part only",
         {1001, 1002, 1070, 1000, 1002},
         {Variant(app), Variant(QStringLiteral("{")), Variant::I2(1), Variant(QStringLiteral("Круг")),
          Variant(QStringLiteral("}"))},
         cr::Done,
         {"1001 " + app, "1002 {", "1070 1", "1000 Круг", "1000 ", "1000 ", "1000 ", "1070 1", "1002 }"}},
        {"ours with other group codes",
         {1001, 1040, 1040, 1071, 1000, 1000, 1000, 1000},
         {Variant(app), Variant(2.0), Variant(3.0), Variant(7), Variant(QStringLiteral("a")),
          Variant(QStringLiteral("b")), Variant(QStringLiteral("c")), Variant(QStringLiteral("d"))},
         cr::Done,
         {"1001 " + app, "1002 {", "1070 1", "1000 ", "1000 a", "1000 b", "1000 c", "1070 1", "1002 }"}},
        {"another application's",
         {1001, 1000},
         {Variant(QStringLiteral("OTHER-APP")), Variant(QStringLiteral("x"))},
         cr::Cancelled,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDrawing();
        doc.Get(u"RegisteredApplications").Call(u"Add", QStringLiteral("OTHER-APP"));
        const Variant ref = Format(0, {{"DOC_DES", "A"}}, false);
        ref.Call(u"SetXData", Variant::Shorts(c.codes), Variant::Variants(c.values));
        EXPECT_EQ(Run({"pick 0,-5"}, {}, c.code == cr::Done ? QStringLiteral("btnOk") : QString()), c.code);
        if (c.code == cr::Done) {
            EXPECT_EQ(Record(ref), c.written);
        } else {
            EXPECT_TRUE(Record(ref).isEmpty());
        }
    }
}

TEST_F(TitleBlock, AMaterialWiderThanItsBitmapIsCutThereAndSqueezedIntoTheCell)
{
    TfrmTitleBlock form;
    const QImage empty = form.Picture();
    const QString wide = QString(400, u'Ж');
    form.RenderMaterial(wide, true);
    const QImage once = form.Picture();
    // What lies beyond the 1000 pixels drawn on is cut: more of it changes nothing.
    form.RenderMaterial(wide + QString(400, u'Ш'), true);
    EXPECT_EQ(form.Picture(), once);
    const QRect cell = TfrmTitleBlock::MaterialCell;
    bool inside = false, outside = false;
    for (int y = 0; y < once.height(); ++y)
        for (int x = 0; x < once.width(); ++x) {
            const bool changed = once.pixel(x, y) != empty.pixel(x, y);
            (cell.contains(x, y) ? inside : outside) |= changed;
        }
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside) << "only the material cell is drawn on";
}

TEST_F(TitleBlock, CancelWritesNothingAndKeepsTheLists)
{
    const Variant ref = Format(0, {{"DOC_DES", "A"}, {"DEVELOPED", "B"}});
    EXPECT_EQ(Run({"pick 0,-5"}, {{QStringLiteral("edDeveloped"), QStringLiteral("C")}}, QStringLiteral("btnCancel")),
              cr::DialogCancelled);
    EXPECT_EQ(Value(ref, QStringLiteral("DEVELOPED")), QStringLiteral("B"));
    TVeldorOpt options(iniFile);
    EXPECT_FALSE(options.TitleBlock.NamesList.contains(QStringLiteral("C")));
}

TEST_F(TitleBlock, RefusedWritesGiveTheirCodes)
{
    struct Case {
        const char* member;
        int nth;
        int code;
        QStringList values; // DOC_DES, DEVELOPED, CHECKED after the run
    };
    const Case cases[] = {
        {"SetXData", 1, cr::XDataFailed, {"a", "b", "c"}},
        {"TextString", 3, cr::TitleWriteFailed, {"A", "B", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        NewDrawing();
        const Variant ref = Format(0, {{"DOC_DES", "a"}, {"DEVELOPED", "b"}, {"CHECKED", "c"}});
        Answer({"pick 0,-5"});
        forms::QueueDialogAnswer({{{QStringLiteral("edDocDes"), QStringLiteral("A")},
                                   {QStringLiteral("edDeveloped"), QStringLiteral("B")},
                                   {QStringLiteral("edChecked"), QStringLiteral("C")}},
                                  QStringLiteral("btnOk")});
        // The write fails after the dialog, so the n-th call counts the writes only.
        TfrmTitleBlock form;
        testsupport::ShowForm(form);
        form.FSetEnable = true;
        ASSERT_TRUE(form.SelectBlock());
        form.FSetEnable = false;
        ASSERT_EQ(form.ShowModal(), forms::mrOk);
        host::FailCall(QString::fromLatin1(c.member), c.nth, host::ErrInvalidInput);
        EXPECT_EQ(form.Execute(), c.code);
        host::ClearFaults();
        EXPECT_EQ((QStringList{Value(ref, QStringLiteral("DOC_DES")), Value(ref, QStringLiteral("DEVELOPED")),
                               Value(ref, QStringLiteral("CHECKED"))}),
                  c.values);
    }
}

TEST_F(TitleBlock, TagsOutsideTheTableAreListedOnceAfterWriting)
{
    struct Case {
        std::initializer_list<Tag> tags;
        QString listed;
    };
    const Case cases[] = {
        {{{"DOC_DES", "A"}, {"NOTE", "n"}}, QStringLiteral("NOTE")},
        {{{"NOTE", "n"}, {"DOC_DES", "A"}, {"X%s<b>", "m"}}, QStringLiteral("NOTE, X%s<b>")},
    };
    for (const Case& c : cases) {
        NewDrawing();
        const Variant ref = Format(0, c.tags);
        host::ClearTranscript();
        EXPECT_EQ(Run({"pick 0,-5"}), cr::Done);
        EXPECT_EQ(host::Transcript().count(Missing.arg(c.listed)), 1) << qPrintable(host::Transcript());
        EXPECT_EQ(Value(ref, QStringLiteral("NOTE")), QStringLiteral("n"));
    }
}

TEST_F(TitleBlock, EditsOfAbsentTagsStayGreyAndDisabled)
{
    Format(0, {{"DOC_DES", "A"},
               {"SIGN1", "О"},
               {"DEVELOPED", "Иванов"},
               {"MODIF4", "4"},
               {"MATERIAL", "\\A1;Круг\\S20^ГОСТ 2590-2006;", true},
               {"N_DATE", "01.02"},
               {"PAGE_NO", "1"}});
    Answer({"pick 0,-5"});
    TfrmTitleBlock form;
    testsupport::ShowForm(form);
    form.FSetEnable = true;
    ASSERT_TRUE(form.SelectBlock());
    EXPECT_TRUE(form.EditOfTag(1)->isEnabled());
    EXPECT_TRUE(form.EditOfTag(21)->isEnabled());
    EXPECT_FALSE(form.EditOfTag(22)->isEnabled());
    EXPECT_FALSE(form.EditOfTag(3)->isEnabled());
    EXPECT_FALSE(form.EditOfTag(26)->isEnabled());
    const QColor grey(0xE0, 0xE0, 0xE0);
    EXPECT_EQ(form.EditOfTag(22)->palette().color(QPalette::Base), grey);
    // The picture greys the cells of absent tags and clears those of present ones.
    EXPECT_EQ(form.Picture().pixelColor(590, 100), grey) << "SIGN2";
    EXPECT_NE(form.Picture().pixelColor(570, 100), grey) << "SIGN1";
    EXPECT_EQ(form.Picture().pixelColor(300, 70), grey) << "DOC_NAME";
    EXPECT_EQ(qobject_cast<QLineEdit*>(form.EditOfTag(21))->text(), QStringLiteral("О"));
}

TEST_F(TitleBlock, CopyTakesAnotherFormatsValuesIntoTheTarget)
{
    const Variant target = Format(0, {{"DOC_DES", "T"}, {"DEVELOPED", "t"}});
    const Variant source = Format(500, {{"DOC_DES", "S"}, {"CHECKED", "s"}});
    forms::QueueDialogAnswer({{}, QStringLiteral("btnInherit")});
    forms::QueueDialogAnswer({{}, QStringLiteral("btnInherit")}); // then a pick that is no format
    forms::QueueDialogAnswer({{}, QStringLiteral("btnOk")});
    Answer({"pick 0,-5", "pick 500,-5", "pick 900,900"});
    EXPECT_EQ(RunEditTitle(), cr::Done);
    EXPECT_EQ(Value(target, QStringLiteral("DOC_DES")), QStringLiteral("S"));
    EXPECT_EQ(Value(target, QStringLiteral("DEVELOPED")), QStringLiteral("t")) << "a tag the source lacks stays";
    EXPECT_EQ(Value(source, QStringLiteral("DOC_DES")), QStringLiteral("S"));
    EXPECT_EQ(Value(target, QStringLiteral("CHECKED")), QStringLiteral("<none>"));
}

TEST_F(TitleBlock, StripWidthCode)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\\W0.8;Вал", "Вал"}, {"Вал", "Вал"}, {"\\W0.8", "\\W0.8"}, {"\\W;", ""}, {"x\\W0.8;a", "x\\W0.8;a"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TfrmTitleBlock::StripWidthCode(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST_F(TitleBlock, PickListsOfferTheRememberedEntriesAboveTheEditCommands)
{
    {
        TVeldorOpt options(iniFile);
        options.TitleBlock.NamesList = {QStringLiteral("A"), QStringLiteral("B")};
    }
    Format(0, {{"DOC_DES", "D"}, {"AUX_NAME", ""}, {"CHECKED", ""}, {"SCALE", ""}});
    Answer({"pick 0,-5"});
    TfrmTitleBlock form;
    testsupport::ShowForm(form);
    form.FSetEnable = true;
    ASSERT_TRUE(form.SelectBlock());
    auto captions = [&](int tag) {
        form.pmCommon->SetPopupComponent(form.EditOfTag(tag));
        emit form.pmCommon->aboutToShow();
        QStringList out;
        for (QAction* a : form.pmCommon->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out.mid(0, out.indexOf(QStringLiteral("-")) + 1);
    };
    EXPECT_EQ(captions(7), (QStringList{"B", "A", "-"}));
    const QStringList scales = captions(25);
    EXPECT_EQ(scales.first(), QStringLiteral("1:10"));
    EXPECT_EQ(scales.at(scales.size() - 2), QStringLiteral("10:1"));
    EXPECT_EQ(captions(3), (QStringList{"Параметры наименования", "-"}));

    // A document kind shows its name and appends its code to the designation.
    captions(4);
    for (QAction* a : form.pmCommon->actions())
        if (a->text() == QStringLiteral("Сборочный чертеж")) {
            a->trigger();
            break;
        }
    EXPECT_EQ(qobject_cast<QLineEdit*>(form.EditOfTag(4))->text(), QStringLiteral("Сборочный чертеж"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(form.EditOfTag(1))->text(), QStringLiteral("DСБ"));
}

TEST_F(TitleBlock, ADoubleClickOnTheMaterialCellPicksFromTheLibrary)
{
    TMaterialTree tree;
    TMaterialItem* steels = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
    tree.Insert(steels, TMaterialAttach::LastChild, {"Круг", "20", "Сталь 45", {}, {}, 5, 0.7});
    tree.Insert(steels, TMaterialAttach::LastChild, {"Лист", {}, {}, {}, {}, 5, 0.8});
    QFile library(dir.filePath(QStringLiteral("Materials.xml")));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.write(MaterialsToXml(tree));
    library.close();

    struct Case {
        const char* name;
        bool material;                             // the block has the MATERIAL attribute
        std::initializer_list<const char*> script; // the dialog's answers
        const char* written;                       // MATERIAL's content after OK
    };
    const Case cases[] = {
        {"picked",
         true,
         {"dblclick imgTitle 400,190", "click vtMaterials[Стали/Круг]", "press btnOk", "press btnOk"},
         "\\A1;Круг\\S20/Сталь 45;"},
        {"picker cancelled", true, {"dblclick imgTitle 400,190", "press btnCancel", "press btnOk"}, "old"},
        // Outside the cell, or without the attribute, no picker opens: the next answer is the dialog's.
        {"outside the cell", true, {"dblclick imgTitle 100,190", "press btnOk"}, "old"},
        {"no material attribute", false, {"dblclick imgTitle 400,190", "press btnOk"}, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDrawing();
        const Variant ref =
            c.material ? Format(0, {{"DOC_DES", "A"}, {"MATERIAL", "old", true}}) : Format(0, {{"DOC_DES", "A"}});
        testsupport::QueueDialogScript(c.script);
        Answer({"pick 0,-5"});
        EXPECT_EQ(RunEditTitle(), cr::Done);
        EXPECT_FALSE(forms::HasDialogAnswer());
        EXPECT_EQ(Value(ref, QStringLiteral("MATERIAL"), u"MTextAttributeContent"), QString::fromUtf8(c.written));
    }
    {
        TVeldorOpt options(iniFile);
        EXPECT_EQ(options.MaterialsCount, 2) << "the library's count after a pick";
    }

    // A damaged library: its message, the cell as it was.
    ASSERT_TRUE(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
    library.write("<materials><");
    library.close();
    NewDrawing();
    const Variant ref = Format(0, {{"MATERIAL", "old", true}});
    const std::size_t boxes = forms::MessageLog().size();
    testsupport::QueueDialogScript({"dblclick imgTitle 400,190", "press btnOk"});
    Answer({"pick 0,-5"});
    EXPECT_EQ(RunEditTitle(), cr::Done);
    ASSERT_EQ(forms::MessageLog().size(), boxes + 1);
    EXPECT_TRUE(forms::MessageLog().back().text.contains(QStringLiteral("Materials.xml")))
        << qPrintable(forms::MessageLog().back().text);
    EXPECT_EQ(Value(ref, QStringLiteral("MATERIAL"), u"MTextAttributeContent"), QStringLiteral("old"));
}

TEST(TitleBlockLists, AddToListPutsNewTextsFirstAndCutsToTheCount)
{
    struct Case {
        QStringList list;
        QString text;
        int count;
        QStringList out;
    };
    const QStringList eight = {"1", "2", "3", "4", "5", "6", "7", "8"};
    const Case cases[] = {
        {{"A"}, "", 8, {"A"}},
        {{"A", "B"}, "B", 8, {"A", "B"}},
        {eight, "N", 8, {"N", "1", "2", "3", "4", "5", "6", "7"}},
        {eight, "", 4, {"1", "2", "3", "4"}},
    };
    for (Case c : cases) {
        TfrmTitleBlock::AddToList(c.list, c.text, c.count);
        EXPECT_EQ(c.list, c.out) << c.text.toStdString();
    }
}

TEST(TitleBlockMaterial, TheCellTakesAWideTextSqueezedAndASmallOneCentred)
{
    QImage wide(600, 80, QImage::Format_RGB32);
    wide.fill(Qt::white);
    int x = 0, y = 0;
    TfrmTitleBlock::FitToMaterialCell(wide, x, y);
    EXPECT_EQ(wide.size(), QSize(280, 59));
    EXPECT_EQ(QPoint(x, y), QPoint(279, 167));
    QImage small(100, 19, QImage::Format_RGB32);
    TfrmTitleBlock::FitToMaterialCell(small, x, y);
    EXPECT_EQ(small.size(), QSize(100, 19));
    EXPECT_EQ(QPoint(x, y), QPoint(279 + 90, 167 + 20));
}

TEST_F(TitleBlock, HighlightColoursTheFocusedEditWhenOn)
{
    for (bool on : {true, false}) {
        {
            TVeldorOpt options(iniFile);
            options.TitleBlock.Highlight = on;
            options.TitleBlock.HighlightColor = 0x000000FF; // red
        }
        NewDrawing();
        Format(0, {{"DOC_DES", "A"}});
        Answer({"pick 0,-5"});
        TfrmTitleBlock form;
        testsupport::ShowForm(form);
        form.FSetEnable = true;
        ASSERT_TRUE(form.SelectBlock());
        QWidget* edit = form.EditOfTag(1);
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(edit, &in);
        EXPECT_EQ(edit->palette().color(QPalette::Base) == QColor(Qt::red), on);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(edit, &out);
        EXPECT_NE(edit->palette().color(QPalette::Base), QColor(Qt::red));
    }
}

} // namespace
