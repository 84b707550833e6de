#include "platform/TemporaryFolder.h"

#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string_view>

using namespace rendivo;

namespace {

// TMPDIR is taken only when it names, in full, a folder this process can
// make files in; otherwise the system's fallback serves (/tmp here), and a
// TMPDIR that was set but refused is reported once, with its reason, and
// pointed at the fallback once the process settles its folder. A
// path under a file is refused to the superuser too, whom no permission
// stops.
struct Case {
    std::string_view name;
    // TMPDIR for the row, given the test's own folder; nullopt: not set.
    std::function<std::optional<QByteArray>(const QDir&)> tmpdir;
    bool usesTmpdir;
    const char* why;  // the reason logged; nullptr when nothing is
    bool superuserCanWrite = false;
};

QByteArray pathIn(const QDir& dir, const char* name) {
    return QFile::encodeName(dir.filePath(QLatin1StringView(name)));
}

QByteArray madeFile(const QDir& dir) {
    QFile file(dir.filePath(QStringLiteral("file")));
    return file.open(QIODevice::WriteOnly) ? QFile::encodeName(file.fileName()) : QByteArray();
}

const Case kCases[] = {
    {"NotSet", [](const QDir&) { return std::nullopt; }, false, nullptr},
    {"Empty", [](const QDir&) { return QByteArray(""); }, false, nullptr},
    {"UsableFolder", [](const QDir& dir) { return QFile::encodeName(dir.path()); }, true, nullptr},
    {"RelativeToAFolder",
     [](const QDir& dir) { return QFile::encodeName(QDir::current().relativeFilePath(dir.path())); }, false,
     "not an absolute path"},
    {"Missing", [](const QDir& dir) { return pathIn(dir, "missing"); }, false, "No such file or directory"},
    {"AFile", [](const QDir& dir) { return madeFile(dir); }, false, "Not a directory"},
    {"UnderAFile", [](const QDir& dir) { return madeFile(dir) + "/folder"; }, false, "Not a directory"},
    {"ReadOnlyFolder",
     [](const QDir& dir) {
         const QByteArray path = pathIn(dir, "read-only");
         return dir.mkdir(QStringLiteral("read-only")) &&
                        QFile::setPermissions(QFile::decodeName(path), QFile::ReadOwner | QFile::ExeOwner)
                    ? path
                    : QByteArray();
     },
     false, "Permission denied", true},
};

class TemporaryFolderChoice : public ::testing::TestWithParam<Case> {};

TEST_P(TemporaryFolderChoice, TakesTmpdirOnlyWhenUsable) {
    const Case& c = GetParam();
    if (c.superuserCanWrite && geteuid() == 0)
        GTEST_SKIP() << "the superuser can write to any folder";
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::optional<QByteArray> tmpdir = c.tmpdir(QDir(dir.path()));
    ASSERT_TRUE(!tmpdir || !tmpdir->isNull()) << "the row's TMPDIR could not be made";
    const test::ScopedEnvironment environment("TMPDIR", tmpdir);
    const test::LogCapture log("app");

    const TemporaryFolder first = TemporaryFolder::find();
    const TemporaryFolder again = TemporaryFolder::find();

    EXPECT_EQ(first.path, c.usesTmpdir ? QFile::decodeName(*tmpdir) : QStringLiteral(P_tmpdir));
    EXPECT_TRUE(first.problem.isEmpty());
    EXPECT_EQ(again.path, first.path);
    if (c.why) {
        const QString line = QStringLiteral("TMPDIR (%1) is not a usable folder (%2); temporary files go to %3")
                                 .arg(QFile::decodeName(*tmpdir), QLatin1StringView(c.why), first.path);
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("other: ") + line}) << "told once, with its reason";
    } else {
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
    }
    // The process's own TMPDIR then names the folder used, for Qt and the
    // programs it starts; one that was not set stays unset.
    TemporaryFolder::settle();
    EXPECT_EQ(qEnvironmentVariableIsSet("TMPDIR"), tmpdir.has_value());
    if (tmpdir) {
        EXPECT_EQ(QFile::decodeName(qgetenv("TMPDIR")), first.path);
    }
    // Writable again, for the folder's removal.
    QFile::setPermissions(dir.path() + QStringLiteral("/read-only"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(Table, TemporaryFolderChoice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
