#include "app/SingleInstance.h"

#include "model/LogCategories.h"
#include "platform/LocalLineServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace rendivo {

namespace {

constexpr int kConnectTimeoutMs = 2000;
// A running instance answers from its event loop; a busy one may take a while.
constexpr int kAnswerTimeoutMs = 10000;
constexpr int kLockTimeoutMs = 10000;

const QByteArray kActivateRequest = QByteArrayLiteral("activate\n");
const QByteArray kActivateAnswer = QByteArrayLiteral("ok\n");

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath() {
    // XDG_RUNTIME_DIR, or a private folder Qt makes in the temporary folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("%1-%2").arg(QCoreApplication::applicationName()).arg(::getuid()));
}

SingleInstance::Claim SingleInstance::claim() {
    QDir().mkpath(QFileInfo(m_socketPath).absolutePath());
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    // A lock left by a killed process is stale at once (its process is gone).
    if (!lock.tryLock(kLockTimeoutMs))
        qCWarning(log::app, "Could not lock %s; checking for a running instance anyway",
                  qUtf8Printable(lock.fileName()));
    const Claim answer = askRunningInstance();
    if (answer != Claim::primary)
        return answer;
    listen();
    return Claim::primary;
}

SingleInstance::Claim SingleInstance::askRunningInstance() {
    const std::optional<QByteArray> answer =
        LocalLineServer::ask(m_socketPath, kActivateRequest, kConnectTimeoutMs, kAnswerTimeoutMs);
    if (!answer)
        return Claim::primary;  // nobody listens: no socket, or one left by a killed run
    return *answer == kActivateAnswer ? Claim::handedOver : Claim::noAnswer;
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
    if (m_activate)
        m_activate();
    return kActivateAnswer;
}

}  // namespace rendivo

#include "moc_SingleInstance.cpp"
