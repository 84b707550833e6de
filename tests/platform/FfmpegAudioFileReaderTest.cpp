/*
 * Tests the FFmpeg-backed audio file reader against files the tests write themselves: WAV files
 * from the support helpers, and QuickTime movies produced by FfmpegMovieWriter and checked against
 * an independent probe of the container. Helpers drain a stream into blocks, pull one channel out
 * as floats and measure a tone's frequency. Conversion, block timing, seeking, truncated files,
 * open errors and video-only files are therefore all judged by the samples actually delivered. The
 * last test covers the scripted fake reader, including its per-path open count and its injected
 * read error.
 */
#include "platform/FakeAudioFileReader.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/FfmpegMovieWriter.h"

#include "MovieProbe.h"
#include "SyntheticMedia.h"
#include "support/AsyncTestSupport.h"
#include "support/TempDir.h"
#include "support/AudioTestFiles.h"

#include <gtest/gtest.h>


#include <cmath>
#include <thread>

using namespace rendivo;

namespace {

using rendivo::test::kSecondNs;

// Reads until the stream returns an empty optional, copying each block. maxFrames is passed
// unchanged to every read.
std::vector<AudioBlock> readAll(AudioFileStream& stream, int maxFrames = 0) {
    std::vector<AudioBlock> blocks;
    while (std::optional<AudioBlock> block = stream.read(maxFrames))
        blocks.push_back(*block);
    return blocks;
}

// One channel of the blocks, as floats.
std::vector<float> channel(const std::vector<AudioBlock>& blocks, int index) {
    std::vector<float> samples;
    for (const AudioBlock& block : blocks) {
        // Assumes Float32 interleaved samples: frame i of channel index sits at i × channels +
        // index.
        const auto* data = reinterpret_cast<const float*>(block.data);
        for (int i = 0; i < block.frameCount; ++i)
            samples.push_back(data[i * block.channels + index]);
    }
    return samples;
}

// Frequency from the rising zero crossings between the first and the last.
double measuredFrequency(const std::vector<float>& samples, int sampleRate) {
    std::vector<double> crossings;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            crossings.push_back(static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]));
    // With fewer than two crossings there is no span to measure, so the result is 0.
    if (crossings.size() < 2)
        return 0;
    // Whole periods divided by their span in samples, scaled by the rate. For example, 48
    // crossings spread over 47 × 48 samples at 48000 Hz gives 47 × 48000 / 2256 = 1000 Hz.
    return (crossings.size() - 1) * sampleRate / (crossings.back() - crossings.front());
}

void appendWithinTenSeconds(MovieWriter& writer, const MediaSample& sample) {
    // Waits up to 10000 × 1 ms for the writer to accept input. If it never does, append is still
    // tried and the assertion reports the failure.
    for (int tries = 0; tries < 10000 && !writer.isReadyForMoreInput(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(writer.append(sample));
}

// A mono AAC track of `seconds` whose first sample is at `startSeconds`.
void writeAacTone(const QString& path, double startSeconds, double seconds) {
    FfmpegMovieWriter writer(path, {});
    ASSERT_TRUE(writer.addTrack(MovieWriter::AudioTrack{48000, 1, 96000}));
    ASSERT_TRUE(writer.startWriting());
    // Each block is 480 frames at 48000 Hz, which is 10 ms, so one second takes 100 blocks. Stamps
    // advance by 1/100 s from startSeconds.
    const int blocks = static_cast<int>(seconds * 100);
    for (int i = 0; i < blocks; ++i)
        appendWithinTenSeconds(writer, test::tone(SampleFormat::Float32, 48000, 1, 480, i * 480,
                                           static_cast<HostTimeNs>(startSeconds * kSecondNs) + i * kSecondNs / 100));
    ASSERT_TRUE(writer.finish());
}

}  // namespace

TEST(FfmpegAudioFileReader, ResamplesMonoToStereoKeepingTheFrequencyOnBothChannels) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(test::writeWav(path, 44100, 1, test::sine(44100, 1, 44100, 1000.0, 0.5)));

    FfmpegAudioFileReader reader;
    const auto stream = reader.open(path, AudioReadFormat{SampleFormat::Float32, 48000, 2});
    ASSERT_TRUE(stream->hasAudio());
    EXPECT_EQ(stream->sampleRate(), 48000);
    EXPECT_EQ(stream->channels(), 2);
    // 44100 source frames resampled to 48000 Hz make one second, which is 48000 frames, within 2.
    EXPECT_NEAR(static_cast<double>(stream->frameCountHint()), 48000, 2);
    const auto blocks = readAll(*stream);
    ASSERT_FALSE(blocks.empty());
    for (const AudioBlock& block : blocks) {
        EXPECT_EQ(block.sampleRate, 48000);
        EXPECT_EQ(block.channels, 2);
    }
    const auto left = channel(blocks, 0);
    const auto right = channel(blocks, 1);
    // The 64-frame tolerance leaves room for the resampler to add or drop a few frames at the
    // edges.
    EXPECT_NEAR(static_cast<double>(left.size()), 48000, 64);
    EXPECT_NEAR(measuredFrequency(left, 48000), 1000.0, 1.0);
    EXPECT_NEAR(measuredFrequency(right, 48000), 1000.0, 1.0);
    // Identical channels show that the mono signal was copied to both sides.
    EXPECT_EQ(left, right);
    // Copied, not mixed down by 3 dB.
    EXPECT_NEAR(*std::max_element(left.begin(), left.end()), 0.5f, 0.01f);
}

