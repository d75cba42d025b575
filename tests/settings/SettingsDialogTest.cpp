#include "settings/UfrmSettings.h"

#include "core/ulxGrabSplitter.h"
#include "forms/Forms.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <gtest/gtest.h>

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

TEST(SettingsDialog, AnObjectWithoutDescriptorGivesAnEmptyGrid)
{
    TfrmSettings form;
    form.SetObject(TKroObject());
    EXPECT_EQ(form.ObjectInspector->ItemCount(), 0);
    EXPECT_EQ(form.ObjectInspector->RowsCount(), 0);
}

TEST(SettingsDialog, TheHintShowsTheRowsPictureCentredAndItsHint)
{
    TfrmSettings form;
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
    forms::DialogAnswer close;
    close.verb = forms::DialogAnswer::Close;
    forms::QueueDialogAnswer(close);
    EXPECT_EQ(form.ShowModal(), forms::mrCancel);
    EXPECT_FALSE(forms::HasDialogAnswer());
}

} // namespace
