/*
 * Mixes a composition's audio into interleaved stereo blocks. `mix` zeroes the output, and for
 * each audio track `addTrack` copies every piece overlapping the requested frames into a per-track
 * buffer. `fillGains` then computes one gain per frame from that track's volume settings, and the
 * scaled samples are added to the output. Each file gets one FileReader, created on first use by
 * `reader` and kept in a map keyed by path. It keeps its decoder and last decoded block between
 * calls, so consecutive requests continue decoding instead of seeking. The track buffer and the
 * gain vector are members reused across calls.
 */
#include "render/AudioMixer.h"

#include "model/Error.h"
#include "model/LogCategories.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace rendivo {

namespace {

constexpr int kReadFrames = 4096;
// A read this far past what was last decoded seeks instead of decoding through.
constexpr std::int64_t kSeekDistanceFrames = AudioMixer::kSampleRate / 2;

std::int64_t framesOf(MediaTime time) { return time.convertedTo(AudioMixer::kSampleRate).value; }

}  // namespace

// One open file, read forward; the last decoded block is kept so that
// neighbouring reads continue without a seek.
struct AudioMixer::FileReader {
    QString file;
    // Copied from the mixer when the reader is created; decides whether `fail` throws or only
    // logs.
    DecodeFailures failures = DecodeFailures::leaveOut;
    std::unique_ptr<AudioFileStream> stream;
    // Once set, `read` returns at once and the caller's span stays zero.
    bool failed = false;
    bool ended = false;
    // False until the first read, which forces that read to seek.
    bool positioned = false;
    std::vector<float> block;     // interleaved stereo
    std::int64_t blockStart = 0;  // file frame of the block's first frame

    // One past the last decoded frame; the block holds kChannels floats per frame.
    std::int64_t blockEnd() const { return blockStart + static_cast<std::int64_t>(block.size() / kChannels); }

    // The flag is set before throwing, so the catch in `read` can tell this error from a
    // decoder's.
    void fail(const char* what) {
        failed = true;
        block.clear();
        if (failures == DecodeFailures::raise)
            throw undecodableFile(file, QString::fromUtf8(what));
        qCWarning(log::playback, "Audio of %s is left silent: %s", qUtf8Printable(file), what);
    }

    // Copies the file's frames [fileFrame, fileFrame + count) into `out`,
    // leaving zeros where the file has none.
    void read(std::int64_t fileFrame, int count, float* out) {
        if (failed)
            return;
        try {
            readFrames(fileFrame, count, out);
        } catch (const std::exception& error) {
            // True here only when `fail` itself threw under DecodeFailures::raise, so its error
            // passes up unchanged instead of being reported a second time.
            if (failed)
                throw;  // already the failure's own error
            fail(errorInfo(error).description.toUtf8().constData());
        }
    }

    void readFrames(std::int64_t fileFrame, int count, float* out) {
        // Decoding only goes forward, so a read starting before the kept block seeks. A read
        // starting more than half a second past the block's end also seeks, while a shorter gap is
        // decoded through. With a block covering 0–4096, a read at 20000 decodes on, and a read at
        // 30000 (past 4096 + 24000) seeks.
        if (!positioned || fileFrame < blockStart || fileFrame > blockEnd() + kSeekDistanceFrames) {
            stream->seek(static_cast<double>(fileFrame) / kSampleRate);
            block.clear();
            // The empty block makes blockEnd() equal fileFrame, so the loop below goes straight to
            // decoding; the decoded block's timestamp then replaces blockStart.
            blockStart = fileFrame;
            ended = false;
            positioned = true;
        }
        const std::int64_t end = fileFrame + count;
        std::int64_t at = fileFrame;
        while (at < end) {
            // Happens when the decoded block begins later than the requested frame, for example
            // after a seek; those frames stay zero.
            if (at < blockStart) {  // the file has no sound here
                at = std::min(end, blockStart);
                continue;
            }
            if (at < blockEnd()) {
                const std::int64_t n = std::min(end, blockEnd()) - at;
                std::copy_n(block.data() + (at - blockStart) * kChannels, n * kChannels,
                            out + (at - fileFrame) * kChannels);
                at += n;
                continue;
            }
            // When `at` is past the block, the next block is decoded. A block lying wholly before
            // `at` just loops round to decode another. At the file's end or on failure, the
            // remaining frames stay zero.
            if (ended || !nextBlock())
                return;
        }
    }

    bool nextBlock() {
        const std::optional<AudioBlock> next = stream->read(kReadFrames);
        if (!next || !next->isValid()) {
            ended = true;
            return false;
        }
        // The stream was opened as 48 kHz stereo Float32, so a block in any other layout is
        // treated as a failure instead of being copied with the wrong stride.
        if (next->format != SampleFormat::Float32 || next->channels != kChannels || next->sampleRate != kSampleRate) {
            fail("unexpected sample format");
            return false;
        }
        const auto* samples = reinterpret_cast<const float*>(next->data);
        block.assign(samples, samples + static_cast<std::size_t>(next->frameCount) * kChannels);
        // The block's position comes from the decoder's timestamp rounded to the nearest frame:
        // 500000000 ns becomes frame 24000.
        blockStart = static_cast<std::int64_t>(
            std::llround(static_cast<double>(next->presentationTimeNs) * kSampleRate / kNanosecondsPerSecond));
        return true;
    }
};

