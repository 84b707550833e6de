#pragma once

#include <cstddef>

namespace rendivo::test {

// While one lives, an operator new on its thread that asks for more than
// `bytes` throws std::bad_alloc, as it does when the address space runs
// out; smaller allocations, and those of other threads, go to the usual
// operator new. With Kind::total, the limit is on what the thread holds of
// what it allocated while the limit lives (what it frees is room again): a
// read made of many small allocations runs out as it would on a machine
// with that much room left. A limit on the process (RLIMIT_AS) would do
// the same but does not work under the address sanitiser, which reserves
// terabytes of shadow memory up front. Not nested.
class AllocationLimit {
public:
    enum class Kind { largest, total };

    explicit AllocationLimit(std::size_t bytes, Kind kind = Kind::largest);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // How many allocations it refused so far.
    int refusals() const;
};

}  // namespace rendivo::test
