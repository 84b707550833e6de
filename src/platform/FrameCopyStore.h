#pragma once

// Internal to src/platform (and its tests): memory for the frames a screen
// stream copies out of its buffer pool while the consumer holds the pool's
// buffers.
//
// Fresh memory costs its first writer a page fault per page: for a 1080p
// frame 12 to 16 ms on a virtual machine that has handed freed memory back
// to its host, even in 2 MiB pages, and on a loaded one a burst of such
// blocks held the stream's thread for 80 to 120 ms. So `spare` blocks are
// made and written up front, a block whose frame is done comes back to the
// store while it holds fewer than `spare`, and once the ready blocks run low
// the store's own thread makes and writes the next ones ahead of need (freed
// again when they come back beyond `spare`). Only a burst that outruns it
// makes a block on the taking thread. At most `limit` blocks are out at once.
//
// take may be called from one thread while blocks come back on others; the
// store lives until its last block has come back, and its thread ends with it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rendivo {

class FrameCopyStore : public std::enable_shared_from_this<FrameCopyStore> {
public:
    // Makes the spare blocks; throws std::bad_alloc when they cannot be had.
    static std::shared_ptr<FrameCopyStore> create(std::size_t bytes, int spare, int limit);
    ~FrameCopyStore();

    // A block of `bytes` for one frame's copy, given back to the store when
    // its last holder lets it go; null when `limit` blocks are out or no
    // memory is left.
    std::shared_ptr<uint8_t> take();

    int outstanding() const;
    int spareCount() const;
    // Blocks made beyond the spare ones, ahead or on the spot.
    int64_t blocksMadeOnDemand() const;
    // Of them, those made by take, on the taking thread.
    int64_t blocksMadeOnTheSpot() const;

private:
    struct FreeBlock {
        void operator()(uint8_t* data) const;
    };
    using Block = std::unique_ptr<uint8_t, FreeBlock>;

    FrameCopyStore(std::size_t bytes, int spare, int limit) : m_bytes(bytes), m_spare(spare), m_limit(limit) {}
    static Block makeBlock(std::size_t bytes);
    void giveBack(uint8_t* block);
    // With the lock held: has the store's thread make a block if fewer
    // than needed are ready or on the way.
    void makeAheadLocked();
    void makeBlocks();

    const std::size_t m_bytes;
    const int m_spare;
    const int m_limit;
    mutable std::mutex m_mutex;
    std::vector<Block> m_free;
    int m_outstanding = 0;
    int m_toMake = 0;  // asked of the store's thread, not yet made
    int64_t m_madeOnDemand = 0;
    int64_t m_madeOnTheSpot = 0;
    bool m_stopping = false;
    std::condition_variable m_wake;
    std::thread m_maker;  // started on the first need
};

}  // namespace rendivo
