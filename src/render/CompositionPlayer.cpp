/*
 * Plays a composition on the GUI thread. An AudioFeeder thread mixes and writes the sound, while
 * FrameRequest objects carry each picture through the TutorialCompositor and back to the sink. The
 * clock follows the audio output's played time when it has one, and otherwise the time source.
 * Each tick requests a few frames ahead, shows the newest one that is due, and notifies the time
 * observers. A generation counter shared with the requests discards in-flight work after a seek,
 * an item change or a composition change. Seeks wait for their own frame before their completions
 * run.
 */
#include "render/CompositionPlayer.h"

#include "model/LogCategories.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/FfmpegVideoTrackDecoder.h"
#include "platform/PulseAudioOutput.h"
#include "platform/SystemTimeSource.h"
#include "render/AudioMixer.h"
#include "render/CompositionFrameReader.h"
#include "render/TutorialCompositor.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace rendivo {

namespace {

// Period of the playback tick, which requests, delivers and notifies.
constexpr int kTickMs = 5;
// How many frames past the current one are requested ahead.
constexpr int kFramesAhead = 3;
// Cap on ahead requests in flight; seek frames are not counted.
constexpr int kMaxInFlight = 4;
// Frames in flight, ready, shown and being replaced.
constexpr int kPooledBuffers = kMaxInFlight + kFramesAhead + 3;
// One hundredth of a second of audio frames per mixed chunk.
constexpr int kMixChunkFrames = AudioOutput::kSampleRate / 100;
// Even with no request, the feeder wakes this often to top up the output.
constexpr auto kFeedInterval = std::chrono::milliseconds(10);

}  // namespace

// Mixes the item's sound into the output on a thread of its own, which is
// the only one that opens, feeds, corks, flushes and closes the output: the
// sound server may take seconds to answer, and none of that may stall the
// GUI thread. The GUI thread only leaves requests (item, mix, play from a
// position, stop) under a lock that the feeder never holds while it mixes,
// writes or waits on the server; the feeder takes them between chunks.
// Flushes and writes happen on the one thread in order, so sound of an old
// position never reaches the output after the flush of a newer one.
class CompositionPlayer::AudioFeeder {
public:
    enum class OutputState { opening, open, failed };

    // Without an output or a reader no thread starts and the state is failed at once, so the
    // player runs on the time source alone.
    AudioFeeder(std::unique_ptr<AudioOutput> output, std::shared_ptr<const AudioFileReader> reader)
        : m_output(std::move(output)), m_reader(std::move(reader)) {
        if (m_output && m_reader)
            m_thread = std::thread([this] { run(); });
        else
            m_state.store(OutputState::failed);
    }
    // The stop flag is set under the lock, so the wait in run cannot miss it; the join then lets
    // the thread close the output itself.
    ~AudioFeeder() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    OutputState state() const { return m_state.load(); }

    void setComposition(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix) {
        // A new item carries its own mix, so a queued mix change is dropped and the transport is
        // set to stopped.
        request([&](Requests& r) {
            r.item = Item{std::move(composition), std::move(mix)};
            r.mix.reset();
            r.transport = Transport{false, 0, 0};
        });
    }
    void setAudioMix(std::optional<AudioMix> mix) {
        request([&](Requests& r) { r.mix = std::move(mix); });
    }
    // Drops what is queued and plays from `seconds` of the item; the number
    // names this start for `playedSeconds`.
    std::uint64_t start(double seconds) {
        // Epochs count up from 1 on the GUI thread, and 0 marks the stopped transport.
        const std::uint64_t epoch = ++m_lastEpoch;
        // The frame to play from is the seconds times the sample rate, rounded, so 2.5 s at rate R
        // is frame 2.5R.
        request([&](Requests& r) { r.transport = Transport{true, std::llround(seconds * AudioOutput::kSampleRate), epoch}; });
        return epoch;
    }
    void stop() {
        request([&](Requests& r) { r.transport = Transport{false, 0, 0}; });
    }

