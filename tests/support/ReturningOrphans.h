#pragma once

// Makes the calling process (a test's own child: a death test's) one that
// the orphans of its descendants come back to, as they come to process 1 of
// a PID namespace, and tells whether it leaves any of them uncollected.

#include "support/AsyncTestSupport.h"
#include "support/HeldOwnThread.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace rendivo::test {

// Ends the death test's child with `why` on its error output, which the
// death test's matcher reads.
[[noreturn]] inline void failReturningOrphans(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::_Exit(1);
}

class ReturningOrphans {
public:
    static constexpr int kBystanderStatus = 7;

    // Makes this process a child subreaper, and starts a child of its own
    // (the bystander) that ends at once and is left uncollected: a child
    // whose status its starter waits for, which nothing else may take.
    // Empty, or what failed.
    std::string start() {
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
            return "this process cannot be made a child subreaper";
        m_bystander = fork();
        if (m_bystander < 0)
            return "no child could be started";
        if (m_bystander == 0)
            _exit(kBystanderStatus);
        if (!waitUntil([this] { return !stillRuns(); }, 30'000))
            return "the bystander does not end";
        m_children = childProcesses();
        return {};
    }

    // Waits at most `timeoutMs` until no child is left but those there at
    // start() (the bystander), and reads the bystander's status without
    // taking it. Empty, or what was left behind or taken.
    std::string leftBehind(int timeoutMs) const {
        std::string problem;
        if (!waitUntil([this] { return childProcesses() == m_children; }, timeoutMs)) {
            problem = "children left uncollected:";
            for (const pid_t child : childProcesses())
                if (!m_children.contains(child))
                    problem += ' ' + describe(child);
        }
        siginfo_t state{};
        int result = 0;
        while ((result = waitid(P_PID, id_t(m_bystander), &state, WEXITED | WNOHANG | WNOWAIT)) != 0 &&
               errno == EINTR) {
        }
        if (result != 0 || state.si_pid != m_bystander || state.si_code != CLD_EXITED ||
            state.si_status != kBystanderStatus)
            problem += " the bystander's status was taken";
        return problem;
    }

private:
    // "id (name) state", as /proc tells it.
    static std::string describe(pid_t process) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!stat.open(QIODevice::ReadOnly))
            return std::to_string(process);
        const QByteArray line = stat.readAll();
        return line.left(line.lastIndexOf(')') + 3).toStdString();
    }

    bool stillRuns() const {
        siginfo_t state{};
        return waitid(P_PID, id_t(m_bystander), &state, WEXITED | WNOHANG | WNOWAIT) == 0 && state.si_pid == 0;
    }

    pid_t m_bystander = 0;
    std::set<pid_t> m_children;
};

}  // namespace rendivo::test
