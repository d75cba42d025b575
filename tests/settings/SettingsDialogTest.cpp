#include "settings/UfrmSettings.h"

#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxGrabSplitter.h"
#include "forms/Forms.h"
#include "support/ShownForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::StringLiterals;

// The image the picture label shows.
QImage Shown(const TfrmSettings& form)
{
    return form.imInspector->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

bool AllWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// A row as the walker hands it to the hint event.
TKroObjectInspectorPropertyInfo Row(const QString& caption, int tag, const QString& hint = {})
{
    TKroObjectInspectorPropertyInfo info;
    info.Caption = caption;
    info.Tag = tag;
    info.Hint = hint;
    info.Help = 10;
    return info;
}

TEST(SettingsPictures, EveryTagHasItsOwnDrawingAndNoOtherTagHasOne)
{
    for (int tag = 1; tag <= 9; ++tag) {
        const QImage picture = SettingsPicture(tag);
        ASSERT_FALSE(picture.isNull()) << SettingsPictureNames[tag];
        EXPECT_GE(picture.width(), 180) << SettingsPictureNames[tag];
        EXPECT_LE(picture.width(), 400) << SettingsPictureNames[tag];
        EXPECT_GE(picture.height(), 180) << SettingsPictureNames[tag];
        EXPECT_LE(picture.height(), 320) << SettingsPictureNames[tag];
        EXPECT_FALSE(AllWhite(picture)) << SettingsPictureNames[tag];
        for (int other = 1; other < tag; ++other)
            EXPECT_NE(picture, SettingsPicture(other))
                << SettingsPictureNames[tag] << " " << SettingsPictureNames[other];
    }
    for (int tag : {0, -1, -2, 10})
        EXPECT_TRUE(SettingsPicture(tag).isNull()) << tag;
}

TEST(SettingsDialog, ComponentsAsLaidOut)
{
    TfrmSettings form;
    testsupport::ShowForm(form);
    EXPECT_EQ(form.size(), QSize(712, 526));
    EXPECT_EQ(form.font().family(), u"Tahoma"_s);
    for (const char* name : {"pnlInspector", "Splitter1", "pnlImage", "imInspector", "StatusBar", "ObjectInspector"})
        EXPECT_NE(form.findChild<QWidget*>(QLatin1StringView(name)), nullptr) << name;
    EXPECT_EQ(form.ObjectInspector->parentWidget(), form.pnlInspector);
    EXPECT_EQ(form.ObjectInspector->RowHeight(), 19);
    EXPECT_EQ(form.ObjectInspector->DividerPosition(), 150);
    EXPECT_EQ(form.ObjectInspector->FolderFontColor(), QColor(0x80, 0, 0));
    EXPECT_TRUE(form.ObjectInspector->FolderFontBold());
    EXPECT_EQ(form.ObjectInspector->DropDownCount(), 8);
    EXPECT_EQ(form.ObjectInspector->LongTextHintTime(), 3000u);
    EXPECT_EQ(form.ObjectInspector->LongEditHintTime(), 3000u);
    EXPECT_FALSE(form.Splitter1->childrenCollapsible());
    EXPECT_EQ(form.StatusBar->height(), 19);
}

// The hint window is a popup with a thin border: its edge stands apart from its fill on every side.
TEST(SettingsDialog, TheHintWindowHasAThinBorder)
{
    TfrmSettings form;
    testsupport::ShowForm(form);
    TKroObjectInspectorGrid* grid = form.ObjectInspector;
    grid->ShowLongHint(QRect(10, 10, 120, 19), u"Соответствие типов линий"_s, true);
    ASSERT_NE(grid->HintWindow(), nullptr);
    ASSERT_TRUE(grid->HintWindow()->isVisible());
    const QImage hint = grid->HintWindow()->grab().toImage();
    const QColor fill = grid->HintWindow()->palette().color(QPalette::ToolTipBase);
    const int w = hint.width(), h = hint.height();
    EXPECT_EQ(hint.pixelColor(w / 2, 1), fill) << "filled inside";
    for (const QPoint edge : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
        EXPECT_NE(hint.pixelColor(edge), fill) << edge.x() << "," << edge.y();
    grid->HideLongHint(true);
}

TEST(SettingsDialog, AnObjectWithoutDescriptorGivesAnEmptyGrid)
{
    TfrmSettings form;
    form.SetObject(TKroObject());
    testsupport::ShowForm(form);
    EXPECT_EQ(form.ObjectInspector->ItemCount(), 0);
    EXPECT_EQ(form.ObjectInspector->RowsCount(), 0);
}

TEST(SettingsDialog, TheHintShowsTheRowsPictureCentredAndItsHint)
{
    TfrmSettings form;
    testsupport::ShowForm(form);
    // Larger than the picture, and smaller: the cut is the same on both sides.
    for (const QSize area : {QSize(500, 420), QSize(401, 333), QSize(120, 90), QSize(121, 91)}) {
        form.imInspector->setGeometry(QRect(QPoint(2, 2), area));
        TKroObjectInspectorPropertyInfo row = Row(u"Отступ"_s, 8, u"Подсказка строки"_s);
        form.ObjectInspector->OnHint(form.ObjectInspector, &row);
        EXPECT_EQ(form.StatusText(), u"Подсказка строки"_s);
        EXPECT_EQ(form.ImgTag(), 8);
        const QImage shown = Shown(form);
        ASSERT_EQ(shown.size(), area);
        const QImage picture = SettingsPicture(8);
        const int left = (area.width() - picture.width()) / 2, top = (area.height() - picture.height()) / 2;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const QPoint at(x - left, y - top);
                const QRgb expected = picture.rect().contains(at) ? picture.pixel(at) : qRgb(255, 255, 255);
                ASSERT_EQ(shown.pixel(x, y), expected)
                    << area.width() << "x" << area.height() << " at " << x << "," << y;
            }
    }
}

TEST(SettingsDialog, ARowWithoutPictureShowsWhiteAndItsCaptionWithoutHint)
{
    TfrmSettings form;
    testsupport::ShowForm(form);
    form.imInspector->setGeometry(QRect(2, 2, 300, 200));
    TKroObjectInspectorPropertyInfo row = Row(u"Выноски"_s, 5);
    form.ObjectInspector->OnHint(form.ObjectInspector, &row);
    ASSERT_FALSE(AllWhite(Shown(form)));
    for (int tag : {0, -1, -2}) {
        row = Row(u"Осевые линии"_s, tag);
        form.ObjectInspector->OnHint(form.ObjectInspector, &row);
        EXPECT_EQ(form.StatusText(), u"Осевые линии"_s) << tag;
        EXPECT_EQ(Shown(form).size(), QSize(300, 200));
        EXPECT_TRUE(AllWhite(Shown(form))) << tag;
    }
}

TEST(SettingsDialog, ResizingRedrawsThePictureCentredInTheNewSize)
{
    TfrmSettings form;
    testsupport::ShowForm(form);
    form.show();
    TKroObjectInspectorPropertyInfo row = Row(u"Отступ"_s, 8);
    form.ObjectInspector->OnHint(form.ObjectInspector, &row);
    for (const QSize size : {QSize(900, 700), QSize(500, 300)}) {
        form.resize(size);
        QApplication::processEvents();
        const QImage shown = Shown(form);
        EXPECT_EQ(shown.size(), form.imInspector->size());
        EXPECT_EQ(form.imInspector->geometry(), form.pnlImage->contentsRect().adjusted(2, 2, -2, -2));
        const QImage picture = SettingsPicture(8);
        const QPoint centre((shown.width() - picture.width()) / 2 + picture.width() / 2,
                            (shown.height() - picture.height()) / 2 + picture.height() / 2);
        EXPECT_EQ(shown.pixel(centre), picture.pixel(picture.width() / 2, picture.height() / 2)) << size.width();
    }
}

TEST(SettingsDialog, HelpOpensTheRowsContext)
{
    TfrmSettings form;
    testsupport::ShowForm(form);
    forms::ClearHelpLog();
    TKroObjectInspectorPropertyInfo row = Row(u"Масштаб"_s, 0);
    row.Help = 25;
    form.ObjectInspector->OnHelp(form.ObjectInspector, &row);
    row.Help = 0;
    form.ObjectInspector->OnHelp(form.ObjectInspector, &row);
    form.ObjectInspector->OnHelp(form.ObjectInspector, nullptr);
    ASSERT_EQ(forms::HelpLog().size(), 2u);
    EXPECT_EQ(forms::HelpLog()[0].context, 25);
    EXPECT_EQ(forms::HelpLog()[1].context, 0);
}

TEST(SettingsDialog, ClosesThroughItsCloseBox)
{
    TfrmSettings form;
    testsupport::ShowForm(form);
    forms::DialogAnswer close;
    close.verb = forms::DialogAnswer::Close;
    forms::QueueDialogAnswer(close);
    EXPECT_EQ(form.ShowModal(), forms::mrCancel);
    EXPECT_FALSE(forms::HasDialogAnswer());
}

// ---- The dialog over the default option tree ----

class SettingsOnTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        opt = std::make_unique<TVeldorOpt>(dir.filePath(u"Veldor.ini"_s));
        if (!opt->LineTypesMap)
            opt->LineTypesMap = &map;
        form = std::make_unique<TfrmSettings>();
        form->SetObject(opt.get());
        form->imInspector->setGeometry(QRect(2, 2, 420, 360));
    }

    forms::ItemControl& Rows() { return *forms::ItemsOf(form->ObjectInspector); }
    // The row a click selects, by its property path.
    PKroObjectInspectorPropertyInfo Select(const QString& Path)
    {
        EXPECT_EQ(Rows().ClickItem(Path, false), forms::ItemResult::Done) << Path.toStdString();
        return form->ObjectInspector->SelectedInfo();
    }
    // The row by its property path, without selecting it.
    PKroObjectInspectorPropertyInfo Find(const QString& Path)
    {
        TKroObjectInspectorGrid& grid = *form->ObjectInspector;
        for (int i = 0; i < grid.ItemCount(); ++i)
            if (grid.RowPath(i) == Path)
                return grid.Item(i);
        return nullptr;
    }

    QTemporaryDir dir;
    TLineTypesMap map;
    std::unique_ptr<TVeldorOpt> opt;
    std::unique_ptr<TfrmSettings> form;
};

