/*
 * Tests FfmpegTrackProbe and CachedTrackProbe on movies and tones written by the fixture. A
 * CountingTimingReader wraps the real FfmpegTrackTimingReader and is handed to the probe as its
 * fallback, so each test can tell whether a file was measured from its fragment headers (zero
 * scans) or by the packet scan (scans above zero). The parameterized range cases compare the
 * probed start, end and size with what was written, and also with ffprobe when that tool is
 * installed. The other tests cover a file cut off mid-write, inputs that do not load, a FIFO, and
 * the cache's rule that a file is probed again only when it changes.
 */
#include "platform/CachedTrackProbe.h"
#include "platform/FfmpegTrackProbe.h"
#include "platform/FfmpegTrackTimingReader.h"
#include "projectfixture/CountingTrackProbe.h"
#include "projectfixture/ProjectFixture.h"
#include "support/TempDir.h"
#include "platform/MovieProbe.h"
#include "MediaTypeName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>

namespace rendivo::test {
namespace {

// The real packet scan, counted.
class CountingTimingReader final : public TrackTimingReader {
public:
    // Each call bumps the counter and then hands the path and type to the real reader unchanged,
    // so the answer is the real scan's. The counter is mutable because these overrides are const.
    std::optional<double> trackStartTime(const QString& path, MediaType type) const override {
        ++scans;
        return m_real.trackStartTime(path, type);
    }
    std::optional<double> trackEndTime(const QString& path, MediaType type) const override {
        ++scans;
        return m_real.trackEndTime(path, type);
    }
    // Atomic because the FIFO test runs the probe on a std::async thread while the test thread
    // owns the object.
    mutable std::atomic<int> scans{0};

private:
    FfmpegTrackTimingReader m_real;
};

// ffprobe's start_time and duration of the first stream, or none without the tool.
std::optional<std::pair<double, double>> ffprobeRange(const QString& path) {
    // With no ffprobe on the PATH the caller's reference comparison is skipped rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "0", "-show_entries",
                                              "stream=start_time,duration", "-of", "csv=p=0", path});
    // Gives up after 30 s or on a nonzero exit, again yielding no reference.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    const QStringList parts = QString::fromLatin1(process.readAllStandardOutput()).trimmed().split(',');
    // Any other field count (a missing entry, or extra lines) gives no reference instead of a
    // misparsed one.
    if (parts.size() != 2)
        return std::nullopt;
    return std::pair{parts[0].toDouble(), parts[1].toDouble()};
}

// One generated track and the time range it was written to cover.
struct RangeCase {
    const char* name;
    MediaType type;
    // Only the video branch of the test passes codec on; the audio rows fill it just to complete
    // the struct.
    VideoCodec codec;
    double first;  // first frame (or sample) time
    double end;    // time after the last frame
};

class ProbeRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ProbeRange, MatchesTheWrittenRangeAndFfprobe) {
    const RangeCase& c = GetParam();
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("track.mov"));
    // Video is written at 320x180 and 30 fps in BGRA from first to end; audio is a default tone
    // over the same range.
    if (c.type == MediaType::video)
        writeMovie(path, MovieLayout{QSize(320, 180), 30, c.first, c.end, c.codec, PixelFormat::BGRA});
    else
        writeTone(path, ToneLayout{}, c.first, c.end);
    CountingTimingReader fallback;
    const FfmpegTrackProbe probe(fallback);
    // A fully written file must end with its fragment index, which is what lets the probe skip the
    // packet scan.
    EXPECT_TRUE(FfmpegTrackProbe::endsWithFragmentIndex(path));

    const auto track = probe.probe(path, c.type);
    ASSERT_TRUE(track);
    EXPECT_EQ(fallback.scans, 0) << "a complete file is measured from its fragment headers";
    // Audio starts with the encoder's priming frame (1024 samples) before the
    // first sample and ends on a whole frame; the header keeps the start in
    // milliseconds.
    const double slack = c.type == MediaType::video ? 1e-9 : 1024.0 / 48000 + 0.001;
    EXPECT_NEAR(track->start.seconds(), c.first, slack);
    EXPECT_NEAR(track->end().seconds(), c.end, slack);
    if (c.type == MediaType::video)
        EXPECT_EQ(track->naturalSize, QSize(320, 180));
    else
        EXPECT_TRUE(track->naturalSize.isEmpty());
    // Probe and ffprobe read the same file, so the match is held to 1e-6. Duration is compared
    // rather than end because that is the field ffprobe reports.
    if (const auto reference = ffprobeRange(path)) {
        EXPECT_NEAR(track->start.seconds(), reference->first, 1e-6);
        EXPECT_NEAR(track->duration.seconds(), reference->second, 1e-6);
    }
}

