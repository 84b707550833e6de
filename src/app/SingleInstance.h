#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QDeadlineTimer;

namespace rendivo {

class InstanceLock;
class LocalLineServer;

// One running Rendivo per library, that is per user and settings folder.
// What decides which process runs is a lock on a file in the settings folder
// (InstanceLock): taken by the running instance for its whole life, dropped
// by the kernel when it ends, however it ends. The running instance keeps
// beside it where it answers: a local socket next to the lock
// (kSocketFileName), which only this user can connect to, and one in the
// user's runtime folder, named after the user id and the application name
// (where a launch of an earlier version looks); only where no socket can be
// made next to the lock, one in the abstract namespace, which needs no
// folder but is open to every local user's connections (the server turns
// them away, cheaply). A later launch finds the lock held, reads those addresses, asks
// the running instance to bring its main window back and ends; neither
// XDG_RUNTIME_DIR nor TMPDIR nor what another user made in the temporary
// folder changes which instance it finds. Only the same user's processes
// count: a launch asks only an instance of its own user, and an instance
// answers (and shows its window) only for a launch of its own user
// (LocalLineServer).
//
// A running instance may be slow to answer (its GUI thread busy for
// seconds) or on its way out (quitting: it answers that it is ending, or,
// once its event loop has ended, not at all until its process is gone). A
// launch then waits, on its one request, for the answer or for the
// instance's end, and starts as the running instance once it is gone; only
// an instance that neither answers nor ends within the wait makes the claim
// fail. One that holds the lock but cannot be reached at all (another
// session's network namespace, its socket taken away) makes it fail too,
// sooner: the launch never runs beside it.
//
// Where the settings folder cannot be locked (no such folder, a file system
// without locks) the socket alone decides, as it did before the lock: a
// lock file next to it makes the check and the listen one step, and the log
// says that launches with other runtime folders do not meet. GUI thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        primary,      // this process is the running instance
        handedOver,   // the running instance was asked to show its window
        noAnswer,     // another instance listens but neither answered nor ended within the wait
        unreachable,  // another instance holds the lock but none of its sockets can be reached
    };

    // The process that made the claim fail, as it describes itself; a pid
    // of 0 when it is not known (one that holds no lock, as an instance of an
    // earlier version does), with the socket it was found at.
    struct RunningProcess {
        qint64 pid = 0;
        QString program;
        QString socket;
    };

    // The running instance's socket in the settings folder, beside the lock.
    static constexpr char kSocketFileName[] = "instance.socket";

    // How long a launch waits for a running instance that is slow to answer
    // or is ending: a quit that saves a take may take most of it.
    static constexpr std::chrono::milliseconds kDefaultWait{30'000};
    // How long a launch tries the sockets of a running instance that
    // refuses every connection before it says it cannot reach it.
    static constexpr std::chrono::milliseconds kUnreachableWait{3'000};

    // `lockFolder`: the settings folder (defaultLockFolder() for the
    // application); empty for none, when the socket alone decides.
    // `socketPath`: the socket in the runtime folder, defaultSocketPath();
    // empty when there is none.
    SingleInstance(QString lockFolder, QString socketPath, std::chrono::milliseconds wait = kDefaultWait,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folder of the application's settings store.
    static QString defaultLockFolder();
    // "<application name>-<user id>" in a folder that only the user can
    // enter (RuntimeFolder: XDG_RUNTIME_DIR when it is such a folder, else
    // one of the user's own in the temporary folder); empty when there is
    // none.
    static QString defaultSocketPath();

    // Becomes the running instance or hands over to the one that runs,
    // waiting (blocked) for one that is slow to answer or ending, at most
    // wait(). Without a lock, when the socket cannot be made either (an
    // unwritable or missing folder, which is not made here, or none at all:
    // an empty socket path) this process runs anyway, as primary without the
    // guard, and says so in the log. May be called again after a claim that
    // failed.
    Claim claim();
    // After noAnswer or unreachable: the process that holds the library.
    const RunningProcess& runningProcess() const { return m_running; }

    // Called when a later launch asks for the window (only while primary).
    void setActivate(std::function<void()> activate) { m_activate = std::move(activate); }
    // This process is quitting: from now on a later launch is told so, and
    // waits for it to end instead of being handed a window about to close.
    void setEnding();

    const QString& socketPath() const { return m_socketPath; }
    std::chrono::milliseconds wait() const { return m_wait; }

private:
    enum class Asked { nobody, handedOver, again };
    Asked ask(const QString& address, const QDeadlineTimer& deadline, bool& toldWaiting);
    void sayWaiting(const char* state, bool& toldWaiting);
    Claim askHolder();
    Claim claimWithLock();
    Claim claimSocketPath(bool guarded);
    Claim askAtSocketPath();
    bool listen(const QString& address, bool guarded);
    QByteArray answer(const QByteArray& request);

    QString m_lockFolder;
    QString m_socketPath;
    std::chrono::milliseconds m_wait;
    bool m_ending = false;
    std::unique_ptr<InstanceLock> m_lock;
    std::vector<LocalLineServer*> m_servers;
    RunningProcess m_running;
    std::function<void()> m_activate;
};

}  // namespace rendivo
