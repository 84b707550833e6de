#pragma once

// Internal to src/platform (and its tests): memory for the frames a screen
// stream copies out of its buffer pool while the consumer holds the pool's
// buffers.
//
// Fresh memory costs its first writer a page fault per 4 KiB page: for a
// 1080p frame up to 35 ms on a virtual machine, on the stream's thread,
// where it made ticks late. So `spare` blocks are made and written up
// front, a block whose frame is done comes back to the store while it holds
// fewer than `spare`, and only a burst beyond them makes (and later frees)
// blocks on the spot, those in 2 MiB pages where the kernel gives them (a
// few faults a block, about 1 ms). At most `limit` blocks are out at once.
//
// take may be called from one thread while blocks come back on others; the
// store lives until its last block has come back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace rendivo {

class FrameCopyStore : public std::enable_shared_from_this<FrameCopyStore> {
public:
    // Makes the spare blocks; throws std::bad_alloc when they cannot be had.
    static std::shared_ptr<FrameCopyStore> create(std::size_t bytes, int spare, int limit);

    // A block of `bytes` for one frame's copy, given back to the store when
    // its last holder lets it go; null when `limit` blocks are out or no
    // memory is left.
    std::shared_ptr<uint8_t> take();

    int outstanding() const;
    int spareCount() const;
    // Blocks made on the spot, beyond the spare ones.
    int64_t blocksMadeOnDemand() const;

private:
    struct FreeBlock {
        void operator()(uint8_t* data) const;
    };
    using Block = std::unique_ptr<uint8_t, FreeBlock>;

    FrameCopyStore(std::size_t bytes, int spare, int limit) : m_bytes(bytes), m_spare(spare), m_limit(limit) {}
    static Block makeBlock(std::size_t bytes);
    void giveBack(uint8_t* block);

    const std::size_t m_bytes;
    const int m_spare;
    const int m_limit;
    mutable std::mutex m_mutex;
    std::vector<Block> m_free;
    int m_outstanding = 0;
    int64_t m_madeOnDemand = 0;
};

}  // namespace rendivo
