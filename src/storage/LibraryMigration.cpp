/*
 * Finds the default library folder under the videos folder and moves a library left under the
 * legacy name into the folder with the current name. migrate either moves the whole legacy folder
 * when nothing holds the current name, or merges its Projects, Exports and Assets subfolders entry
 * by entry, leaving any entry whose name is already taken. moveItem tries rename first and falls
 * back to a staged copy-then-remove when the two paths lie on different file systems. The Report
 * it returns records the outcome, and message() turns that into the user's sentence, with paths
 * shortened by displayPath.
 */
#include "storage/LibraryMigration.h"

#include "model/LogCategories.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rendivo::LibraryMigration {

namespace {

const QString kCurrentName = QStringLiteral("Rendivo");
const QString kLegacyName = QStringLiteral("Lessonic");
// Only these three subfolders are merged; any other visible entry at the legacy root stays there
// and keeps that root from counting as effectively empty.
const QStringList kSubfolders = {QStringLiteral("Projects"), QStringLiteral("Exports"), QStringLiteral("Assets")};

bool exists(const QString& path) {
    const QFileInfo info(path);
    // QFileInfo::exists() is false for a broken link, so isSymLink() is checked too: a dangling
    // link still counts as something holding the name.
    return info.exists() || info.isSymLink();
}

// isDir() follows links, so a link to a folder counts as a folder here.
bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Copies `from` (a file, a link or a whole folder) to `to`, which must not
// exist; a file's copy is checked against the original's size. Gives the
// reason of the first failure.
std::optional<QString> copyTree(const QString& from, const QString& to) {
    const QFileInfo info(from);
    // A link is recreated rather than followed. symLinkTarget() gives an absolute path, so a
    // relative link comes back as an absolute one.
    if (info.isSymLink()) {
        if (!QFile::link(info.symLinkTarget(), to))
            return QStringLiteral("cannot copy the link %1").arg(info.fileName());
        return std::nullopt;
    }
    if (info.isDir()) {
        // mkdir fails when `to` already exists, which keeps the rule that the destination is new.
        // Recursion stops at the first failing entry and leaves a partial tree for the caller to
        // discard.
        if (!QDir().mkdir(to))
            return QStringLiteral("cannot create %1").arg(to);
        const QStringList entries =
            QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (auto error = copyTree(QDir(from).filePath(entry), QDir(to).filePath(entry)))
                return error;
        }
        return std::nullopt;
    }
    if (!info.isFile())
        return QStringLiteral("%1 is not a file or folder and cannot be copied").arg(info.fileName());
    QFile source(from);
    if (!source.copy(to))
        return QStringLiteral("cannot copy %1: %2").arg(info.fileName(), source.errorString());
    // A copy that reports success but is shorter than the source is still treated as a failure.
    if (QFileInfo(to).size() != info.size())
        return QStringLiteral("the copy of %1 is incomplete").arg(info.fileName());
    return std::nullopt;
}

// Moves across file systems: copies beside the target under a hidden name,
// checks, puts the copy in place, and only then removes the original. A copy
// that fails part-way is removed and the original stays whole.
std::optional<QString> copyThenRemove(const QString& from, const QString& to) {
    const QFileInfo target(to);
    // For a target ".../Projects" the staging name is ".../.Projects.moving". The leading dot
    // hides it from visibleEntries and isEffectivelyEmpty.
    const QString staging = target.dir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".moving"));
    auto discardStaging = [&] {
        const QFileInfo info(staging);
        if (info.isDir() && !info.isSymLink())
            QDir(staging).removeRecursively();
        else
            QFile::remove(staging);
    };
    // A leftover from an earlier interrupted move is removed first, because copyTree needs a
    // destination that does not exist.
    discardStaging();
    if (auto error = copyTree(from, staging)) {
        discardStaging();
        return error;
    }
    // The staging copy sits in the target's own folder, so this rename stays on one file system.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(to).constData()) != 0) {
        const QString reason = errnoText(errno);
        discardStaging();
        return reason;
    }
    const QFileInfo original(from);
    // The original is removed only once the copy is in place. A failed removal is only logged and
    // the move still counts as done, so the item can then exist in both places.
    const bool removed = original.isDir() && !original.isSymLink() ? QDir(from).removeRecursively() : QFile::remove(from);
    if (!removed)
        qCWarning(log::projects, "Moved %s, but the original could not be removed entirely", qUtf8Printable(from));
    return std::nullopt;
}

