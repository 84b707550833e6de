/*
 * Answers permission questions: screen and key capture are checked on each call, camera and
 * microphone from the last background reading. The constructor, resume and probe start readings
 * through startReadingLocked, which runs at most one at a time and none while held; readDevices
 * stores both results under the mutex and calls the change handler for each answer that differs
 * from the previous one.
 */
#include "platform/LinuxPermissionProbe.h"

#include "platform/InputEventSource.h"
#include "platform/ScreenCaptureAccess.h"

#include <QDir>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace rendivo {

namespace {

PermissionStatus grantedIf(bool allowed) { return allowed ? PermissionStatus::granted : PermissionStatus::denied; }

}  // namespace

LinuxPermissionProbe::LinuxPermissionProbe(ScreenCaptureAccess& screen, InputEventSource& input,
                                           QString deviceDirectory, FirstReading first)
    : m_screen(screen), m_input(input), m_deviceDirectory(std::move(deviceDirectory)),
      m_held(first == FirstReading::onResume) {
    std::lock_guard lock(m_mutex);
    startReadingLocked();
}

void LinuxPermissionProbe::resume() {
    std::lock_guard lock(m_mutex);
    if (!m_held)
        return;
    m_held = false;
    startReadingLocked();
}

LinuxPermissionProbe::~LinuxPermissionProbe() {
    std::lock_guard lock(m_mutex);
    // Cleared under the lock so a reading finishing during teardown calls no handler.
    m_onChange = {};
}

PermissionStatus LinuxPermissionProbe::probe(PermissionKind kind) {
    switch (kind) {
    case PermissionKind::screenRecording: return grantedIf(m_screen.preflight());
    case PermissionKind::accessibility: return grantedIf(m_input.keyboardCaptureAllowed());
    case PermissionKind::camera:
    case PermissionKind::microphone: {
        std::lock_guard lock(m_mutex);
        startReadingLocked();
        const std::optional<PermissionStatus>& last = kind == PermissionKind::camera ? m_camera : m_microphone;
        // Answers at once from the previous reading; the one just started updates the values and
        // notifies later.
        return last.value_or(PermissionStatus::granted);
    }
    }
    return PermissionStatus::denied;
}

void LinuxPermissionProbe::setOnChange(ChangeHandler handler) {
    std::lock_guard lock(m_mutex);
    m_onChange = std::move(handler);
}

void LinuxPermissionProbe::startReadingLocked() {
    if (m_reading || m_held)
        return;
    m_reading = true;
    // m_reading stays true until readDevices clears it, so probes during a reading start nothing
    // more.
    m_queue.async([this] { readDevices(); });
}

void LinuxPermissionProbe::readDevices() {
    // Read without the lock, since either can take seconds; only storing the results locks.
    const PermissionStatus camera = this->camera();
    const PermissionStatus microphone = LinuxPermissionProbe::microphone();
    std::lock_guard lock(m_mutex);
    m_reading = false;
    const auto update = [this](PermissionKind kind, std::optional<PermissionStatus>& last, PermissionStatus now) {
        // An unread value counts as granted, so the first reading notifies only for a denial.
        const PermissionStatus before = last.value_or(PermissionStatus::granted);
        last = now;
        if (now != before && m_onChange)
            m_onChange(kind, now);
    };
    update(PermissionKind::camera, m_camera, camera);
    update(PermissionKind::microphone, m_microphone, microphone);
}

PermissionStatus LinuxPermissionProbe::camera() const {
    const QStringList nodes =
        QDir(m_deviceDirectory).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files, QDir::Name);
    bool refused = false;
    for (const QString& node : nodes) {
        const QByteArray path = QDir(m_deviceDirectory).filePath(node).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return PermissionStatus::granted;
        }
        // One openable or non-refusing node is enough: video0 refused with EACCES and video1
        // failing with EBUSY gives granted.
        if (errno != EACCES && errno != EPERM)
            return PermissionStatus::granted;  // busy or gone: not a question of rights
        refused = true;
    }
    return refused ? PermissionStatus::denied : PermissionStatus::granted;
}

PermissionStatus LinuxPermissionProbe::microphone() {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return PermissionStatus::granted;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Rendivo permission check");
    if (!context) {
        pa_mainloop_free(loop);
        return PermissionStatus::granted;
    }
    bool denied = false;
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        // Only an access refusal counts as denied; no server or any other error reads as granted.
        denied = pa_context_errno(context) == PA_ERR_ACCESS;
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Checks every 5 ms without blocking for up to two seconds; a server that neither accepts
        // nor refuses by then counts as granted.
        while (std::chrono::steady_clock::now() < deadline) {
            if (pa_mainloop_iterate(loop, 0, nullptr) < 0)
                break;
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY)
                break;
            if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
                denied = pa_context_errno(context) == PA_ERR_ACCESS;
                break;
            }
            ::usleep(5000);
        }
        pa_context_disconnect(context);
    }
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return denied ? PermissionStatus::denied : PermissionStatus::granted;
}

}  // namespace rendivo
