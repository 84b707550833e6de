#pragma once

#include "platform/TrackProbe.h"

#include <atomic>

namespace rendivo::test {

// Passes every probe on to another probe and counts them: how often a
// cache or a builder reached the files.
class CountingTrackProbe final : public TrackProbe {
public:
    explicit CountingTrackProbe(const TrackProbe& inner) : m_inner(inner) {}

    std::optional<ProbedTrack> probe(const QString& path, MediaType type) const override {
        ++m_calls;
        return m_inner.probe(path, type);
    }
    int calls() const { return m_calls; }

private:
    const TrackProbe& m_inner;
    mutable std::atomic<int> m_calls{0};
};

}  // namespace rendivo::test