    // Seconds of the sound of start `epoch` that have been heard; none while
    // the feeder has not begun it yet, or when the output is not open or has
    // no timing. Reads the output's own estimate, which asks no server.
    bool hasStarted(std::uint64_t epoch) const { return m_startedEpoch.load() >= epoch; }

    std::optional<double> playedSeconds(std::uint64_t epoch) const {
        // The epoch must match the start the feeder applied last, so timing from an older start is
        // never read as the newer one's.
        if (m_state.load() != OutputState::open || m_startedEpoch.load() != epoch)
            return std::nullopt;
        return m_output->playedSeconds();
    }

private:
    struct Item {
        std::shared_ptr<const Composition> composition;
        std::optional<AudioMix> mix;
    };
    struct Transport {
        bool playing = false;
        std::int64_t fromFrame = 0;
        std::uint64_t epoch = 0;
    };
    struct Requests {
        std::optional<Item> item;
        std::optional<std::optional<AudioMix>> mix;
        std::optional<Transport> transport;
    };

    // Requests merge into one pending set, so two starts that arrive before the feeder wakes leave
    // only the second; setting m_pending also cuts a running feed() short.
    template <class Change>
    void request(Change change) {
        {
            std::lock_guard lock(m_mutex);
            change(m_requests);
            m_pending.store(true);
        }
        m_wake.notify_all();
    }

    // Applied in order: the item, then the mix, then the transport, so a start refers to the mixer
    // this same call may have created.
    void apply(Requests requests) {
        if (requests.item) {
            // A new item always discards the old mixer, and a null composition leaves none.
            m_mixer.reset();
            if (requests.item->composition)
                m_mixer = std::make_unique<AudioMixer>(std::move(requests.item->composition),
                                                       std::move(requests.item->mix), *m_reader);
        }
        if (requests.mix && m_mixer)
            m_mixer->setAudioMix(std::move(*requests.mix));
        if (!requests.transport)
            return;
        const Transport& transport = *requests.transport;
        if (transport.playing) {
            // The flush comes before the new position and epoch, so queued sound of the old
            // position is dropped before the new start counts as begun.
            m_output->flush();
            m_nextFrame = transport.fromFrame;
            // Without a mixer the output is not played.
            m_playing = m_mixer != nullptr;
            m_output->setPlaying(m_playing);
            m_startedEpoch.store(transport.epoch);
        } else {
            m_playing = false;
            m_output->setPlaying(false);
            m_output->flush();
        }
    }

    // Writes what the output takes, a chunk at a time, until a request comes.
    void feed() {
        // Writes chunks until the output is full, a request is pending or a write comes up short;
        // m_nextFrame advances only by the frames written, so a short write resumes from there.
        int writable = m_output->writableFrames();
        while (writable > 0 && !m_pending.load()) {
            const int frames = std::min(writable, kMixChunkFrames);
            const std::vector<float> samples = m_mixer->mix(m_nextFrame, frames);
            const int written = m_output->write(samples.data(), frames);
            m_nextFrame += written;
            if (written < frames)
                break;
            writable -= frames;
        }
    }

