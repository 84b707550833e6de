#pragma once

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

namespace rendivo {

// Thumbnails of image files for the screens' grids, decoded off the GUI
// thread through the bounded decoding (its file-size and pixel limits) and
// kept per file and modification time, so that painting never reads a file
// and a file that changes is read again. A file larger than the limit, one
// over the pixel budget or one that does not decode gives no image, and the
// caller shows its placeholder.
//
// Lives on the GUI thread; bitmaps decode on a small pool of low priority
// that every loader of the program shares (vector images are drawn on a
// thread of normal priority: the toolkit's painter may spread its work over
// the shared pool the windows paint with), and their results are taken
// over on the GUI thread only while the loader exists. A load given up
// before its decode began costs nothing; the GUI thread never waits for a
// decode, not even when the loader goes. Decoded images are kept within a
// memory budget, least recently used first out; a file whose image was
// dropped is decoded again when asked for.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // `largestSide` bounds the longer side of the images, in pixels.
    explicit ThumbnailLoader(double largestSide, QObject* parent = nullptr);
    // Gives up the loads not begun; those under way end unseen.
    ~ThumbnailLoader() override;

    static constexpr qint64 kCacheBudgetBytes = 96LL * 1024 * 1024;

    // The image of the file as it is now, or a null image while it loads or
    // when it gives none. Starts one load for a version not yet asked for.
    QImage image(const QString& path);
    // Whether a load of the file is running or waiting for its turn.
    bool isLoading(const QString& path) const { return m_loading.contains(path); }
    // Gives up the file's load unless its decode has begun (one under way
    // still keeps its image): for a cell that goes away.
    void cancel(const QString& path);
    // Ends once every load still wanted has delivered its image.
    void waitForLoads();

signals:
    // A load ended, with or without an image; ask image() again.
    void loaded(const QString& path);

private:
    struct Version {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Version&) const = default;
    };
    struct Slot {
        Version version;
        QImage image;  // null when the file gives none
    };
    struct Load;  // shared with its decode on the pool
    static Version versionOf(const QString& path);
    void finish(const QString& path, const std::shared_ptr<Load>& load, const QImage& image);

    double m_largestSide;
    QCache<QString, Slot> m_cache;  // cost in KiB
    QHash<QString, std::shared_ptr<Load>> m_loading;
};

}  // namespace rendivo
