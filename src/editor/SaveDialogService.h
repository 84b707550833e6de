#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace rendivo {

// What a save dialog is opened with.
struct SaveDialogRequest {
    QString title;
    QString acceptLabel;
    // Name filters in the dialog's own form, e.g. "MPEG-4 Movie (*.mp4)".
    QStringList nameFilters;
    QString fileName;
    QString folder;
    bool canCreateFolders = true;
};

// Asks the user for a file to write, modally. The application uses a file
// dialog; tests answer with a double.
class SaveDialogService {
public:
    virtual ~SaveDialogService() = default;
    // The chosen file path; none when the dialog was dismissed.
    virtual std::optional<QString> chooseSaveFile(const SaveDialogRequest& request) = 0;
};

}  // namespace rendivo