    void run() {
        // The open can block, which is why it runs on this thread; the state becomes open or
        // failed once it returns.
        const bool opened = m_output->open();
        m_state.store(opened ? OutputState::open : OutputState::failed);
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            // Wakes on a request, on a stop or after kFeedInterval; a timeout goes through an
            // empty apply and then feeds.
            m_wake.wait_for(lock, kFeedInterval, [this] { return m_stopping || m_pending.load(); });
            if (m_stopping)
                break;
            // The requests are taken and the flag cleared under the lock; they are applied with
            // the lock released, so the GUI thread never waits on mixing or on the server.
            Requests requests = std::exchange(m_requests, {});
            m_pending.store(false);
            lock.unlock();
            // After a failed open, requests are still taken but never applied.
            if (opened) {
                apply(std::move(requests));
                if (m_playing && m_mixer)
                    feed();
            }
            lock.lock();
        }
        lock.unlock();
        // The mixer is released and the output closed on this thread, after the loop ends.
        m_mixer.reset();
        m_output->close();
    }

    std::unique_ptr<AudioOutput> m_output;
    std::shared_ptr<const AudioFileReader> m_reader;
    std::atomic<OutputState> m_state{OutputState::opening};
    std::atomic<std::uint64_t> m_startedEpoch{0};
    std::uint64_t m_lastEpoch = 0;  // GUI thread

    std::mutex m_mutex;  // guards the requests and the stop; never held while mixing
    std::condition_variable m_wake;
    Requests m_requests;
    std::atomic<bool> m_pending{false};
    bool m_stopping = false;

    // The feeder thread's own.
    bool m_playing = false;
    std::unique_ptr<AudioMixer> m_mixer;
    std::int64_t m_nextFrame = 0;
    std::thread m_thread;
};

// One frame for the player. A request of an older generation skips its
// decoding and is not delivered.
class CompositionPlayer::FrameRequest final : public VideoCompositionRequest {
public:
    FrameRequest(CompositionPlayer* player, std::uint64_t generation, std::int64_t key, MediaTime time,
                 double tolerance, std::shared_ptr<const VideoCompositionInstruction> instruction,
                 std::shared_ptr<ImageRenderContext> buffers, std::shared_ptr<CompositionFrameReader> reader,
                 std::shared_ptr<std::atomic<std::uint64_t>> currentGeneration)
        : m_player(player), m_generation(generation), m_key(key), m_time(time), m_tolerance(tolerance),
          m_instruction(std::move(instruction)), m_buffers(std::move(buffers)), m_reader(std::move(reader)),
          m_currentGeneration(std::move(currentGeneration)) {}

    MediaTime compositionTime() const override { return m_time; }
    std::shared_ptr<const VideoCompositionInstruction> instruction() const override { return m_instruction; }
    VideoRenderContext& renderContext() override { return *m_buffers; }
    // A stale request returns null and skips decoding. The frame is kept in m_frames, whose map
    // entries keep their address, so the pointer stays valid while the request lives.
    const QImage* sourceFrame(std::int32_t trackID) override {
        if (stale() || !m_reader)
            return nullptr;
        return &(m_frames[trackID] = m_reader->frame(trackID, m_time, m_tolerance));
    }
    void finish(QImage composed) override { deliver(std::move(composed)); }
    // A compositor error still delivers a null image, so the frame leaves m_inFlight and a waiting
    // seek completes.
    void finish(CompositorError error) override {
        qCWarning(log::playback, "A preview frame could not be drawn (%d)", int(error));
        deliver(QImage());
    }

private:
    bool stale() const { return m_currentGeneration->load() != m_generation; }

    // Runs on the compositor's thread, which the player stops before it goes away.
    void deliver(QImage frame) {
        if (stale())
            return;
        // Queued to the player's thread, where frameArrived checks the generation again, since a
        // newer one may start in between.
        QMetaObject::invokeMethod(
            m_player,
            [player = m_player, generation = m_generation, key = m_key, frame = std::move(frame)] {
                player->frameArrived(generation, key, frame);
            },
            Qt::QueuedConnection);
    }

    CompositionPlayer* m_player;
    std::uint64_t m_generation;
    std::int64_t m_key;
    MediaTime m_time;
    double m_tolerance;
    std::shared_ptr<const VideoCompositionInstruction> m_instruction;
    std::shared_ptr<ImageRenderContext> m_buffers;
    std::shared_ptr<CompositionFrameReader> m_reader;
    std::shared_ptr<std::atomic<std::uint64_t>> m_currentGeneration;
    std::map<std::int32_t, QImage> m_frames;
};