// For example, HevcFirstFrameLate has its first frame at 0.4 s and ends at 2.5 s, so its expected
// duration is 2.1 s.
const RangeCase kRangeCases[] = {
    {"HevcFromZero", MediaType::video, VideoCodec::HEVC, 0, 2},
    {"HevcFirstFrameLate", MediaType::video, VideoCodec::HEVC, 0.4, 2.5},
    {"H264LaterSegment", MediaType::video, VideoCodec::H264, 1.25, 3.25},
    {"AudioTone", MediaType::audio, VideoCodec::HEVC, 0, 2},
    {"AudioToneLate", MediaType::audio, VideoCodec::HEVC, 0.5, 2},
};

INSTANTIATE_TEST_SUITE_P(FfmpegTrackProbe, ProbeRange, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An 8 s movie is copied cut short, so the copy has no fragment index and the probe must fall back
// to its packet scan.
TEST(FfmpegTrackProbe, FileCutOffMidWriteIsMeasuredByThePacketScan) {
    TempDir dir;
    const QString whole = dir.filePath(QStringLiteral("screen.mov"));
    writeMovie(whole, MovieLayout{QSize(320, 180), 30, 0, 8, VideoCodec::HEVC, PixelFormat::BGRA});
    const QString cut = dir.filePath(QStringLiteral("cut.mov"));
    writeTruncatedCopy(whole, cut, 0.6);
    CountingTimingReader fallback;
    const FfmpegTrackProbe probe(fallback);

    EXPECT_FALSE(FfmpegTrackProbe::endsWithFragmentIndex(cut));
    const auto track = probe.probe(cut, MediaType::video);
    ASSERT_TRUE(track);
    EXPECT_GT(fallback.scans, 0);
    EXPECT_NEAR(track->start.seconds(), 0, 1e-9);
    // Everything up to the last whole fragment survives: the end lies within
    // one 2 s fragment of where the cut fell, the time of the first picture
    // that starts at or after the cut.
    double cutAt = 8;
    const qint64 cutBytes = QFileInfo(cut).size();
    for (const ProbedPacket& packet : probeMovie(whole, false).packets) {
        if (packet.position >= cutBytes) {
            cutAt = packet.ptsSeconds;
            break;
        }
    }
    EXPECT_LE(track->end().seconds(), cutAt + 1e-9);
    // The lower bound allows one 2 s fragment and one 1/30 s frame to be lost. If cutAt were 4.8
    // s, the end must lie within about [2.767, 4.8] s.
    EXPECT_GE(track->end().seconds(), cutAt - 2.0 - 1.0 / 30);
    EXPECT_EQ(track->naturalSize, QSize(320, 180));
}

// Every case here, plus the header-only file, must make the probe return no track.
TEST(FfmpegTrackProbe, FilesThatDoNotLoadGiveNothing) {
    TempDir dir;
    const QString movie = dir.filePath(QStringLiteral("movie.mov"));
    writeMovie(movie, MovieLayout{QSize(160, 90), 30, 0, 1, VideoCodec::H264, PixelFormat::BGRA});
    QByteArray noise(64 * 1024, '\0');
    // The bytes vary with the index, so the file has no container structure a demuxer would
    // accept.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    struct Case {
        const char* name;
        QString path;
        MediaType type;
    };
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("missing.mov")), MediaType::video},
        {"random bytes", dir.write(QStringLiteral("noise.mov"), noise), MediaType::video},
        {"empty", dir.write(QStringLiteral("empty.mov"), QByteArray()), MediaType::video},
        {"no audio stream", movie, MediaType::audio},
        {"folder", dir.filePath(QStringLiteral("folder.mov")), MediaType::video},
    };
    // Until this point "folder.mov" is only a path in the case table. It must exist as a directory
    // before the probe loop below runs.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.mov"))));
    // A header and no frame: cut off before the first fragment was complete.
    const QString header = dir.filePath(QStringLiteral("header.mov"));
    {
        QFile in(movie);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        // "moof" is the type of the first fragment box, and the four bytes before it are that
        // box's size. Keeping bytes.left(moof - 4) leaves the header without any fragment; indexOf
        // gives -1 when the box is absent, which the check below rejects.
        const int moof = bytes.indexOf("moof");
        ASSERT_GT(moof, 4);
        dir.write(QStringLiteral("header.mov"), bytes.left(moof - 4));
    }
    CountingTimingReader fallback;
    const FfmpegTrackProbe probe(fallback);
    for (const Case& c : cases)
        EXPECT_FALSE(probe.probe(c.path, c.type)) << c.name;
    EXPECT_FALSE(probe.probe(header, MediaType::video)) << "header only";
}

