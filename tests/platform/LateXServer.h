#pragma once

// Test helper for the screen capture code: an X display whose server does
// everything late, as a busy server, or one another client holds grabbed,
// does. It passes every local connection through to a real server, each
// request held for the delay set when it came (in order, one behind the
// other, none longer): the server takes each picture that much after it was
// asked for, and answers that much later. The display is a free number found by binding
// its abstract socket, which is where XCB connects first; nothing is
// written to the file system.

#include <QString>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rendivo::test {

class LateXServer {
public:
    // Passes connections to `realDisplay` (":N"), at once until a delay is set.
    explicit LateXServer(const QString& realDisplay) {
        if (!realDisplay.startsWith(QLatin1Char(':')))
            return;
        const QString number = realDisplay.mid(1).section(QLatin1Char('.'), 0, 0);
        m_realPath = "/tmp/.X11-unix/X" + number.toStdString();
        for (int i = 0; i < 400 && m_listener < 0; ++i)
            listenOn(600 + (int(getpid()) + i) % 400);
        if (m_listener >= 0)
            m_acceptor = std::thread([this] { acceptConnections(); });
    }

    ~LateXServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            for (int fd : m_sockets)
                shutdown(fd, SHUT_RDWR);
        }
        m_changed.notify_all();
        if (m_listener >= 0)
            shutdown(m_listener, SHUT_RDWR);
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread& t : m_pumps)
            t.join();
        for (int fd : m_sockets)
            close(fd);
        if (m_listener >= 0)
            close(m_listener);
    }

    LateXServer(const LateXServer&) = delete;
    LateXServer& operator=(const LateXServer&) = delete;

    // The display to connect to (":M"); empty when none could be made.
    const QString& name() const { return m_name; }
    // Requests that come from now on are passed on `delay` late.
    void setDelay(std::chrono::milliseconds delay) {
        std::lock_guard lock(m_mutex);
        m_delay = delay;
    }

private:
    static sockaddr_un abstractAddress(const std::string& path, socklen_t& length) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        return address;
    }

    void listenOn(int display) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
        if (access(path.c_str(), F_OK) == 0)
            return;  // a server that listens on the file only
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un address = abstractAddress(path, length);
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
            if (fd >= 0)
                close(fd);
            return;
        }
        m_listener = fd;
        m_name = QStringLiteral(":%1").arg(display);
    }

    void acceptConnections() {
        for (;;) {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, m_realPath.c_str(), sizeof address.sun_path - 1);
            std::lock_guard lock(m_mutex);
            m_sockets.push_back(client);
            if (server < 0)
                return;
            m_sockets.push_back(server);
            if (m_stopping || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                shutdown(client, SHUT_RDWR);
                continue;
            }
            auto held = std::make_shared<Held>();
            m_pumps.emplace_back([this, client, held] { holdRequests(client, *held); });
            m_pumps.emplace_back([this, server, held] { passRequests(*held, server); });
            m_pumps.emplace_back([this, client, server] { passAnswers(server, client); });
        }
    }

    static bool writeAll(int fd, const uint8_t* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            data += written;
            size -= std::size_t(written);
        }
        return true;
    }

    void passAnswers(int from, int to) {
        std::vector<uint8_t> buffer(1 << 16);
        for (;;) {
            const ssize_t got = read(from, buffer.data(), buffer.size());
            if (got <= 0 || !writeAll(to, buffer.data(), std::size_t(got)))
                break;
        }
        shutdown(to, SHUT_WR);
    }

    // A connection's requests on their way: the bytes and when they are due.
    struct Held {
        std::deque<std::pair<std::chrono::steady_clock::time_point, std::vector<uint8_t>>> chunks;
        bool ended = false;
    };

    void holdRequests(int from, Held& held) {
        std::vector<uint8_t> buffer(1 << 16);
        for (;;) {
            const ssize_t got = read(from, buffer.data(), buffer.size());
            std::lock_guard lock(m_mutex);
            if (got <= 0) {
                held.ended = true;
                m_changed.notify_all();
                return;
            }
            held.chunks.emplace_back(std::chrono::steady_clock::now() + m_delay,
                                     std::vector<uint8_t>(buffer.begin(), buffer.begin() + got));
            m_changed.notify_all();
        }
    }

    void passRequests(Held& held, int to) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_stopping || held.ended || !held.chunks.empty(); });
            if (m_stopping || held.chunks.empty())
                break;
            const auto due = held.chunks.front().first;
            if (m_changed.wait_until(lock, due, [this] { return m_stopping; }))
                break;
            const std::vector<uint8_t> chunk = std::move(held.chunks.front().second);
            held.chunks.pop_front();
            lock.unlock();
            const bool written = writeAll(to, chunk.data(), chunk.size());
            lock.lock();
            if (!written)
                break;
        }
        shutdown(to, SHUT_WR);
    }

    std::string m_realPath;
    int m_listener = -1;
    QString m_name;
    std::thread m_acceptor;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::chrono::milliseconds m_delay{0};
    bool m_stopping = false;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_pumps;
};

}  // namespace rendivo::test
