#pragma once

// A private Xvfb for one test program or one test: tests that draw windows
// or inject input must not share a display with tests running at the same
// time. The server picks a free display number itself (-displayfd).

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>

namespace rendivo::test {

class PrivateXServer {
public:
    PrivateXServer() = default;
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    ~PrivateXServer() { stop(); }

    // Starts Xvfb (1920x1080x24, no TCP, RANDR, no reset) with
    // `extraArguments`; answers ":N", or an empty text when it cannot be
    // started. Without -noreset the server resets when its last client
    // leaves, and a test's next connection can be refused meanwhile.
    QString start(const QStringList& extraArguments) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return {};
        m_server = std::make_unique<QProcess>();
        m_server->setProcessChannelMode(QProcess::SeparateChannels);
        m_server->setStandardErrorFile(QProcess::nullDevice());
        m_server->start(xvfb, QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("+extension"),
                                          QStringLiteral("RANDR")} +
                                  extraArguments);
        if (!m_server->waitForStarted(10000)) {
            m_server.reset();
            return {};
        }
        // The server writes its display number once it accepts connections.
        QByteArray number;
        while (!number.contains('\n') && m_server->waitForReadyRead(10000))
            number += m_server->readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty()) {
            stop();
            return {};
        }
        return QStringLiteral(":") + QString::fromLatin1(number);
    }

    void stop() {
        if (!m_server)
            return;
        m_server->terminate();
        if (!m_server->waitForFinished(5000))
            m_server->kill();
        m_server->waitForFinished(5000);
        m_server.reset();
    }

private:
    std::unique_ptr<QProcess> m_server;
};

}  // namespace rendivo::test
