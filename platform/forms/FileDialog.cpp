// File dialogs: a queued "file" answer headless, the platform's dialog with a display.

#include "forms/Controls.h"

#include "automation/Automation.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace forms {

namespace {

// "description|mask[;mask]|..." as Qt's "description (mask mask);;...".
QStringList NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString masks = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        const QString text = parts[i].trimmed();
        filters << (text.endsWith(u')') ? text : QStringLiteral("%1 (%2)").arg(text, masks));
    }
    return filters;
}

[[noreturn]] void Fail(const QString& what)
{
    throw automation::Exception(QStringLiteral("file dialog: %1").arg(what));
}

QStringList Scripted(const FileDialogOptions& o, bool save)
{
    if (NextDialogAnswer().verb != DialogAnswer::File)
        Fail(QStringLiteral("the next scripted answer is not a file answer (dialog file PATH or dialog file cancel)"));
    const DialogAnswer answer = TakeDialogAnswer();
    if (answer.files.size() > 1 && (save || !o.multiSelect))
        Fail(QStringLiteral("one file is chosen here, not %1").arg(answer.files.size()));
    QStringList files;
    for (const QString& path : answer.files) {
        QString file = QFileInfo(path).absoluteFilePath();
        if (save && !o.defaultExt.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += u'.' + o.defaultExt;
        if (!save && o.mustExist && !QFileInfo(file).isFile())
            Fail(QStringLiteral("no file %1").arg(file));
        files << file;
    }
    return files;
}

// Qt's file model writes sizes and dates in the machine's locale; the dialog shows them in the forms'
// locale, as it shows the rest of its texts.
class FormsLocaleFiles : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files && index.isValid()) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 1 && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            if (index.column() == 3)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

void Configure(QFileDialog& dialog, const FileDialogOptions& o, bool save)
{
    // Qt's own dialog, in the forms' language whatever the desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new FormsLocaleFiles(&dialog));
    const QStringList filters = NameFilters(o.filter);
    dialog.setNameFilters(filters);
    if (o.filterIndex >= 1 && o.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[o.filterIndex - 1]);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save || !o.mustExist ? QFileDialog::AnyFile
                       : o.multiSelect      ? QFileDialog::ExistingFiles
                                            : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(o.defaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !o.overwritePrompt);
    // The detail view sizes its date column for a short date of two-digit years; ours are longer.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QString longest =
            QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58)), QLocale::ShortFormat);
        const int margin = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 8;
        QHeaderView* header = view->header();
        if (header->count() > 3)
            header->resizeSection(3, std::max(header->sectionSize(3),
                                              view->fontMetrics().horizontalAdvance(longest) + margin));
    }
    if (!o.fileName.isEmpty())
        dialog.selectFile(o.fileName);
}

QStringList Run(const FileDialogOptions& o, QWidget* owner, bool save)
{
    detail::LoadTranslations();
    if (HasDialogAnswer()) {
        // The dialog the user gets (Qt's own, which a script can stand in front of), shown while the
        // answer is taken.
        std::unique_ptr<QFileDialog> shown;
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) &&
            NextDialogAnswer().verb == DialogAnswer::File) {
            shown = std::make_unique<QFileDialog>(owner ? owner : QApplication::activeWindow(), o.title, o.initialDir);
            Configure(*shown, o, save);
            shown->setAttribute(Qt::WA_ShowModal);
            shown->show();
            detail::Settle(shown.get());
        }
        const QStringList files = Scripted(o, save);
        if (shown) {
            if (!files.isEmpty())
                shown->selectFile(files.front());
            shown->hide();
        }
        return files;
    }
    if (detail::ReportUnanswered(QStringLiteral("the file dialog \"%1\"").arg(o.title)))
        return {};
    if (!Application::CanShowWindows()) {
        qWarning().noquote() << QStringLiteral("file dialog: no display and no scripted answer, cancelled");
        return {};
    }
    QFileDialog dialog(owner ? owner : QApplication::activeWindow(), o.title, o.initialDir);
    Configure(dialog, o, save);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

QStringList OpenFileDialog(const FileDialogOptions& options, QWidget* owner)
{
    QStringList files;
    detail::RunContained([&] { files = Run(options, owner, false); });
    return files;
}

QString SaveFileDialog(const FileDialogOptions& options, QWidget* owner)
{
    QStringList files;
    detail::RunContained([&] { files = Run(options, owner, true); });
    return files.isEmpty() ? QString() : files.front();
}

} // namespace forms
