#include "platform/FrameCopyStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace rendivo;

namespace {

// The spare blocks serve first; a burst beyond them makes blocks up to the
// limit; blocks that come back serve again, but only as many as were spare.
TEST(FrameCopyStoreTest, SpareBlocksServeFirstAndComeBackUpToTheirNumber) {
    auto store = FrameCopyStore::create(64, 2, 4);
    EXPECT_EQ(store->spareCount(), 2);
    std::vector<std::shared_ptr<uint8_t>> out;
    for (int i = 0; i < 2; ++i)
        out.push_back(store->take());
    EXPECT_EQ(store->blocksMadeOnDemand(), 0) << "the spare blocks came first";
    out.push_back(store->take());
    out.push_back(store->take());
    EXPECT_EQ(store->blocksMadeOnDemand(), 2);
    for (const auto& block : out)
        ASSERT_TRUE(block);
    EXPECT_FALSE(store->take()) << "no more than the limit at once";
    EXPECT_EQ(store->outstanding(), 4);

    std::vector<uint8_t*> earlier;
    for (const auto& block : out)
        earlier.push_back(block.get());
    out.clear();
    EXPECT_EQ(store->outstanding(), 0);
    EXPECT_EQ(store->spareCount(), 2) << "the blocks beyond the spare ones are freed";

    auto again = store->take();
    ASSERT_TRUE(again);
    EXPECT_NE(std::find(earlier.begin(), earlier.end(), again.get()), earlier.end()) << "a block that came back";
    auto second = store->take();
    EXPECT_EQ(store->blocksMadeOnDemand(), 2);
    auto third = store->take();
    EXPECT_EQ(store->blocksMadeOnDemand(), 3);
}

// A frame may outlive its stream: its block stays usable and goes when the frame does.
TEST(FrameCopyStoreTest, ABlockOutlivesItsStore) {
    auto store = FrameCopyStore::create(4096, 1, 2);
    std::shared_ptr<uint8_t> spare = store->take();
    std::shared_ptr<uint8_t> made = store->take();
    store.reset();
    ASSERT_TRUE(spare && made);
    std::memset(spare.get(), 0xab, 4096);
    std::memset(made.get(), 0xcd, 4096);
    EXPECT_EQ(spare.get()[4095], 0xab);
    EXPECT_EQ(made.get()[0], 0xcd);
}

}  // namespace
