/*
 * Pools the picture buffers of ImageRenderContext: a buffer is reused when the pool holds its only
 * reference, otherwise a new one is allocated and kept while the pool has room.
 */
#include "render/VideoCompositionRequest.h"

#include <new>

namespace rendivo {

std::optional<QImage> ImageRenderContext::newPixelBuffer() {
    if (m_size.isEmpty())
        return std::nullopt;
    // Four bytes per 32-bit pixel, e.g. 7680 for a width of 1920.
    const qsizetype stride = qsizetype(m_size.width()) * 4;
    Buffer buffer;
    // Only this thread hands buffers out, so one held by the pool alone stays free.
    for (const Buffer& pooled : m_pool) {
        if (pooled.use_count() == 1) {
            buffer = pooled;
            break;
        }
    }
    if (!buffer) {
        try {
            buffer = std::make_shared<std::vector<uchar>>(static_cast<std::size_t>(stride * m_size.height()));
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
        // With a capacity of 0 nothing is kept and every call allocates.
        if (static_cast<int>(m_pool.size()) < m_capacity)
            m_pool.push_back(buffer);
    }
    // The QImage owns a heap copy of the pointer, deleted by its cleanup, so the pooled storage
    // counts as busy until every copy of the picture is released.
    auto* owner = new Buffer(buffer);
    return QImage(
        buffer->data(), m_size.width(), m_size.height(), stride, QImage::Format_ARGB32_Premultiplied,
        [](void* p) { delete static_cast<Buffer*>(p); }, owner);
}

std::optional<Yuv420Frame> ImageRenderContext::newPlanarBuffer() {
    if (m_planar == Planar::no || m_size.isEmpty())
        return std::nullopt;
    for (const Yuv420Frame& pooled : m_planarPool) {
        if (pooled.storage.use_count() == 1)
            return pooled;
    }
    try {
        Yuv420Frame frame = Yuv420Frame::allocate(m_size.width(), m_size.height());
        if (static_cast<int>(m_planarPool.size()) < m_capacity)
            m_planarPool.push_back(frame);
        return frame;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace rendivo
