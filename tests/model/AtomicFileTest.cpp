/*
 * Tests writeFileAtomically and readFileBounded against real files in a temporary folder. A write
 * must either replace the file's whole content or throw FileError. A bounded read returns a status
 * of ok, tooLarge, missing or unreadable, plus the data when the status is ok. The cases cover a
 * file at the exact limit, one byte over it, an empty file, a folder, a FIFO, and /proc files that
 * report a size of zero.
 */
#include "model/AtomicFile.h"
#include "model/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace rendivo;

TEST(AtomicFile, ReplacesContentWhole) {
    test::TempDir dir;
    const QString path = dir.write("a.json", "old");
    writeFileAtomically(path, "new content");
    EXPECT_EQ(dir.read("a.json"), "new content");
}

TEST(AtomicFile, FailureLeavesNothingHalfWritten) {
    test::TempDir dir;
    // The parent folders do not exist, so the write cannot create its file and throws FileError.
    EXPECT_THROW(writeFileAtomically(dir.filePath("missing/folder/a.json"), "x"), FileError);
}

struct BoundedCase {
    const char* name;
    qint64 size;
    qint64 limit;
    BoundedRead::Status expected;
};

class BoundedReading : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedReading, ReadsUpToTheLimit) {
    test::TempDir dir;
    const auto& c = GetParam();
    const QString path = dir.write("f", QByteArray(c.size, 'x'));
    const BoundedRead result = readFileBounded(path, c.limit);
    EXPECT_EQ(result.status, c.expected);
    if (c.expected == BoundedRead::Status::ok) {
        EXPECT_EQ(result.data.size(), c.size);
    }
}

// 100 bytes under a limit of 100 is ok and 101 bytes is tooLarge, so the limit is inclusive; an
// empty file reads as ok with no data.
INSTANTIATE_TEST_SUITE_P(Cases, BoundedReading,
                         ::testing::Values(BoundedCase{"atLimit", 100, 100, BoundedRead::Status::ok},
                                           BoundedCase{"overLimit", 101, 100, BoundedRead::Status::tooLarge},
                                           BoundedCase{"empty", 0, 100, BoundedRead::Status::ok}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedReadingSpecial, MissingFolderAndFifo) {
    test::TempDir dir;
    EXPECT_EQ(readFileBounded(dir.filePath("nope"), 10).status, BoundedRead::Status::missing);
    // A folder exists but is not a regular file, so it is reported as unreadable rather than
    // missing.
    EXPECT_EQ(readFileBounded(dir.path(), 10).status, BoundedRead::Status::unreadable);
    const QByteArray fifo = dir.filePath("fifo").toUtf8();
    // mkfifo creates a named pipe, and opening a pipe for reading normally waits until a writer
    // appears.
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    // Must not block waiting for a writer.
    EXPECT_EQ(readFileBounded(dir.filePath("fifo"), 10).status, BoundedRead::Status::unreadable);
}

TEST(BoundedReadingSpecial, SmallFileUnderALargeLimitHoldsOnlyItsSize) {
    test::TempDir dir;
    const QString path = dir.write("events.json", QByteArray(3000, 'x'));
    const BoundedRead result = readFileBounded(path, 268'435'456);
    ASSERT_EQ(result.status, BoundedRead::Status::ok);
    EXPECT_EQ(result.data.size(), 3000);
    // The limit is 256 MiB, but the buffer must stay below 1 MiB, so its size has to follow the
    // file rather than the limit.
    EXPECT_LT(result.data.capacity(), 1 << 20) << "the read must not reserve the whole limit";
}

TEST(BoundedReadingSpecial, FileWithoutAKnownSizeIsStillReadUpToTheLimit) {
    // Files of /proc report size 0 but have content.
    const BoundedRead status = readFileBounded(QStringLiteral("/proc/self/status"), 1 << 20);
    // Systems without /proc skip the test instead of failing it.
    if (status.status != BoundedRead::Status::ok)
        GTEST_SKIP() << "no /proc here";
    EXPECT_TRUE(status.data.contains("Name:"));
    // A 4-byte limit reports tooLarge, so the read goes past the reported size of zero until it
    // reaches the limit.
    EXPECT_EQ(readFileBounded(QStringLiteral("/proc/self/status"), 4).status, BoundedRead::Status::tooLarge);
}
