#include "app/DeferredQuit.h"

#include "app/AppModel.h"
#include "model/LogCategories.h"

#include <QEventLoop>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rendivo {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the GUI thread reads the pipe.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

QCoro::Task<> waitThenFinish(AppModel& model, QPointer<DeferredQuit> quit, std::function<void()> finish) {
    QCoro::Task<> preparing = model.prepareForQuit();
    co_await preparing;
    if (quit)
        finish();
}

}  // namespace

DeferredQuit::DeferredQuit(AppModel& model, std::function<void()> quit, QObject* parent)
    : QObject(parent), m_model(model), m_quit(std::move(quit)) {}

DeferredQuit::~DeferredQuit() {
    if (!m_signalNotifier)
        return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void DeferredQuit::requestQuit() {
    if (m_waiting || m_finished)
        return;
    if (!m_windowShown || m_model.recorder().state().is(RecordingState::Case::idle)) {
        finish();
        return;
    }
    m_waiting = true;
    emit waitingChanged(true);
    QCoro::Task<> waiting = waitThenFinish(m_model, QPointer<DeferredQuit>(this), [this] {
        m_waiting = false;
        emit waitingChanged(false);
        finish();
    });
    Q_UNUSED(waiting);  // runs to its end on its own; prepareForQuit never fails
}

void DeferredQuit::finish() {
    if (m_finished)
        return;
    m_finished = true;
    emit quitting();
    m_quit();
}

bool DeferredQuit::watchSignals() {
    if (m_signalNotifier || signalPipe[0] >= 0)
        return false;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(log::app, "Could not watch for termination signals");
        return false;
    }
    m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        requestQuit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

void DeferredQuit::commitData(QSessionManager& manager) {
    Q_UNUSED(manager);
    if (!m_windowShown || m_model.recorder().state().is(RecordingState::Case::idle))
        return;
    QEventLoop loop;
    connect(this, &DeferredQuit::quitting, &loop, &QEventLoop::quit);
    requestQuit();
    if (!m_finished)
        loop.exec();
}

}  // namespace rendivo

#include "moc_DeferredQuit.cpp"