CompositionPlayer::Dependencies CompositionPlayer::defaultDependencies() {
    Dependencies deps;
    deps.audioOutput = std::make_unique<PulseAudioOutput>();
    deps.audioReader = std::make_shared<FfmpegAudioFileReader>();
    deps.decoders = FfmpegVideoTrackDecoder::factory();
    deps.time = std::make_shared<SystemTimeSource>();
    return deps;
}

CompositionPlayer::CompositionPlayer(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_generation(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    if (!m_deps.time)
        m_deps.time = std::make_shared<SystemTimeSource>();
    m_compositor = std::make_unique<TutorialCompositor>(m_deps.layers ? m_deps.layers() : nullptr);
    // The output moves into the feeder and is owned there from now on.
    m_feeder = std::make_unique<AudioFeeder>(std::move(m_deps.audioOutput), m_deps.audioReader);
}

CompositionPlayer::~CompositionPlayer() {
    // The timer stops first so that no tick runs, then the feeder joins its thread, and the
    // compositor's thread stops last.
    m_timer.reset();
    m_feeder.reset();
    m_compositor.reset();
}

bool CompositionPlayer::playsSound() const { return m_feeder->state() == AudioFeeder::OutputState::open; }

// ---- item ----

void CompositionPlayer::replaceCurrentItem(std::optional<PlayerItem> item) {
    // Waiting seeks fail with false, and a new reader gives the new item a fresh decoder cache.
    pause();
    newGeneration();
    supersedeSeeks();
    m_item = std::move(item);
    m_reader = m_item && m_item->composition
                   ? std::make_shared<CompositionFrameReader>(m_item->composition, m_deps.decoders)
                   : nullptr;
    m_feeder->setComposition(m_item ? m_item->composition : nullptr,
                             m_item ? m_item->audioMix : std::nullopt);
    m_time = 0;
    m_endReported = false;
}

void CompositionPlayer::setVideoComposition(std::shared_ptr<const VideoComposition> videoComposition) {
    if (!m_item)
        return;
    m_item->videoComposition = std::move(videoComposition);
    newGeneration();
    // The in-flight frames were dropped, so ahead requests restart at the current frame.
    if (m_playing)
        m_nextRequest = frameIndex(clockNow());
    // The frame a waiting seek asked for belonged to the old settings and is
    // now dropped: draw it again with the new ones, so the seek completes.
    if (!m_seeks.empty()) {
        // Every waiting seek moves to the new generation, so the one redrawn frame completes all
        // of them.
        for (PendingSeek& seek : m_seeks)
            seek.generation = m_generation->load();
        drawSeekFrame(m_seeks.back().time, m_seeks.back().tolerance);
    }
}

void CompositionPlayer::setAudioMix(std::optional<AudioMix> mix) {
    if (!m_item)
        return;
    m_item->audioMix = mix;
    m_feeder->setAudioMix(std::move(mix));
}

double CompositionPlayer::duration() const {
    return m_item && m_item->composition ? m_item->composition->duration().seconds() : 0;
}

double CompositionPlayer::frameDuration() const {
    const double fd = m_item && m_item->videoComposition ? m_item->videoComposition->frameDuration.seconds() : 0;
    // Without a positive frame duration, 30 frames per second is assumed.
    return fd > 0 ? fd : 1.0 / 30;
}

std::int64_t CompositionPlayer::frameIndex(double seconds) const {
    // The small epsilon lets a quotient such as 2.9999999999, which stands for frame 3, floor to
    // 3.
    return static_cast<std::int64_t>(std::floor(seconds / frameDuration() + 1e-9));
}

void CompositionPlayer::newGeneration() {
    m_generation->fetch_add(1);
    // With m_lastDelivered at -1, any arriving frame counts as newer.
    m_inFlight.clear();
    m_ready.clear();
    m_lastDelivered = -1;
}

void CompositionPlayer::supersedeSeeks() {
    // Completions are queued rather than run inline, each with false.
    auto superseded = std::move(m_seeks);
    m_seeks.clear();
    for (PendingSeek& seek : superseded) {
        if (seek.completion)
            QMetaObject::invokeMethod(
                this, [completion = std::move(seek.completion)] { completion(false); }, Qt::QueuedConnection);
    }
}

// ---- clock ----

double CompositionPlayer::currentTime() const { return m_time; }

double CompositionPlayer::clockNow() {
    // While paused, the clock is the stored time.
    if (!m_playing)
        return m_time;
    const std::int64_t nowNs = m_deps.time->nowNs();
    if (m_audioClock) {
        // With the audio clock, the time is the base plus what has been heard of the current
        // start.
        if (const auto played = m_feeder->playedSeconds(m_soundEpoch))
            return m_clockBase + *played;
        const AudioFeeder::OutputState state = m_feeder->state();
        // Only until kSoundStartTimeoutNs has passed since the anchor, while the output has not
        // failed and the feeder has not yet taken this start.
        const bool starting = state != AudioFeeder::OutputState::failed && m_soundEpoch != 0 &&
                              nowNs - m_anchorNs < kSoundStartTimeoutNs &&
                              !m_feeder->hasStarted(m_soundEpoch);
        if (starting)
            return m_clockBase;  // the clock waits for the sound to begin
        // No sound server, one that went away or one that does not answer:
        // go on from here on the time source's clock.
        followMonotonicClock(std::max(m_clockBase, m_time));
    }
    // Example: with a base of 10 s and 250 ms since the anchor, the clock reads 10.25 s.
    return m_clockBase + static_cast<double>(nowNs - m_anchorNs) / 1e9;
}

void CompositionPlayer::followMonotonicClock(double from) {
    m_audioClock = false;
    m_clockBase = from;
    m_anchorNs = m_deps.time->nowNs();
}

void CompositionPlayer::restartClock(double from) {
    // The anchor set here is also what the sound-start timeout is measured from.
    followMonotonicClock(from);
    // While the output still opens the feeder takes the start once it is open.
    m_audioClock = m_feeder->state() != AudioFeeder::OutputState::failed;
    if (m_audioClock)
        m_soundEpoch = m_feeder->start(from);
}

// ---- transport ----

void CompositionPlayer::play() {
    if (!m_item || m_playing)
        return;
    m_playing = true;
    m_endReported = false;
    restartClock(m_time);
    // Frames already shown are not requested again.
    m_nextRequest = std::max(frameIndex(m_time), m_lastDelivered + 1);
    // The tick period in nanoseconds: 5 ms is 5,000,000.
    m_timer = m_deps.time->startRepeating(std::int64_t{kTickMs} * 1'000'000, [this] { tick(); });
}

void CompositionPlayer::pause() {
    if (!m_playing)
        return;
    // Read before m_playing turns false, because clockNow would then return only the stored time.
    m_time = std::min(clockNow(), duration());
    m_playing = false;
    m_audioClock = false;
    m_timer.reset();
    m_feeder->stop();
}

void CompositionPlayer::seek(double seconds, double toleranceBefore, double toleranceAfter,
                             SeekCompletion completion) {
    // A non-finite target becomes 0, and any target is clamped to 0…duration.
    const double target = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, duration());
    newGeneration();
    supersedeSeeks();
    m_time = target;
    m_endReported = false;
    if (m_playing) {
        restartClock(target);
        // The seek's own frame uses kSeekKey, so ahead requests start one frame later.
        m_nextRequest = frameIndex(target) + 1;
    }
    // Only the larger tolerance is used and negatives count as 0; before 0.1 and after 0.5 give
    // 0.5.
    const double tolerance = std::max(std::max(toleranceBefore, 0.0), std::max(toleranceAfter, 0.0));
    m_seeks.push_back({m_generation->load(), target, tolerance, std::move(completion)});
    drawSeekFrame(target, tolerance);
}

