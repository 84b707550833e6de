#include "render/VideoCompositionRequest.h"

#include <new>

namespace rendivo {

std::optional<QImage> ImageRenderContext::newPixelBuffer() {
    if (m_size.isEmpty())
        return std::nullopt;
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
        if (static_cast<int>(m_pool.size()) < m_capacity)
            m_pool.push_back(buffer);
    }
    auto* owner = new Buffer(buffer);
    return QImage(
        buffer->data(), m_size.width(), m_size.height(), stride, QImage::Format_ARGB32_Premultiplied,
        [](void* p) { delete static_cast<Buffer*>(p); }, owner);
}

}  // namespace rendivo
