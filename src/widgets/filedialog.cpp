/*
 * Builds the program's open and save dialogs and runs them. create sets the accept and file modes
 * for the mode and puts a proxy in front of the dialog's file list, which writes modification
 * dates and file sizes by the default QLocale instead of the system one; exec shows such a dialog
 * modally and returns its first selected file.
 */
#include "filedialog.h"

#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace Spisarka {

namespace {

// The columns of QFileSystemModel that it writes by the system's locale.
constexpr int SizeColumn = 1;
constexpr int DateColumn = 3;

class ProgramLocaleFileList : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Any other role, an invalid index or a source that is not a QFileSystemModel passes
        // through unchanged.
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == DateColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        // Folders keep the source's own size text.
        if (index.column() == SizeColumn && !files->isDir(source))
            return QLocale().formattedDataSize(files->size(source));
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

std::unique_ptr<QFileDialog> FileDialog::create(QWidget *parent, Mode mode, const QString &caption,
                                                 const QString &fileOrDir, const QString &filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, fileOrDir, filter);
    if (mode == Mode::Save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    // Parented to the dialog, so the proxy is deleted together with it.
    dialog->setProxyModel(new ProgramLocaleFileList(dialog.get()));
    return dialog;
}

QString FileDialog::exec(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace Spisarka
