/*
 * Holds the library's folders (collections) and the map from project to folder, reads them from
 * JSON and writes them back atomically. After decoding, normalize() removes duplicate folder ids
 * and any membership that names no folder. The editing methods keep the same rule: setFolder
 * refuses an unknown folder, and removeFolder drops the folder's memberships along with it.
 */
#include "storage/LibraryIndex.h"

#include "model/AtomicFile.h"
#include "model/Json.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>
#include <set>

namespace rendivo {

// Counts graphemes rather than UTF-16 units, so a cut never splits a letter from its combining
// accent or a surrogate pair. Text with fewer than `limit` graphemes comes back whole, and a limit
// of zero or less gives an empty string.
QString leadingGraphemes(const QString& text, int limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype position = 0;
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        position = next;
        ++count;
    }
    return text.left(position);
}

LibraryIndex LibraryIndex::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "LibraryIndex");
    LibraryIndex index;
    index.version = json::decode<int>(o, "version", kCurrentVersion);
    index.collections = json::decodeLossyList<ProjectCollection>(o, "collections");
    const QJsonValue membership = o.value("membership");
    if (membership.isObject()) {
        const QJsonObject entries = membership.toObject();
        // Any value that is not text empties the whole map; bad UUID texts drop one entry.
        const bool allText = std::all_of(entries.begin(), entries.end(), [](const QJsonValue& v) { return v.isString(); });
        if (allText) {
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                try {
                    // The key is wrapped as a JSON value so that the same UUID decoder checks both
                    // sides; a DecodingError from either side skips only this entry.
                    const QUuid project = json::decode<QUuid>(QJsonValue(it.key()));
                    const QUuid folder = json::decode<QUuid>(it.value());
                    index.membership[project] = folder;
                } catch (const DecodingError&) {
                }
            }
        }
    }
    // Run after decoding, so a file with duplicate folder ids, or with memberships in folders that
    // no longer exist, loads in the shape the editing methods keep.
    index.normalize();
    return index;
}

QJsonValue LibraryIndex::toJson() const {
    QJsonObject o;
    json::put(o, "version", version);
    json::put(o, "collections", collections);
    QJsonObject entries;
    for (const auto& [project, folder] : membership)
        entries.insert(json::uuidToText(project), json::uuidToText(folder));
    o.insert("membership", entries);
    return o;
}

LibraryIndex LibraryIndex::decode(const QByteArray& data) { return fromJson(json::parse(data)); }

// Keeps the first collection of each id, in order, then drops every membership whose folder was
// not kept.
void LibraryIndex::normalize() {
    std::set<QUuid> seen;
    std::vector<ProjectCollection> kept;
    for (const ProjectCollection& folder : collections)
        if (seen.insert(folder.id).second)
            kept.push_back(folder);
    collections = std::move(kept);
    std::erase_if(membership, [&](const auto& entry) { return !seen.contains(entry.second); });
}

ProjectCollection LibraryIndex::createFolder(const QString& name) {
    const QString trimmed = name.trimmed();
    ProjectCollection folder;
    folder.id = QUuid::createUuid();
    // A blank or all-whitespace name becomes "Folder"; any other name is trimmed and cut to
    // kMaxFolderNameLength graphemes.
    folder.name = trimmed.isEmpty() ? QStringLiteral("Folder") : leadingGraphemes(trimmed, kMaxFolderNameLength);
    folder.createdAt = QDateTime::currentDateTimeUtc();
    if (collections.empty()) {
        folder.sortOrder = 0;
    } else {
        // The new folder goes after the largest sortOrder: with orders 0, 5 and 2 it gets 6.
        // Orders are never compacted, so gaps remain.
        const auto largest = std::max_element(collections.begin(), collections.end(), [](const auto& a, const auto& b) {
                                 return a.sortOrder < b.sortOrder;
                             })->sortOrder;
        // A stored order at the very top would overflow: keep the largest value instead.
        folder.sortOrder = largest == std::numeric_limits<qint64>::max() ? largest : largest + 1;
    }
    collections.push_back(folder);
    return folder;
}

void LibraryIndex::renameFolder(const QUuid& folderID, const QString& name) {
    const QString trimmed = name.trimmed();
    // A blank name leaves the folder's name unchanged instead of falling back to "Folder" as
    // createFolder does; an unknown id changes nothing.
    if (trimmed.isEmpty())
        return;
    for (ProjectCollection& folder : collections) {
        if (folder.id == folderID) {
            folder.name = leadingGraphemes(trimmed, kMaxFolderNameLength);
            return;
        }
    }
}

std::optional<ProjectCollection> LibraryIndex::folder(const QUuid& folderID) const {
    for (const ProjectCollection& folder : collections)
        if (folder.id == folderID)
            return folder;
    return std::nullopt;
}

std::optional<QUuid> LibraryIndex::folderID(const QUuid& projectID) const {
    if (auto it = membership.find(projectID); it != membership.end())
        return it->second;
    return std::nullopt;
}

void LibraryIndex::setFolder(const QUuid& projectID, const std::optional<QUuid>& folderID) {
    // An absent or unknown folder id clears the project's membership instead of storing an entry
    // that points at no folder.
    if (!folderID || !folder(*folderID)) {
        membership.erase(projectID);
        return;
    }
    membership[projectID] = *folderID;
}

QSet<QUuid> LibraryIndex::projectIDs(const QUuid& folderID) const {
    QSet<QUuid> ids;
    for (const auto& [project, folder] : membership)
        if (folder == folderID)
            ids.insert(project);
    return ids;
}

// Other folders' sortOrder values are left as they are, so removal leaves a gap.
void LibraryIndex::removeFolder(const QUuid& folderID) {
    std::erase_if(collections, [&](const ProjectCollection& folder) { return folder.id == folderID; });
    std::erase_if(membership, [&](const auto& entry) { return entry.second == folderID; });
}

// Creates the parent folder first and throws FileError when that fails; errors from the write
// itself come from writeFileAtomically.
void LibraryIndex::save(const QString& filePath) const {
    const QByteArray bytes = json::encodeDocument(*this);
    const QString parent = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(parent))
        throw FileError(0, QStringLiteral("Could not create the folder %1").arg(parent));
    writeFileAtomically(filePath, bytes);
}

}  // namespace rendivo
