#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace rendivo {

class LocalLineServer;

// One running Rendivo per user. The first process listens on a local socket
// named after the user id and the application name; a later launch finds it
// there, asks it to bring its main window back and ends. This also keeps two
// processes from scanning and writing the same library and from grabbing the
// same global shortcuts. Only the same user's processes count: a launch asks
// only an instance of its own user, and an instance answers (and shows its
// window) only for a launch of its own user (LocalLineServer); another
// user's socket, wherever it is, is left alone and this launch starts.
//
// A lock file next to the socket makes the check and the listen one step, so
// two launches at the same moment cannot both become the running instance;
// the socket of a run that was killed answers nobody and is taken over.
//
// A running instance may be slow to answer (its GUI thread busy for
// seconds) or on its way out (quitting: it answers that it is ending, or,
// once its event loop has ended, not at all until its process is gone). A
// launch then waits, on its one request, for the answer or for the
// instance's end, and starts as the running instance once it is gone; only
// an instance that neither answers nor ends within the wait makes the claim
// fail. GUI thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        primary,     // this process is the running instance
        handedOver,  // the running instance was asked to show its window
        noAnswer,    // another instance listens but neither answered nor ended within the wait
    };

    // How long a launch waits for a running instance that is slow to answer
    // or is ending: a quit that saves a take may take most of it.
    static constexpr std::chrono::milliseconds kDefaultWait{30'000};

    // `socketPath`: where the socket lives; defaultSocketPath() for the application.
    explicit SingleInstance(QString socketPath, std::chrono::milliseconds wait = kDefaultWait,
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // "<application name>-<user id>" in a folder that only the user can
    // enter (RuntimeFolder: XDG_RUNTIME_DIR when it is such a folder, else
    // one of the user's own in the temporary folder); empty when there is
    // none. The lock file lies beside it.
    static QString defaultSocketPath();

    // Becomes the running instance or hands over to the one that runs,
    // waiting (blocked) for one that is slow to answer or ending, at most
    // wait(). When the socket cannot be made (an unwritable or missing
    // folder, which is not made here, or none at all: an empty socket path)
    // this process runs anyway, as primary without the guard, and says so in
    // the log.
    Claim claim();

    // Called when a later launch asks for the window (only while primary).
    void setActivate(std::function<void()> activate) { m_activate = std::move(activate); }
    // This process is quitting: from now on a later launch is told so, and
    // waits for it to end instead of being handed a window about to close.
    void setEnding();

    const QString& socketPath() const { return m_socketPath; }
    std::chrono::milliseconds wait() const { return m_wait; }

private:
    Claim askRunningInstance();
    void listen();
    QByteArray answer(const QByteArray& request);

    QString m_socketPath;
    std::chrono::milliseconds m_wait;
    bool m_ending = false;
    LocalLineServer* m_server = nullptr;
    std::function<void()> m_activate;
};

}  // namespace rendivo