// A FIFO with no writer makes a reading open block. Running the probe on its own thread turns such
// a hang into a 10 s timeout on the future instead of a stuck test.
TEST(FfmpegTrackProbe, FifoGivesNothingWithoutWaiting) {
    TempDir dir;
    const QString fifo = dir.filePath(QStringLiteral("screen.mov"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CountingTimingReader fallback;
    const FfmpegTrackProbe probe(fallback);
    auto probed = std::async(std::launch::async, [&] { return probe.probe(fifo, MediaType::video); });
    ASSERT_EQ(probed.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the probe opened the FIFO";
    EXPECT_FALSE(probed.get());
}

// The cache wraps a counting probe around the real one, so counted.calls() counts only the
// requests that got past the cache. The trace is: first video probe 1, repeat cached, audio 2,
// garbage 3, garbage again cached, after the timestamp change 4, then the removed file twice for
// 6.
TEST(CachedTrackProbe, ProbesAFileAgainOnlyAfterItChanged) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    writeMovie(path, MovieLayout{QSize(160, 90), 30, 0, 1, VideoCodec::H264, PixelFormat::BGRA});
    const QString garbage = dir.write(QStringLiteral("camera.mov"), QByteArray(100, 'x'));
    FfmpegTrackTimingReader fallback;
    const FfmpegTrackProbe real(fallback);
    const CountingTrackProbe counted(real);
    const CachedTrackProbe cache(counted);

    const auto first = cache.probe(path, MediaType::video);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.probe(path, MediaType::video), first);
    EXPECT_EQ(counted.calls(), 1);
    // Each media type is its own answer; a file that does not load is kept too.
    EXPECT_FALSE(cache.probe(path, MediaType::audio));
    // The failed answer for the garbage file is cached as well, so the second ask does not reach
    // the real probe.
    EXPECT_FALSE(cache.probe(garbage, MediaType::video));
    EXPECT_FALSE(cache.probe(garbage, MediaType::video));
    EXPECT_EQ(counted.calls(), 3);

    // A new modification time (the same size) is a new file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moves the modification time 5 s ahead with the size unchanged, so only the timestamp tells
    // the cache the file changed.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    // The content is the same, so the re-probe must give a result equal to the first one even
    // though it was recomputed.
    EXPECT_EQ(cache.probe(path, MediaType::video), first);
    EXPECT_EQ(counted.calls(), 4);
    // A file that is gone is asked about every time.
    QFile::remove(path);
    // A missing file is not cached: each of these two asks reaches the real probe.
    EXPECT_FALSE(cache.probe(path, MediaType::video));
    EXPECT_FALSE(cache.probe(path, MediaType::video));
    EXPECT_EQ(counted.calls(), 6);
}

}  // namespace
}  // namespace rendivo::test
