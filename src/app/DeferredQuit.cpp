/*
 * Brings every way of ending the program to one sequence. requestQuit may first ask about running
 * exports, and requestQuitWithoutAsking skips the question; both end in goAhead. goAhead cancels
 * exports under a time limit and waits for the recorder through prepareForQuit. finishWhenStopped
 * is run again by each event that could end the wait, and finish emits quitting, then calls the
 * quit callback at most once. Signals reach the GUI thread through a process-wide pipe, written by
 * the handler and read by a socket notifier.
 */
#include "app/DeferredQuit.h"

#include "app/AppModel.h"
#include "model/ErrorLog.h"
#include "model/LogCategories.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStringList>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rendivo {

namespace {

// -1 means no pipe is open; the pipe is shared by the handler and the one instance that watches.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    // The pipe does not block: when it is full the write fails instead of stalling the handler,
    // and the bytes already waiting still wake the reader.
    const char byte = 1;
    // Only async-signal-safe work here: the GUI thread reads the pipe.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// `quit` is a QPointer so that `done` is skipped if the DeferredQuit is destroyed while
// prepareForQuit runs.
QCoro::Task<> waitForRecorder(AppModel& model, QPointer<DeferredQuit> quit, std::function<void()> done) {
    QCoro::Task<> preparing = model.prepareForQuit();
    co_await preparing;
    if (quit)
        done();
}

// The percentage is floored, so a progress of 0.427 reads "(42%)" and 100% appears only at 1.0.
QString named(const RunningExports::Export& running) {
    return QStringLiteral("“%1” (%2%)")
        .arg(running.fileName)
        .arg(static_cast<long long>(std::floor(running.progress * 100)));
}

}  // namespace

DeferredQuit::DeferredQuit(AppModel& model, std::function<void()> quit, QObject* parent)
    : QObject(parent), m_model(model), m_quit(std::move(quit)) {
    // A change updates the question, or closes it and goes ahead once no export remains, and may
    // complete a quit already going ahead.
    connect(&m_model.exports(), &RunningExports::changed, this, [this] {
        updateAlert();
        finishWhenStopped();
    });
}

// Deleting a null QPointer does nothing. Handlers and pipe are restored only by the instance that
// watches.
DeferredQuit::~DeferredQuit() {
    delete m_alert;
    if (!m_signalNotifier)
        return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    // Reset so that another instance may watch again.
    signalPipe[0] = signalPipe[1] = -1;
}

void DeferredQuit::setAlertParent(QWidget* parent) { m_alertParent = parent; }

QMessageBox* DeferredQuit::exportAlert() const { return m_alert; }

QString DeferredQuit::exportQuestion(const QList<RunningExports::Export>& exports) {
    if (exports.size() == 1)
        return QStringLiteral("%1 is still exporting.").arg(named(exports.front()));
    QStringList names;
    for (const RunningExports::Export& running : exports)
        names.append(named(running));
    return QStringLiteral("%1 exports are still running: %2.").arg(exports.size()).arg(names.join(QStringLiteral(", ")));
}

bool DeferredQuit::mustWait() const {
    // Before the window was shown, nothing is waited for.
    return m_windowShown &&
           (!m_model.exports().isEmpty() || !m_model.recorder().state().is(RecordingState::Case::idle));
}

void DeferredQuit::requestQuit() {
    // A second request while a quit asks or proceeds changes nothing.
    if (m_finished || m_goingAhead)
        return;
    if (m_alert) {
        m_alert->raise();
        m_alert->activateWindow();
        return;
    }
    // Only exports prompt the question; a running recording alone goes straight ahead, and goAhead
    // waits for it.
    if (m_windowShown && !m_model.exports().isEmpty()) {
        askAboutExports();
        return;
    }
    goAhead();
}

void DeferredQuit::requestQuitWithoutAsking() {
    if (m_finished || m_goingAhead)
        return;
    closeAlert();
    goAhead();
}

void DeferredQuit::askAboutExports() {
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quit Rendivo"), QString(), QMessageBox::NoButton,
                                  m_alertParent);
    alert->setObjectName(QStringLiteral("exportQuitAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowModality(Qt::WindowModal);
    // The stop button is kept so the finished handler can tell which button was clicked.
    m_stopButton = alert->addButton(QString::fromLatin1(kStopExportAndQuit), QMessageBox::DestructiveRole);
    QPushButton* keepGoing = alert->addButton(QString::fromLatin1(kContinueExporting), QMessageBox::RejectRole);
    alert->setDefaultButton(keepGoing);
    alert->setEscapeButton(keepGoing);
    m_alert = alert;
    updateAlert();
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        // A box closed without a button leaves clickedButton null, which counts as continuing to
        // export.
        const bool stop = alert->clickedButton() && alert->clickedButton() == m_stopButton;
        // The box is inside its own finished signal, so it is deleted later.
        alert->deleteLater();
        m_alert = nullptr;
        if (stop)
            goAhead();
    });
    alert->open();
    // The safe answer has the keys: Return and Escape both keep exporting.
    keepGoing->setFocus();
}

