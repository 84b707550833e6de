#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace rendivo {

class LocalLineServer;

// One running Rendivo per user. The first process listens on a local socket
// named after the user id and the application name; a later launch finds it
// there, asks it to bring its main window back and ends. This also keeps two
// processes from scanning and writing the same library and from grabbing the
// same global shortcuts.
//
// A lock file next to the socket makes the check and the listen one step, so
// two launches at the same moment cannot both become the running instance;
// the socket of a run that was killed answers nobody and is taken over.
// GUI thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        primary,     // this process is the running instance
        handedOver,  // the running instance was asked to show its window
        noAnswer,    // another instance listens but did not answer
    };

    // `socketPath`: where the socket lives; defaultSocketPath() for the application.
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // In the user's runtime folder: "<application name>-<user id>".
    static QString defaultSocketPath();

    // Becomes the running instance or hands over to the one that runs.
    // When the socket cannot be made (an unwritable runtime folder) this
    // process runs anyway, as primary without the guard, and says so in the log.
    Claim claim();

    // Called when a later launch asks for the window (only while primary).
    void setActivate(std::function<void()> activate) { m_activate = std::move(activate); }

    const QString& socketPath() const { return m_socketPath; }

private:
    Claim askRunningInstance();
    void listen();
    QByteArray answer(const QByteArray& request);

    QString m_socketPath;
    LocalLineServer* m_server = nullptr;
    std::function<void()> m_activate;
};

}  // namespace rendivo
