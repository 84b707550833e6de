#pragma once

#include "app/RunningExports.h"
#include "platform/TimeSource.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class QMessageBox;
class QPushButton;
class QSessionManager;
class QSocketNotifier;
class QWidget;

namespace rendivo {

class AppModel;

// The one way the program ends: the Quit action, SIGTERM, SIGINT and the
// desktop's logout all come here. Before the main window was ever shown,
// and while the recorder is idle and no export runs, the process ends at
// once. A quit from the user while an export runs first asks whether to
// stop it ("Stop Export and Quit") or to go on ("Continue Exporting", which
// leaves everything as it was); a quit no one can answer stops the export
// without asking. Once the quit goes ahead, every export is asked to stop
// and the recorder is brought to idle, both at once; the process ends when
// the exports have ended (their unfinished files removed; given up after
// 5 s) and the recorder is idle (given up after 20 s). A second request
// while one asks or waits changes nothing. GUI thread.
class DeferredQuit : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kStopExportAndQuit = "Stop Export and Quit";
    static constexpr const char* kContinueExporting = "Continue Exporting";
    // A session's logout leaves a few seconds; a stopping export ends
    // before its next frame, so this is only reached when it hangs.
    static constexpr std::int64_t kExportStopLimitNs = 5'000'000'000;

    // `quit` ends the process's event loop; the model must outlive this.
    explicit DeferredQuit(AppModel& model, std::function<void()> quit, QObject* parent = nullptr);
    ~DeferredQuit() override;

    // The main window's content was shown once: from now on a quit waits
    // for the recorder and the exports.
    void setWindowShown() { m_windowShown = true; }
    // The window the question about a running export stands over.
    void setAlertParent(QWidget* parent);
    // The recorder is being brought to idle.
    bool isWaiting() const { return m_waiting; }

    // The user's quit: asks first while an export runs.
    void requestQuit();
    // A quit no one is there to answer (a signal, the session's end): a
    // running export is stopped without asking.
    void requestQuitWithoutAsking();

    // The question while it is up.
    QMessageBox* exportAlert() const;
    // The question's text for the exports under way, each named with its
    // progress.
    static QString exportQuestion(const QList<RunningExports::Export>& exports);

    // Routes SIGTERM and SIGINT to requestQuitWithoutAsking through a
    // self-pipe watched on the GUI thread. One instance at a time may watch.
    bool watchSignals();
    // For the desktop's logout: lets the session wait until the recording
    // is saved and the exports have stopped (an event loop runs meanwhile).
    void commitData(QSessionManager& manager);

signals:
    void waitingChanged(bool waiting);
    void quitting();

private:
    bool mustWait() const;
    void askAboutExports();
    void closeAlert();
    void updateAlert();
    // Stops the exports and brings the recorder to idle, then finishes.
    void goAhead();
    void finishWhenStopped();
    void finish();

    AppModel& m_model;
    std::function<void()> m_quit;
    QPointer<QWidget> m_alertParent;
    QPointer<QMessageBox> m_alert;
    QPointer<QPushButton> m_stopButton;
    bool m_windowShown = false;
    bool m_goingAhead = false;
    bool m_waiting = false;
    bool m_recorderIdle = false;
    bool m_exportsGivenUp = false;
    bool m_finished = false;
    std::unique_ptr<TimeSource::Timer> m_exportLimit;  // gives the exports up
    QSocketNotifier* m_signalNotifier = nullptr;
};

}  // namespace rendivo
