#include "platform/RuntimeFolder.h"

#include "support/LogCapture.h"
#include "support/OtherUser.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace rendivo::test {
namespace {

// The folders of one row: a shared temporary folder standing in for /tmp
// (sticky, open to everyone), the names a runtime folder would take in it,
// and places for an XDG_RUNTIME_DIR and for what a link points to.
struct Places {
    QString shared;
    QString first;   // rendivo-<uid>
    QString second;  // rendivo-<uid>-2
    QString runtime;
    QString elsewhere;  // a folder of this user's, 0700
};

enum class Chosen { runtime, first, second, none };

// What is at the names before, and which folder find() then answers: one of
// the user's own (XDG_RUNTIME_DIR when it is private, else the first name
// in the temporary folder that is, or can be made, a folder of the user's
// with mode 0700). Whatever is refused stays as it was, and says so in one
// warning that names the folder used instead.
struct Case {
    std::string_view name;
    // Makes the row's leftovers; answers XDG_RUNTIME_DIR (nullopt: unset).
    std::function<std::optional<QByteArray>(const Places&)> setUp;
    Chosen chosen;
    const char* why;  // the reason logged; nullptr when nothing is
    bool narrowed = false;  // the first name, ours but open to others, made 0700 (an info line)
    bool needsOtherUser = false;
};

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

bool makeFolder(const QString& path, mode_t mode) {
    return ::mkdir(encoded(path).constData(), 0700) == 0 && ::chmod(encoded(path).constData(), mode) == 0;
}

bool makeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

std::optional<QByteArray> runtimeFolder(const Places& places, mode_t mode) {
    return makeFolder(places.runtime, mode) ? encoded(places.runtime) : QByteArray();
}

const Case kCases[] = {
    {"NoRuntimeFolder", [](const Places&) { return std::nullopt; }, Chosen::first, nullptr},
    {"PrivateRuntimeFolder", [](const Places& p) { return runtimeFolder(p, 0700); }, Chosen::runtime, nullptr},
    {"RuntimeFolderOpenToOthers", [](const Places& p) { return runtimeFolder(p, 0755); }, Chosen::first,
     "is not a folder only this user can enter (open to others, mode 0755)"},
    {"RuntimeFolderALink",
     [](const Places& p) {
         return QFile::link(p.elsewhere, p.runtime) ? encoded(p.runtime) : QByteArray();
     },
     Chosen::first, "is not a folder only this user can enter (a symbolic link)"},
    {"RuntimeFolderMissing", [](const Places& p) { return encoded(p.runtime); }, Chosen::first,
     "is not a folder only this user can enter (No such file or directory)"},
    {"RuntimeFolderRelative", [](const Places&) { return QByteArray("runtime"); }, Chosen::first,
     "is not a folder only this user can enter (not an absolute path)"},
    {"RuntimeFolderOfAnotherUser",
     [](const Places& p) {
         return makeFolder(p.runtime, 0700) && giveToOtherUser(p.runtime) ? encoded(p.runtime) : QByteArray();
     },
     Chosen::first, "is not a folder only this user can enter (owned by user 65534)", false, true},
    {"OursOpenToOthersIsNarrowed",
     [](const Places& p) -> std::optional<QByteArray> {
         if (!makeFolder(p.first, 0755))
             return QByteArray();
         return std::nullopt;
     },
     Chosen::first, "was open to others (mode 0755); narrowed to 0700", true},
    {"LinkToAFolderOfOursIsLeftAlone",
     [](const Places& p) -> std::optional<QByteArray> {
         if (!QFile::link(p.elsewhere, p.first))
             return QByteArray();
         return std::nullopt;
     },
     Chosen::second, "is not a folder of this user's (a symbolic link), left alone"},
    {"FileIsLeftAlone",
     [](const Places& p) -> std::optional<QByteArray> {
         if (!makeFile(p.first))
             return QByteArray();
         return std::nullopt;
     },
     Chosen::second, "is not a folder of this user's (not a folder), left alone"},
    {"AnotherUsersFolderIsLeftAlone",
     [](const Places& p) -> std::optional<QByteArray> {
         if (!makeFolder(p.first, 0777) || !giveToOtherUser(p.first))
             return QByteArray();
         return std::nullopt;
     },
     Chosen::second, "is not a folder of this user's (owned by user 65534), left alone", false, true},
    {"EveryNameTaken",
     [](const Places& p) -> std::optional<QByteArray> {
         for (int index = 1; index <= RuntimeFolder::kNames; ++index)
             if (!makeFile(index == 1 ? p.first : QStringLiteral("%1-%2").arg(p.first).arg(index)))
                 return QByteArray();
         return std::nullopt;
     },
     Chosen::none, "No folder for runtime files: "},
};

// Each entry's type, owner, mode and identity, by path, without following links.
using Entries = std::map<QString, std::tuple<mode_t, uid_t, ino_t>>;

Entries entriesOf(const QStringList& paths) {
    Entries entries;
    for (const QString& path : paths) {
        struct stat info {};
        if (::lstat(encoded(path).constData(), &info) == 0)
            entries[path] = {info.st_mode, info.st_uid, info.st_ino};
    }
    return entries;
}

class RuntimeFolderChoice : public ::testing::TestWithParam<Case> {
protected:
    // Everything a row may make or leave, the shared folder's whole listing included.
    QStringList watched() const {
        QStringList paths{places.runtime, places.elsewhere};
        for (const QString& name : QDir(places.shared).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                                QDir::NoDotAndDotDot))
            paths << QDir(places.shared).filePath(name);
        return paths;
    }

