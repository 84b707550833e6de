#include "platform/LocalLineServer.h"

#include "model/LogCategories.h"
#include "platform/OwnedDescriptor.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace rendivo {

namespace {

constexpr mode_t kUserOnly = S_IRUSR | S_IWUSR;
// The longest answer the client reads: ours are a few bytes.
constexpr qsizetype kMaxAnswerBytes = 4096;
// Connections accepted in one turn of the event loop.
constexpr int kAcceptBatch = 16;
// Refused connections are logged once in this time, with their count.
constexpr std::chrono::minutes kRefusalLogInterval{1};

// A socket address: a path in the file system, or, for a name that starts
// with '@', a name in the abstract namespace (no file: the kernel drops it
// with the socket).
struct Address {
    sockaddr_un un{};
    socklen_t size = 0;
    bool isAbstract = false;
    // Open while the address is used, for a path longer than an address
    // holds: its folder, named through this process's descriptors.
    OwnedDescriptor folder;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&un); }
};

// Nullopt, with `error` saying why, when the name does not fit the socket
// address. A path longer than an address holds (a settings folder deep in a
// long home folder) is reached through its folder's descriptor, whose name
// in /proc is short; only a file name that is itself too long does not fit.
std::optional<Address> addressOf(const QString& path, QString* error = nullptr) {
    QByteArray name = QFile::encodeName(path);
    Address address;
    address.un.sun_family = AF_UNIX;
    address.isAbstract = name.startsWith('@');
    const qsizetype slash = name.lastIndexOf('/');
    if (!address.isAbstract && name.size() >= qsizetype(sizeof address.un.sun_path) && slash >= 0) {
        const QByteArray folder = slash == 0 ? QByteArray("/") : name.left(slash);
        address.folder = OwnedDescriptor(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!address.folder.valid()) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        name = "/proc/self/fd/" + QByteArray::number(address.folder.get()) + name.mid(slash);
    }
    // A path needs its terminating zero; an abstract name's leading zero
    // takes the place of its '@'.
    if (name.size() <= (address.isAbstract ? 1 : 0) || name.size() >= qsizetype(sizeof address.un.sun_path)) {
        if (error)
            *error = QStringLiteral("the path is too long for a socket");
        return std::nullopt;
    }
    std::memcpy(address.un.sun_path, name.constData(), size_t(name.size()));
    if (address.isAbstract) {
        address.un.sun_path[0] = '\0';
        // Every byte given counts as part of the name.
        address.size = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()));
    } else {
        address.size = sizeof address.un;
    }
    return address;
}

int newSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// Waits until `events` happen on `fd` or the deadline passes; false then.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(std::min<qint64>(deadline.remainingTime(), 1 << 30)));
        if (ready > 0)
            return true;  // the caller's read or write tells an error or a hang-up
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// The user of the process at the other end of a connection, as the kernel
// recorded it when the connection (or, for a server, its listen) was made;
// nullopt when it cannot tell.
std::optional<uid_t> peerUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

// A socket's mode keeps other users out only while nobody else can reach its
// name, and the file system decides that; the peer's own credentials do not
// depend on it. The owner of files this process makes is its effective user.
bool isThisUser(const std::optional<uid_t>& user) { return user && *user == ::geteuid(); }

QString userText(const std::optional<uid_t>& user) {
    return user ? QStringLiteral("user %1").arg(*user) : QStringLiteral("an unknown user");
}

bool connectWithin(int fd, const Address& address, const QDeadlineTimer& deadline) {
    for (;;) {
        if (::connect(fd, address.get(), address.size) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {  // the listener's backlog is full: try again shortly
            if (deadline.hasExpired())
                return false;
            ::poll(nullptr, 0, 10);
            continue;
        }
        if (errno != EINPROGRESS)
            return false;  // ENOENT, ECONNREFUSED: nobody listens
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
        int error = 0;
        socklen_t size = sizeof error;
        return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
}

bool writeAllWithin(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (sent >= 0) {
            written += sent;
        } else if (errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
        } else if (errno != EINTR) {
            return false;  // EPIPE: the server closed the connection
        }
    }
    return true;
}

}  // namespace

struct LocalLineServer::Connection {
    int fd;
    QSocketNotifier* notifier;
    QByteArray received;
};

LocalLineServer::LocalLineServer(qsizetype maxLineBytes, Answer answer, QObject* parent)
    : QObject(parent), m_maxLineBytes(maxLineBytes), m_answer(std::move(answer)) {
    m_refusalWindow.setSingleShot(true);
    m_refusalWindow.setInterval(kRefusalLogInterval);
    connect(&m_refusalWindow, &QTimer::timeout, this, &LocalLineServer::endRefusalWindow);
}

LocalLineServer::~LocalLineServer() {
    while (!m_connections.empty())
        close(m_connections.back().get());
    if (m_listenFd >= 0) {
        delete m_listenNotifier;
        ::close(m_listenFd);
        if (!m_path.startsWith(QLatin1Char('@')))
            ::unlink(QFile::encodeName(m_path).constData());
    }
}

bool LocalLineServer::listen(const QString& path) {
    const std::optional<Address> address = addressOf(path, &m_error);
    if (!address)
        return false;
    OwnedDescriptor fd(newSocket());
    // Linux gives the socket file the mode of the socket itself, less the
    // umask: made user-only before bind, it is never open to others, even for
    // a moment.
    if (fd.get() < 0 || ::fchmod(fd.get(), kUserOnly) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // An abstract name has no file to replace, and no mode: anyone may
    // connect, and only the peer check keeps strangers out.
    const char* file = address->isAbstract ? nullptr : address->un.sun_path;
    if (file)
        ::unlink(file);
    if (::bind(fd.get(), address->get(), address->size) != 0 || (file && ::chmod(file, kUserOnly) != 0) ||
        ::listen(fd.get(), SOMAXCONN) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        if (file)
            ::unlink(file);
        return false;
    }
    m_listenFd = fd.release();
    m_path = path;
    m_listenNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &LocalLineServer::acceptConnections);
    return true;
}

