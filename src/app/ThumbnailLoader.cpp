#include "app/ThumbnailLoader.h"

#include "storage/ImageDecoding.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace rendivo {

ThumbnailLoader::ThumbnailLoader(double largestSide, QObject* parent)
    : QObject(parent), m_largestSide(largestSide), m_cache(int(kCacheBudgetBytes / 1024)) {
    // Two decoders keep the screen filling quickly without taking every core from a take.
    m_pool.setMaxThreadCount(2);
}

ThumbnailLoader::~ThumbnailLoader() { m_pool.waitForDone(); }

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
    if (const auto it = m_loading.constFind(path); it != m_loading.constEnd() && *it == version)
        return {};
    m_loading.insert(path, version);
    const double largestSide = m_largestSide;
    QFuture<QImage> decoded = QtConcurrent::run(&m_pool, [path, version, largestSide] {
        // Only files the library itself would take are read at all.
        if (version.size <= 0 || version.size > ImageDecoding::kMaximumFileSize)
            return QImage();
        return ImageDecoding::decodeBounded(path, ImageDecoding::kBoardPixelBudget, largestSide).value_or(QImage());
    });
    decoded.then(this, [this, path, version](const QImage& image) { finish(path, version, image); });
    return {};
}

void ThumbnailLoader::finish(const QString& path, const Version& version, const QImage& image) {
    if (m_loading.value(path) == version)
        m_loading.remove(path);
    const qint64 bytes = std::max<qint64>(image.sizeInBytes(), 1024);
    m_cache.insert(path, new Slot{version, image}, int(bytes / 1024));
    emit loaded(path);
}

void ThumbnailLoader::waitForLoads() {
    m_pool.waitForDone();
    // The results arrive as queued continuations on this thread.
    while (!m_loading.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace rendivo

#include "moc_ThumbnailLoader.cpp"