    TempDir dir;
    Places places;
};

TEST_P(RuntimeFolderChoice, UsesOnlyAFolderOfTheUsersAndLeavesTheRestAlone) {
    const Case& row = GetParam();
    if (row.needsOtherUser && !whyNoOtherUser().isEmpty())
        GTEST_SKIP() << whyNoOtherUser().toStdString();
    const QString user = QString::number(::geteuid());
    places = {.shared = dir.filePath(QStringLiteral("tmp")),
              .first = dir.filePath(QStringLiteral("tmp/rendivo-") + user),
              .second = dir.filePath(QStringLiteral("tmp/rendivo-%1-2").arg(user)),
              .runtime = dir.filePath(QStringLiteral("runtime")),
              .elsewhere = dir.filePath(QStringLiteral("elsewhere"))};
    ASSERT_TRUE(makeFolder(places.shared, 01777) && makeFolder(places.elsewhere, 0700));
    const std::optional<QByteArray> runtime = row.setUp(places);
    ASSERT_TRUE(!runtime || !runtime->isEmpty()) << "the row's leftovers could not be made";
    const ScopedEnvironment xdg("XDG_RUNTIME_DIR", runtime);
    const ScopedEnvironment tmpdir("TMPDIR", encoded(places.shared));
    const Entries before = entriesOf(watched());
    const LogCapture log("app");

    const RuntimeFolder found = RuntimeFolder::find();

    const QString expected = row.chosen == Chosen::runtime  ? places.runtime
                             : row.chosen == Chosen::first  ? places.first
                             : row.chosen == Chosen::second ? places.second
                                                            : QString();
    EXPECT_EQ(found.path, expected);
    Entries after = entriesOf(watched());
    if (!expected.isEmpty()) {
        struct stat info {};
        ASSERT_EQ(::lstat(encoded(expected).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 07777, 0700u) << std::oct << info.st_mode;
        if (before.contains(expected)) {
            EXPECT_EQ(std::get<ino_t>(before.at(expected)), info.st_ino) << "the same folder, not another";
        }
        after.erase(expected);
    }
    // Nothing else made, and what was refused is as it was.
    Entries unchosen = before;
    unchosen.erase(expected);
    EXPECT_EQ(after, unchosen);

    const QStringList lines = log.lines();
    if (!row.why) {
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    } else if (row.narrowed) {
        EXPECT_EQ(lines, QStringList{QStringLiteral("default: %1 %2").arg(places.first, QLatin1StringView(row.why))});
    } else {
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("other: "))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1StringView(row.why))) << lines[0].toStdString();
        if (!expected.isEmpty()) {
            EXPECT_TRUE(lines[0].endsWith(QStringLiteral("; runtime files go to ") + expected)) << lines[0].toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RuntimeFolderChoice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test