void DeferredQuit::closeAlert() {
    if (!m_alert)
        return;
    QMessageBox* alert = m_alert;
    m_alert = nullptr;
    // Disconnecting keeps its finished handler from running afterwards and going ahead a second
    // time.
    alert->disconnect(this);
    alert->hide();
    alert->deleteLater();
}

void DeferredQuit::updateAlert() {
    if (!m_alert)
        return;
    const QList<RunningExports::Export> exports = m_model.exports().exports();
    // Nothing is left to stop: the quit asked for goes ahead.
    if (exports.isEmpty()) {
        closeAlert();
        goAhead();
        return;
    }
    m_alert->setText(exportQuestion(exports));
    m_alert->setInformativeText(exports.size() == 1
                                    ? QStringLiteral("If you quit now, the export stops and its unfinished movie is "
                                                     "removed. The project is not changed.")
                                    : QStringLiteral("If you quit now, the exports stop and their unfinished movies "
                                                     "are removed. The projects are not changed."));
}

void DeferredQuit::goAhead() {
    if (m_finished || m_goingAhead)
        return;
    // With nothing to wait for, such as a window never shown, the process ends at once.
    if (!mustWait()) {
        finish();
        return;
    }
    m_goingAhead = true;
    RunningExports& exports = m_model.exports();
    if (!exports.isEmpty()) {
        qCWarning(log::app(), "Quit requested while %lld export(s) run; stopping them first",
                  static_cast<long long>(exports.exports().size()));
        // After 5 s the limit sets m_exportsGivenUp, so finishWhenStopped ignores exports still
        // listed.
        m_exportLimit = m_model.platform().recording.timeSource.startTimer(
            kExportStopLimitNs,
            [this] {
                qCCritical(log::app(), "The exports did not stop in time; quitting anyway");
                ErrorLog::shared().record(QStringLiteral("quit-export-timeout"), QStringLiteral("exporting"));
                m_exportsGivenUp = true;
                finishWhenStopped();
            },
            TimerRepeat::once);
        exports.cancelAll();
    }
    // An idle recorder needs no wait; otherwise the coroutine marks it idle once prepareForQuit
    // completes.
    if (m_model.recorder().state().is(RecordingState::Case::idle)) {
        m_recorderIdle = true;
    } else {
        m_waiting = true;
        emit waitingChanged(true);
        QCoro::Task<> waiting = waitForRecorder(m_model, QPointer<DeferredQuit>(this), [this] {
            m_recorderIdle = true;
            m_waiting = false;
            emit waitingChanged(false);
            finishWhenStopped();
        });
        Q_UNUSED(waiting);  // runs to its end on its own; prepareForQuit never fails
    }
    // When the recorder is already idle, this finishes unless exports remain; the changed signal
    // checks again as they end.
    finishWhenStopped();
}

void DeferredQuit::finishWhenStopped() {
    if (!m_goingAhead || !m_recorderIdle)
        return;
    if (!m_model.exports().isEmpty() && !m_exportsGivenUp)
        return;
    finish();
}

void DeferredQuit::finish() {
    if (m_finished)
        return;
    m_finished = true;
    // Dropping the timer keeps the limit from firing after the finish.
    m_exportLimit.reset();
    // quitting is emitted first so commitData's loop ends before the process's loop is told to
    // quit.
    emit quitting();
    m_quit();
}

bool DeferredQuit::watchSignals() {
    // Refuses when this instance already watches or another holds the pipe.
    if (m_signalNotifier || signalPipe[0] >= 0)
        return false;
    // O_CLOEXEC keeps the descriptors out of child processes; O_NONBLOCK keeps the handler's write
    // and this drain from blocking.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(log::app, "Could not watch for termination signals");
        return false;
    }
    m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Draining every byte makes several signals lead to one request and stops the notifier
        // firing again for them.
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        requestQuitWithoutAsking();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    // Handlers are installed only after the notifier watches the pipe, so no byte is written
    // unseen.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

void DeferredQuit::commitData(QSessionManager& manager) {
    Q_UNUSED(manager);
    // Nothing to wait for: the session goes on at once.
    if (!mustWait())
        return;
    QEventLoop loop;
    connect(this, &DeferredQuit::quitting, &loop, &QEventLoop::quit);
    requestQuitWithoutAsking();
    // If finish already ran, quitting was emitted before the loop existed, and the loop would
    // never end.
    if (!m_finished)
        loop.exec();
}

}  // namespace rendivo

#include "moc_DeferredQuit.cpp"