TEST_F(SettingsOnTree, SelectingARowShowsItsPictureAndHint)
{
    struct Case {
        const char* path;
        const char* caption;
        int tag;
        const char* status;
    };
    const Case cases[] = {
        {"Sections.AlongGap", "Отступ вдоль (d)", 8, "Отступ точки вставки текста от конца стрелки вдоль стрелки"},
        {"CenterLines", "Осевые линии", 0, "Настройка осевых линий"},
        {"BreakLine.TrimGap", nullptr, 1, nullptr},
        {"Sections.Symbol.Size", nullptr, 9, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PKroObjectInspectorPropertyInfo row = Select(QString::fromLatin1(c.path));
        ASSERT_NE(row, nullptr);
        if (c.caption) {
            EXPECT_EQ(row->Caption, QString::fromUtf8(c.caption));
        }
        EXPECT_EQ(form->ImgTag(), c.tag);
        EXPECT_EQ(form->StatusText(),
                  c.status ? QString::fromUtf8(c.status) : (row->Hint.isEmpty() ? row->Caption : row->Hint));
        const QImage shown = Shown(*form);
        ASSERT_EQ(shown.size(), QSize(420, 360));
        if (c.tag == 0) {
            EXPECT_TRUE(AllWhite(shown));
            continue;
        }
        const QImage picture = SettingsPicture(c.tag);
        const QPoint origin((420 - picture.width()) / 2, (360 - picture.height()) / 2);
        EXPECT_EQ(shown.copy(QRect(origin, picture.size())), picture);
    }
}

TEST_F(SettingsOnTree, F1OpensTheHelpOfTheSelectedRow)
{
    struct Case {
        const char* path;
        int help;
    };
    const Case cases[] = {
        {"Leaders.Leader.Lines.Scale", 25},
        {"Labeling.Symbol", 150},
        {"Labeling.Symbol.Size", 10},
        {"Labeling.Symbol.Lines", 10},
    };
    for (const Case& c : cases) {
        Select(QString::fromLatin1(c.path));
        forms::ClearHelpLog();
        QTest::keyRelease(form->ObjectInspector, Qt::Key_F1);
        ASSERT_EQ(forms::HelpLog().size(), 1u) << c.path;
        EXPECT_EQ(forms::HelpLog().front().context, c.help) << c.path;
    }
}

TEST_F(SettingsOnTree, ATextThatDoesNotConvertShowsTheErrorAndKeepsTheValue)
{
    const int before = opt->TitleBlock.ListCount();
    EXPECT_EQ(Rows().SetItemValue(u"TitleBlock.ListCount"_s, u"abc"_s), forms::ItemResult::Done);
    EXPECT_TRUE(form->StatusText().startsWith(u"Error: "_s)) << form->StatusText().toStdString();
    EXPECT_GT(form->StatusText().size(), 7);
    EXPECT_EQ(int(opt->TitleBlock.ListCount()), before);

    // A value the writer refuses goes silently; the next edit clears the old error.
    EXPECT_EQ(Rows().SetItemValue(u"TitleBlock.ListCount"_s, u"25"_s), forms::ItemResult::Done);
    EXPECT_EQ(form->StatusText(), QString());
    EXPECT_EQ(int(opt->TitleBlock.ListCount()), before);
    EXPECT_EQ(Rows().SetItemValue(u"TitleBlock.ListCount"_s, u"12"_s), forms::ItemResult::Done);
    EXPECT_EQ(int(opt->TitleBlock.ListCount()), 12);
}

TEST_F(SettingsOnTree, ANewPrecisionRebuildsEveryFloatRow)
{
    auto floatFormats = [this] {
        QStringList formats;
        for (int i = 0; i < form->ObjectInspector->ItemCount(); ++i)
            if (form->ObjectInspector->Item(i)->Kind == pkFloat)
                formats << form->ObjectInspector->Item(i)->FloatFormat;
        formats.removeDuplicates();
        return formats;
    };
    EXPECT_EQ(floatFormats(), QStringList{u"0.00"_s});
    Select(u"Leaders.Leader.Lines.Scale"_s);
    EXPECT_EQ(Rows().SetItemValue(u"Precision"_s, u"0.0000"_s), forms::ItemResult::Done);
    EXPECT_EQ(int(opt->Precision), 4);
    EXPECT_EQ(floatFormats(), QStringList{u"0.0000"_s}) << "rebuilt at once";
    EXPECT_EQ(form->ObjectInspector->ItemCount(), 276);

    // The grid paints a float row through its format: 1.0 as 1.0000.
    PKroObjectInspectorPropertyInfo scale = Find(u"Leaders.Leader.Lines.Scale"_s);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(FormatFloat(scale->FloatFormat, 1.0, FormatSettings()),
              u"1"_s + FormatSettings().DecimalSeparator + u"0000"_s);
}

TEST_F(SettingsOnTree, AnEditGoesStraightIntoTheOptions)
{
    EXPECT_EQ(Rows().SetItemValue(u"Leaders.Text.Height"_s, u"5"_s), forms::ItemResult::Done);
    EXPECT_DOUBLE_EQ(opt->Leaders.Text.Height, 5);
    EXPECT_EQ(form->StatusText(), QString());
}

TEST_F(SettingsOnTree, AnEditorThatRaisesLeavesItsErrorInTheStatusBarAndTheDialogUsable)
{
    // A damaged materials library beside the library: its editor raises before it opens.
    const QString savedModule = ModuleFileName;
    ModuleFileName = dir.filePath(u"Veldor.so"_s);
    QFile file(dir.filePath(u"Materials.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<MaterialsTree-1.0>\n<Item TL=\"x\">\n</MaterialsTree-1.0>");
    file.close();
    ASSERT_EQ(Rows().PressItem(u"MaterialsCount"_s), forms::ItemResult::Done);
    QCoreApplication::sendPostedEvents();
    ModuleFileName = savedModule;
    EXPECT_TRUE(form->StatusText().startsWith(u"Error: "_s)) << form->StatusText().toStdString();
    EXPECT_GT(form->StatusText().size(), 7);
    EXPECT_EQ(opt->MaterialsCount, 280);
    EXPECT_FALSE(forms::HasDialogAnswer());

    EXPECT_EQ(Rows().SetItemValue(u"Leaders.Text.Height"_s, u"4"_s), forms::ItemResult::Done);
    EXPECT_DOUBLE_EQ(opt->Leaders.Text.Height, 4);
    EXPECT_EQ(form->StatusText(), QString()) << "the next edit clears the old error";
}

TEST_F(SettingsOnTree, AColourRowsSwatchIsTheScreenColourOfItsIndex)
{
    TKroObjectInspectorGrid& grid = *form->ObjectInspector;
    for (int aci : {1, 5, 256, 0}) {
        opt->Leaders.Leader.Lines.Color = aci;
        PKroObjectInspectorPropertyInfo row = Find(u"Leaders.Leader.Lines.Color"_s);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(grid.DoGetIntegerValue(row), int(AciToColor(aci))) << aci;
    }
    // Other integer rows keep their value.
    PKroObjectInspectorPropertyInfo precision = Find(u"Precision"_s);
    ASSERT_NE(precision, nullptr);
    EXPECT_EQ(grid.DoGetIntegerValue(precision), 2);
}

} // namespace
