#include "platform/FrameCopyStore.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace rendivo {

namespace {

// Blocks kept ready or on the way once the spare ones run low: enough for a
// burst, as the store's thread makes the next while the stream takes them.
constexpr int kReadyAhead = 2;

}  // namespace

void FrameCopyStore::FreeBlock::operator()(uint8_t* data) const { std::free(data); }

FrameCopyStore::Block FrameCopyStore::makeBlock(std::size_t bytes) {
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    const std::size_t rounded = std::max<std::size_t>(1, (bytes + kHugePage - 1) / kHugePage) * kHugePage;
    void* data = std::aligned_alloc(kHugePage, rounded);
    // Only a hint: without transparent huge pages the block has small ones.
    if (data)
        madvise(data, rounded, MADV_HUGEPAGE);
    return Block(static_cast<uint8_t*>(data));
}

std::shared_ptr<FrameCopyStore> FrameCopyStore::create(std::size_t bytes, int spare, int limit) {
    std::shared_ptr<FrameCopyStore> store(new FrameCopyStore(bytes, std::max(0, spare), std::max(0, limit)));
    for (int i = 0; i < store->m_spare; ++i) {
        Block block = makeBlock(bytes);
        if (!block)
            throw std::bad_alloc();
        // Written now, so that its pages exist before a frame needs them.
        std::memset(block.get(), 0, bytes);
        store->m_free.push_back(std::move(block));
    }
    return store;
}

FrameCopyStore::~FrameCopyStore() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_maker.joinable())
        m_maker.join();
}

std::shared_ptr<uint8_t> FrameCopyStore::take() {
    Block block;
    {
        std::lock_guard lock(m_mutex);
        if (m_outstanding >= m_limit)
            return nullptr;
        if (!m_free.empty()) {
            block = std::move(m_free.back());
            m_free.pop_back();
        }
        ++m_outstanding;
        makeAheadLocked();
    }
    if (!block) {
        // A burst outran the store's thread: better a slow copy than a
        // frame that leaves the stream without a buffer to grab into.
        block = makeBlock(m_bytes);
        std::lock_guard lock(m_mutex);
        if (!block) {
            --m_outstanding;
            return nullptr;
        }
        ++m_madeOnDemand;
        ++m_madeOnTheSpot;
    }
    std::shared_ptr<FrameCopyStore> self = shared_from_this();
    return std::shared_ptr<uint8_t>(block.release(), [self](uint8_t* data) { self->giveBack(data); });
}

void FrameCopyStore::makeAheadLocked() {
    const int ready = int(m_free.size()) + m_toMake;
    if (ready >= kReadyAhead || m_outstanding + ready >= m_limit)
        return;
    ++m_toMake;
    if (!m_maker.joinable())
        m_maker = std::thread([this] { makeBlocks(); });
    m_wake.notify_one();
}

void FrameCopyStore::makeBlocks() {
    pthread_setname_np(pthread_self(), "rendivo.copies");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_toMake > 0; });
        if (m_stopping)
            return;
        lock.unlock();
        Block block = makeBlock(m_bytes);
        if (block)
            std::memset(block.get(), 0, m_bytes);  // its pages now, not on the stream's thread
        lock.lock();
        --m_toMake;
        // Out of memory: the frames go uncopied; a later take asks again.
        if (block && int(m_free.size()) < std::max(m_spare, kReadyAhead) && m_outstanding + int(m_free.size()) < m_limit) {
            m_free.push_back(std::move(block));
            ++m_madeOnDemand;
        } else if (block) {
            // Not needed any more (blocks came back meanwhile): freed outside the lock.
            lock.unlock();
            block.reset();
            lock.lock();
        }
    }
}

void FrameCopyStore::giveBack(uint8_t* data) {
    // Declared before the lock: a block not kept is freed once the lock is let go.
    Block block(data);
    std::lock_guard lock(m_mutex);
    --m_outstanding;
    if (int(m_free.size()) < m_spare)
        m_free.push_back(std::move(block));
}

int FrameCopyStore::outstanding() const {
    std::lock_guard lock(m_mutex);
    return m_outstanding;
}

int FrameCopyStore::spareCount() const {
    std::lock_guard lock(m_mutex);
    return int(m_free.size());
}

int64_t FrameCopyStore::blocksMadeOnDemand() const {
    std::lock_guard lock(m_mutex);
    return m_madeOnDemand;
}

int64_t FrameCopyStore::blocksMadeOnTheSpot() const {
    std::lock_guard lock(m_mutex);
    return m_madeOnTheSpot;
}

}  // namespace rendivo
