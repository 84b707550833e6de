/*
 * Lets a screen pick image files and hand them to the asset library in one step.
 * presentImageImportPanel asks for files from the injected chooser, or else from a modal Qt file
 * dialog limited to existing files and to imageImportNameFilter, and passes any result to the
 * library's importImages.
 */
#include "app/ImageImportPanel.h"

#include "storage/AssetLibrary.h"

#include <QFileDialog>

namespace rendivo {

namespace {

QStringList chooseWithDialog(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Choose images to use on the whiteboard while recording."));
    dialog.setObjectName(QStringLiteral("imageImportPanel"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(imageImportNameFilter());
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add to Library"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

}  // namespace

QString imageImportNameFilter() {
    // HEIC has no reader here, so the library does not take it.
    return QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.tif *.tiff *.bmp *.webp *.pdf *.svg)");
}

void presentImageImportPanel(AssetLibrary& library, QWidget* parent, const ChooseImageFiles& choose) {
    const QStringList chosen = choose ? choose(parent) : chooseWithDialog(parent);
    // A cancelled or empty pick imports nothing, so the library is left as it was.
    if (!chosen.isEmpty())
        library.importImages(chosen);
}

}  // namespace rendivo
