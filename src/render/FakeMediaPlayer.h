#pragma once

#include "render/MediaPlayer.h"

#include <map>
#include <vector>

namespace rendivo {

// A player for tests of the editor: it records the item, play and pause, and
// every seek with its tolerances; it completes seeks at once or when told,
// and delivers ticks, frames and the end of the item when told.
class FakeMediaPlayer final : public MediaPlayer {
public:
    struct Seek {
        double time = 0;
        double toleranceBefore = 0;
        double toleranceAfter = 0;
        bool operator==(const Seek&) const = default;
    };

    void replaceCurrentItem(std::optional<PlayerItem> item) override;
    bool hasCurrentItem() const override { return m_item.has_value(); }
    void setVideoComposition(std::shared_ptr<const VideoComposition> videoComposition) override;
    void setAudioMix(std::optional<AudioMix> mix) override;
    void play() override { m_playing = true; }
    void pause() override { m_playing = false; }
    bool isPlaying() const override { return m_playing; }
    double currentTime() const override { return m_time; }
    void seek(double seconds, double toleranceBefore, double toleranceAfter, SeekCompletion completion) override;
    ObserverToken addPeriodicTimeObserver(double intervalSeconds, TimeObserver observer) override;
    void removeTimeObserver(ObserverToken token) override { m_timeObservers.erase(token); }
    ObserverToken addEndObserver(EndObserver observer) override;
    void removeEndObserver(ObserverToken token) override { m_endObservers.erase(token); }
    void setFrameSink(FrameSink sink) override { m_sink = std::move(sink); }

    // Seeks complete at once (the default) or wait for completeSeeks.
    void setCompletesSeeksAtOnce(bool atOnce) { m_completesAtOnce = atOnce; }
    // Completes the waiting seeks in order; the player time becomes the last one's.
    void completeSeeks(bool finished = true);

    // The player time becomes `seconds` and every time observer is told.
    void emitTick(double seconds);
    // Pauses and tells the end observers.
    void emitEnd();
    void emitFrame(const QImage& frame, double seconds);

    const std::vector<Seek>& seeks() const { return m_seeks; }
    std::size_t pendingSeekCount() const { return m_pending.size(); }
    const std::optional<PlayerItem>& item() const { return m_item; }
    int itemReplacements() const { return m_replacements; }
    std::size_t timeObserverCount() const { return m_timeObservers.size(); }
    std::size_t endObserverCount() const { return m_endObservers.size(); }

private:
    std::optional<PlayerItem> m_item;
    int m_replacements = 0;
    bool m_playing = false;
    double m_time = 0;
    bool m_completesAtOnce = true;
    std::vector<Seek> m_seeks;
    std::vector<std::pair<double, SeekCompletion>> m_pending;
    ObserverToken m_nextToken = 1;
    std::map<ObserverToken, TimeObserver> m_timeObservers;
    std::map<ObserverToken, EndObserver> m_endObservers;
    FrameSink m_sink;
};

}  // namespace rendivo
