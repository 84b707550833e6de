#pragma once

#include "model/Error.h"
#include "storage/AssetItem.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace rendivo {

// The observable image library: the flat "Assets" folder of the library,
// listed newest first. The whiteboard places its images on the board and the
// home screen's image sheet adds and removes them.
//
// Owned by AppModel for the life of the process; used on the main thread,
// where its file operations run synchronously. `items` changes only through
// reload(), which every import and removal ends with; changes other programs
// make to the folder show at the next reload. Files are only ever added to
// the folder by copy (never moved from where the user keeps them) and only
// ever leave it through the Trash.
class AssetLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString directory READ directory WRITE setDirectory NOTIFY directoryChanged)

public:
    // `items` stays empty and `lastError` absent until the first reload().
    explicit AssetLibrary(QString directory, QObject* parent = nullptr);

    static const QStringList& supportedImageTypes();

    const std::vector<AssetItem>& items() const { return m_items; }
    const QString& directory() const { return m_directory; }
    // The latest failure to create the folder, copy a file in or move one to
    // the Trash; replaced by the next failure, never cleared.
    const std::optional<ErrorInfo>& lastError() const { return m_lastError; }

    // Lists the folder again: the non-hidden files whose extension names a
    // supported image type, newest creation date first (stable). A missing or
    // unreadable folder lists as empty and is not reported.
    void reload();
    // The caller lists the new folder with reload().
    void setDirectory(const QString& directory);

    // Copies every supported image file into the folder under its own name,
    // or "name 2.ext", "name 3.ext", … when the name is taken; skips the
    // others. Returns the number of files copied. Ends with reload().
    int importImages(const QStringList& paths);
    // Imports one file; the URL of the new item when exactly it was copied.
    std::optional<QUrl> importImage(const QString& path);
    // Moves the file to the Trash and lists the folder again. A file the
    // Trash refuses is kept, never deleted for good: the failure is reported
    // through lastError and the error log. A file that is already gone is no
    // failure. Returns whether the file is gone from the folder.
    bool remove(const QString& path);

signals:
    void itemsChanged();
    void directoryChanged();
    void lastErrorChanged();

private:
    void setItems(std::vector<AssetItem> items);
    void reportFailure(const Error& error, const QString& context);
    // Copies `source` into the folder under a free name; the copy's path.
    QString copyIntoLibrary(const QString& source);

    QString m_directory;
    std::vector<AssetItem> m_items;
    std::optional<ErrorInfo> m_lastError;
};

}  // namespace rendivo
