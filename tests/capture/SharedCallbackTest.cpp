#include "capture/SharedCallback.h"

#include <gtest/gtest.h>

#include <memory>

using namespace rendivo;

namespace {

// A writer's failure report may run on a pool thread after the capture
// service that owned the writer is gone: the forwarder must then do nothing.
TEST(SharedCallback, AForwarderCallsTheCurrentCallbackWhileItsOwnerLives) {
    int first = 0;
    int second = 0;
    std::function<void(int)> forward;
    {
        SharedCallback<int> slot;
        forward = slot.forwarder();
        forward(1);  // nothing set yet: nothing happens
        slot.set([&](int v) { first += v; });
        forward(2);
        slot.set([&](int v) { second += v; });  // replaced later: the forwarder follows
        forward(3);
        slot(4);
    }
    forward(5);  // the owner is gone
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 7);
}

TEST(SharedCallback, TheCallbackMayReplaceItselfWhileRunning) {
    SharedCallback<> slot;
    int calls = 0;
    slot.set([&] {
        ++calls;
        slot.set({});  // called outside the slot's lock, so this does not deadlock
    });
    slot();
    slot();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(slot.isSet());
}

}  // namespace
