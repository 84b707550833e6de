#include "platform/FrameCopyStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace rendivo;

namespace {

// Polls until `condition` holds, for at most 10 s.
template <class Condition>
bool copyStoreEventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Once the spare blocks are out, the store's thread makes the next ones
// ahead of need: the taking thread (the screen stream's) finds them ready
// instead of touching fresh memory itself.
TEST(FrameCopyStoreTest, ABurstBeyondTheSpareBlocksFindsBlocksMadeAhead) {
    auto store = FrameCopyStore::create(64, 2, 6);
    std::vector<std::shared_ptr<uint8_t>> out;
    for (int i = 0; i < 2; ++i)
        out.push_back(store->take());
    ASSERT_TRUE(copyStoreEventually([&] { return store->spareCount() == 2; })) << "two made ahead";
    for (int i = 0; i < 2; ++i) {
        out.push_back(store->take());
        ASSERT_TRUE(out.back());
    }
    EXPECT_EQ(store->blocksMadeOnTheSpot(), 0);
    ASSERT_TRUE(copyStoreEventually([&] { return store->spareCount() == 2; })) << "and two more, up to the limit";
    EXPECT_EQ(store->blocksMadeOnDemand(), 4);
    out.push_back(store->take());
    out.push_back(store->take());
    EXPECT_EQ(store->blocksMadeOnTheSpot(), 0);
    EXPECT_FALSE(store->take()) << "no more than the limit at once";
    EXPECT_EQ(store->spareCount(), 0) << "none made beyond the limit";

    std::vector<uint8_t*> earlier;
    for (const auto& block : out)
        earlier.push_back(block.get());
    out.clear();
    EXPECT_EQ(store->outstanding(), 0);
    EXPECT_EQ(store->spareCount(), 2) << "the blocks beyond the spare ones are freed";
    auto again = store->take();
    ASSERT_TRUE(again);
    EXPECT_NE(std::find(earlier.begin(), earlier.end(), again.get()), earlier.end()) << "a block that came back";
}

// With nothing ready (no spare blocks, the store's thread not done yet),
// take still serves a block below the limit: a frame copied slowly is better
// than one that leaves the stream without a buffer.
TEST(FrameCopyStoreTest, WithNothingReadyTakeMakesTheBlockItself) {
    auto store = FrameCopyStore::create(64, 0, 1);
    std::shared_ptr<uint8_t> block = store->take();
    ASSERT_TRUE(block);
    EXPECT_EQ(store->blocksMadeOnTheSpot(), 1);
    EXPECT_EQ(store->spareCount(), 0) << "nothing made ahead beyond the limit";
    EXPECT_FALSE(store->take());
}

// A frame may outlive its stream: its block stays usable and goes when the
// frame does; a store let go while its thread makes a block ends cleanly.
TEST(FrameCopyStoreTest, ABlockOutlivesItsStoreAndTheStoreItsThread) {
    auto store = FrameCopyStore::create(4096, 1, 2);
    std::shared_ptr<uint8_t> spare = store->take();
    std::shared_ptr<uint8_t> made = store->take();
    store.reset();
    ASSERT_TRUE(spare && made);
    std::memset(spare.get(), 0xab, 4096);
    std::memset(made.get(), 0xcd, 4096);
    EXPECT_EQ(spare.get()[4095], 0xab);
    EXPECT_EQ(made.get()[0], 0xcd);

    auto busy = FrameCopyStore::create(std::size_t(64) << 20, 1, 8);
    std::shared_ptr<uint8_t> first = busy->take();  // its thread now makes 64 MiB blocks ahead
    busy.reset();
    EXPECT_TRUE(first);
}

}  // namespace
