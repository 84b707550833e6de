/*
 * Tests AudioWaveformLoader end to end in a temporary project folder holding "microphone.mov",
 * which a scripted FakeAudioFileReader plays. The tests count how often the reader opens that file
 * to tell a fresh analysis from a cache hit. The loader keeps one binary cache per media file in
 * the folder's "cache" directory, and it analyses again once the media's modification time
 * changes. The tests truncate, extend, overwrite or block that cache and check which states still
 * count as a hit. The last two tests use the real FFmpeg reader on generated files.
 */
#include "analysis/AudioWaveformLoader.h"

#include "platform/FakeAudioFileReader.h"
#include "platform/FfmpegAudioFileReader.h"

#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <condition_variable>
#include <mutex>

using namespace rendivo;

namespace {

// Host times are in nanoseconds, so kSecond / 4 stamps a block at 0.25 s.
constexpr HostTimeNs kSecond = 1'000'000'000;

// Builds a mono Float32 block at 48 kHz with every sample set to value and stamped at time; 4800
// frames therefore last 0.1 s.
AudioBlock constantBlock(int frames, float value, HostTimeNs time) {
    AudioBlock block = AudioBlock::allocate(SampleFormat::Float32, 48000, 1, frames, time);
    auto* samples = reinterpret_cast<float*>(block.data);
    std::fill(samples, samples + frames, value);
    return block;
}

// A project folder with a "microphone.mov" that the scripted reader plays.
class WaveformLoaderFixture : public ::testing::Test {
protected:
    // Members initialise in declaration order and later ones use earlier ones: mediaPath writes a
    // 1000-byte file into dir, and loader shares reader, so reordering them breaks the fixture.
    test::TempDir dir;
    QString name = QStringLiteral("microphone.mov");
    QString mediaPath = dir.write(name, QByteArray(1000, 'm'));
    // Where the loader is expected to cache this media file; tests read its size or damage it
    // directly.
    QString cachePath = dir.filePath(QStringLiteral("cache/waveform-microphone.bin"));
    std::shared_ptr<FakeAudioFileReader> reader = std::make_shared<FakeAudioFileReader>();
    AudioWaveformLoader loader{reader};
    test::LogCapture log{"playback"};

    void SetUp() override {
        FakeAudioFileReader::Script script;
        script.blocks = {constantBlock(4800, 0.5f, kSecond / 4)};
        // One block of 4800 frames at 0.5 starting at 0.25 s; with 0.01 s buckets that makes 10
        // buckets.
        reader->setScript(mediaPath, script);
    }
    // Each analysis opens the media file once, so this counts analyses; a cache hit leaves it
    // unchanged.
    int decodes() const { return reader->openCount(mediaPath); }
    std::optional<AudioWaveform> load() { return loader.loadBlocking(name, dir.path()); }
    void setModificationTime(const QString& path, qint64 msecs) {
        QFile file(path);
        // An ASSERT in a void helper returns only from the helper, so the calling test keeps
        // running after a failure here.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC),
                                     QFileDevice::FileModificationTime));
    }
};

}  // namespace

TEST_F(WaveformLoaderFixture, AnalysesOnceThenReadsTheCacheUntilTheFileIsTouched) {
    const auto first = load();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bucketCount(), 10u);
    EXPECT_DOUBLE_EQ(first->startTime, 0.25);
    EXPECT_EQ(decodes(), 1);
    // A 44-byte header plus 8 bytes per bucket: 44 + 8 × 10 = 124 bytes.
    EXPECT_EQ(QFileInfo(cachePath).size(), 44 + 8 * 10);
    // Log lines start with their level, and the elapsed time after "in" varies, so only this
    // prefix is counted.
    EXPECT_EQ(log.count(QStringLiteral("default: Waveform microphone.mov: 10 buckets in ")), 1);

    EXPECT_EQ(load(), first);
    EXPECT_EQ(decodes(), 1);
    EXPECT_EQ(log.lines().size(), 1);  // a hit logs nothing

    // Same size, new modification time: analysed again.
    setModificationTime(mediaPath, QDateTime::currentMSecsSinceEpoch() + 5000);
    EXPECT_EQ(load(), first);
    EXPECT_EQ(decodes(), 2);
    EXPECT_EQ(load(), first);
    EXPECT_EQ(decodes(), 2);
}

TEST_F(WaveformLoaderFixture, AShortCacheIsRewrittenAndExtraBytesStillHit) {
    ASSERT_TRUE(load());
    QFile cache(cachePath);
    // Four bytes too short for ten buckets, so the next load analyses again and writes the full
    // 124 bytes back.
    ASSERT_TRUE(cache.resize(44 + 8 * 10 - 4));
    EXPECT_TRUE(load());
    EXPECT_EQ(decodes(), 2);
    EXPECT_EQ(QFileInfo(cachePath).size(), 44 + 8 * 10);

    // Bytes past the expected end are ignored: the decode count stays at 2.
    ASSERT_TRUE(cache.open(QIODevice::Append));
    cache.write("trailing");
    cache.close();
    EXPECT_TRUE(load());
    EXPECT_EQ(decodes(), 2);
}

// A cache whose bucket duration is NaN (a damaged or hostile file with the
// right stamp) is a miss: the waveform is computed and cached again.
TEST_F(WaveformLoaderFixture, ACacheWithANonFiniteBucketDurationIsComputedAgain) {
    const auto first = load();
    ASSERT_TRUE(first);
    QFile cache(cachePath);
    ASSERT_TRUE(cache.open(QIODevice::ReadWrite));
    // Overwrites eight bytes in place at offset 8 and keeps the file's length, so a length check
    // alone cannot catch it.
    ASSERT_TRUE(cache.seek(8));
    cache.write(QByteArray("\x00\x00\x00\x00\x00\x00\xf8\x7f", 8));
    cache.close();
    EXPECT_EQ(load(), first);
    EXPECT_EQ(decodes(), 2);
    EXPECT_EQ(load(), first);
    EXPECT_EQ(decodes(), 2) << "the rewritten cache hits";
}

