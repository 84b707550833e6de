#pragma once

#include <cstdint>

namespace rendivo {

// Asks the scheduler to give the calling thread short time slices, keeping
// its policy and nice value. Under the fair scheduler (EEVDF, Linux 6.12 and
// later) a thread that wakes with a shorter slice than the one running
// preempts it at once; with equal slices the running thread keeps the CPU
// until its own slice ends, up to a few milliseconds. That is what a thread
// that must act on a clock needs beside busy encoder threads: they lose
// nothing by waiting, while its wake-up comes late. Needs no privilege.
//
// Returns whether the kernel keeps the slice: false on older kernels (which
// ignore it), for a thread under a real-time policy (left as it is), or for a
// slice outside 0.1 to 100 ms (the scheduler's bounds).
bool requestTimeSlice(int64_t sliceNs);

}  // namespace rendivo