TEST(FfmpegAudioFileReader, ReadsInt16AtTheFilesOwnFormatInBlocksOfTheAskedSize) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("stereo.wav"));
    ASSERT_TRUE(test::writeWav(path, 16000, 2, test::sine(16000, 2, 4000, 440.0, 0.25)));
    FfmpegAudioFileReader reader;
    // A rate and channel count of 0 ask for the file's own values, which are 16000 Hz and 2
    // channels here.
    const auto stream = reader.open(path, AudioReadFormat{SampleFormat::Int16, 0, 0});
    EXPECT_EQ(stream->sampleRate(), 16000);
    EXPECT_EQ(stream->channels(), 2);
    const auto blocks = readAll(*stream, 300);
    int frames = 0;
    HostTimeNs expectedTime = 0;
    for (const AudioBlock& block : blocks) {
        EXPECT_EQ(block.format, SampleFormat::Int16);
        EXPECT_LE(block.frameCount, 300);
        // The first block starts at 0, and each later one starts where the previous ended, within
        // 1 µs.
        EXPECT_NEAR(static_cast<double>(block.presentationTimeNs), static_cast<double>(expectedTime), 1000.0);
        expectedTime = block.presentationTimeNs + block.durationNs();
        frames += block.frameCount;
    }
    // All 4000 frames arrive across the 300-frame reads, none lost or repeated.
    EXPECT_EQ(frames, 4000);
}

TEST(FfmpegAudioFileReader, BlocksStartAtTheTracksFirstSampleAndIncrease) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("microphone.mov"));
    // One second of tone whose first sample is stamped 0.4 s.
    writeAacTone(path, 0.4, 1.0);
    FfmpegAudioFileReader reader;
    const auto stream = reader.open(path, AudioReadFormat{});
    const auto blocks = readAll(*stream);
    ASSERT_FALSE(blocks.empty());
    // The first block is the container's first sample: the encoder's priming,
    // which the writer places just before 0.4 s so that the tone itself
    // decodes at 0.4 s.
    const test::ProbedMovie movie = test::probeMovie(path);
    ASSERT_FALSE(movie.packets.empty());
    // The reader must not shift the timeline: its first stamp matches the probe's first packet
    // time within 1 µs.
    EXPECT_NEAR(blocks.front().presentationTimeNs / 1e9, movie.packets.front().ptsSeconds, 1e-6);
    EXPECT_LT(blocks.front().presentationTimeNs / 1e9, 0.4);
    for (std::size_t i = 1; i < blocks.size(); ++i)
        EXPECT_NEAR(static_cast<double>(blocks[i].presentationTimeNs),
                    static_cast<double>(blocks[i - 1].presentationTimeNs + blocks[i - 1].durationNs()), 1000.0);
    // The tone's onset on the delivered timeline.
    std::optional<double> onset;
    // The onset is the first sample louder than 0.05, timed as its block's stamp plus index /
    // 48000. The 2 ms tolerance is about 96 samples.
    for (const AudioBlock& block : blocks) {
        const auto* samples = reinterpret_cast<const float*>(block.data);
        for (int i = 0; i < block.frameCount && !onset; ++i)
            if (std::fabs(samples[i]) > 0.05f)
                onset = block.presentationTimeNs / 1e9 + i / 48000.0;
    }
    ASSERT_TRUE(onset);
    EXPECT_NEAR(*onset, 0.4, 0.002);
}

TEST(FfmpegAudioFileReader, AFileCutOffMidWriteReadsUpToTheCut) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("microphone.mov"));
    writeAacTone(path, 0, 6.0);
    QFile full(path);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    // Keeps the first 60 % of the bytes of a 6 s recording, as if writing had stopped there.
    const QString cut = dir.write(QStringLiteral("cut.mov"), full.read(full.size() * 6 / 10));
    FfmpegAudioFileReader reader;
    const auto stream = reader.open(cut, AudioReadFormat{});
    const auto blocks = readAll(*stream);
    ASSERT_FALSE(blocks.empty());
    // 60 % of 6 s would be 3.6 s, but the share of bytes does not map exactly onto time, so the
    // bounds only require a good part of the audio and nothing past the cut.
    const double end = (blocks.back().presentationTimeNs + blocks.back().durationNs()) / 1e9;
    EXPECT_GT(end, 1.9);
    EXPECT_LT(end, 4.5);
}