void CompositionPlayer::drawSeekFrame(double target, double tolerance) {
    const bool draws = m_item && m_item->videoComposition && m_reader;
    if (!draws) {
        // With nothing to draw, the seek completes at once, inline, with a null image.
        frameArrived(m_generation->load(), kSeekKey, QImage());
        return;
    }
    requestFrame(target, tolerance, kSeekKey);
}

// ---- frames ----

void CompositionPlayer::requestFrame(double seconds, double tolerance, std::int64_t key) {
    // Callers ensure the item and its video composition exist.
    const auto& composition = *m_item->videoComposition;
    // The frame at the very end is the last one before it.
    const double last = std::max(0.0, duration() - 1e-6);
    const MediaTime time = MediaTime::fromSeconds(std::min(seconds, last), MediaTime::kNanoseconds);
    std::shared_ptr<const VideoCompositionInstruction> instruction;
    // Chooses the last instruction whose range contains the time, or else the first non-null one.
    for (const auto& candidate : composition.instructions)
        if (candidate && (!instruction || candidate->timeRange().contains(time)))
            instruction = candidate;
    // The render size is at least 2×2.
    const QSize size = composition.renderSize.toSize().expandedTo(QSize(2, 2));
    // The buffer pool is recreated only when the size changes; requests already running keep their
    // old pool through their own reference.
    if (!m_buffers || size != m_bufferSize) {
        m_buffers = std::make_shared<ImageRenderContext>(size, kPooledBuffers);
        m_bufferSize = size;
    }
    // Seek draws do not count against kMaxInFlight.
    if (key != kSeekKey)
        m_inFlight.insert(key);
    m_compositor->startRequest(std::make_shared<FrameRequest>(this, m_generation->load(), key, time, tolerance,
                                                              instruction, m_buffers, m_reader, m_generation));
}

