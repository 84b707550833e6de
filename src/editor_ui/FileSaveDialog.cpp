/*
 * Asks for a save path through a modal file dialog over the stored parent, set up from the
 * request's title, folder, proposed name, filters and accept label, and returns the chosen path or
 * nothing.
 */
#include "editor_ui/FileSaveDialog.h"

#include <QDir>
#include <QFileDialog>

namespace rendivo {

std::optional<QString> FileSaveDialog::chooseSaveFile(const SaveDialogRequest& request) {
    QFileDialog dialog(m_parent, request.title, request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    dialog.setNameFilters(request.nameFilters);
    // A name typed without a suffix gets ".mp4" added.
    dialog.setDefaultSuffix(QStringLiteral("mp4"));
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    dialog.selectFile(QDir(request.folder).filePath(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace rendivo