// rename(2), or a copy when the two lie on different file systems; gives the
// real reason of a failure.
std::optional<QString> moveItem(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return std::nullopt;
    // errno is read straight after the failed rename, before any other call can change it. Only
    // EXDEV (a different file system) leads to the copy; any other error is returned as its
    // strerror text.
    if (errno == EXDEV)
        return copyThenRemove(from, to);
    return errnoText(errno);
}

QStringList visibleEntries(const QString& folder) {
    QDir dir(folder);
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Names starting with '.' are dropped, so hidden entries are neither counted nor moved and
    // stay in the legacy folder.
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& n) { return n.startsWith('.'); }),
                names.end());
    return names;
}

QString itemWord(qsizetype count) {
    // The word carries its own leading space; 0 reads as " items".
    return count == 1 ? QStringLiteral(" item") : QStringLiteral(" items");
}

}  // namespace

QString moviesDirectory() {
    // The static local is set up once and then reused. When no movies location is known, it falls
    // back to "Videos" in the home folder.
    static const QString directory = [] {
        const QString location = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        return location.isEmpty() ? QDir::homePath() + QStringLiteral("/Videos") : location;
    }();
    return directory;
}

// Anything at the current name, even a file or a broken link, wins. The legacy folder is used only
// while nothing holds the new name and the legacy path is a folder.
QString libraryRoot(const QString& movies) {
    const QString current = QDir(movies).filePath(kCurrentName);
    if (exists(current))
        return current;
    const QString legacy = QDir(movies).filePath(kLegacyName);
    if (isFolder(legacy))
        return legacy;
    return current;
}

Report migrate(const QString& movies, const std::optional<QString>& chosenLibraryPath) {
    Report report;
    report.legacyRoot = QDir(movies).filePath(kLegacyName);
    report.newRoot = QDir(movies).filePath(kCurrentName);

    // A non-empty chosen path means the library lives elsewhere, so the outcome stays NotNeeded.
    // Both root paths are already filled in for message().
    if (chosenLibraryPath && !chosenLibraryPath->isEmpty())
        return report;
    if (!isFolder(report.legacyRoot))
        return report;

    // Nothing holds the current name, so the whole legacy folder is moved in one step and there is
    // nothing to merge.
    if (!exists(report.newRoot)) {
        if (auto error = moveItem(report.legacyRoot, report.newRoot)) {
            report.outcome = Report::Failed{*error};
            qCCritical(log::projects, "Library rename failed: %s", qUtf8Printable(*error));
        } else {
            report.outcome = Report::Renamed{};
            qCInfo(log::projects, "Library renamed %s → %s", qUtf8Printable(report.legacyRoot),
                   qUtf8Printable(report.newRoot));
        }
        return report;
    }
    // A file or a link that is not a folder holds the current name. Nothing is moved and the
    // outcome is Failed.
    if (!isFolder(report.newRoot)) {
        report.outcome = Report::Failed{QStringLiteral("a file named ") + kCurrentName + QStringLiteral(" is in the way")};
        return report;
    }

    Report::Merged merged;
    for (const QString& name : kSubfolders) {
        const QString source = QDir(report.legacyRoot).filePath(name);
        const QString target = QDir(report.newRoot).filePath(name);
        if (!isFolder(source))
            continue;
        if (!exists(target)) {
            // The entries are listed before the move, because the source is gone once the move
            // succeeds. An unreadable source lists nothing, and then the move counts as one item.
            const QStringList entries = visibleEntries(source);
            const bool listable = QDir(source).isReadable();
            if (auto error = moveItem(source, target); !error) {
                merged.moved += listable ? int(entries.size()) : 1;
                continue;
            } else {
                qCCritical(log::projects, "Could not move %s: %s", qUtf8Printable(source), qUtf8Printable(*error));
                // The move failed, but if a folder now stands at the target, control falls through
                // to the entry-by-entry merge below instead of recording a failure.
                if (!isFolder(target)) {
                    merged.failures << name + QStringLiteral(" (") + *error + QLatin1Char(')');
                    continue;
                }
            }
        }
        if (isFolder(target)) {
            QStringList entries = visibleEntries(source);
            // Sorting by code points after NFC normalisation gives a fixed order of moves and of
            // the conflict and failure lists, whatever order the directory returns them in.
            std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
                return a.normalized(QString::NormalizationForm_C).toUcs4() < b.normalized(QString::NormalizationForm_C).toUcs4();
            });
            for (const QString& entry : entries) {
                const QString from = QDir(source).filePath(entry);
                const QString to = QDir(target).filePath(entry);
                const QString conflict = name + QLatin1Char('/') + entry;
                // An existing name is never overwritten. The entry stays behind and is listed as
                // "Projects/Name".
                if (exists(to)) {
                    merged.conflicts << conflict;
                } else if (auto error = moveItem(from, to)) {
                    merged.failures << conflict + QStringLiteral(" (") + *error + QLatin1Char(')');
                    qCCritical(log::projects, "Could not move %s: %s", qUtf8Printable(from), qUtf8Printable(*error));
                } else {
                    ++merged.moved;
                }
            }
        } else {
            // The target exists but is not a folder, so the whole subfolder stays and is named as
            // one conflict.
            merged.conflicts << name;
        }
    }
    // The legacy root is deleted only when every move succeeded with no conflicts and only hidden
    // entries or empty folders remain. removeRecursively then deletes those hidden entries too,
    // and its result is not checked.
    if (merged.conflicts.isEmpty() && merged.failures.isEmpty() && isEffectivelyEmpty(report.legacyRoot))
        QDir(report.legacyRoot).removeRecursively();
    qCInfo(log::projects, "Library merged into %s: moved %d, conflicts %lld", qUtf8Printable(report.newRoot),
           merged.moved, qlonglong(merged.conflicts.size()));
    report.outcome = merged;
    return report;
}

