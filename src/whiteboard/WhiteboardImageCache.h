#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace rendivo {

// The decoded images of the whiteboard, shared by the on-screen canvas (GUI
// thread) and the whiteboard recorder (its own thread), so that neither
// decodes an image again while drawing 30 times a second.
//
// Any thread may call it. The mutex guards only the table: decoding runs
// outside it, so one thread draws from the cache while another decodes; two
// threads missing the same file at once both decode it and the later store
// wins.
//
// Bounded: at most kByteBudget of decoded pixels (width × height × 4 each)
// are kept. Storing past that drops the images asked for longest ago, but
// never one asked for within kRecentNs, so a board whose own images exceed
// the budget keeps them all. A failed decode is remembered with the file's
// modification time and size and answered at once (no decode, no second
// log line) until either changes; a missing file stays failed until it
// appears. An image a drawing thread holds stays valid after its entry is
// dropped (QImage shares its pixels).
class WhiteboardImageCache {
public:
    using Decode = std::function<std::optional<QImage>(const QString& path)>;
    using MonotonicNs = std::function<std::int64_t()>;

    static constexpr std::int64_t kByteBudget = std::int64_t{512} * 1024 * 1024;
    static constexpr std::int64_t kRecentNs = std::int64_t{5'000'000'000};

    // The program's one cache, made on first use, with the bounded decoder
    // at the board's budget and the monotonic clock.
    static WhiteboardImageCache& shared();

    // `decode` turns a local file path into an image; `nowNs` is a
    // monotonic clock. Both may be called on any thread.
    explicit WhiteboardImageCache(Decode decode = boardDecode(), MonotonicNs nowNs = steadyNowNs());

    WhiteboardImageCache(const WhiteboardImageCache&) = delete;
    WhiteboardImageCache& operator=(const WhiteboardImageCache&) = delete;

    // The image of the file `url`, decoded at most 4096 pixels on its longer
    // side; none when the file is missing, unreadable, not a local file or
    // over the pixel budget.
    std::optional<QImage> image(const QUrl& url);

    // Decodes `url` on a worker of Qt's global thread pool ahead of need.
    // The cache must outlive the work (the shared one does).
    void prefetch(const QUrl& url);

    static Decode boardDecode();
    static MonotonicNs steadyNowNs();

private:
    // What identifies one version of a file.
    struct FileVersion {
        bool exists = false;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileVersion&) const = default;
    };
    struct Entry {
        std::optional<QImage> image;  // none: the decode of `failedVersion` failed
        FileVersion failedVersion;
        std::int64_t lastAskedNs = 0;
    };

    static FileVersion versionOf(const QString& path);
    static std::int64_t bytesOf(const QImage& image);
    void store(const QString& path, Entry entry);  // with m_mutex held
    void dropStaleImages(std::int64_t nowNs);     // with m_mutex held

    const Decode m_decode;
    const MonotonicNs m_nowNs;
    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    std::int64_t m_bytes = 0;
};

}  // namespace rendivo
