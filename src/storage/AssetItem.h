#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

namespace rendivo {

// One image of the library's "Assets" folder (not persisted). Its identity is
// the file name with its extension, unique within the folder.
struct AssetItem {
    QUrl url;           // file URL of the image inside "Assets"
    QString name;       // the file name without its extension
    QDateTime addedAt;  // the file's creation date; distantPast() when the file system gives none

    QString id() const { return url.fileName(); }
    QString path() const { return url.toLocalFile(); }

    static QDateTime distantPast();

    bool operator==(const AssetItem&) const = default;
};

inline size_t qHash(const AssetItem& item, size_t seed = 0) {
    return qHashMulti(seed, item.url, item.name, item.addedAt);
}

}  // namespace rendivo
