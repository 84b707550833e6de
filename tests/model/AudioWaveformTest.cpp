/*
 * Tests AudioWaveform's level conversion, its reduction of per-bucket peak and rms lists to
 * display columns, its detection of clipped runs, and its binary cache. For the cache, it checks
 * the file name chosen per source, the size-and-time stamp of a source file, and the format
 * writeCache writes and readCache accepts. waveformOf builds waveforms with 0.01 s buckets. The
 * cache fixture writes one such waveform into a temporary folder, and each case may overwrite the
 * bytes before reading back with a given stamp, which must match for a hit.
 */
#include "model/AudioWaveform.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

using namespace rendivo;

namespace {

// Builds a waveform with 0.01 s buckets; tests that need other spacing change bucketDuration
// afterwards.
AudioWaveform waveformOf(std::vector<float> peaks, std::vector<float> rms, double startTime = 0) {
    AudioWaveform waveform;
    waveform.bucketDuration = 0.01;
    waveform.startTime = startTime;
    waveform.peaks = std::move(peaks);
    waveform.rms = std::move(rms);
    return waveform;
}

}  // namespace

TEST(AudioWaveformLevels, SilenceIsMinus120AndFullScaleIsZero) {
    // Silence, negative values and NaN all floor at −120 dB, while 1.0 maps to 0 and 0.1 to
    // 20·log10(0.1) = −20.
    const auto levels = AudioWaveform::levelsDB({0.0f, 1.0f, 0.1f, -0.5f, std::numeric_limits<float>::quiet_NaN()});
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_EQ(levels[0], -120);
    EXPECT_EQ(levels[1], 0);
    EXPECT_NEAR(levels[2], -20, 1e-6);
    EXPECT_EQ(levels[3], -120);
    EXPECT_EQ(levels[4], -120);
}

TEST(AudioWaveformColumns, TakesTheMaximumOfEachListOverTheCoveredBuckets) {
    // Buckets of 0.5 s (exact in binary) from 1.0 s.
    auto waveform = waveformOf({0.1f, 0.9f, 0.2f, 0.3f}, {0.05f, 0.1f, 0.4f, 0.2f}, 1.0);
    waveform.bucketDuration = 0.5;
    // Two columns over 1.0…3.0: buckets 0–1 and 2–3.
    const auto two = AudioWaveform::columns(waveform, 2, 1.0, 3.0);
    // Columns holds the peak list then the rms list: buckets 0–1 give max(0.1, 0.9) = 0.9 and
    // max(0.05, 0.1) = 0.1, and buckets 2–3 give 0.3 and 0.4.
    EXPECT_EQ(two, (AudioWaveform::Columns{{0.9f, 0.3f}, {0.1f, 0.4f}}));
    // One column over everything.
    EXPECT_EQ(AudioWaveform::columns(waveform, 1, 0.5, 4.0), (AudioWaveform::Columns{{0.9f}, {0.4f}}));
    // Entirely before the first bucket: zeros.
    EXPECT_EQ(AudioWaveform::columns(waveform, 3, 0.0, 0.75), (AudioWaveform::Columns{{0, 0, 0}, {0, 0, 0}}));
    // After the last bucket, an empty or reversed range, no buckets: zeros.
    EXPECT_EQ(AudioWaveform::columns(waveform, 2, 5.0, 6.0), (AudioWaveform::Columns{{0, 0}, {0, 0}}));
    EXPECT_EQ(AudioWaveform::columns(waveform, 2, 2.0, 2.0), (AudioWaveform::Columns{{0, 0}, {0, 0}}));
    EXPECT_EQ(AudioWaveform::columns(waveform, 2, 3.0, 1.0), (AudioWaveform::Columns{{0, 0}, {0, 0}}));
    EXPECT_EQ(AudioWaveform::columns(AudioWaveform{}, 1, 0, 1), (AudioWaveform::Columns{{0}, {0}}));
    // No columns asked: empty lists.
    EXPECT_EQ(AudioWaveform::columns(waveform, 0, 1.0, 3.0), AudioWaveform::Columns{});
    // A negative column count behaves like zero.
    EXPECT_EQ(AudioWaveform::columns(waveform, -3, 1.0, 3.0), AudioWaveform::Columns{});
}

TEST(AudioWaveformColumns, FarRangesDoNotOverflow) {
    const auto waveform = waveformOf({0.5f}, {0.25f});
    // A range of ±1e300 around a single bucket still yields that bucket's values.
    EXPECT_EQ(AudioWaveform::columns(waveform, 1, -1e300, 1e300), (AudioWaveform::Columns{{0.5f}, {0.25f}}));
    // An unbounded range covers no bucket it could name.
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(AudioWaveform::columns(waveform, 2, 0, infinity), (AudioWaveform::Columns{{0, 0}, {0, 0}}));
    EXPECT_EQ(AudioWaveform::columns(waveform, 2, -infinity, 1), (AudioWaveform::Columns{{0, 0}, {0, 0}}));
}