AudioMixer::AudioMixer(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix,
                       const AudioFileReader& reader, DecodeFailures failures)
    : m_composition(std::move(composition)), m_mix(std::move(mix)), m_reader(reader), m_failures(failures) {}

AudioMixer::~AudioMixer() = default;

void AudioMixer::setAudioMix(std::optional<AudioMix> mix) { m_mix = std::move(mix); }

// A file whose open fails, or that has no audio, still keeps a reader marked failed, so later
// calls do not try to open it again.
AudioMixer::FileReader* AudioMixer::reader(const QString& file) {
    auto& slot = m_files[file];
    if (!slot) {
        slot = std::make_unique<FileReader>();
        slot->file = file;
        slot->failures = m_failures;
        try {
            slot->stream = m_reader.open(file, AudioReadFormat{SampleFormat::Float32, kSampleRate, kChannels});
        } catch (const std::exception& error) {
            slot->fail(errorInfo(error).description.toUtf8().constData());
        }
        if (!slot->failed && !slot->stream->hasAudio())
            slot->fail("no audio stream");
    }
    return slot.get();
}

std::vector<float> AudioMixer::mix(std::int64_t startFrame, int frameCount) {
    // Zero-filled, so silent regions need no writing; a non-positive frameCount gives an empty
    // vector.
    std::vector<float> out(static_cast<std::size_t>(std::max(frameCount, 0)) * kChannels, 0.0f);
    if (!m_composition || frameCount <= 0)
        return out;
    for (const Composition::Track& track : m_composition->tracks()) {
        if (track.kind == Composition::MediaKind::audio)
            addTrack(track, startFrame, frameCount, out);
    }
    return out;
}

void AudioMixer::addTrack(const Composition::Track& track, std::int64_t startFrame, int frameCount,
                          std::vector<float>& out) {
    const std::int64_t endFrame = startFrame + frameCount;
    // Cleared for each track because a piece's read fills only its own span.
    m_trackBuffer.assign(out.size(), 0.0f);
    bool any = false;
    for (const Composition::Piece& piece : track.pieces) {
        if (piece.isEmpty())
            continue;
        const std::int64_t pieceStart = framesOf(piece.compositionStart);
        const std::int64_t pieceEnd = framesOf(piece.compositionEnd());
        const std::int64_t from = std::max(startFrame, pieceStart);
        const std::int64_t to = std::min(endFrame, pieceEnd);
        if (from >= to)
            continue;
        // Offset into the source. A piece starting at composition 2 s with source start 10 s, read
        // from frame 96480, reads file frame 480480.
        const std::int64_t fileFrame = framesOf(piece.sourceStart) + (from - pieceStart);
        reader(piece.file)->read(fileFrame, static_cast<int>(to - from),
                                 m_trackBuffer.data() + (from - startFrame) * kChannels);
        any = true;
    }
    // A track with no piece in the window contributes nothing, so its gains are not computed.
    if (!any)
        return;
    fillGains(track.id, startFrame, frameCount);
    for (int i = 0; i < frameCount; ++i) {
        const float gain = m_gains[static_cast<std::size_t>(i)];
        for (int c = 0; c < kChannels; ++c) {
            const std::size_t k = static_cast<std::size_t>(i) * kChannels + static_cast<std::size_t>(c);
            out[k] += m_trackBuffer[k] * gain;
        }
    }
}

// The volume of every frame: 1.0 before the track's first setting, linear
// inside a ramp, the last value reached after it.
void AudioMixer::fillGains(std::int32_t trackID, std::int64_t startFrame, int frameCount) {
    // Unity gain is the default when there is no mix or no settings for the track.
    m_gains.assign(static_cast<std::size_t>(frameCount), 1.0f);
    if (!m_mix)
        return;
    const auto input = std::find_if(m_mix->inputParameters.begin(), m_mix->inputParameters.end(),
                                    [&](const AudioMix::InputParameters& p) { return p.trackID == trackID; });
    if (input == m_mix->inputParameters.end() || input->settings.empty())
        return;
    const auto& settings = input->settings;
    // The settings in effect at the first frame: the last one started by then.
    std::size_t next = 0;
    const MediaTime first{startFrame, kSampleRate};
    // Skips every setting that has started by the first frame. The per-frame loop then only
    // advances when a later setting begins inside the block.
    while (next < settings.size() && settings[next].start <= first)
        ++next;
    for (int i = 0; i < frameCount; ++i) {
        const MediaTime time{startFrame + i, kSampleRate};
        while (next < settings.size() && settings[next].start <= time)
            ++next;
        // Before the track's first setting the gain stays 1.0.
        if (next == 0)
            continue;
        const AudioMix::VolumeSetting& current = settings[next - 1];
        float gain = current.endVolume;
        // A ramp interpolates linearly between its start and end times. A ramp from 0 to 1 over
        // 1–2 s gives 0.25 at 1.25 s; from its end on, endVolume holds.
        if (current.isRamp() && time < current.end) {
            const double fraction =
                (time.seconds() - current.start.seconds()) / (current.end.seconds() - current.start.seconds());
            gain = static_cast<float>(current.startVolume + (current.endVolume - current.startVolume) * fraction);
        }
        m_gains[static_cast<std::size_t>(i)] = gain;
    }
}

}  // namespace rendivo
