// Every form at its own size shows its captions whole: each label, button, check box and group title
// has the room its text needs in the form's font, at the screen's scale factor 1 and 1.5 (the test runs
// itself again under QT_SCALE_FACTOR=1.5).

#include "Inspector/KroObjectInspectorGrid.h"
#include "commands/UfrmAxes.h"
#include "commands/UfrmBreakLine.h"
#include "commands/UfrmHatchScale.h"
#include "commands/UfrmHoles.h"
#include "commands/UfrmLabeling.h"
#include "commands/UfrmLeaders.h"
#include "commands/UfrmLineScale.h"
#include "commands/UfrmPositions.h"
#include "commands/UfrmRoughness.h"
#include "commands/UfrmSection.h"
#include "dimtext/UdmFits.h"
#include "dimtext/UfrmSelFit.h"
#include "fits/FitsFile.h"
#include "settings/MaterialsLibrary.h"
#include "settings/UfrmEditDimSpaces.h"
#include "settings/UfrmEditList.h"
#include "settings/UfrmEditMaterials.h"
#include "settings/UfrmEditNameValueList.h"
#include "settings/UfrmLayersSettings.h"
#include "settings/UfrmSelectColor.h"
#include "settings/UfrmSelectFont.h"
#include "settings/UfrmSelectLT.h"
#include "settings/UfrmSelectLW.h"
#include "settings/UfrmSettings.h"
#include "settings/UfrmTxtStylesSettings.h"
#include "sheets/UfrmFormats.h"
#include "sheets/UfrmTitleBlock.h"
#include "support/CommandSession.h"
#include "support/ShownForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QStyle>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

constexpr char ScaledRun[] = "VELDOR_SCALED_RUN";

QString Plain(const QString& caption)
{
    QString text = caption;
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

// The captions of a shown form that their controls cut: "name: text (needs N, has M)".
QStringList ClippedTexts(const QWidget& form)
{
    QStringList out;
    const auto cut = [&out](const QWidget* w, const QString& text, int needs, int has) {
        if (needs > has)
            out << QStringLiteral("%1: \"%2\" (needs %3, has %4)").arg(w->objectName(), text).arg(needs).arg(has);
    };
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&form) || w->window() != &form)
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty()) {
            if (label->wordWrap())
                cut(w, label->text(), label->heightForWidth(label->width()), label->height());
            else
                cut(w, label->text(), label->sizeHint().width(), label->width());
        } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
            const auto* box = static_cast<const QAbstractButton*>(w);
            if (!box->text().isEmpty())
                cut(w, box->text(), box->sizeHint().width(), box->width());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty()) {
            const int text = fm.horizontalAdvance(Plain(button->text()));
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width();
            int needs = text + (icon ? icon + 4 : 0) + 6;
            if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
                const Qt::ToolButtonStyle style = tool->toolButtonStyle();
                if (style == Qt::ToolButtonIconOnly || (style == Qt::ToolButtonFollowStyle && icon))
                    continue; // the text is not shown
                if (style == Qt::ToolButtonTextUnderIcon)
                    needs = std::max(text, icon) + 6;
                else if (style == Qt::ToolButtonTextOnly)
                    needs = text + 6;
            }
            cut(w, button->text(), needs, button->width());
        } else if (const auto* box = qobject_cast<const QGroupBox*>(w); box && !box->title().isEmpty()) {
            cut(w, box->title(), fm.horizontalAdvance(Plain(box->title())) + 12, box->width());
        }
    }
    return out;
}

class TextsFit : public testsupport::CommandSession {
protected:
    void SetUp() override
    {
        CommandSession::SetUp();
        options = std::make_unique<TVeldorOpt>(iniFile);
        dmFits = new TdmFits;
        TMaterialTree tree;
        TMaterialItem* steels = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
        tree.Insert(steels, TMaterialAttach::LastChild, {"Сталь 45 ГОСТ 1050-2013", {}, {}, {}, {}, 5, 0.8});
        QFile library(materials.filePath(u"Materials.xml"_s));
        ASSERT_TRUE(library.open(QIODevice::WriteOnly));
        library.write(MaterialsToXml(tree));
    }
    void TearDown() override
    {
        delete dmFits;
        dmFits = nullptr;
        VeldorOpt = nullptr;
        CommandSession::TearDown();
    }
    std::unique_ptr<TVeldorOpt> options;
    QTemporaryDir materials;
};

