#pragma once

// Another local user of the machine, who made a name first or talks to our
// socket: played by the superuser, who alone can give a file away or start a
// process as someone else (uid and gid 65534, "nobody"). A test that needs
// one skips with whyNoOtherUser() otherwise.
//
// The processes are children of the test, forked from a process with
// threads: they make system calls only and never return into the test, and
// they die with it.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

namespace rendivo::test {

inline constexpr uid_t kOtherUser = 65534;

// Empty when this test can play another user; otherwise why not.
inline QString whyNoOtherUser() {
    return ::geteuid() == 0 ? QString() : QStringLiteral("only the superuser can act as another user");
}

// Gives `path` itself (never what a link points to) to the other user.
inline bool giveToOtherUser(const QString& path) {
    return ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
}

// The other user's folders at every name Rendivo tries for its runtime
// folder in the shared temporary folder `shared` ("rendivo-<uid>", then
// "-2" … "-8"), as one who wants to keep our launches from meeting makes them.
inline bool giveEveryRuntimeNameToOtherUser(const QString& shared) {
    const QString name = QStringLiteral("rendivo-%1").arg(::geteuid());
    for (int index = 1; index <= 8; ++index) {
        const QString others = shared + QLatin1Char('/') + (index == 1 ? name : name + QStringLiteral("-%1").arg(index));
        if (::mkdir(QFile::encodeName(others).constData(), 0700) != 0 || !giveToOtherUser(others))
            return false;
    }
    return true;
}

namespace other_user_detail {

inline sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min(size_t(name.size()), sizeof address.sun_path - 1));
    return address;
}

// In the child: becomes the other user, or ends.
inline void becomeOtherUser(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent || ::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
        ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
        ::_exit(1);
}

// In the parent: what the child writes until it closes its end (a minute
// at most: only a hung child takes that long).
inline QByteArray readToEnd(int fd) {
    QByteArray text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            return text;
    }
    return text;
}

}  // namespace other_user_detail

// A server of the other user's, listening at each of `paths` (its sockets
// open to everyone, as one who wants to be found makes them) and answering
// every request line with `answer`, as a running instance of theirs would.
// Killed and collected when destroyed.
class OtherUsersServer {
public:
    OtherUsersServer(const QStringList& paths, const QByteArray& answer) {
        using namespace other_user_detail;
        // Made here: the child allocates nothing.
        std::vector<sockaddr_un> addresses;
        for (const QString& path : paths)
            addresses.push_back(addressOf(path));
        std::vector<pollfd> listening(addresses.size(), pollfd{-1, POLLIN, 0});
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return;
        const pid_t self = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            becomeOtherUser(self);
            ::umask(0);
            for (size_t i = 0; i < addresses.size(); ++i) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addresses[i]), sizeof addresses[i]) != 0 ||
                    ::listen(fd, 16) != 0)
                    ::_exit(1);
                listening[i].fd = fd;
            }
            if (::write(report[1], "L", 1) != 1)
                ::_exit(1);
            ::close(report[1]);
            for (;;) {
                if (::poll(listening.data(), listening.size(), -1) <= 0)
                    continue;
                for (pollfd& entry : listening) {
                    if (!(entry.revents & POLLIN))
                        continue;
                    const int connection = ::accept4(entry.fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (connection < 0)
                        continue;
                    // Up to the request's newline, or the client's leaving.
                    char byte = 0;
                    while (::read(connection, &byte, 1) == 1 && byte != '\n') {
                    }
                    if (byte == '\n')
                        (void)::send(connection, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
                    ::close(connection);
                }
            }
        }
        ::close(report[1]);
        m_listening = m_pid > 0 && readToEnd(report[0]) == "L";
        ::close(report[0]);
    }
    ~OtherUsersServer() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    OtherUsersServer(const OtherUsersServer&) = delete;
    OtherUsersServer& operator=(const OtherUsersServer&) = delete;

    bool isListening() const { return m_listening; }