// Each name is refused before the folder is touched: absent, holding a separator, starting with a
// dot, climbing out with "..", or naming no file.
TEST_F(WaveformLoaderFixture, UnsafeAbsentOrMissingNamesGiveNothingWithoutTouchingTheDisk) {
    dir.write(QStringLiteral(".hidden.mov"), "x");
    const std::optional<QString> names[] = {std::nullopt, QStringLiteral("a/microphone.mov"),
                                            QStringLiteral(".hidden.mov"), QStringLiteral("../microphone.mov"),
                                            QStringLiteral("gone.mov")};
    for (const auto& each : names) {
        SCOPED_TRACE(each.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_FALSE(loader.loadBlocking(each, dir.path()));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("cache"))));
    EXPECT_EQ(decodes(), 0);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(WaveformLoaderFixture, AFileWithoutAudioGivesAnEmptyWaveformThatIsCached) {
    FakeAudioFileReader::Script silent;
    silent.hasAudio = false;
    reader->setScript(mediaPath, silent);
    const auto waveform = load();
    ASSERT_TRUE(waveform);
    // A file without audio still succeeds with no buckets; its cache is the 44-byte header alone,
    // and the second load hits it.
    EXPECT_EQ(*waveform, (AudioWaveform{0.01, 0, {}, {}}));
    EXPECT_EQ(QFileInfo(cachePath).size(), 44);
    EXPECT_EQ(load(), waveform);
    EXPECT_EQ(decodes(), 1);
}

TEST_F(WaveformLoaderFixture, ACacheFolderThatIsAFileStillGivesTheWaveform) {
    // A plain file named "cache" keeps the cache folder from being created, yet the analysed
    // waveform is still returned.
    dir.write(QStringLiteral("cache"), "in the way");
    const auto waveform = load();
    ASSERT_TRUE(waveform);
    EXPECT_EQ(waveform->bucketCount(), 10u);
}

TEST_F(WaveformLoaderFixture, AFailingDecodeLogsOnceAndGivesNothing) {
    FakeAudioFileReader::Script broken;
    broken.blocks = {constantBlock(480, 0.5f, 0)};
    // The reader yields one block and then fails; the logged line carries only the error's
    // message, and no cache is written.
    broken.readError = Error(QStringLiteral("FFmpeg"), -1, QStringLiteral("avcodec_send_packet: Invalid data"));
    reader->setScript(mediaPath, broken);
    EXPECT_FALSE(load());
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("error: Waveform analysis failed for microphone.mov: avcodec_send_packet: "
                                         "Invalid data")});
    EXPECT_FALSE(QFileInfo::exists(cachePath));
}

TEST_F(WaveformLoaderFixture, TheCoroutineFormRunsToTheEndWhenItsCallerIsGone) {
    {
        // The task is dropped at once; the pool job still finishes and caches.
        QCoro::Task<std::optional<AudioWaveform>> task = loader.load(name, dir.path());
    }
    // The dropped task's analysis finishes in the background, so the test polls for its cache file
    // rather than checking once.
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo::exists(cachePath); }, 20000));
    const auto waveform = QCoro::waitFor(loader.load(name, dir.path()));
    ASSERT_TRUE(waveform);
    EXPECT_EQ(waveform->bucketCount(), 10u);
    // Staying at one decode shows that the second load read the cache the dropped task wrote.
    EXPECT_TRUE(test::waitUntil([&] { return decodes() == 1; }));
}

// --- With real files ---

TEST(AudioWaveformAnalysis, APcmFileOf1005MillisecondsGives101Buckets) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("voice.wav"));
    // 48240 frames at 48 kHz last 1.005 s; with 0.01 s buckets of 480 frames that is 100 full
    // buckets and one of 240 frames.
    ASSERT_TRUE(test::writeWav(path, 48000, 1, std::vector<float>(48240, 0.5f), test::WavSamples::Float32));
    const AudioWaveformLoader loader(std::make_shared<FfmpegAudioFileReader>());
    const AudioWaveform waveform = loader.analyze(path, 0.01);
    ASSERT_EQ(waveform.bucketCount(), 101u);
    EXPECT_EQ(waveform.rms.size(), 101u);
    EXPECT_DOUBLE_EQ(waveform.startTime, 0);
    // The last bucket holds 240 frames and its RMS is over those 240.
    EXPECT_FLOAT_EQ(waveform.rms.back(), 0.5f);
    EXPECT_FLOAT_EQ(waveform.peaks.back(), 0.5f);
}

TEST(AudioWaveformAnalysis, RandomBytesLogOneFailureAndMissingFilesNothing) {
    test::TempDir dir;
    // Noise that FFmpeg cannot decode: a missing file logs nothing, while an undecodable one logs
    // exactly one error.
    dir.write(QStringLiteral("noise.mov"), test::noiseBytes(32 * 1024, 3434));
    const AudioWaveformLoader loader(std::make_shared<FfmpegAudioFileReader>());
    test::LogCapture log("playback");
    EXPECT_FALSE(loader.loadBlocking(QStringLiteral("gone.mov"), dir.path()));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_FALSE(QCoro::waitFor(loader.load(QStringLiteral("noise.mov"), dir.path())));
    EXPECT_EQ(log.count(QStringLiteral("error: Waveform analysis failed for noise.mov: ")), 1);
    EXPECT_EQ(log.lines().size(), 1);
}
