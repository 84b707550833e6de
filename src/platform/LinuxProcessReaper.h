#pragma once

#include "platform/ProcessReaper.h"

namespace rendivo {

// Collects through waitpid.
class LinuxProcessReaper : public ProcessReaper {
public:
    void reap(pid_t child) noexcept override;
};

}  // namespace rendivo
