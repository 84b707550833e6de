#pragma once

// The editor's player: one current item (a composition with its video
// composition and audio mix) that it plays, pauses and seeks. Everything is
// called and every callback is delivered on the GUI thread.

#include "render/AudioMix.h"
#include "render/Composition.h"
#include "render/VideoComposition.h"

#include <QImage>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace rendivo {

struct PlayerItem {
    std::shared_ptr<const Composition> composition;
    std::shared_ptr<const VideoComposition> videoComposition;  // none draws no frames
    std::optional<AudioMix> audioMix;                          // none plays every track at 1.0
};

class MediaPlayer {
public:
    using ObserverToken = int;
    using TimeObserver = std::function<void(double playerSeconds)>;
    using EndObserver = std::function<void()>;
    // Whether the seek reached its time (false when a later seek or a new
    // item replaced it).
    using SeekCompletion = std::function<void(bool finished)>;
    // A drawn frame and the player time it shows.
    using FrameSink = std::function<void(const QImage& frame, double playerSeconds)>;

    virtual ~MediaPlayer() = default;

    // Replaces the item (none clears it: no more frames or sound); the new
    // one starts paused at 0.
    virtual void replaceCurrentItem(std::optional<PlayerItem> item) = 0;
    virtual bool hasCurrentItem() const = 0;
    // On the live item; frames drawn from now on use it.
    virtual void setVideoComposition(std::shared_ptr<const VideoComposition> videoComposition) = 0;
    virtual void setAudioMix(std::optional<AudioMix> mix) = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    // Seconds of the item (output time).
    virtual double currentTime() const = 0;

    // Moves to `seconds` (clamped to the item); a frame anywhere within the
    // tolerances may stand for it. The completion comes after the frame at
    // the new time reached the frame sink.
    virtual void seek(double seconds, double toleranceBefore, double toleranceAfter, SeekCompletion completion) = 0;

    // Called every `intervalSeconds` of player time while playing, with the
    // multiple of the interval reached, and on jumps such as a seek.
    virtual ObserverToken addPeriodicTimeObserver(double intervalSeconds, TimeObserver observer) = 0;
    virtual void removeTimeObserver(ObserverToken token) = 0;
    // Called once when playing reaches the item's end (the player pauses there).
    virtual ObserverToken addEndObserver(EndObserver observer) = 0;
    virtual void removeEndObserver(ObserverToken token) = 0;

    virtual void setFrameSink(FrameSink sink) = 0;

    // The seek as a coroutine; resumes on the GUI thread with the seek's
    // `finished`. Must not outlive the player.
    QCoro::Task<bool> seekTo(double seconds, double toleranceBefore = 0, double toleranceAfter = 0);
};

}  // namespace rendivo
