/*
 * Keeps decoded whiteboard images keyed by local path, with one mutex guarding the table and the
 * byte count. image() looks the path up under the lock, decodes outside it, and stores the result
 * through store(). store() keeps m_bytes equal to the sum of the held images and calls
 * dropStaleImages() only after storing an image. Failures are stored as entries without an image,
 * together with the file version they failed at.
 */
#include "whiteboard/WhiteboardImageCache.h"

#include "storage/ImageDecoding.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <vector>

namespace rendivo {

WhiteboardImageCache& WhiteboardImageCache::shared() {
    // A function-local static, made on the first call; C++ makes its initialisation thread-safe.
    static WhiteboardImageCache cache;
    return cache;
}

WhiteboardImageCache::WhiteboardImageCache(Decode decode, MonotonicNs nowNs)
    : m_decode(std::move(decode)), m_nowNs(std::move(nowNs)) {}

WhiteboardImageCache::Decode WhiteboardImageCache::boardDecode() {
    return [](const QString& path) {
        return ImageDecoding::decodeBounded(path, ImageDecoding::kBoardPixelBudget, ImageDecoding::kBoardLargestSide);
    };
}

WhiteboardImageCache::MonotonicNs WhiteboardImageCache::steadyNowNs() {
    return [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

std::optional<QImage> WhiteboardImageCache::image(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    std::optional<FileVersion> failed;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(path);
        if (found != m_entries.end()) {
            if (found->image) {
                // A hit refreshes the time, so images still being drawn are not dropped.
                found->lastAskedNs = m_nowNs();
                return found->image;
            }
            failed = found->failedVersion;
        }
    }
    // Taken before decoding, so that a file replaced meanwhile is tried again.
    const FileVersion version = versionOf(path);
    if (failed && *failed == version)
        return std::nullopt;

    std::optional<QImage> decoded = m_decode(path);
    // A null image counts as a failure, so it is stored without an image and adds nothing to the
    // byte count.
    if (decoded && decoded->isNull())
        decoded.reset();

    std::lock_guard lock(m_mutex);
    store(path, Entry{decoded, version, m_nowNs()});
    return decoded;
}

void WhiteboardImageCache::prefetch(const QUrl& url) {
    QThreadPool::globalInstance()->start([this, url] { image(url); });
}

WhiteboardImageCache::FileVersion WhiteboardImageCache::versionOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return FileVersion{true, info.lastModified(), info.size()};
}

std::int64_t WhiteboardImageCache::bytesOf(const QImage& image) {
    // Four bytes a pixel, computed in 64 bits. E.g. 4096×4096 gives 67,108,864 bytes, so eight
    // such images fill the 512 MiB budget.
    return std::int64_t{image.width()} * image.height() * 4;
}

void WhiteboardImageCache::store(const QString& path, Entry entry) {
    const auto previous = m_entries.constFind(path);
    // A replaced entry's old image is taken out of the count first, so two threads storing the
    // same path leave it counted only once.
    if (previous != m_entries.cend() && previous->image)
        m_bytes -= bytesOf(*previous->image);
    const bool holdsImage = entry.image.has_value();
    if (holdsImage)
        m_bytes += bytesOf(*entry.image);
    const std::int64_t nowNs = entry.lastAskedNs;
    m_entries.insert(path, std::move(entry));
    if (holdsImage)
        dropStaleImages(nowNs);
}

void WhiteboardImageCache::dropStaleImages(std::int64_t nowNs) {
    if (m_bytes <= kByteBudget)
        return;
    struct Candidate {
        std::int64_t lastAskedNs;
        QString path;
    };
    std::vector<Candidate> stale;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // Only images last asked for at least kRecentNs ago are candidates, dropped oldest first.
        // When every image is recent, the total may stay over the budget.
        if (it->image && nowNs - it->lastAskedNs >= kRecentNs)
            stale.push_back({it->lastAskedNs, it.key()});
    }
    std::sort(stale.begin(), stale.end(),
              [](const Candidate& a, const Candidate& b) { return a.lastAskedNs < b.lastAskedNs; });
    for (const Candidate& candidate : stale) {
        if (m_bytes <= kByteBudget)
            break;
        m_bytes -= bytesOf(*m_entries.value(candidate.path).image);
        m_entries.remove(candidate.path);
    }
}

}  // namespace rendivo