void CompositionPlayer::requestAhead(double now) {
    if (!m_item || !m_item->videoComposition || !m_reader)
        return;
    const std::int64_t current = frameIndex(now);
    const std::int64_t lastFrame = frameIndex(std::max(0.0, duration() - 1e-6));
    m_nextRequest = std::max(m_nextRequest, current);
    // Example at 30 fps and 1.0 s: current is 30, so frames 30 to 33 are requested, provided fewer
    // than four are in flight and the last frame is not passed.
    while (m_nextRequest <= std::min(current + kFramesAhead, lastFrame) &&
           static_cast<int>(m_inFlight.size()) < kMaxInFlight) {
        requestFrame(static_cast<double>(m_nextRequest) * frameDuration(), 0, m_nextRequest);
        ++m_nextRequest;
    }
}

void CompositionPlayer::frameArrived(std::uint64_t generation, std::int64_t key, const QImage& frame) {
    // Frames of an older generation are dropped here.
    if (generation != m_generation->load())
        return;
    if (key != kSeekKey) {
        m_inFlight.erase(key);
        // A frame at or before the last one shown is discarded.
        if (key > m_lastDelivered)
            m_ready[key] = frame;
        if (m_playing)
            deliverReady(clockNow());
        else if (m_endReported)
            deliverReady(duration());  // the frames that were late for the end
        return;
    }
    // Every waiting seek completes on this one frame, at the newest target.
    auto completed = std::move(m_seeks);
    m_seeks.clear();
    const double target = completed.empty() ? m_time : completed.back().time;
    // Marks the target's frame as shown, so ready frames before it are no longer delivered.
    m_lastDelivered = frameIndex(target);
    if (!frame.isNull() && m_sink)
        m_sink(frame, target);
    for (PendingSeek& seek : completed)
        if (seek.completion)
            seek.completion(true);
    // A jump calls every time observer with the exact current time.
    notifyTime(m_playing ? clockNow() : m_time, true);
}

