#pragma once

#include "platform/WorkPools.h"

namespace rendivo::test {

// A fixture's member declared after the doubles it hands out and before the
// objects that use them: destroyed between the two, it waits for the jobs
// those objects left on a pool, which may still read the doubles.
struct PoolsDrained {
    PoolsDrained() = default;
    PoolsDrained(const PoolsDrained&) = delete;
    PoolsDrained& operator=(const PoolsDrained&) = delete;
    ~PoolsDrained() { waitForWorkPools(); }
};

}  // namespace rendivo::test
