#pragma once

#include <QObject>

#include <functional>

class QSessionManager;
class QSocketNotifier;

namespace rendivo {

class AppModel;

// The one way the program ends: the Quit action, SIGTERM, SIGINT and the
// desktop's logout all come here. Before the main window was ever shown,
// and while the recorder is idle, the process ends at once; otherwise it
// ends once the model has brought the recorder to idle (or given up after
// 20 s). A second request while one waits changes nothing. GUI thread.
class DeferredQuit : public QObject {
    Q_OBJECT
public:
    // `quit` ends the process's event loop; the model must outlive this.
    explicit DeferredQuit(AppModel& model, std::function<void()> quit, QObject* parent = nullptr);
    ~DeferredQuit() override;

    // The main window's content was shown once: from now on a quit waits
    // for the recorder.
    void setWindowShown() { m_windowShown = true; }
    bool isWaiting() const { return m_waiting; }

    void requestQuit();

    // Routes SIGTERM and SIGINT to requestQuit through a self-pipe watched
    // on the GUI thread. One instance at a time may watch.
    bool watchSignals();
    // For the desktop's logout: lets the session wait until the recording
    // is saved (an event loop runs meanwhile).
    void commitData(QSessionManager& manager);

signals:
    void waitingChanged(bool waiting);
    void quitting();

private:
    void finish();

    AppModel& m_model;
    std::function<void()> m_quit;
    bool m_windowShown = false;
    bool m_waiting = false;
    bool m_finished = false;
    QSocketNotifier* m_signalNotifier = nullptr;
};

}  // namespace rendivo
