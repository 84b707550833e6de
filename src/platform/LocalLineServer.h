#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;

namespace rendivo {

// A stream socket (AF_UNIX) at a path in the file system, which only this
// user can connect to, or at a name in the abstract namespace ("@name"),
// which needs no folder; either talks only to this user's processes: the server
// answers a connection only when the kernel's record of its peer
// (SO_PEERCRED) names this process's user, and closes any other unanswered;
// the client likewise asks only a server of this user's. Each of them says
// in the log when it turns another user away, the server at most once a
// minute (with a count), and it accepts in batches that take turns with
// the rest of the event loop: a flood of strangers' connections to an
// abstract name, which anyone may connect to, neither stalls the thread nor
// fills the log. A path longer than a socket address holds is reached
// through its folder (only its file name must fit). Each connection sends one
// request line and gets one answer, after which the server closes it. Lives
// on the GUI thread: connections are accepted and read through socket
// notifiers and never block it; a peer that sends nothing keeps only its own
// connection open, and one whose first line grows past the longest request
// is closed unanswered.
class LocalLineServer : public QObject {
    Q_OBJECT
public:
    // Turns a request line (newline included) into the answer written back.
    using Answer = std::function<QByteArray(const QByteArray& line)>;

    // `maxLineBytes`: the longest request, its newline included.
    LocalLineServer(qsizetype maxLineBytes, Answer answer, QObject* parent = nullptr);
    // Closes every connection and removes the socket file it listened on.
    ~LocalLineServer() override;

    // Removes whatever is at `path` (the socket of a run that was killed) and
    // listens there, readable and writable by the user only; a `path` that
    // starts with '@' is an abstract name, taken only when nobody has it.
    // False, with errorString() saying why, when the socket cannot be made.
    bool listen(const QString& path);
    const QString& errorString() const { return m_error; }

    // The client side: connects to `path`, writes `request` and reads the
    // answer up to its newline (or until the server closes). Nullopt when
    // nobody of this user's listens there; the bytes read, possibly none,
    // otherwise. Blocks
    // for at most about the two timeouts.
    static std::optional<QByteArray> ask(const QString& path, const QByteArray& request, int connectTimeoutMs,
                                         int answerTimeoutMs);

    // The client side in steps, for a caller that waits long for an answer
    // and wants to tell meanwhile a server that is slow to answer from one
    // that went away: send() connects and writes the request once, and
    // waitForAnswer() may then be called as often as the caller likes.
    class Request {
    public:
        enum class Status {
            answered,  // the answer's newline came (or the longest answer)
            closed,    // the server closed the connection (or its process ended) first
            waiting,   // neither, within the timeout
        };
        // Nullptr when nobody of this user's listens at `path` (no socket,
        // one left by a process that ended, or another user's, which is
        // sent nothing). Blocks for at most about the timeout.
        static std::unique_ptr<Request> send(const QString& path, const QByteArray& request, int connectTimeoutMs);
        ~Request();
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

        // Reads until the answer is complete, the server closes, or
        // `timeoutMs` passes.
        Status waitForAnswer(int timeoutMs);
        // The bytes read so far.
        const QByteArray& answer() const { return m_answer; }

    private:
        explicit Request(int fd) : m_fd(fd) {}
        int m_fd;
        bool m_closed = false;
        QByteArray m_answer;
    };

private:
    struct Connection;
    void acceptConnections();
    void noteRefusal(const std::optional<uid_t>& user);
    void endRefusalWindow();
    void readFrom(Connection* connection);
    void close(Connection* connection);

    qsizetype m_maxLineBytes;
    Answer m_answer;
    int m_listenFd = -1;
    QString m_path;
    QString m_error;
    QSocketNotifier* m_listenNotifier = nullptr;
    std::vector<std::unique_ptr<Connection>> m_connections;
    // Running from a logged refusal for a minute; the refusals meanwhile
    // are counted, and logged once it ends.
    QTimer m_refusalWindow;
    qint64 m_refusalsUnlogged = 0;
};

}  // namespace rendivo
