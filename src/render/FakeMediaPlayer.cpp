/*
 * Stands in for a media player in tests. It keeps the current item and the play state and logs
 * each seek. It queues seek completions until completeSeeks runs, or runs them at once. It hands
 * out observer tokens from one counter shared by time and end observers, and the emit methods then
 * drive those observers and the frame sink by hand.
 */
#include "render/FakeMediaPlayer.h"

namespace rendivo {

// A replacement counts even when there is no item; it also stops playback and puts the time back
// to 0.
void FakeMediaPlayer::replaceCurrentItem(std::optional<PlayerItem> item) {
    m_item = std::move(item);
    ++m_replacements;
    m_playing = false;
    m_time = 0;
}

void FakeMediaPlayer::setVideoComposition(std::shared_ptr<const VideoComposition> videoComposition) {
    if (m_item)
        m_item->videoComposition = std::move(videoComposition);
}

void FakeMediaPlayer::setAudioMix(std::optional<AudioMix> mix) {
    if (m_item)
        m_item->audioMix = std::move(mix);
}

void FakeMediaPlayer::seek(double seconds, double toleranceBefore, double toleranceAfter,
                           SeekCompletion completion) {
    m_seeks.push_back({seconds, toleranceBefore, toleranceAfter});
    m_pending.emplace_back(seconds, std::move(completion));
    if (m_completesAtOnce)
        completeSeeks();
}

void FakeMediaPlayer::completeSeeks(bool finished) {
    // The queue is moved out first, so a completion that seeks again queues into a fresh list
    // rather than the one being walked.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& [time, completion] : pending) {
        // A seek that did not finish leaves the player time where it was.
        if (finished)
            m_time = time;
        if (completion)
            completion(finished);
    }
}

MediaPlayer::ObserverToken FakeMediaPlayer::addPeriodicTimeObserver(double, TimeObserver observer) {
    const ObserverToken token = m_nextToken++;
    m_timeObservers.emplace(token, std::move(observer));
    return token;
}

MediaPlayer::ObserverToken FakeMediaPlayer::addEndObserver(EndObserver observer) {
    const ObserverToken token = m_nextToken++;
    m_endObservers.emplace(token, std::move(observer));
    return token;
}

void FakeMediaPlayer::emitTick(double seconds) {
    m_time = seconds;
    const auto observers = m_timeObservers;  // an observer may remove itself
    for (const auto& [token, observer] : observers)
        observer(seconds);
}

void FakeMediaPlayer::emitEnd() {
    m_playing = false;
    const auto observers = m_endObservers;
    for (const auto& [token, observer] : observers)
        observer();
}

void FakeMediaPlayer::emitFrame(const QImage& frame, double seconds) {
    if (m_sink)
        m_sink(frame, seconds);
}

}  // namespace rendivo
