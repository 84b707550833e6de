// The zygote side of rendivo_test_launcher: see TestZygote.h and
// tests/support/launcher/TestLauncher.cpp for the request it reads.
//
// Two processes per request: the zygote accepts and forks the test process,
// which reads the request itself. The zygote never reads a request, so a slow
// or broken launcher cannot stall it; it only watches, for each test it
// started, the test's end (and sends its wait status to the launcher) and the
// launcher's end (ctest's time-out: the test's process group is killed).
// Every fork of an instrumented program copies its page tables and makes
// both processes copy the pages either writes, so there is no keeper process
// between the zygote and the test.
#include "TestZygote.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::string_view kZygoteOption = "--rendivo-zygote=";
// A zygote nobody asked for this long ends by itself.
constexpr int kIdleSeconds = 120;

bool readFully(int fd, void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t received = 0;
    while (received < size) {
        ssize_t n = recv(fd, bytes + received, size - received, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        received += static_cast<std::size_t>(n);
    }
    return true;
}

struct Request {
    std::string workingFolder;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int streams[3] = {-1, -1, -1};
};

class Reader {
public:
    explicit Reader(const std::string& data) : data_(data) {}
    bool count(std::uint32_t& value) {
        if (data_.size() - position_ < sizeof(value))
            return false;
        std::memcpy(&value, data_.data() + position_, sizeof(value));
        position_ += sizeof(value);
        return true;
    }
    bool text(std::string& value) {
        std::uint32_t length = 0;
        if (!count(length) || data_.size() - position_ < length)
            return false;
        value.assign(data_, position_, length);
        position_ += length;
        return true;
    }
    bool list(std::vector<std::string>& values) {
        std::uint32_t size = 0;
        if (!count(size))
            return false;
        for (std::uint32_t i = 0; i < size; ++i) {
            std::string value;
            if (!text(value))
                return false;
            values.push_back(std::move(value));
        }
        return true;
    }

private:
    const std::string& data_;
    std::size_t position_ = 0;
};

bool readRequest(int connection, Request& request) {
    // The first byte carries the launcher's three standard streams.
    std::uint64_t total = 0;
    char control[CMSG_SPACE(3 * sizeof(int))] = {};
    iovec first{&total, 1};
    msghdr header{};
    header.msg_iov = &first;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    ssize_t n;
    do {
        n = recvmsg(connection, &header, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n != 1)
        return false;
    cmsghdr* attached = CMSG_FIRSTHDR(&header);
    if (!attached || attached->cmsg_type != SCM_RIGHTS || attached->cmsg_len != CMSG_LEN(3 * sizeof(int)))
        return false;
    std::memcpy(request.streams, CMSG_DATA(attached), sizeof(request.streams));
    if (!readFully(connection, reinterpret_cast<char*>(&total) + 1, sizeof(total) - 1))
        return false;
    if (total > (64u << 20))
        return false;
    std::string payload(total, '\0');
    if (!readFully(connection, payload.data(), payload.size()))
        return false;
    Reader reader(payload);
    return reader.text(request.workingFolder) && reader.list(request.arguments) && reader.list(request.environment);
}

// In the test process: the request's streams, folder, environment and
// arguments take the place of the zygote's.
void becomeTest(const Request& request, char* program, int& argc, char**& argv) {
    setpgid(0, 0);
    for (int i = 0; i < 3; ++i) {
        dup2(request.streams[i], i);
        close(request.streams[i]);
    }
    if (chdir(request.workingFolder.c_str()) != 0)
        std::fprintf(stderr, "test zygote: cannot enter %s\n", request.workingFolder.c_str());
    clearenv();
    for (const std::string& entry : request.environment)
        putenv(strdup(entry.c_str()));
    auto** arguments = new char*[request.arguments.size() + 2];
    arguments[0] = program;
    for (std::size_t i = 0; i < request.arguments.size(); ++i)
        arguments[i + 1] = strdup(request.arguments[i].c_str());
    arguments[request.arguments.size() + 1] = nullptr;
    argc = static_cast<int>(request.arguments.size() + 1);
    argv = arguments;
    std::signal(SIGPIPE, SIG_DFL);
}

// In the test process: reads the request from the launcher and becomes the
// test it asks for, or ends when the request cannot be read.
void startTest(int connection, char* program, int& argc, char**& argv) {
    std::signal(SIGCHLD, SIG_DFL);
    Request request;
    if (!readRequest(connection, request))
        _exit(0);
    close(connection);
    becomeTest(request, program, argc, argv);
}

// A test the zygote started, with the launcher that asked for it.
struct Running {
    int connection = -1;
    pid_t test = -1;
    int pidfd = -1;
};

void endRunning(const Running& running) {
    close(running.connection);
    if (running.pidfd >= 0)
        close(running.pidfd);
}

bool sameFile(const struct stat& a, const std::string& path) {
    struct stat now {};
    return stat(path.c_str(), &now) == 0 && now.st_ino == a.st_ino && now.st_dev == a.st_dev;
}

} // namespace

void serveTestZygoteIfAsked(int& argc, char**& argv) {
    if (argc < 2 || std::string_view(argv[1]).substr(0, kZygoteOption.size()) != kZygoteOption)
        return;
    const std::string socketPath(argv[1] + kZygoteOption.size());
    char* program = argv[0];

    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string temporary = socketPath + ".new";
    if (listener < 0 || temporary.size() >= sizeof(address.sun_path))
        _exit(1);
    std::strncpy(address.sun_path, temporary.c_str(), sizeof(address.sun_path) - 1);
    unlink(temporary.c_str());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 256) != 0)
        _exit(1);

    // Font configuration is read the same way by every test that shows
    // anything; reading it once here spares each test the parse. It is
    // plain memory, no thread, so it survives the fork.
    if (auto fcInit = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "FcInit")))
        fcInit();

    if (rename(temporary.c_str(), socketPath.c_str()) != 0)
        _exit(1);
    struct stat own {};
    stat(socketPath.c_str(), &own);

    std::signal(SIGCHLD, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
    std::time_t lastRequest = std::time(nullptr);
    std::vector<Running> running;
    std::vector<pollfd> watched;
    for (;;) {
        // Each test's pidfd tells its end and its launcher's connection the
        // launcher's end (POLLIN would fire for the request not read yet).
        // Without a pidfd (an old kernel) the tests' ends are polled for.
        bool everyEndWatched = true;
        watched.assign(1, pollfd{listener, POLLIN, 0});
        for (const Running& test : running) {
            watched.push_back({test.connection, POLLRDHUP, 0});
            watched.push_back({test.pidfd, POLLIN, 0});
            everyEndWatched = everyEndWatched && test.pidfd >= 0;
        }
        const int ready = poll(watched.data(), watched.size(), everyEndWatched ? 1000 : 5);
        if (ready < 0 && errno != EINTR)
            _exit(1);

        // watched[0] is the listener; each test has two entries after it.
        std::vector<Running> stillRunning;
        for (std::size_t i = 0; i < running.size(); ++i) {
            const Running& test = running[i];
            int status = 0;
            if (waitpid(test.test, &status, WNOHANG) == test.test) {
                const std::int32_t sent = status;
                (void)send(test.connection, &sent, sizeof(sent), MSG_NOSIGNAL | MSG_DONTWAIT);
                endRunning(test);
            } else if (watched[1 + 2 * i].revents != 0) {
                // The launcher is gone (ctest's time-out): end the test and what it started.
                kill(-test.test, SIGKILL);
                kill(test.test, SIGKILL);
                waitpid(test.test, &status, 0);
                endRunning(test);
            } else {
                stillRunning.push_back(test);
            }
        }
        running.swap(stillRunning);

        if (watched[0].revents == 0) {
            // Gone when its folder is removed or another zygote took the name.
            if (running.empty() &&
                (!sameFile(own, socketPath) || std::time(nullptr) - lastRequest > kIdleSeconds)) {
                if (sameFile(own, socketPath))
                    unlink(socketPath.c_str());
                _exit(0);
            }
            continue;
        }
        int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        lastRequest = std::time(nullptr);
        std::fflush(nullptr);
        pid_t test = fork();
        if (test == 0) {
            close(listener);
            for (const Running& other : running)
                endRunning(other);
            startTest(connection, program, argc, argv);
            return;
        }
        if (test < 0) {
            close(connection);
            continue;
        }
        running.push_back({connection, test, static_cast<int>(syscall(SYS_pidfd_open, test, 0))});
    }
}
