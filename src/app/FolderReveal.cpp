/*
 * Asks the desktop service to show a path in the file manager. Only when that fails does it open a
 * non-blocking warning that names the folder, so the user can get there by hand. The caller
 * receives that alert, or null when the file manager took the request.
 */
#include "app/FolderReveal.h"

#include "platform/DesktopServices.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace rendivo {

QMessageBox* revealInFolder(DesktopServices& desktop, const QString& path, RevealedItem item, QWidget* parent,
                            const QString& where) {
    // Success opens nothing, so a null result tells the caller the file manager showed the path.
    if (desktop.showInFolder({path}))
        return nullptr;
    const QFileInfo info(path);
    // For a file the folder is its parent directory, and for a folder it is the path itself.
    // Either way the path is made absolute and written with native separators.
    const QString folder =
        QDir::toNativeSeparators(item == RevealedItem::file ? info.absolutePath() : info.absoluteFilePath());
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Show in Folder"),
                                  QStringLiteral("The folder could not be shown."), QMessageBox::Ok, parent);
    alert->setObjectName(QStringLiteral("showInFolderAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(
        (where.isEmpty() ? QStringLiteral("No file manager opened it. The folder is “%1”.") : where).arg(folder));
    alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The alert frees itself once closed, so a pointer the caller keeps must not be used after
    // that.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the alert window-modal without running a local event loop, so the function
    // returns at once.
    alert->open();
    return alert;
}

}  // namespace rendivo