// clipped lists the bucket indices raised to the 0.98 threshold among 400 buckets at 0.5, and
// minimum is the count of clipped buckets a run needs.
struct ClippingCase {
    const char* name;
    std::vector<std::size_t> clipped;  // buckets at 0.98
    int minimum;
    std::vector<TimeRange> expected;
};

class AudioWaveformClipping : public ::testing::TestWithParam<ClippingCase> {};

TEST_P(AudioWaveformClipping, FindsRuns) {
    const ClippingCase& c = GetParam();
    std::vector<float> peaks(400, 0.5f);
    for (std::size_t index : c.clipped)
        peaks[index] = 0.98f;
    // From the expectations, buckets are 0.01 s wide and start at 2.0 s: bucket 10 spans
    // 2.10–2.11, so a run reaches from its first bucket's start to its last bucket's end.
    const auto runs = AudioWaveform::clippingRuns(c.minimum, peaks, 0.98f, 1.0, 0.01, 2.0);
    ASSERT_EQ(runs.size(), c.expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_NEAR(runs[i].lower, c.expected[i].lower, 1e-9);
        EXPECT_NEAR(runs[i].upper, c.expected[i].upper, 1e-9);
    }
}

// Two clipped buckets fall short of a minimum of three, while three within a second form one run
// from 2.10 to 3.11.
const ClippingCase kClippingCases[] = {
    {"TwoBucketsAreTooFew", {10, 20}, 3, {}},
    {"ThreeWithinASecondMakeOneRun", {10, 50, 110}, 3, {{2.10, 3.11}}},
    // 101 buckets apart (1.01 s) is beyond the bridged gap of 100.
    {"BucketsFartherApartSplit", {10, 111}, 1, {{2.10, 2.11}, {3.11, 3.12}}},
    {"ExactlyTheGapIsBridged", {10, 110}, 2, {{2.10, 3.11}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AudioWaveformClipping, ::testing::ValuesIn(kClippingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Cache file ---

TEST(AudioWaveformCache, CacheURLNamesTheBaseNameOrUnsafe) {
    // The name is the source's base name without its last extension, so "a.b.mov" keeps "a.b".
    // Names containing a parent-folder step or starting with a dot become "unsafe".
    EXPECT_EQ(AudioWaveform::cacheURL(QStringLiteral("microphone.mov"), QStringLiteral("/p/Take.rendivo")),
              QStringLiteral("/p/Take.rendivo/cache/waveform-microphone.bin"));
    EXPECT_EQ(AudioWaveform::cacheURL(QStringLiteral("a.b.mov"), QStringLiteral("/p")),
              QStringLiteral("/p/cache/waveform-a.b.bin"));
    EXPECT_EQ(AudioWaveform::cacheURL(QStringLiteral("../x.mov"), QStringLiteral("/p")),
              QStringLiteral("/p/cache/waveform-unsafe.bin"));
    EXPECT_EQ(AudioWaveform::cacheURL(QStringLiteral(".hidden.mov"), QStringLiteral("/p")),
              QStringLiteral("/p/cache/waveform-unsafe.bin"));
}

// The size is in bytes and the modification time in seconds with a fraction, so 123 ms reads as
// .123; a missing file gives no stamp.
TEST(AudioWaveformCache, FileStampReadsSizeAndNanosecondTime) {
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("m.mov"), QByteArray(1234, 'x'));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123LL, Qt::UTC);
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();
    const auto stamp = AudioWaveform::fileStamp(path);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 1234u);
    EXPECT_NEAR(stamp->modificationTime, 1'700'000'000.123, 1e-6);
    EXPECT_FALSE(AudioWaveform::fileStamp(dir.filePath(QStringLiteral("none.mov"))));
}

class AudioWaveformCacheFile : public ::testing::Test {
protected:
    test::TempDir dir;
    QString path = dir.filePath(QStringLiteral("cache/waveform-microphone.bin"));
    AudioWaveform::FileStamp stamp{4096, 1'700'000'000.5};
    AudioWaveform waveform = waveformOf({0.5f, 1.0f, 0.25f}, {0.1f, 0.2f, 0.3f}, 0.4);

    // written() stores the fixture's waveform and returns the raw bytes, and replace() overwrites
    // the file so a case can tamper with them.
    QByteArray written() {
        EXPECT_TRUE(AudioWaveform::writeCache(path, stamp, waveform));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    void replace(const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }
};

TEST_F(AudioWaveformCacheFile, WritesTheLayoutAndReadsItBack) {
    const QByteArray data = written();
    // A 44-byte header is followed by 4-byte floats, three peaks then three rms values. The magic
    // sits at 0, version 2 at 4, the bucket count 3 at 24 and the stamp's 64-bit size at 28, all
    // little-endian.
    ASSERT_EQ(data.size(), 44 + 8 * 3);
    EXPECT_EQ(data.left(4), QByteArray("LWF1"));
    EXPECT_EQ(data.mid(4, 4), QByteArray("\x02\x00\x00\x00", 4));
    EXPECT_EQ(data.mid(24, 4), QByteArray("\x03\x00\x00\x00", 4));
    EXPECT_EQ(data.mid(28, 8), QByteArray("\x00\x10\x00\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(data.mid(44, 4), QByteArray("\x00\x00\x00\x3f", 4));  // 0.5f
    EXPECT_EQ(AudioWaveform::readCache(path, stamp), waveform);
}

TEST_F(AudioWaveformCacheFile, MissesOnAnythingButAWholeMatchingFile) {
    const QByteArray good = written();
    struct Case {
        const char* name;
        QByteArray data;
        AudioWaveform::FileStamp expected;
        bool hits;
    };
    // Each variant corrupts one header field of an otherwise good file.
    QByteArray wrongMagic = good;
    wrongMagic[3] = '2';
    QByteArray version3 = good;
    version3[4] = 3;
    QByteArray nanTime = good;
    nanTime.replace(36, 8, QByteArray("\x00\x00\x00\x00\x00\x00\xf8\x7f", 8));
    // The largest 32-bit count claims far more floats than the file holds.
    QByteArray hugeCount = good;
    hugeCount.replace(24, 4, QByteArray("\xff\xff\xff\xff", 4));
    // The header's bucket duration (offset 8) and start time (16) as doubles.
    auto withDouble = [&](int offset, double value) {
        QByteArray data = good;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        char bytes[8];
        qToLittleEndian(bits, bytes);
        data.replace(offset, 8, QByteArray(bytes, 8));
        return data;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Extra trailing bytes still hit, but any missing byte misses. Stamps must match exactly, down
    // to 1e-6 s. Bucket durations must be finite and positive, and an hour passes while a year
    // does not. Start times must be finite and non-negative, with zero allowed.
    const Case cases[] = {
        {"whole", good, stamp, true},
        {"extraBytesAfterTheRms", good + QByteArray(7, 'z'), stamp, true},
        {"lastFloatMissing", good.left(good.size() - 4), stamp, false},
        {"header43Bytes", good.left(43), stamp, false},
        {"empty", QByteArray(), stamp, false},
        {"wrongMagic", wrongMagic, stamp, false},
        {"version3", version3, stamp, false},
        {"otherSize", good, {4097, stamp.modificationTime}, false},
        {"otherTime", good, {stamp.size, stamp.modificationTime + 1e-6}, false},
        {"storedTimeNaN", nanTime, stamp, false},
        {"countBeyondTheFile", hugeCount, stamp, false},
        {"bucketDurationNaN", withDouble(8, nan), stamp, false},
        {"bucketDurationInfinite", withDouble(8, infinity), stamp, false},
        {"bucketDurationZero", withDouble(8, 0.0), stamp, false},
        {"bucketDurationNegative", withDouble(8, -0.01), stamp, false},
        {"startTimeNaN", withDouble(16, nan), stamp, false},
        {"startTimeMinusInfinity", withDouble(16, -infinity), stamp, false},
        {"startTimeNegative", withDouble(16, -1.0), stamp, false},
        {"startTimeZero", withDouble(16, 0.0), stamp, true},
        // Finite numbers whose end overflows, or lies beyond any analysis.
        {"bucketDurationTheLargestDouble", withDouble(8, std::numeric_limits<double>::max()), stamp, false},
        {"startTimeNearTheLargestDouble", withDouble(16, 1.7e308), stamp, false},
        {"bucketDurationOfAYear", withDouble(8, 3.2e7), stamp, false},
        {"bucketDurationOfAnHour", withDouble(8, 3600.0), stamp, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same file before reading, and SCOPED_TRACE names the case in any
        // failure.
        replace(c.data);
        EXPECT_EQ(AudioWaveform::readCache(path, c.expected).has_value(), c.hits);
    }
    // A missing file and a folder at the path both miss rather than fail otherwise.
    EXPECT_FALSE(AudioWaveform::readCache(dir.filePath(QStringLiteral("cache/none.bin")), stamp));
    EXPECT_FALSE(AudioWaveform::readCache(dir.filePath(QStringLiteral("cache")), stamp));  // a folder
}

TEST_F(AudioWaveformCacheFile, EmptyWaveformIsValidAndShortRmsIsPadded) {
    waveform.peaks.clear();
    waveform.rms.clear();
    // An empty waveform writes just the 44-byte header and still reads back equal.
    EXPECT_EQ(written().size(), 44);
    EXPECT_EQ(AudioWaveform::readCache(path, stamp), waveform);

    // Reassigning resets the start time to 0; an rms list shorter than the peaks reads back padded
    // with zeros to the peaks' length.
    waveform = waveformOf({0.5f, 0.5f}, {0.1f});
    written();
    EXPECT_EQ(AudioWaveform::readCache(path, stamp)->rms, (std::vector<float>{0.1f, 0.0f}));
}

TEST_F(AudioWaveformCacheFile, WriteFailsWhenTheCacheFolderIsAFile) {
    // A plain file named cache occupies the folder's path, so writing into it fails and writeCache
    // returns false.
    dir.write(QStringLiteral("cache"), "not a folder");
    EXPECT_FALSE(AudioWaveform::writeCache(path, stamp, waveform));
}
