/*
 * Makes the frame buffers that pictures are read into and performs the read itself. create() makes
 * each buffer either as a System V segment attached to the server or as zeroed heap memory.
 * createFrameBuffers() tries shared memory first and falls back to an all-plain pool. The mutex
 * guards only the busy flags; data and segment are fixed once create returns, so acquire, release
 * and freeCount can run on any thread. readImage fills a buffer either by having the server write
 * into the segment or by copying a GetImage reply.
 */
#include "platform/XcbShmGrab.h"

#include "model/LogCategories.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace rendivo::xcb {

// A shmID of zero or more marks a mapped segment, and any other value marks heap memory, so each
// buffer is freed the way it was made.
FrameBufferPool::~FrameBufferPool() {
    for (Buffer& b : m_buffers) {
        if (b.shmID >= 0)
            shmdt(b.data);
        else
            std::free(b.data);
    }
}

void FrameBufferPool::create(Connection& c, int count, std::size_t bytes, bool shm) {
    for (int i = 0; i < count; ++i) {
        Buffer b;
        if (shm) {
            b.shmID = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            if (b.shmID < 0)
                throw x11Error(errno, QStringLiteral("Cannot create a shared-memory frame buffer."));
            void* address = shmat(b.shmID, nullptr, 0);
            if (address == reinterpret_cast<void*>(-1)) {
                shmctl(b.shmID, IPC_RMID, nullptr);
                throw x11Error(errno, QStringLiteral("Cannot map a shared-memory frame buffer."));
            }
            b.data = static_cast<uint8_t*>(address);
            // Our side's pages now, not on the first frames (see the header).
            std::memset(b.data, 0, bytes);
            b.segment = xcb_generate_id(c.get());
            // A checked request, so that a refusal comes back here instead of as an error event
            // later on.
            xcb_generic_error_t* error =
                xcb_request_check(c.get(), xcb_shm_attach_checked(c.get(), b.segment, uint32_t(b.shmID), 0));
            // Once the server holds it (or refused it), the segment needs no name.
            shmctl(b.shmID, IPC_RMID, nullptr);
            // Buffers made before the refusal stay in m_buffers and are freed by the destructor.
            if (error) {
                const int code = error->error_code;
                std::free(error);
                shmdt(b.data);
                throw x11Error(code, QStringLiteral("The X server cannot attach a shared-memory buffer."));
            }
        } else {
            // calloc zero-fills, which also touches the pages up front; a plain buffer keeps shmID
            // -1 and segment 0.
            b.data = static_cast<uint8_t*>(std::calloc(1, bytes));
            if (!b.data)
                throw std::bad_alloc();
        }
        m_buffers.push_back(b);
    }
}

// Answers the lowest free index; for example, with buffers 0 and 1 busy and 2 free, it answers 2.
int FrameBufferPool::acquire() {
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_buffers.size(); ++i) {
        if (!m_buffers[i].busy) {
            m_buffers[i].busy = true;
            return int(i);
        }
    }
    return -1;
}

void FrameBufferPool::release(int index) {
    std::lock_guard lock(m_mutex);
    m_buffers[std::size_t(index)].busy = false;
}

int FrameBufferPool::freeCount() {
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_buffers.begin(), m_buffers.end(), [](const Buffer& b) { return !b.busy; }));
}

std::shared_ptr<FrameBufferPool> createFrameBuffers(Connection& c, int count, std::size_t bytes, bool& shm) {
    auto pool = std::make_shared<FrameBufferPool>();
    try {
        pool->create(c, count, bytes, shm);
    } catch (const Error& e) {
        if (!shm)
            throw;
        // Shared memory can be refused (a remote server, small shm limits):
        // plain GetImage replies are slower but work everywhere.
        qCWarning(rendivo::log::capture, "MIT-SHM unavailable (%s); reading frames without shared memory",
                  qUtf8Printable(e.errorDescription()));
        shm = false;
        // A new pool, so that segments made before the failure go away with the old one and no
        // pool mixes shared and plain buffers.
        pool = std::make_shared<FrameBufferPool>();
        pool->create(c, count, bytes, false);
    }
    return pool;
}

std::optional<HostTimeNs> readImage(Connection& c, bool shm, xcb_drawable_t drawable, const QRect& rect,
                                    const FrameBufferPool::Buffer& buffer) {
    xcb_connection_t* x = c.get();
    const int width = rect.width();
    const int height = rect.height();
    if (shm) {
        // The server writes the pixels into the segment at offset 0, so the reply only marks
        // completion; the plane mask ~0u asks for every plane.
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            x,
            xcb_shm_get_image(x, drawable, int16_t(rect.x()), int16_t(rect.y()), uint16_t(width), uint16_t(height),
                              ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, buffer.segment, 0),
            nullptr));
        const HostTimeNs answeredNs = hostTimeNowNs();
        if (!reply)
            return std::nullopt;
        return answeredNs;
    }
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        x,
        xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(rect.x()), int16_t(rect.y()), uint16_t(width),
                      uint16_t(height), ~0u),
        nullptr));
    const HostTimeNs answeredNs = hostTimeNowNs();
    if (!reply)
        return std::nullopt;
    // Copies no more than the reply holds and no more than width*height*4 bytes; a 1920x1080
    // rectangle caps the copy at 8,294,400 bytes.
    const std::size_t bytes =
        std::min<std::size_t>(std::size_t(xcb_get_image_data_length(reply.get())), std::size_t(width) * height * 4);
    std::memcpy(buffer.data, xcb_get_image_data(reply.get()), bytes);
    return answeredNs;
}

// ORs 0xff into the high byte of each 32-bit word and leaves the low three bytes as they are; data
// must hold `pixels` words.
void makeOpaque(uint8_t* data, std::size_t pixels) {
    auto* words = reinterpret_cast<uint32_t*>(data);
    for (std::size_t i = 0; i < pixels; ++i)
        words[i] |= 0xff000000u;
}

}  // namespace rendivo::xcb
