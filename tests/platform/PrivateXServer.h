#pragma once

// A private Xvfb for one test program or one test: tests that draw windows
// or inject input must not share a display with tests running at the same
// time. The server picks a free display number itself (-displayfd) and
// writes it once it accepts connections, which is the readiness waited for.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace rendivo::test {

class PrivateXServer {
public:
    // A busy machine can take many seconds to start a server; one that has
    // not answered within this has truly failed.
    static constexpr int kReadyTimeoutMs = 90000;

    PrivateXServer() = default;
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    ~PrivateXServer() { stop(); }

    // Whether there is an Xvfb to start; without one the callers skip, or
    // use DISPLAY where they say so.
    static bool isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    // Starts Xvfb (1920x1080x24, no TCP, RANDR, no reset) with
    // `extraArguments` and waits until it accepts connections; answers ":N".
    // Answers an empty text when Xvfb is not installed, and also when it is
    // but could not be started or did not become ready in time: that is a
    // failure of the running test, not a reason to skip it. Without -noreset
    // the server resets when its last client leaves, and a test's next
    // connection can be refused meanwhile.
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
        const QDeadlineTimer deadline(kReadyTimeoutMs);
        if (!m_server->waitForStarted(int(deadline.remainingTime()))) {
            ADD_FAILURE() << "Xvfb could not be started: " << m_server->errorString().toStdString();
            m_server.reset();
            return {};
        }
        QByteArray number;
        while (!number.contains('\n') && m_server->state() == QProcess::Running && !deadline.hasExpired()) {
            m_server->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
            number += m_server->readAllStandardOutput();
        }
        number += m_server->readAllStandardOutput();
        if (!number.contains('\n') || number.trimmed().isEmpty()) {
            ADD_FAILURE() << (m_server->state() == QProcess::Running
                                  ? "Xvfb gave no display number within " + std::to_string(kReadyTimeoutMs) + " ms"
                                  : "Xvfb ended before it accepted connections, exit code " +
                                        std::to_string(m_server->exitCode()));
            stop();
            return {};
        }
        return QStringLiteral(":") + QString::fromLatin1(number.trimmed());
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
