/*
 * Waits for a child to exit and collects it, retrying interrupted waits.
 */
#include "platform/LinuxProcessReaper.h"

#include <sys/wait.h>

#include <cerrno>

namespace rendivo {

void LinuxProcessReaper::reap(pid_t child) noexcept {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace rendivo
