#include "app/SingleInstance.h"

#include "model/LogCategories.h"
#include "platform/LocalLineServer.h"
#include "platform/RuntimeFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>

#include <algorithm>
#include <limits>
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
// request unanswered): its event loop still runs, and will not for long.
constexpr int kRetryPauseMs = 100;
// Beyond the wait: a launch behind one that waits gets the lock once that
// one is done, and is handed over to whichever instance then runs.
constexpr std::chrono::milliseconds kLockMargin{10'000};

const QByteArray kActivateRequest = QByteArrayLiteral("activate\n");
const QByteArray kActivateAnswer = QByteArrayLiteral("ok\n");
// Answered by an instance that is quitting. A launch of an earlier version
// takes it for no answer, as it took a busy instance's silence.
const QByteArray kEndingAnswer = QByteArrayLiteral("ending\n");

int remainingMs(const QDeadlineTimer& deadline) {
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, std::chrono::milliseconds wait, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_wait(wait) {}

SingleInstance::~SingleInstance() = default;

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
    if (m_socketPath.isEmpty()) {
        // Why there is no folder for it is in the log already.
        qCWarning(log::app, "No folder for the socket that finds a running instance; a second launch will start a "
                            "second instance");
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
    const Claim answer = askRunningInstance();
    if (answer != Claim::primary)
        return answer;
    listen();
    return Claim::primary;
}

void SingleInstance::setEnding() {
    if (m_ending || !m_server)
        return;
    m_ending = true;
    qCInfo(log::app, "Ending: a later launch waits for this instance to end");
}

SingleInstance::Claim SingleInstance::askRunningInstance() {
    const QDeadlineTimer deadline(m_wait);
    bool toldWaiting = false;
    const auto sayWaiting = [&](const char* state) {
        if (std::exchange(toldWaiting, true))
            return;
        qCInfo(log::app, "Rendivo is already running and %s; waiting up to %lld s for it to answer or end", state,
               static_cast<long long>(std::chrono::ceil<std::chrono::seconds>(m_wait).count()));
    };
    for (;;) {
        // One request at a time, each left open until it is answered or
        // closed: a busy instance then shows its window once, not once per try.
        const std::unique_ptr<LocalLineServer::Request> request =
            LocalLineServer::Request::send(m_socketPath, kActivateRequest, kConnectTimeoutMs);
        // Nobody of this user's listens: no socket, one left by a killed run,
        // the instance has ended, or another user's (listen() then takes the
        // name where the folder lets it, else this process runs unguarded).
        if (!request)
            return Claim::primary;
        using Status = LocalLineServer::Request::Status;
        Status status = request->waitForAnswer(std::min(kPatienceMs, remainingMs(deadline)));
        if (status == Status::waiting) {
            sayWaiting("does not answer yet");
            // Answered once its GUI thread is free; closed when its process ends.
            status = request->waitForAnswer(remainingMs(deadline));
        }
        if (status == Status::answered && request->answer() == kActivateAnswer)
            return Claim::handedOver;
        if (status == Status::answered && request->answer() == kEndingAnswer)
            sayWaiting("is ending");
        if (deadline.hasExpired())
            return Claim::noAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kRetryPauseMs, remainingMs(deadline))));
    }
}

void SingleInstance::listen() {
    // A request longer than ours is not one of ours, and is cut off unanswered.
    m_server = new LocalLineServer(kActivateRequest.size(), [this](const QByteArray& request) { return answer(request); },
                                   this);
    // Nobody answered on the socket: what is left there belongs to a killed run,
    // and listen() replaces it.
    if (!m_server->listen(m_socketPath)) {
        qCWarning(log::app, "Cannot listen on %s (%s); a second launch will start a second instance",
                  qUtf8Printable(m_socketPath), qUtf8Printable(m_server->errorString()));
    }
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
