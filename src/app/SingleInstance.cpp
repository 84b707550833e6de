#include "app/SingleInstance.h"

#include "model/LogCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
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
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return Claim::primary;  // nobody listens: no socket, or one left by a killed run
    socket.write(kActivateRequest);
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerTimeoutMs))
        answer += socket.readAll();
    return answer == kActivateAnswer ? Claim::handedOver : Claim::noAnswer;
}

void SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on the socket: what is left there belongs to a killed run.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(log::app, "Cannot listen on %s (%s); a second launch will start a second instance",
                  qUtf8Printable(m_socketPath), qUtf8Printable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
}

void SingleInstance::serveConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kActivateRequest.size())
                    socket->abort();  // not one of ours
                return;
            }
            const QByteArray request = socket->readLine(kActivateRequest.size() + 1);
            if (request == kActivateRequest && m_activate)
                m_activate();
            socket->write(request == kActivateRequest ? kActivateAnswer : QByteArrayLiteral("?\n"));
            socket->disconnectFromServer();
        });
    }
}

}  // namespace rendivo

#include "moc_SingleInstance.cpp"
