#include "app/SingleInstance.h"

#include "model/LogCategories.h"
#include "platform/InstanceLock.h"
#include "platform/LocalLineServer.h"
#include "platform/RuntimeFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSettings>

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include <unistd.h>

namespace rendivo {

namespace {

constexpr int kConnectTimeoutMs = 2000;
// An idle instance answers from its event loop at once: one that has not
// answered by then is busy or ending, and the launch says in the log that
// it waits.
constexpr int kPatienceMs = 2000;
// Between two requests to an instance that said it is ending (or closed a
// request unanswered), and between two looks at a lock whose holder is
// starting: its event loop still runs, and will not for long.
constexpr int kRetryPauseMs = 100;
// Beyond the wait: a launch behind one that waits gets the lock once that
// one is done, and is handed over to whichever instance then runs.
constexpr std::chrono::milliseconds kLockMargin{10'000};
// Tries at an abstract name: another process may hold the random one.
constexpr int kAbstractNameTries = 4;

const QByteArray kActivateRequest = QByteArrayLiteral("activate\n");
const QByteArray kActivateAnswer = QByteArrayLiteral("ok\n");
// Answered by an instance that is quitting. A launch of an earlier version
// takes it for no answer, as it took a busy instance's silence.
const QByteArray kEndingAnswer = QByteArrayLiteral("ending\n");

int remainingMs(const QDeadlineTimer& deadline) {
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

void pause(const QDeadlineTimer& deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kRetryPauseMs, remainingMs(deadline))));
}

// A name nobody can guess before this process takes it.
QString abstractName() {
    return QStringLiteral("@%1-%2-%3")
        .arg(QCoreApplication::applicationName().toLower())
        .arg(::geteuid())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

}  // namespace

SingleInstance::SingleInstance(QString lockFolder, QString socketPath, std::chrono::milliseconds wait, QObject* parent)
    : QObject(parent), m_lockFolder(std::move(lockFolder)), m_socketPath(std::move(socketPath)), m_wait(wait) {}

SingleInstance::~SingleInstance() {
    // No socket answers once the lock has gone to the next holder.
    qDeleteAll(m_servers);
    m_servers.clear();
    m_lock.reset();
}

QString SingleInstance::defaultLockFolder() {
    return QFileInfo(QSettings().fileName()).absolutePath();
}

QString SingleInstance::defaultSocketPath() {
    // Qt's runtime folder is not asked: without XDG_RUNTIME_DIR it is a name
    // in the temporary folder that another user can make first.
    const RuntimeFolder folder = RuntimeFolder::find();
    if (folder.path.isEmpty())
        return {};
    // The name an instance of an earlier version listens on in XDG_RUNTIME_DIR.
    return QDir(folder.path).filePath(QStringLiteral("%1-%2").arg(QCoreApplication::applicationName()).arg(::getuid()));
}

SingleInstance::Claim SingleInstance::claim() {
    if (m_lockFolder.isEmpty())
        return claimSocketPath(false);
    if (!m_lock)
        m_lock = std::make_unique<InstanceLock>(m_lockFolder);
    return askHolder();
}

void SingleInstance::setEnding() {
    if (m_ending || m_servers.empty())
        return;
    m_ending = true;
    qCInfo(log::app, "Ending: a later launch waits for this instance to end");
}

void SingleInstance::sayWaiting(const char* state, bool& toldWaiting) {
    if (std::exchange(toldWaiting, true))
        return;
    qCInfo(log::app, "Rendivo is already running and %s; waiting up to %lld s for it to answer or end", state,
           static_cast<long long>(std::chrono::ceil<std::chrono::seconds>(m_wait).count()));
}

SingleInstance::Asked SingleInstance::ask(const QString& address, const QDeadlineTimer& deadline, bool& toldWaiting) {
    // One request at a time, each left open until it is answered or
    // closed: a busy instance then shows its window once, not once per try.
    const std::unique_ptr<LocalLineServer::Request> request =
        LocalLineServer::Request::send(address, kActivateRequest, kConnectTimeoutMs);
    // Nobody of this user's listens: no socket, one left by a killed run,
    // the instance has ended, or another user's.
    if (!request)
        return Asked::nobody;
    using Status = LocalLineServer::Request::Status;
    Status status = request->waitForAnswer(std::min(kPatienceMs, remainingMs(deadline)));
    if (status == Status::waiting) {
        sayWaiting("does not answer yet", toldWaiting);
        // Answered once its GUI thread is free; closed when its process ends.
        status = request->waitForAnswer(remainingMs(deadline));
    }
    if (status == Status::answered && request->answer() == kActivateAnswer)
        return Asked::handedOver;
    if (status == Status::answered && request->answer() == kEndingAnswer)
        sayWaiting("is ending", toldWaiting);
    return Asked::again;
}

SingleInstance::Claim SingleInstance::askHolder() {
    const QDeadlineTimer deadline(m_wait);
    bool toldWaiting = false;
    // Since when every socket of a holder that listens has refused.
    std::optional<QDeadlineTimer> refusing;
    for (;;) {
        switch (m_lock->tryTake()) {
        case InstanceLock::State::taken: return claimWithLock();
        case InstanceLock::State::unavailable:
            qCWarning(log::app, "Cannot lock %s; only the socket finds a running instance, and a launch with "
                                "another runtime folder will not find this one",
                      qUtf8Printable(m_lock->error()));
            m_lock.reset();
            return claimSocketPath(false);
        case InstanceLock::State::held: break;
        }
        // Read again at each turn: a holder that ended makes way for the
        // next, which writes its own record.
        const std::optional<InstanceLock::Holder> holder = m_lock->readHolder();
        if (holder)
            m_running = {holder->pid, holder->program, {}};
        bool reached = false;
        if (holder && holder->listening) {
            for (const QString& address : holder->addresses) {
                const Asked asked = ask(address, deadline, toldWaiting);
                if (asked == Asked::handedOver)
                    return Claim::handedOver;
                if (asked == Asked::again) {
                    reached = true;
                    break;
                }
            }
            if (reached)
                refusing.reset();
            else if (!refusing)
                refusing.emplace(kUnreachableWait);
            if (refusing && (refusing->hasExpired() || deadline.hasExpired())) {
                qCWarning(log::app, "Process %lld (%s) holds %s, but none of its sockets (%s) can be reached",
                          static_cast<long long>(holder->pid), qUtf8Printable(holder->program),
                          qUtf8Printable(m_lock->path()), qUtf8Printable(holder->addresses.join(QStringLiteral(", "))));
                return Claim::unreachable;
            }
        } else {
            // Locked, with no socket yet: it starts, or asks an instance of
            // an earlier version, which may take as long as a busy one.
            refusing.reset();
            if (!holder)
                m_running = {};
        }
        if (deadline.hasExpired())
            return Claim::noAnswer;
        pause(deadline);
    }
}

SingleInstance::Claim SingleInstance::claimWithLock() {
    const qint64 pid = QCoreApplication::applicationPid();
    const QString program = QCoreApplication::applicationFilePath();
    // A later launch waits while this one starts.
    m_lock->publish({pid, program, false, {}});
    // An instance of an earlier version holds no lock: it is asked at its
    // socket, and this launch listens there too, for such a version's next launch.
    const Claim claimed = claimSocketPath(true);
    if (claimed != Claim::primary) {
        m_lock->release();
        return claimed;
    }
    // The socket beside the lock first: a launch that finds the lock finds
    // it, and its mode keeps other users out before any connection is made
    // (an abstract name cannot: anyone may connect to one, and only the peer
    // check turns them away, after accepting). It is replaced if left by a
    // killed run; while this process holds the lock no launch of the user's
    // touches it.
    const bool atPath = !m_servers.empty();
    QStringList addresses;
    const QString beside = QDir(m_lockFolder).filePath(QLatin1StringView(kSocketFileName));
    if (listen(beside, true)) {
        addresses << beside;
    } else {
        // A settings folder that holds no socket (a file system without
        // them): a name nobody can guess, found through the lock all the same.
        for (int tries = 0; tries < kAbstractNameTries; ++tries) {
            const QString name = abstractName();
            if (listen(name, true)) {
                addresses << name;
                break;
            }
        }
    }
    if (atPath)
        addresses << m_socketPath;
    if (addresses.isEmpty())
        qCCritical(log::app, "No socket to answer later launches on; they will say that they cannot reach this one");
    if (!m_lock->publish({pid, program, true, addresses}))
        qCCritical(log::app, "Cannot write %s; later launches will say that they cannot reach this one",
                   qUtf8Printable(m_lock->path()));
    return Claim::primary;
}

SingleInstance::Claim SingleInstance::claimSocketPath(bool guarded) {
    if (m_socketPath.isEmpty()) {
        // Why there is no folder for it is in the log already.
        if (!guarded)
            qCWarning(log::app, "No folder for the socket that finds a running instance; a second launch will start "
                                "a second instance");
        return Claim::primary;
    }
    // The folder is the caller's (defaultSocketPath() checks it): made here,
    // it would be open to whatever the umask allows.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    // Held through the wait. A lock left by a killed process is stale at
    // once (its process is gone); one held longer than any wait belongs to a
    // launch that hangs.
    const std::chrono::milliseconds lockLimit = m_wait + std::chrono::milliseconds(kConnectTimeoutMs) + kLockMargin;
    lock.setStaleLockTime(lockLimit);
    if (!lock.tryLock(lockLimit))
        qCWarning(log::app, "Could not lock %s; checking for a running instance anyway",
                  qUtf8Printable(lock.fileName()));
    const Claim answer = askAtSocketPath();
    if (answer != Claim::primary)
        return answer;
    // Nobody answered on the socket: what is left there belongs to a killed
    // run, and listen() replaces it. Another user's, in a folder that lets
    // it stay, keeps this process from listening there.
    listen(m_socketPath, guarded);
    return Claim::primary;
}

SingleInstance::Claim SingleInstance::askAtSocketPath() {
    const QDeadlineTimer deadline(m_wait);
    bool toldWaiting = false;
    // Whatever answers here holds no lock: its pid is not known.
    m_running = {0, {}, m_socketPath};
    for (;;) {
        switch (ask(m_socketPath, deadline, toldWaiting)) {
        case Asked::nobody: return Claim::primary;
        case Asked::handedOver: return Claim::handedOver;
        case Asked::again: break;
        }
        if (deadline.hasExpired())
            return Claim::noAnswer;
        pause(deadline);
    }
}

bool SingleInstance::listen(const QString& address, bool guarded) {
    // A request longer than ours is not one of ours, and is cut off unanswered.
    auto* server = new LocalLineServer(kActivateRequest.size(),
                                       [this](const QByteArray& request) { return answer(request); }, this);
    if (server->listen(address)) {
        m_servers.push_back(server);
        return true;
    }
    if (guarded)
        qCWarning(log::app, "Cannot listen on %s (%s)", qUtf8Printable(address), qUtf8Printable(server->errorString()));
    else
        qCWarning(log::app, "Cannot listen on %s (%s); a second launch will start a second instance",
                  qUtf8Printable(address), qUtf8Printable(server->errorString()));
    delete server;
    return false;
}

QByteArray SingleInstance::answer(const QByteArray& request) {
    if (request != kActivateRequest)
        return QByteArrayLiteral("?\n");
    // Its window is about to close: the launch starts once this one is gone.
    if (m_ending)
        return kEndingAnswer;
    if (m_activate)
        m_activate();
    return kActivateAnswer;
}

}  // namespace rendivo

#include "moc_SingleInstance.cpp"
