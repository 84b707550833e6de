/*
 * Answers detections from a recorded landmark sequence; the counters, pending failures and the
 * in-order cursor change together under one mutex, while the delay and the scripted failure come
 * after it is released, so a slow detection does not hold up the others.
 */
#include "platform/ScriptedHandPoseDetector.h"

#include <stdexcept>
#include <thread>

namespace rendivo {

ScriptedHandPoseDetector::ScriptedHandPoseDetector(HandLandmarkSequence sequence, Replay replay)
    : m_sequence(std::move(sequence)), m_replay(replay) {}

void ScriptedHandPoseDetector::setAnalysisDelay(std::chrono::milliseconds delay) {
    std::lock_guard hold(m_mutex);
    m_delay = delay;
}

void ScriptedHandPoseDetector::failNextDetections(int count) {
    std::lock_guard hold(m_mutex);
    m_pendingFailures = count;
}

int ScriptedHandPoseDetector::detectionCount() const {
    std::lock_guard hold(m_mutex);
    return m_detections;
}

HandJoints ScriptedHandPoseDetector::detect(const VideoFrame& frame) {
    std::chrono::milliseconds delay;
    bool fails = false;
    const HandLandmarkEntry* entry = nullptr;
    {
        std::lock_guard hold(m_mutex);
        ++m_detections;
        delay = m_delay;
        if (m_pendingFailures > 0) {
            --m_pendingFailures;
            fails = true;
        }
        if (m_replay == Replay::inOrder) {
            if (m_nextEntry < m_sequence.entries.size())
                entry = &m_sequence.entries[m_nextEntry];
            // Advances even past the end, so every later detection answers no hand.
            ++m_nextEntry;
        } else {
            // Picks the latest entry at or before the frame time; of equal times, the later one in
            // the list. Entries at 0.0, 0.5 and 1.0 with a frame at 0.7 s give the 0.5 entry.
            const double seconds = static_cast<double>(frame.presentationTimeNs) / kNanosecondsPerSecond;
            for (const HandLandmarkEntry& candidate : m_sequence.entries)
                if (candidate.t <= seconds && (!entry || candidate.t >= entry->t))
                    entry = &candidate;
        }
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    if (fails)
        throw std::runtime_error("scripted hand-pose detection failure");
    // m_sequence is const, so `entry` still points into it after the lock is released.
    return entry ? entry->joints : HandJoints{};
}

}  // namespace rendivo
