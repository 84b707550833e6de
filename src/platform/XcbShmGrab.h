#pragma once

// Internal to src/platform (and its tests): the frame buffers a screen
// stream reads pictures into, and the read itself.
//
// The buffers are shared with the X server (MIT-SHM) so that a picture
// arrives in one request without passing through the socket, or are plain
// memory when the server has no MIT-SHM or refuses a segment. The pool is
// created on the thread that sets a stream up; acquire and release may be
// called from any thread (a delivered frame releases its buffer wherever its
// last copy dies), and a pool outlives its stream and the connection while
// frames are out. Failing to make a segment throws; a read that the server
// refuses answers false, and the caller tells why.
//
// A segment's pages are made and mapped when first written, on each side:
// a fault per 4 KiB page, which for a 1080p buffer costs tens of
// milliseconds on a virtual machine. Left to the capture, the server's
// faults held the first reads of a take 50 to 150 ms each, and frame times
// were lost. So a new segment is written here once by us, and ScreenGrab
// has the server read into each before the first frame.

#include "platform/MediaSample.h"
#include "platform/XcbConnection.h"

#include <QRect>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace rendivo::xcb {

class FrameBufferPool {
public:
    struct Buffer {
        uint8_t* data = nullptr;
        int shmID = -1;
        uint32_t segment = 0;  // XCB shm segment, 0 without MIT-SHM
        bool busy = false;
    };

    FrameBufferPool() = default;
    FrameBufferPool(const FrameBufferPool&) = delete;
    FrameBufferPool& operator=(const FrameBufferPool&) = delete;
    ~FrameBufferPool();

    // Makes `count` buffers of `bytes`; attaches them to the server when
    // `shm`. Throws x11Error when a segment cannot be made or attached.
    void create(Connection& c, int count, std::size_t bytes, bool shm);

    // The index of a buffer now marked busy, or -1 when all are.
    int acquire();
    void release(int index);
    int freeCount();
    const Buffer& at(int index) const { return m_buffers[std::size_t(index)]; }

private:
    std::mutex m_mutex;
    std::vector<Buffer> m_buffers;
};

// `count` buffers of `bytes`, shared with the server when `shm` and the
// server accepts them; otherwise plain ones, with `shm` turned false and a
// warning logged. Throws when not even plain buffers can be had.
std::shared_ptr<FrameBufferPool> createFrameBuffers(Connection& c, int count, std::size_t bytes, bool& shm);

// Reads `rect` of `drawable` into `buffer` as 32-bit Z-pixmap rows: one
// MIT-SHM request when `shm`, else a GetImage reply copied in. Answers the
// host time the server's answer arrived: the server took the picture after
// the request and before that answer, and only that end is never earlier
// than the picture (a busy server, or one another client holds grabbed,
// takes it late). None when the server answered with an error (a drawable
// gone, a rectangle outside it).
std::optional<HostTimeNs> readImage(Connection& c, bool shm, xcb_drawable_t drawable, const QRect& rect,
                                    const FrameBufferPool::Buffer& buffer);

// A depth-24 picture leaves the fourth byte of each pixel undefined: sets it opaque.
void makeOpaque(uint8_t* data, std::size_t pixels);

}  // namespace rendivo::xcb
