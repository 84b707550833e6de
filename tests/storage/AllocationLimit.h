#pragma once

#include <cstddef>

namespace rendivo::test {

// While one lives, an operator new on its thread that asks for more than
// `largestBytes` throws std::bad_alloc, as it does when the address space
// runs out; smaller allocations, and those of other threads, go to the
// usual operator new. A limit on the process (RLIMIT_AS) would do the same
// but does not work under the address sanitiser, which reserves terabytes
// of shadow memory up front. Not nested.
class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t largestBytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // How many allocations it refused so far.
    int refusals() const;
};

}  // namespace rendivo::test
