#pragma once

// The player of the editor's preview, on our own compositor and mixer.
//
// Lives on the GUI thread, where every call is made and every callback runs.
// Frames are drawn on the compositor's thread, a few ahead of the clock while
// playing, and handed to the frame sink when the clock reaches them; a seek
// draws the frame at its time first and completes after the sink got it.
// Sound is mixed on a feeder thread of its own into the audio output, which
// only that thread touches (it opens the output too), so no call here waits
// on the sound server or on the mixing. While sound plays the clock is the
// output's played position; otherwise (paused, no sound server, a server
// that went away or does not answer) it is the time source's clock. Each
// seek, item change or video-composition change starts a new generation:
// frames and seeks of older ones are dropped, and a request still waiting on
// the compositor skips its decoding.
//
// Destroying the player stops the timer, the feeder and the compositor before
// anything else, so no callback comes afterwards; seeks still waiting are not
// completed. A seek completes "finished" once its frame is shown (drawn with
// the picture settings in force by then), or "not finished" when a newer
// seek or item replaced it.

#include "platform/AudioFileReader.h"
#include "platform/AudioOutput.h"
#include "platform/TimeSource.h"
#include "platform/VideoTrackDecoder.h"
#include "render/FrameLayers.h"
#include "render/MediaPlayer.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace rendivo {

class CompositionFrameReader;
class ImageRenderContext;
class TutorialCompositor;

class CompositionPlayer final : public QObject, public MediaPlayer {
public:
    struct Dependencies {
        std::unique_ptr<AudioOutput> audioOutput;  // none plays silently
        std::shared_ptr<const AudioFileReader> audioReader;
        VideoTrackDecoderFactory decoders;
        std::function<std::unique_ptr<FrameLayers>()> layers;  // none draws every standard layer
        // The clock while no sound leads and the ticks; none is the system's.
        std::shared_ptr<TimeSource> time;
    };

    // How long the clock waits for the sound to begin before it goes on
    // without it (a sound server that stopped answering).
    static constexpr std::int64_t kSoundStartTimeoutNs = 500'000'000;

    // The Linux defaults: PulseAudio, FFmpeg decoders, the standard layers.
    static Dependencies defaultDependencies();

    explicit CompositionPlayer(Dependencies dependencies, QObject* parent = nullptr);
    ~CompositionPlayer() override;

    void replaceCurrentItem(std::optional<PlayerItem> item) override;
    bool hasCurrentItem() const override { return m_item.has_value(); }
    void setVideoComposition(std::shared_ptr<const VideoComposition> videoComposition) override;
    void setAudioMix(std::optional<AudioMix> mix) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override { return m_playing; }
    double currentTime() const override;
    void seek(double seconds, double toleranceBefore, double toleranceAfter, SeekCompletion completion) override;
    ObserverToken addPeriodicTimeObserver(double intervalSeconds, TimeObserver observer) override;
    void removeTimeObserver(ObserverToken token) override;
    ObserverToken addEndObserver(EndObserver observer) override;
    void removeEndObserver(ObserverToken token) override;
    void setFrameSink(FrameSink sink) override { m_sink = std::move(sink); }

    // Whether the clock follows the sound output (false without a sound server).
    bool playsSound() const;

private:
    class AudioFeeder;
    class FrameRequest;
    struct TimeObserverEntry {
        double interval = 1.0 / 30;
        TimeObserver observer;
        std::int64_t lastIndex = -1;
    };
    struct PendingSeek {
        std::uint64_t generation = 0;
        double time = 0;
        double tolerance = 0;
        SeekCompletion completion;
    };

    void newGeneration();
    void supersedeSeeks();
    double duration() const;
    double frameDuration() const;
    std::int64_t frameIndex(double seconds) const;
    double clockNow();
    void restartClock(double from);
    void followMonotonicClock(double from);
    void drawSeekFrame(double target, double tolerance);
    void tick();
    void requestAhead(double now);
    void requestFrame(double seconds, double tolerance, std::int64_t key);
    void frameArrived(std::uint64_t generation, std::int64_t key, const QImage& frame);
    void deliverReady(double now);
    void notifyTime(double now, bool jump);
    void reachEnd();

    Dependencies m_deps;
    std::unique_ptr<TutorialCompositor> m_compositor;
    std::unique_ptr<AudioFeeder> m_feeder;
    std::unique_ptr<TimeSource::Timer> m_timer;

    std::optional<PlayerItem> m_item;
    std::shared_ptr<CompositionFrameReader> m_reader;  // used on the compositor's thread only
    std::shared_ptr<std::atomic<std::uint64_t>> m_generation;
    std::shared_ptr<ImageRenderContext> m_buffers;  // handed out on the compositor's thread
    QSize m_bufferSize;

    bool m_playing = false;
    bool m_endReported = false;
    double m_time = 0;          // the clock while paused; the last reading while playing
    double m_clockBase = 0;     // player time at the clock's anchor
    bool m_audioClock = false;  // the anchor is the output's position (else the time source)
    std::uint64_t m_soundEpoch = 0;  // the feeder's start the audio clock follows
    std::int64_t m_anchorNs = 0;     // the time source's time at the anchor

    static constexpr std::int64_t kSeekKey = -1;
    std::int64_t m_nextRequest = 0;
    std::set<std::int64_t> m_inFlight;
    std::map<std::int64_t, QImage> m_ready;
    std::int64_t m_lastDelivered = -1;
    std::vector<PendingSeek> m_seeks;

    ObserverToken m_nextToken = 1;
    std::map<ObserverToken, TimeObserverEntry> m_timeObservers;
    std::map<ObserverToken, EndObserver> m_endObservers;
    FrameSink m_sink;
};

}  // namespace rendivo