template <class T> std::unique_ptr<forms::Form> Made(const std::function<void(T&)>& Open = {})
{
    auto form = std::make_unique<T>();
    if (Open)
        Open(*form);
    return form;
}

// The same test again at the scale factor 1.5, in a process of its own (the factor is read at start).
void RunScaled(const char* test)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_SCALE_FACTOR"_s, u"1.5"_s);
    env.insert(QString::fromLatin1(ScaledRun), u"1"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=TextsFit."_s + QString::fromLatin1(test)});
    const bool finished = child.waitForFinished(300000);
    const QString out = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(finished) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(u"[  PASSED  ] 1 test"_s)) << out.toStdString();
}

bool Scaled()
{
    return qEnvironmentVariableIsSet(ScaledRun);
}

TEST_F(TextsFit, EveryFormShowsItsCaptionsWhole)
{
    struct Row {
        const char* form;
        std::function<std::unique_ptr<forms::Form>()> open;
    };
    const Row rows[] = {
        {"settings", [] { return Made<TfrmSettings>([](auto& f) { f.SetObject(VeldorOpt); }); }},
        {"colour", [] { return Made<TfrmSelectColor>([](auto& f) { f.Open(256, true); }); }},
        {"line type", [] { return Made<TfrmSelectLT>([](auto& f) { f.Open(u"CONTINUOUS"_s, true); }); }},
        {"line weight", [] { return Made<TfrmSelectLW>([](auto& f) { f.Open(u"Выберите вес линии:"_s, true, 50); }); }},
        {"layers", [] { return Made<TfrmLayersSettings>([](auto& f) { f.Open(VeldorOpt->Layers, u"оси"_s); }); }},
        {"text styles",
         [] { return Made<TfrmTxtStylesSettings>([](auto& f) { f.Open(VeldorOpt->TextStyles, u"БАЗОВЫЙ"_s); }); }},
        {"font", [] { return Made<TfrmSelectFont>([](auto& f) { f.Open(u"Шрифт:"_s, u"txt.shx"_s); }); }},
        {"name/value list",
         [] {
             return Made<TfrmEditNameValueList>([](auto& f) { f.Open(u"Английский"_s, u"Русский"_s, {u"a=1"_s}, 0); });
         }},
        {"string list", [] { return Made<TfrmEditList>([](auto& f) { f.Open({u"М1:1"_s}); }); }},
        {"dimension spaces", [] { return Made<TfrmEditDimSpaces>([](auto& f) { f.Open(5); }); }},
        {"materials library",
         [this] { return Made<TfrmEditMaterials>([this](auto& f) { f.Tune(materials.path(), true); }); }},
        {"roughness", [] { return Made<TfrmRoughness>(); }},
        {"item numbers", [] { return Made<TfrmPositions>(); }},
        {"line-type scale", [] { return Made<TfrmLineScale>(); }},
        {"hatch scale", [] { return Made<TfrmHatchScale>(); }},
        {"axes", [] { return Made<TfrmAxes>(); }},
        {"holes", [] { return Made<TfrmHoles>(); }},
        {"break line", [] { return Made<TfrmBreakLine>(); }},
        {"fits", [] { return std::unique_ptr<forms::Form>(std::make_unique<TfrmSelFit>(FitsFile(), TFitRec{})); }},
        {"leaders", [] { return Made<TfrmLeaders>(); }},
        {"section", [] { return Made<TfrmSection>(); }},
        {"labeling", [] { return Made<TfrmLabeling>(); }},
        {"formats", [] { return Made<TfrmFormats>(); }},
        {"title block", [] { return Made<TfrmTitleBlock>(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form);
        VeldorOpt = options.get();
        const auto form = row.open();
        testsupport::ShowForm(*form);
        EXPECT_EQ(ClippedTexts(*form).join(u"\n"_s).toStdString(), "");
        // VELDOR_FORM_PICTURES=DIR keeps a picture of each form for a person to look at.
        if (const QString dir = qEnvironmentVariable("VELDOR_FORM_PICTURES"); !dir.isEmpty())
            form->grab().save(QDir(dir).filePath(QStringLiteral("%1%2.png")
                                                     .arg(QString::fromUtf8(row.form).replace(u'/', u'-'))
                                                     .arg(Scaled() ? u"@1.5"_s : QString())));
        form->hide();
    }
    if (!Scaled())
        RunScaled("EveryFormShowsItsCaptionsWhole");
}

// Runs a check on every widget of a class as it is shown.
template <class T> class OnShow : public QObject {
public:
    explicit OnShow(std::function<void(T&)> check) : FCheck(std::move(check)) { qApp->installEventFilter(this); }
    ~OnShow() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* w = qobject_cast<T*>(watched))
                FCheck(*w);
        return false;
    }

private:
    std::function<void(T&)> FCheck;
};

