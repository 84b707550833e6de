#include "model/NewUuid.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace rendivo;

// Ids of records made at once on several threads (the library scan, the
// GUI thread) are random version 4 UUIDs and never repeat.
TEST(NewUuid, RandomVersion4AndDistinctAcrossThreads) {
    constexpr int kPerThread = 20000;
    std::vector<std::vector<QUuid>> made(4);
    std::vector<std::thread> threads;
    for (auto& ids : made)
        threads.emplace_back([&ids] {
            for (int i = 0; i < kPerThread; ++i)
                ids.push_back(newUuid());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<QUuid> distinct;
    for (const auto& ids : made)
        for (const QUuid& id : ids) {
            ASSERT_EQ(id.version(), QUuid::Random);
            ASSERT_EQ(id.variant(), QUuid::DCE);
            distinct.insert(id);
        }
    EXPECT_EQ(distinct.size(), made.size() * kPerThread);
}
