// Runs one test of a test program for ctest: `rendivo_test_launcher <program> <arguments…>`.
//
// Starting an instrumented test program costs far more than most of its
// tests: the dynamic loader relocates every instrumented library and the
// sanitizers set themselves up, once per test. With RENDIVO_TEST_ZYGOTES set
// to a folder, the launcher asks a zygote of the program (the program itself,
// started once with --rendivo-zygote=<socket> and kept until it is idle) to
// fork a fresh process for the test. The test still runs alone in its own
// process, from a state where nothing but loading and static set-up has
// happened, with the launcher's arguments, environment, working folder and
// standard streams; the launcher ends as the test's process ended.
//
// Without RENDIVO_TEST_ZYGOTES, or when no zygote can be reached, the launcher
// simply runs the program.
//
// This program is built without sanitizers: it must start in a millisecond.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

[[noreturn]] void runDirectly(char** argv) {
    execv(argv[1], argv + 1);
    std::fprintf(stderr, "rendivo_test_launcher: cannot run %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
}

// FNV-1a: names the zygote by the program's path and build, so two build
// folders never share one.
std::uint64_t pathHash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

int connectTo(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Starts the zygote detached from this launcher (its own session, so that
// ctest does not wait for it), its output into a log beside the socket.
void startZygote(const std::string& program, const std::string& socketPath) {
    pid_t child = fork();
    if (child < 0)
        return;
    if (child == 0) {
        setsid();
        if (fork() != 0)
            _exit(0);
        int devNull = open("/dev/null", O_RDONLY);
        int log = open((socketPath + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (devNull >= 0)
            dup2(devNull, 0);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        // Every test process would otherwise resolve each library function
        // it calls on its first call, again and again, in memory that it
        // then copies from the zygote; resolved once here, before any fork,
        // they are shared. A test's own environment comes with its request,
        // so programs the tests start do not inherit this.
        setenv("LD_BIND_NOW", "1", 1);
        std::string option = "--rendivo-zygote=" + socketPath;
        char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(option.c_str()), nullptr};
        execv(program.c_str(), args);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

int connectOrStartZygote(const std::string& program, const std::string& folder) {
    const char* base = std::strrchr(program.c_str(), '/');
    base = base ? base + 1 : program.c_str();
    // A rebuilt program gets a zygote of its own.
    struct stat file {};
    if (stat(program.c_str(), &file) != 0)
        return -1;
    const std::string identity = program + "\n" + std::to_string(file.st_mtim.tv_sec) + "." +
                                 std::to_string(file.st_mtim.tv_nsec) + "\n" + std::to_string(file.st_ino);
    char hash[17];
    std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(pathHash(identity)));
    const std::string socketPath = folder + "/" + std::string(base).substr(0, 40) + "-" + hash + ".sock";
    if (socketPath.size() >= sizeof(sockaddr_un{}.sun_path))
        return -1;

    int fd = connectTo(socketPath);
    if (fd >= 0)
        return fd;

    // One launcher starts the zygote; the others wait for its socket.
    int lock = open((socketPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return -1;
    flock(lock, LOCK_EX);
    fd = connectTo(socketPath);
    if (fd < 0) {
        unlink(socketPath.c_str());
        startZygote(program, socketPath);
        // Loading the program takes a few seconds at most; a minute covers a
        // machine under load.
        for (int attempt = 0; attempt < 3000 && fd < 0; ++attempt) {
            usleep(20000);
            fd = connectTo(socketPath);
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return fd;
}

bool appendString(std::string& message, const char* text) {
    const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(text));
    message.append(reinterpret_cast<const char*>(&length), sizeof(length));
    message.append(text, length);
    return true;
}

// The request: working folder, arguments, environment, each a counted list of
// strings, sent with the three standard streams attached.
bool sendRequest(int fd, int argc, char** argv) {
    std::string message;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return false;
    appendString(message, cwd);
    const std::uint32_t argumentCount = static_cast<std::uint32_t>(argc - 1);
    message.append(reinterpret_cast<const char*>(&argumentCount), sizeof(argumentCount));
    for (int i = 1; i < argc; ++i)
        appendString(message, argv[i]);
    std::uint32_t environmentCount = 0;
    for (char** entry = environ; *entry; ++entry)
        ++environmentCount;
    message.append(reinterpret_cast<const char*>(&environmentCount), sizeof(environmentCount));
    for (char** entry = environ; *entry; ++entry)
        appendString(message, *entry);

    const std::uint64_t total = message.size();
    message.insert(0, reinterpret_cast<const char*>(&total), sizeof(total));

    // The streams travel with the first byte.
    int fds[3] = {0, 1, 2};
    char control[CMSG_SPACE(sizeof(fds))] = {};
    iovec first{message.data(), 1};
    msghdr header{};
    header.msg_iov = &first;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    cmsghdr* attached = CMSG_FIRSTHDR(&header);
    attached->cmsg_level = SOL_SOCKET;
    attached->cmsg_type = SCM_RIGHTS;
    attached->cmsg_len = CMSG_LEN(sizeof(fds));
    std::memcpy(CMSG_DATA(attached), fds, sizeof(fds));
    if (sendmsg(fd, &header, MSG_NOSIGNAL) != 1)
        return false;
    std::size_t sent = 1;
    while (sent < message.size()) {
        ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rendivo_test_launcher <program> [arguments…]\n");
        return 2;
    }
    // A test that starts a copy of its own program starts it through this
    // launcher too (tests/support/TestCopy.h).
    char self[4096];
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (selfLength > 0) {
        self[selfLength] = '\0';
        setenv("RENDIVO_TEST_LAUNCHER", self, 1);
    }
    const char* folder = std::getenv("RENDIVO_TEST_ZYGOTES");
    if (!folder || !*folder)
        runDirectly(argv);

    char resolved[4096];
    if (!realpath(argv[1], resolved))
        runDirectly(argv);

    int fd = connectOrStartZygote(resolved, folder);
    if (fd < 0)
        runDirectly(argv);
    if (!sendRequest(fd, argc, argv)) {
        // Nothing has run yet: run the test here instead.
        close(fd);
        runDirectly(argv);
    }

    // The zygote answers with the test process's wait status once it ends.
    std::int32_t status = 0;
    std::size_t received = 0;
    while (received < sizeof(status)) {
        ssize_t n = recv(fd, reinterpret_cast<char*>(&status) + received, sizeof(status) - received, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::fprintf(stderr, "rendivo_test_launcher: the test process of %s ended without a status\n", argv[1]);
            return 1;
        }
        received += static_cast<std::size_t>(n);
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        // End the same way, so that ctest reports the signal as it would.
        const int sig = WTERMSIG(status);
        std::signal(sig, SIG_DFL);
        raise(sig);
        return 128 + sig;
    }
    return 1;
}