// The settings grid's captions fit their column at every level, the folders the grid's width.
TEST_F(TextsFit, TheSettingsGridShowsItsCaptionsWhole)
{
    VeldorOpt = options.get();
    TfrmSettings form;
    form.SetObject(VeldorOpt);
    testsupport::ShowForm(form);
    TKroObjectInspectorGrid& grid = *form.ObjectInspector;
    grid.ExpandAll();
    QFont bold = grid.font();
    bold.setBold(grid.FolderFontBold());
    QStringList cut;
    for (int i = 0; i < grid.RowsCount(); ++i) {
        const PKroObjectInspectorPropertyInfo row = grid.Row(i);
        const bool folder = row->Kind == pkFolder;
        const int left = (row->Level + 1) * grid.LevelIndent();
        const int room = (folder ? grid.ClientWidth() : grid.DividerPosition() - 1) - left;
        const int needs = QFontMetrics(folder ? bold : grid.font()).horizontalAdvance(row->Caption);
        if (needs > room)
            cut << QStringLiteral("%1 (needs %2, has %3)").arg(row->Caption).arg(needs).arg(room);
    }
    EXPECT_EQ(cut.join(u"\n"_s).toStdString(), "");
    if (!Scaled())
        RunScaled("TheSettingsGridShowsItsCaptionsWhole");
}

// The find box stands by the node it found and leaves the fields that show the node in sight.
TEST_F(TextsFit, TheFindBoxLeavesTheFoundEntrysFieldsInSight)
{
    TMaterialTree tree;
    TMaterialItem* steels = tree.Insert(nullptr, TMaterialAttach::LastChild, {"Стали"});
    for (int i = 1; i <= 30; ++i)
        tree.Insert(steels, TMaterialAttach::LastChild, {QStringLiteral("Сталь %1").arg(i), {}, {}, {}, {}, 5, 0.8});
    QFile library(materials.filePath(u"Materials.xml"_s));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
    library.write(MaterialsToXml(tree));
    library.close();
    TfrmEditMaterials form;
    form.Tune(materials.path(), true);
    testsupport::ShowForm(form);
    form.OpenFind();
    form.FindDlg->SetFindText(u"Сталь"_s);
    form.FindDlg->SetWholeWord(false);
    const QRect fields(form.pnlEditor->mapToGlobal(QPoint(0, 0)), form.pnlEditor->size());
    for (int i = 1; i <= 30; ++i) {
        form.FindNext();
        ASSERT_NE(form.FocusedNode(), nullptr);
        SCOPED_TRACE(form.FocusedNode()->Data.ATLeft.toStdString());
        EXPECT_FALSE(form.FindDlg->frameGeometry().intersects(fields));
    }
    form.FindDlg->hide();
}

TEST_F(TextsFit, TheFileDialogShowsItsDatesWhole)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"Формат.dwg"_s);
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    int shown = 0, has = 0, needs = 0;
    const OnShow<QFileDialog> look([&](QFileDialog& dialog) {
        auto* view = dialog.findChild<QTreeView*>(u"treeView"_s);
        ASSERT_NE(view, nullptr);
        ++shown;
        has = view->header()->sectionSize(3);
        const QString date = QLocale().toString(QFileInfo(file).lastModified(), QLocale::ShortFormat);
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        needs = view->fontMetrics().horizontalAdvance(date) + 2 * margin;
    });
    forms::QueueDialogAnswer({.verb = forms::DialogAnswer::File, .files = {file}});
    const QStringList chosen = forms::OpenFileDialog(
        {.title = u"Открыть"_s, .filter = u"Чертежи (*.dwg)|*.dwg"_s, .initialDir = folder.path()});
    EXPECT_EQ(chosen, QStringList{QFileInfo(file).absoluteFilePath()});
    ASSERT_EQ(shown, 1);
    EXPECT_GE(has, needs);
}

} // namespace
