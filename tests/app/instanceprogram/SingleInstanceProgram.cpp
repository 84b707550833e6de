// A launch of its own, for the tests of launches in processes of their own:
// claims with the lock in the settings folder given as the first argument
// (none when empty) and the socket given as the second ("default": the one
// defaultSocketPath() finds in this process's environment), waiting at most
// the milliseconds given as the third, and prints "claim primary", "claim
// handedOver", "claim noAnswer" or "claim unreachable" (the last two with the
// running process's pid). As the running instance it prints "activated"
// whenever a later launch asks for its window, and takes commands on its
// standard input, one a line, each acknowledged by printing it back once done:
//   ending  it is quitting: a later launch is told so; its event loop runs on
//   hold    its event loop stops and its GUI thread is busy until the next command
//   serve   back to its event loop
//   end     the process ends, the socket with it
// The real program's GUI thread is held that way by the work of a quit.

#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Lines of the standard input; next() blocks until one is complete.
class Commands {
public:
    // A complete line, without blocking once one is buffered.
    std::optional<std::string> buffered() {
        const size_t end = m_buffer.find('\n');
        if (end == std::string::npos)
            return std::nullopt;
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return line;
    }
    // Reads once; false at the end of the input.
    bool readSome() {
        char chunk[256];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0)
            return false;
        m_buffer.append(chunk, size_t(count));
        return true;
    }
    std::string next() {
        for (;;) {
            if (std::optional<std::string> line = buffered())
                return *line;
            if (!readSome())
                return "end";
        }
    }

private:
    std::string m_buffer;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace rendivo;
    QCoreApplication application(argc, argv);
    if (argc < 4)
        return 2;
    const QString socket = QString::fromLocal8Bit(argv[2]);
    SingleInstance instance(QString::fromLocal8Bit(argv[1]),
                            socket == QLatin1String("default") ? SingleInstance::defaultSocketPath() : socket,
                            std::chrono::milliseconds(std::stoll(argv[3])));
    instance.setActivate([] { say("activated"); });
    const auto sayFailed = [&instance](const char* claim) {
        std::printf("%s %lld\n", claim, static_cast<long long>(instance.runningProcess().pid));
        std::fflush(stdout);
        return 1;
    };
    switch (instance.claim()) {
    case SingleInstance::Claim::primary: say("claim primary"); break;
    case SingleInstance::Claim::handedOver: say("claim handedOver"); return 0;
    case SingleInstance::Claim::noAnswer: return sayFailed("claim noAnswer");
    case SingleInstance::Claim::unreachable: return sayFailed("claim unreachable");
    }

    Commands commands;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Returns whether the process goes on.
    const auto run = [&](std::string command) {
        while (command == "hold") {
            say("hold");
            command = commands.next();  // the GUI thread is held until then
        }
        if (command == "ending") {
            instance.setEnding();
            say("ending");
        } else if (command == "serve") {
            say("serve");
        } else if (command == "end") {
            QCoreApplication::exit(0);
            return false;
        }
        return true;
    };
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        if (!commands.readSome()) {
            QCoreApplication::exit(0);
            return;
        }
        while (std::optional<std::string> command = commands.buffered())
            if (!run(*command))
                return;
    });
    return application.exec();
}