void LocalLineServer::acceptConnections() {
    // In batches: a flood of connections (another user's, where the socket
    // is open to them) takes turns with the rest of the event loop, whose
    // next turn accepts the next batch.
    for (int tries = 0; tries < kAcceptBatch; ++tries) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;  // EAGAIN: all accepted; anything else: the next notification tries again
        }
        // Another user's request is neither answered nor acted on.
        if (const std::optional<uid_t> user = peerUser(fd); !isThisUser(user)) {
            ::close(fd);
            noteRefusal(user);
            continue;
        }
        auto connection = std::make_unique<Connection>(Connection{fd, new QSocketNotifier(fd, QSocketNotifier::Read, this), {}});
        Connection* raw = connection.get();
        connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
        m_connections.push_back(std::move(connection));
    }
}

void LocalLineServer::noteRefusal(const std::optional<uid_t>& user) {
    // One line, then at most one a minute with the count: whoever floods
    // the socket cannot fill the log.
    if (m_refusalWindow.isActive()) {
        ++m_refusalsUnlogged;
        return;
    }
    qCWarning(log::app, "Closed a connection from %s to %s unanswered: only this user's processes are answered",
              qUtf8Printable(userText(user)), qUtf8Printable(m_path));
    m_refusalWindow.start();
}

void LocalLineServer::endRefusalWindow() {
    if (m_refusalsUnlogged == 0)
        return;  // the next refusal is logged at once
    qCWarning(log::app, "Closed %lld more connections from other users to %s unanswered in the last minute",
              static_cast<long long>(m_refusalsUnlogged), qUtf8Printable(m_path));
    m_refusalsUnlogged = 0;
    m_refusalWindow.start();
}

void LocalLineServer::readFrom(Connection* connection) {
    char chunk[256];
    for (;;) {
        const ssize_t count = ::recv(connection->fd, chunk, sizeof chunk, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            return;  // wait for more
        if (count <= 0) {
            close(connection);  // the peer left, or the connection failed
            return;
        }
        connection->received.append(chunk, count);
        const qsizetype end = connection->received.indexOf('\n');
        if (end >= 0) {
            // No second call for this connection while the answer is made.
            connection->notifier->setEnabled(false);
            const QByteArray answer = m_answer(connection->received.left(end + 1));
            // A few bytes fit the empty socket buffer; a peer that left does not need them.
            for (qsizetype written = 0; written < answer.size();) {
                const ssize_t sent = ::send(connection->fd, answer.constData() + written,
                                            size_t(answer.size() - written), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent < 0 && errno == EINTR)
                    continue;
                if (sent <= 0)
                    break;
                written += sent;
            }
            close(connection);
            return;
        }
        if (connection->received.size() > m_maxLineBytes) {
            close(connection);  // not one of ours
            return;
        }
    }
}

void LocalLineServer::close(Connection* connection) {
    // Called from the connection's own notifier: it goes once that returns.
    connection->notifier->setEnabled(false);
    connection->notifier->deleteLater();
    ::close(connection->fd);
    std::erase_if(m_connections, [connection](const auto& owned) { return owned.get() == connection; });
}

std::optional<QByteArray> LocalLineServer::ask(const QString& path, const QByteArray& request, int connectTimeoutMs,
                                              int answerTimeoutMs) {
    const std::unique_ptr<Request> sent = Request::send(path, request, connectTimeoutMs);
    if (!sent)
        return std::nullopt;
    sent->waitForAnswer(answerTimeoutMs);
    return sent->answer();
}

std::unique_ptr<LocalLineServer::Request> LocalLineServer::Request::send(const QString& path, const QByteArray& request,
                                                                         int connectTimeoutMs) {
    const std::optional<Address> address = addressOf(path);
    if (!address)
        return nullptr;
    OwnedDescriptor fd(newSocket());
    const QDeadlineTimer deadline(connectTimeoutMs);
    if (fd.get() < 0 || !connectWithin(fd.get(), *address, deadline))
        return nullptr;
    // Whatever another user's process would answer is not trusted.
    if (const std::optional<uid_t> user = peerUser(fd.get()); !isThisUser(user)) {
        qCWarning(log::app, "%s is held by %s, not this user: not asked", qUtf8Printable(path),
                  qUtf8Printable(userText(user)));
        return nullptr;
    }
    std::unique_ptr<Request> sent(new Request(fd.release()));
    // A request of a few bytes fits the empty socket buffer; a server that
    // closed at once is told by the first wait.
    if (!writeAllWithin(sent->m_fd, request, deadline))
        sent->m_closed = true;
    return sent;
}

LocalLineServer::Request::~Request() { ::close(m_fd); }

LocalLineServer::Request::Status LocalLineServer::Request::waitForAnswer(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    char chunk[256];
    for (;;) {
        if (m_answer.contains('\n') || m_answer.size() >= kMaxAnswerBytes)
            return Status::answered;
        if (m_closed)
            return Status::closed;
        const ssize_t count = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (count > 0) {
            m_answer.append(chunk, count);
        } else if (count < 0 && errno == EAGAIN) {
            if (!waitFor(m_fd, POLLIN, deadline))
                return Status::waiting;
        } else if (count == 0 || errno != EINTR) {
            m_closed = true;  // closed by the server, or a failed connection
        }
    }
}

}  // namespace rendivo

#include "moc_LocalLineServer.cpp"