void CompositionPlayer::deliverReady(double now) {
    // Shows the newest ready frame that is due and drops the earlier ones. With 30, 31 and 33
    // ready at frame 32, frame 31 is shown, 30 and 31 are erased, and 33 waits.
    const std::int64_t current = frameIndex(now);
    auto newest = m_ready.end();
    for (auto it = m_ready.begin(); it != m_ready.end() && it->first <= current; ++it)
        newest = it;
    if (newest == m_ready.end())
        return;
    const std::int64_t key = newest->first;
    const QImage frame = newest->second;
    m_ready.erase(m_ready.begin(), std::next(newest));
    m_lastDelivered = key;
    if (!frame.isNull() && m_sink)
        m_sink(frame, static_cast<double>(key) * frameDuration());
}

// ---- the clock's tick ----

void CompositionPlayer::tick() {
    if (!m_playing)
        return;
    const double end = duration();
    // Clamped, so the time never passes the end.
    const double now = std::min(clockNow(), end);
    m_time = now;
    requestAhead(now);
    deliverReady(now);
    notifyTime(now, false);
    // Reaching the end pauses playback and reports it.
    if (now >= end)
        reachEnd();
}

void CompositionPlayer::notifyTime(double now, bool jump) {
    // Observers may add or remove observers.
    std::vector<std::pair<TimeObserver, double>> calls;
    for (auto& [token, entry] : m_timeObservers) {
        // An observer fires only on entering a new interval, at that interval's boundary. For
        // example, with interval 0.5, last index 1 and a current time of 1.26 s, it fires once, at
        // 1.0.
        const auto index = static_cast<std::int64_t>(std::floor(now / entry.interval + 1e-9));
        if (jump) {
            entry.lastIndex = index;
            calls.emplace_back(entry.observer, now);
        } else if (index > entry.lastIndex) {
            entry.lastIndex = index;
            calls.emplace_back(entry.observer, static_cast<double>(index) * entry.interval);
        }
    }
    for (const auto& [observer, time] : calls)
        observer(time);
}

void CompositionPlayer::reachEnd() {
    pause();
    // Set after pause, so the resting time is exactly the end.
    m_time = duration();
    // The picture rests on the last frame, however late it is drawn.
    if (m_item && m_item->videoComposition && m_reader) {
        const std::int64_t lastFrame = frameIndex(std::max(0.0, duration() - 1e-6));
        // The last frame is requested only when it is not shown, in flight or ready.
        if (m_lastDelivered < lastFrame && !m_inFlight.contains(lastFrame) && !m_ready.contains(lastFrame))
            requestFrame(static_cast<double>(lastFrame) * frameDuration(), 0, lastFrame);
    }
    // End observers run once per reach; play and seek reset m_endReported.
    if (m_endReported)
        return;
    m_endReported = true;
    // Iterates a copy, so observers may add or remove end observers.
    const auto observers = m_endObservers;
    for (const auto& [token, observer] : observers)
        observer();
}

// ---- observers ----

MediaPlayer::ObserverToken CompositionPlayer::addPeriodicTimeObserver(double intervalSeconds,
                                                                      TimeObserver observer) {
    // Time and end observers share one token counter, so their tokens never collide.
    const ObserverToken token = m_nextToken++;
    TimeObserverEntry entry;
    entry.interval = intervalSeconds > 0 ? intervalSeconds : 1.0 / 30;
    entry.observer = std::move(observer);
    // Counts from the current time, so the first periodic call comes at the next boundary.
    entry.lastIndex = static_cast<std::int64_t>(std::floor(m_time / entry.interval + 1e-9));
    m_timeObservers.emplace(token, std::move(entry));
    return token;
}

void CompositionPlayer::removeTimeObserver(ObserverToken token) { m_timeObservers.erase(token); }

MediaPlayer::ObserverToken CompositionPlayer::addEndObserver(EndObserver observer) {
    const ObserverToken token = m_nextToken++;
    m_endObservers.emplace(token, std::move(observer));
    return token;
}

void CompositionPlayer::removeEndObserver(ObserverToken token) { m_endObservers.erase(token); }

}  // namespace rendivo
