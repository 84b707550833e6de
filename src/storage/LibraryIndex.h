#pragma once

#include "storage/ProjectCollection.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace rendivo {

// The content of "library.json": the user's folders and which project is
// filed in which folder (at most one). A plain value owned by the project
// store on the main thread; every change is written back with save().
struct LibraryIndex {
    static constexpr int kCurrentVersion = 1;
    static constexpr int kMaxFolderNameLength = 80;  // user-perceived characters

    int version = kCurrentVersion;
    std::vector<ProjectCollection> collections;
    std::map<QUuid, QUuid> membership;  // project id -> folder id

    bool operator==(const LibraryIndex&) const = default;

    // Reads the format leniently, then normalises. Throws DecodingError only
    // when the value is not an object.
    static LibraryIndex fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
    // Parses "library.json" bytes; throws DecodingError when they are not a JSON object.
    static LibraryIndex decode(const QByteArray& data);

    // Drops later folders that repeat an id and entries that name no folder.
    void normalize();
    // Appends a folder named after the trimmed `name` ("Folder" when blank,
    // else its first 80 characters) with the next sort order.
    ProjectCollection createFolder(const QString& name);
    // Renames the first folder with `folderID`; a blank name changes nothing.
    void renameFolder(const QUuid& folderID, const QString& name);
    std::optional<ProjectCollection> folder(const QUuid& folderID) const;
    std::optional<QUuid> folderID(const QUuid& projectID) const;
    // Files the project in the folder, or unfiles it when the folder is absent or unknown.
    void setFolder(const QUuid& projectID, const std::optional<QUuid>& folderID);
    QSet<QUuid> projectIDs(const QUuid& folderID) const;
    // Removes the folder and unfiles its projects.
    void removeFolder(const QUuid& folderID);

    // Encodes, creates the parent folder and writes atomically; throws the
    // failing step's error and leaves the previous file as it was.
    void save(const QString& filePath) const;
};

// The first `limit` user-perceived characters of `text`.
QString leadingGraphemes(const QString& text, int limit);

}  // namespace rendivo