TEST(FfmpegAudioFileReader, SeekDeliversFromTheAskedTime) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    // 96000 frames at 48000 Hz is 2 s of a 100 Hz tone, stored as Float32.
    ASSERT_TRUE(test::writeWav(path, 48000, 1, test::sine(48000, 1, 96000, 100.0, 0.5), test::WavSamples::Float32));
    FfmpegAudioFileReader reader;
    const auto stream = reader.open(path, AudioReadFormat{});
    // Draining first checks that seek also works once the stream has reached its end.
    readAll(*stream);
    stream->seek(1.25);
    const auto blocks = readAll(*stream);
    ASSERT_FALSE(blocks.empty());
    EXPECT_NEAR(blocks.front().presentationTimeNs / 1e9, 1.25, 1.0 / 48000);
    const auto samples = channel(blocks, 0);
    // From 1.25 s to the 2 s end is 0.75 s, which is 36000 frames.
    EXPECT_NEAR(static_cast<double>(samples.size()), 36000, 1);
    // The first delivered sample is the file's sample at 1.25 s.
    EXPECT_NEAR(samples.front(), 0.5 * std::sin(2.0 * M_PI * 100.0 * 1.25), 1e-4);

    // Past the end nothing is left; back to the start everything is there again.
    stream->seek(1e300);
    // A seek far past the end leaves nothing to read, without throwing.
    EXPECT_FALSE(stream->read(0));
    // A negative time reads from the start again: the full 96000 frames.
    stream->seek(-5);
    EXPECT_NEAR(static_cast<double>(channel(readAll(*stream), 0).size()), 96000, 1);
}

TEST(FfmpegAudioFileReader, FilesThatDoNotOpenThrowNamingTheOperation) {
    test::TempDir dir;
    // Three inputs that cannot be read as media: 64 KiB of noise, a path that does not exist, and
    // a directory.
    const QString garbage = dir.write(QStringLiteral("noise.mov"), test::noiseBytes(64 * 1024, 34));
    FfmpegAudioFileReader reader;
    for (const QString& path : {garbage, dir.filePath(QStringLiteral("missing.mov")), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        // The error may come from open or from the first read, so both sit inside the try. The
        // description must begin with the name of the failing av function.
        try {
            auto stream = reader.open(path, AudioReadFormat{});
            readAll(*stream);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.errorDomain(), QStringLiteral("FFmpeg"));
            EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("av")))
                << error.errorDescription().toStdString();
        }
    }
}

TEST(FfmpegAudioFileReader, AFileWithoutAudioReadsAsNoBlocks) {
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mov"));
    {
        FfmpegMovieWriter writer(path, {});
        // A video-only movie of three frames.
        ASSERT_TRUE(writer.addTrack(MovieWriter::VideoTrack{64, 64, 10, VideoCodec::H264, 200000, 10}));
        ASSERT_TRUE(writer.startWriting());
        for (int i = 0; i < 3; ++i)
            appendWithinTenSeconds(writer, test::screenFrame(64, 64, i, i * kSecondNs / 10));
        ASSERT_TRUE(writer.finish());
    }
    FfmpegAudioFileReader reader;
    const auto stream = reader.open(path, AudioReadFormat{});
    // With no audio track the stream reports rate 0 and reads nothing instead of throwing.
    EXPECT_FALSE(stream->hasAudio());
    EXPECT_EQ(stream->sampleRate(), 0);
    EXPECT_FALSE(stream->read(0).has_value());
}

TEST(FakeAudioFileReader, PlaysItsScriptInAskedSizesAndCountsOpens) {
    FakeAudioFileReader reader;
    FakeAudioFileReader::Script script;
    // One 1000-frame block stamped at 0.5 s, followed by a scripted read error.
    script.blocks.push_back(test::tone(SampleFormat::Float32, 48000, 1, 1000, 0, kSecondNs / 2));
    script.readError = Error(QStringLiteral("FFmpeg"), -1, QStringLiteral("avcodec_send_packet: broken"));
    reader.setScript(QStringLiteral("/a.mov"), script);
    auto stream = reader.open(QStringLiteral("/a.mov"), AudioReadFormat{});
    const auto first = stream->read(600);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frameCount, 600);
    EXPECT_EQ(first->presentationTimeNs, kSecondNs / 2);
    // The remaining 400 frames, stamped 600 / 48000 s (12.5 ms) after the first block.
    const auto second = stream->read(600);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frameCount, 400);
    EXPECT_EQ(second->presentationTimeNs, kSecondNs / 2 + 600 * kSecondNs / 48000);
    // Once the script's blocks are used up, the next read throws the scripted error.
    EXPECT_THROW(stream->read(600), Error);
    EXPECT_EQ(reader.openCount(QStringLiteral("/a.mov")), 1);
    // A path with no script throws on open.
    EXPECT_THROW(reader.open(QStringLiteral("/b.mov"), AudioReadFormat{}), Error);
}