bool isEffectivelyEmpty(const QString& folder) {
    QDir dir(folder);
    // A missing or unreadable folder counts as not empty, so migrate never deletes what it could
    // not inspect.
    if (!dir.exists() || !dir.isReadable())
        return false;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith('.'))
            continue;
        // Any file, and any link even to an empty folder, makes the folder non-empty. Subfolders
        // are checked recursively, and hidden entries are skipped at every depth.
        if (!entry.isDir() || entry.isSymLink() || !isEffectivelyEmpty(entry.filePath()))
            return false;
    }
    return true;
}

QString displayPath(const QString& path, const QString& homePath) {
    QString home = homePath;
    // Trailing slashes are trimmed but a lone "/" is kept. For example, "/home/ann//" becomes
    // "/home/ann".
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    // With an empty or root home folder every absolute path would match, so the path is returned
    // unchanged.
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // With home "/home/ann", "/home/ann/Videos" becomes "~/Videos", while "/home/anna/x" stays as
    // it is because the match must end at a "/".
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString displayPath(const QString& path) { return displayPath(path, QDir::homePath()); }

std::optional<QString> Report::message() const {
    const QString legacy = displayPath(legacyRoot);
    const QString current = displayPath(newRoot);
    if (std::holds_alternative<NotNeeded>(outcome))
        return std::nullopt;
    if (std::holds_alternative<Renamed>(outcome))
        return QStringLiteral("Your recordings moved to ") + current + QLatin1Char('.');
    if (auto* failed = std::get_if<Failed>(&outcome))
        return QStringLiteral("Could not move ") + legacy + QStringLiteral(" to ") + current + QStringLiteral(" (") +
               failed->reason + QStringLiteral("). Recordings stay where they are.");
    // Only Merged is left at this point, so std::get cannot throw.
    const auto& merged = std::get<Merged>(outcome);
    // Items that could not be moved for another reason than their name say why.
    const QString failures =
        merged.failures.isEmpty()
            ? QString()
            : QStringLiteral(" ") + QString::number(merged.failures.size()) + itemWord(merged.failures.size()) +
                  QStringLiteral(" could not be moved and stayed in ") + legacy + QStringLiteral(": ") +
                  merged.failures.join(QStringLiteral(", ")) + QLatin1Char('.');
    // Example without conflicts: moved 3 gives "3 items from <legacy> moved to <current>."
    // followed by the failure sentence, if there is one.
    if (merged.conflicts.isEmpty())
        return QString::number(merged.moved) + itemWord(merged.moved) + QStringLiteral(" from ") + legacy +
               QStringLiteral(" moved to ") + current + QLatin1Char('.') + failures;
    // With conflicts, the sentence drops the "from" part and adds the count and the names that
    // stayed, such as "1 item stayed in ... because the same name already exists: Projects/Demo."
    return QString::number(merged.moved) + itemWord(merged.moved) + QStringLiteral(" moved to ") + current +
           QStringLiteral(". ") + QString::number(merged.conflicts.size()) + itemWord(merged.conflicts.size()) +
           QStringLiteral(" stayed in ") + legacy + QStringLiteral(" because the same name already exists: ") +
           merged.conflicts.join(QStringLiteral(", ")) + QLatin1Char('.') + failures;
}

}  // namespace rendivo::LibraryMigration
