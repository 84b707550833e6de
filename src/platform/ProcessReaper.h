#pragma once

#include <sys/types.h>

namespace rendivo {

// Collects (reaps) a child process that has ended: the last step of its
// end, which frees its process id. The kernel drops the child's /proc
// entries as it collects it, which can take seconds while something reads
// them (a system monitor does), so a collection runs where nothing waits
// for it (EncoderCalibrationProcess gives it a thread of its own).
class ProcessReaper {
public:
    virtual ~ProcessReaper() = default;

    // Collects `child`, a child of this process that has ended, and returns
    // once it has been collected. Touches nothing but this object: it may
    // still be running while the program's exit destroys everything else.
    virtual void reap(pid_t child) noexcept = 0;
};

}  // namespace rendivo
