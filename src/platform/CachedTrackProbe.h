#pragma once

#include "platform/TrackProbe.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <mutex>

namespace rendivo {

// Keeps every answer of another probe per path, media type and file stamp
// (size and modification time, to the nanosecond), so that a file is probed
// again only after it changed. Answers that a file does not load are kept
// too. A file whose stamp cannot be read is probed each time and not kept.
// Thread-safe; the inner probe may run on several threads at once (two
// first probes of one file may both reach it).
class CachedTrackProbe final : public TrackProbe {
public:
    // `inner` must outlive the cache.
    explicit CachedTrackProbe(const TrackProbe& inner);

    std::optional<ProbedTrack> probe(const QString& path, MediaType type) const override;

private:
    struct Stamp {
        std::int64_t size = -1;
        std::int64_t modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        std::optional<ProbedTrack> track;
    };

    const TrackProbe& m_inner;
    mutable std::mutex m_mutex;
    mutable QHash<QString, Entry> m_entries;
};

}  // namespace rendivo