private:
    pid_t m_pid = -1;
    bool m_listening = false;
};

// What a client of the other user's got from the server at a path.
struct OtherUsersRequest {
    bool connected = false;
    bool closedByServer = false;  // rather than still open after a minute
    QByteArray answer;
};

// Connects to `path` as the other user, sends `request` and reads until the
// server closes the connection (a minute at most). Blocks: the server must
// be served meanwhile on another thread.
inline OtherUsersRequest askAsOtherUser(const QString& path, const QByteArray& request) {
    using namespace other_user_detail;
    const sockaddr_un address = addressOf(path);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {};
    const pid_t self = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        becomeOtherUser(self);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        (void)::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        const timeval limit{60, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[256];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0 && ::write(report[1], buffer, size_t(n)) == n)
                continue;
            // An error other than the time running out is the server's closing too (a reset).
            ::_exit(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 3 : 0);
        }
    }
    ::close(report[1]);
    OtherUsersRequest result;
    if (child > 0) {
        result.answer = readToEnd(report[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.connected = code == 0 || code == 3;
        result.closedByServer = code == 0;
    }
    ::close(report[0]);
    return result;
}

// Processes of the other user's that flood sockets as long as they live:
// each connects to every one of `paths` in turn ("@name" for an abstract
// name), sends "activate\n" and closes, again and again, with no pause.
// Counts the connections the kernel let through and those it refused.
// Killed and collected when destroyed.
class OtherUsersFlood {
public:
    OtherUsersFlood(const QStringList& paths, int processes) {
        using namespace other_user_detail;
        std::vector<std::pair<sockaddr_un, socklen_t>> addresses;
        for (const QString& path : paths) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            const size_t size = std::min(size_t(name.size()), sizeof address.sun_path - 1);
            std::memcpy(address.sun_path, name.constData(), size);
            const bool isAbstract = name.startsWith('@');
            if (isAbstract)
                address.sun_path[0] = '\0';
            addresses.emplace_back(address, isAbstract ? socklen_t(offsetof(sockaddr_un, sun_path) + size)
                                                       : socklen_t(sizeof address));
        }
        void* shared = ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED)
            return;
        m_counts = new (shared) Counts();
        const pid_t self = ::getpid();
        for (int i = 0; i < processes; ++i) {
            const pid_t child = ::fork();
            if (child != 0) {
                if (child > 0)
                    m_pids.push_back(child);
                continue;
            }
            becomeOtherUser(self);
            static const char request[] = "activate\n";
            for (;;) {
                for (const auto& [address, size] : addresses) {
                    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                    if (fd < 0)
                        continue;
                    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
                        m_counts->connected.fetch_add(1, std::memory_order_relaxed);
                        (void)::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
                    } else if (errno == EAGAIN) {
                        m_counts->queueFull.fetch_add(1, std::memory_order_relaxed);
                    } else {
                        m_counts->refused.fetch_add(1, std::memory_order_relaxed);
                    }
                    ::close(fd);
                }
            }
        }
    }
    ~OtherUsersFlood() {
        for (const pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            ::waitpid(pid, nullptr, 0);
        if (m_counts)
            ::munmap(m_counts, sizeof(Counts));
    }
    OtherUsersFlood(const OtherUsersFlood&) = delete;
    OtherUsersFlood& operator=(const OtherUsersFlood&) = delete;

    bool isRunning() const { return m_counts && !m_pids.empty(); }
    // Connections the kernel let through, and those it turned away (a mode
    // that keeps the user out, nobody listening); attempts at a full queue
    // are neither.
    long connected() const { return m_counts ? m_counts->connected.load() : 0; }
    long refused() const { return m_counts ? m_counts->refused.load() : 0; }

private:
    struct Counts {
        std::atomic<long> connected{0};
        std::atomic<long> refused{0};
        std::atomic<long> queueFull{0};
    };
    Counts* m_counts = nullptr;
    std::vector<pid_t> m_pids;
};

}  // namespace rendivo::test
