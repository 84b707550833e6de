#include "storage/AssetLibrary.h"

#include "model/AtomicFile.h"
#include "model/ErrorLog.h"
#include "model/LogCategories.h"
#include "platform/Trash.h"
#include "storage/ImageDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace rendivo {

namespace {

// A name is taken by anything at that path, a dangling link included.
bool isOccupied(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString quoted(const QString& name) { return QStringLiteral("“%1”").arg(name); }

}  // namespace

AssetLibrary::AssetLibrary(QString directory, QObject* parent) : QObject(parent), m_directory(std::move(directory)) {}

const QStringList& AssetLibrary::supportedImageTypes() { return ImageDecoding::supportedImageTypes(); }

void AssetLibrary::setDirectory(const QString& directory) {
    if (directory == m_directory)
        return;
    m_directory = directory;
    emit directoryChanged();
}

void AssetLibrary::setItems(std::vector<AssetItem> items) {
    if (items == m_items)
        return;
    m_items = std::move(items);
    emit itemsChanged();
}

void AssetLibrary::reload() {
    std::vector<AssetItem> items;
    const QDir dir(m_directory);
    // Hidden files (our own unfinished copies among them) are not listed.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!ImageDecoding::supportedTypeForFileName(entry.fileName()))
            continue;
        const QDateTime created = entry.birthTime();
        items.push_back(AssetItem{QUrl::fromLocalFile(entry.absoluteFilePath()), entry.completeBaseName(),
                                  created.isValid() ? created : AssetItem::distantPast()});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const AssetItem& a, const AssetItem& b) { return a.addedAt > b.addedAt; });
    setItems(std::move(items));
}

void AssetLibrary::reportFailure(const Error& error, const QString& context) {
    m_lastError = error.info();
    ErrorLog::shared().record(error, context);
    emit lastErrorChanged();
}

QString AssetLibrary::copyIntoLibrary(const QString& source) {
    const QFileInfo info(source);
    // Read through the same limits the check applied: a file that grew or
    // became a FIFO since then is refused instead of read without end.
    const BoundedRead content = readFileBounded(source, ImageDecoding::kMaximumFileSize);
    if (content.status != BoundedRead::Status::ok)
        throw FileError(0, QStringLiteral("%1 could not be read.").arg(quoted(info.fileName())));

    // The copy is written under a hidden name first and then renamed to its
    // final name, so the folder never lists a half-written image and an
    // existing file is never replaced (the rename refuses a taken name).
    const QDir dir(m_directory);
    const QString temporary =
        dir.filePath(QStringLiteral(".import-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw FileError(0, QStringLiteral("%1 could not be copied: %2").arg(quoted(info.fileName()), out.errorString()));
    if (out.write(content.data) != content.data.size() || !out.flush()) {
        const QString reason = out.errorString();
        out.close();
        QFile::remove(temporary);
        throw FileError(0, QStringLiteral("%1 could not be copied: %2").arg(quoted(info.fileName()), reason));
    }
    out.close();

    const QString base = info.completeBaseName();
    const QString extension = info.suffix();
    QString name = info.fileName();
    for (int counter = 2;; ++counter) {
        const QString destination = dir.filePath(name);
        if (!isOccupied(destination)) {
            QFile moved(temporary);
            if (moved.rename(destination))
                return destination;
            // Taken in the meantime: try the next name; anything else fails.
            if (!isOccupied(destination)) {
                const QString reason = moved.errorString();
                QFile::remove(temporary);
                throw FileError(0,
                                QStringLiteral("%1 could not be copied: %2").arg(quoted(info.fileName()), reason));
            }
        }
        // One pass, so that a "%1" in the file name stays text.
        name = QStringLiteral("%1 %2.%3").arg(base, QString::number(counter), extension);
    }
}

int AssetLibrary::importImages(const QStringList& paths) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(m_directory).toStdString()), ec);
    if (ec || !QFileInfo(m_directory).isDir()) {
        m_lastError = FileError(ec.value(), QStringLiteral("The folder %1 could not be created: %2")
                                                .arg(quoted(QFileInfo(m_directory).fileName()),
                                                     ec ? QString::fromStdString(ec.message())
                                                        : QStringLiteral("Not a directory")))
                          .info();
        emit lastErrorChanged();
        return 0;
    }

    int copied = 0;
    for (const QString& path : paths) {
        if (!ImageDecoding::isSupportedImageFile(path)) {
            qCInfo(log::projects, "Skipped an asset that is not a supported image");
            continue;
        }
        try {
            copyIntoLibrary(path);
            ++copied;
        } catch (const Error& error) {
            reportFailure(error, QStringLiteral("import asset"));
            qCCritical(log::projects, "Asset import failed for %s: %s", qUtf8Printable(QFileInfo(path).fileName()),
                       qUtf8Printable(error.errorDescription()));
        }
    }
    reload();
    qCInfo(log::projects, "Imported %d assets into %s", copied, qUtf8Printable(m_directory));
    return copied;
}

std::optional<QUrl> AssetLibrary::importImage(const QString& path) {
    QSet<QUrl> before;
    for (const AssetItem& item : m_items)
        before.insert(item.url);
    if (importImages({path}) != 1)
        return std::nullopt;
    for (const AssetItem& item : m_items) {
        if (!before.contains(item.url))
            return item.url;
    }
    return std::nullopt;
}

bool AssetLibrary::remove(const QString& path) {
    bool gone = true;
    // The path is cleaned first, so that what is checked is what would be
    // trashed: "Assets/x/../.." names the library itself, not a file in it.
    const QString cleaned = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(cleaned);
    if (!cleaned.isEmpty() && isOccupied(cleaned)) {
        const QString folder = QFileInfo(m_directory).canonicalFilePath();
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        // Only the library's own files are ever sent to the Trash; a folder
        // inside it is no item.
        const bool isFolder = info.isDir() && !info.isSymLink();
        if (folder.isEmpty() || parent != folder || isFolder) {
            const FileError error(0, (isFolder ? QStringLiteral("%1 is a folder, not an image of the library, so it was kept.")
                                               : QStringLiteral("%1 is not in the image library, so it was kept."))
                                         .arg(quoted(info.fileName())));
            reportFailure(error, QStringLiteral("remove asset"));
            qCWarning(log::projects, "Failed to remove asset: %s", error.what());
            gone = false;
        } else if (!Trash::moveToTrash(cleaned)) {
            // The user was promised the Trash: keep the image rather than delete it for good.
            const FileError error(0, QStringLiteral("%1 could not be moved to the Trash, so it was kept.")
                                         .arg(quoted(info.fileName())));
            reportFailure(error, QStringLiteral("remove asset"));
            qCWarning(log::projects, "Failed to remove asset: %s", error.what());
            gone = false;
        }
    }
    reload();
    return gone;
}

}  // namespace rendivo

#include "moc_AssetLibrary.cpp"
