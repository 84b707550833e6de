/*
 * Answers from a table keyed by media type and path while the file's size and nanosecond
 * modification time still match the stored stamp; otherwise asks the inner probe and stores its
 * answer over any older entry.
 */
#include "platform/CachedTrackProbe.h"

#include <QFile>

#include <sys/stat.h>

namespace rendivo {

CachedTrackProbe::CachedTrackProbe(const TrackProbe& inner) : m_inner(inner) {}

std::optional<ProbedTrack> CachedTrackProbe::probe(const QString& path, MediaType type) const {
    struct stat info {};
    // When the file cannot be stat'ed, the table is neither read nor written.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return m_inner.probe(path, type);
    const Stamp stamp{static_cast<std::int64_t>(info.st_size),
                      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    // The prefix keeps the video and audio answers for one path apart.
    const QString key = (type == MediaType::video ? QStringLiteral("v:") : QStringLiteral("a:")) + path;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.constFind(key);
        if (it != m_entries.constEnd() && it->stamp == stamp)
            return it->track;
    }
    // Probed outside the lock: one slow file must not hold up the others.
    std::optional<ProbedTrack> track = m_inner.probe(path, type);
    std::lock_guard lock(m_mutex);
    m_entries.insert(key, Entry{stamp, track});
    return track;
}

}  // namespace rendivo
