#include "app/ThumbnailLoader.h"

#include "platform/EncoderThreads.h"
#include "storage/ImageDecoding.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace rendivo {

namespace {

// Two decoders for all the program's grids keep a screen filling quickly
// without taking every core from a take. The pool outlives every loader, so
// that none of them waits for a decode it no longer wants.
//
// They decode at a lower priority than the rest of the program: on a
// machine of two cores, two of them would otherwise take half the GUI
// thread's time while a window shows its thumbnails.
constexpr int kDecoderNiceIncrement = 10;

struct SizedPool : QThreadPool {
    explicit SizedPool(int threads) { setMaxThreadCount(threads); }
};

QThreadPool& decodePool() {
    static SizedPool pool(2);
    return pool;
}

// A vector image (SVG, PDF) is drawn by Qt's painter or poppler, which may
// hand large fills and conversions to the toolkit's shared thread pool; a
// thread of lowered priority doing that would make the pool's new threads
// at its priority for good, and the windows' painting waits on that pool.
// So vector images are drawn at the normal priority, on a thread of their
// own; bitmaps never touch the shared pool (ImageDecoding.h).
QThreadPool& drawPool() {
    static SizedPool pool(1);
    return pool;
}

bool isVectorFile(const QString& path) {
    const auto type = ImageDecoding::supportedTypeForFileName(path);
    return type && (*type == ImageDecoding::ImageType::svg || *type == ImageDecoding::ImageType::pdf);
}

enum class LoadState { waiting, decoding, cancelled };

}  // namespace

struct ThumbnailLoader::Load {
    explicit Load(Version v) : version(std::move(v)) {}
    const Version version;
    std::atomic<LoadState> state{LoadState::waiting};
};

ThumbnailLoader::ThumbnailLoader(double largestSide, QObject* parent)
    : QObject(parent), m_largestSide(largestSide), m_cache(int(kCacheBudgetBytes / 1024)) {}

ThumbnailLoader::~ThumbnailLoader() {
    for (const std::shared_ptr<Load>& load : std::as_const(m_loading)) {
        LoadState waiting = LoadState::waiting;
        load->state.compare_exchange_strong(waiting, LoadState::cancelled);
    }
}

ThumbnailLoader::Version ThumbnailLoader::versionOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified(), info.size()};
}

QImage ThumbnailLoader::image(const QString& path) {
    const Version version = versionOf(path);
    if (version.size < 0)
        return {};
    if (const Slot* slot = m_cache.object(path); slot && slot->version == version)
        return slot->image;
    if (const auto it = m_loading.constFind(path); it != m_loading.constEnd() && (*it)->version == version)
        return {};
    auto load = std::make_shared<Load>(version);
    m_loading.insert(path, load);
    const bool vector = isVectorFile(path);
    QThreadPool& pool = vector ? drawPool() : decodePool();
    pool.start([load, path, vector, largestSide = m_largestSide, loader = QPointer<ThumbnailLoader>(this)] {
        LoadState waiting = LoadState::waiting;
        if (!load->state.compare_exchange_strong(waiting, LoadState::decoding))
            return;  // given up before its turn
        if (!vector) {
            thread_local const bool lowered = [] {
                lowerOwnPriority(kDecoderNiceIncrement);
                return true;
            }();
            Q_UNUSED(lowered);
        }
        QImage image;
        // Only files the library itself would take are read at all.
        const qint64 size = load->version.size;
        if (size > 0 && size <= ImageDecoding::kMaximumFileSize)
            image = ImageDecoding::decodeBounded(path, ImageDecoding::kBoardPixelBudget, largestSide)
                        .value_or(QImage());
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [loader, path, load, image] {
                if (loader)
                    loader->finish(path, load, image);
            },
            Qt::QueuedConnection);
    });
    return {};
}

void ThumbnailLoader::cancel(const QString& path) {
    const auto it = m_loading.constFind(path);
    if (it == m_loading.constEnd())
        return;
    LoadState waiting = LoadState::waiting;
    if ((*it)->state.compare_exchange_strong(waiting, LoadState::cancelled))
        m_loading.remove(path);
}

void ThumbnailLoader::finish(const QString& path, const std::shared_ptr<Load>& load, const QImage& image) {
    if (m_loading.value(path) == load)
        m_loading.remove(path);
    const qint64 bytes = std::max<qint64>(image.sizeInBytes(), 1024);
    m_cache.insert(path, new Slot{load->version, image}, int(bytes / 1024));
    emit loaded(path);
}

void ThumbnailLoader::waitForLoads() {
    // Every load still listed delivers its result as an event of this thread.
    while (!m_loading.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace rendivo

#include "moc_ThumbnailLoader.cpp"
