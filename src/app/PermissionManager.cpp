/*
 * Keeps a cache of permission statuses on top of a PermissionProbe. refresh probes every kind
 * again, and a kind counts as notDetermined until it has been probed. Answers that the probe
 * reports later arrive through its change callback, are queued onto this object's thread, and
 * update only kinds already in the cache. request asks the probe and then refreshes. ensureAccess
 * is a coroutine that makes sure screen recording is granted, plus the camera and microphone when
 * the configuration enables them, and throws on the first one that is refused.
 */
#include "app/PermissionManager.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"
#include "platform/PermissionProbe.h"

namespace rendivo {

PermissionManager::PermissionManager(PermissionProbe& probe, QObject* parent) : QObject(parent), m_probe(probe) {
    // A probe may read slow devices in the background and answer from its
    // last reading meanwhile; what it reads later arrives here.
    m_probe.setOnChange([this](PermissionKind kind, PermissionStatus status) {
        // Queued, so probed runs on this object's thread even when the probe calls back from
        // elsewhere.
        QMetaObject::invokeMethod(this, [this, kind, status] { probed(kind, status); }, Qt::QueuedConnection);
    });
}

// Clearing the callback keeps the probe from calling into a destroyed manager.
PermissionManager::~PermissionManager() { m_probe.setOnChange({}); }

void PermissionManager::probed(PermissionKind kind, PermissionStatus status) {
    const auto found = m_statuses.find(kind);
    // Kinds that refresh has not probed yet stay absent, and an unchanged status emits nothing.
    if (found == m_statuses.end() || found->second == status)
        return;  // nothing shown yet, or no news
    found->second = status;
    emit statusesChanged();
}

PermissionStatus PermissionManager::status(PermissionKind kind) const {
    const auto found = m_statuses.find(kind);
    return found == m_statuses.end() ? PermissionStatus::notDetermined : found->second;
}

void PermissionManager::refresh() {
    for (PermissionKind kind : allPermissionKinds) {
        m_statuses[kind] = m_probe.probe(kind);
        // statusesChanged is emitted once for each kind, not once for the whole refresh.
        emit statusesChanged();
    }
}

QCoro::Task<PermissionStatus> PermissionManager::request(PermissionKind kind) {
    const PermissionStatus answer = m_probe.request(kind);
    if (kind == PermissionKind::screenRecording)
        qCInfo(log::permissions, "Screen recording request returned %d", answer == PermissionStatus::granted ? 1 : 0);
    // Refreshing after the request means the result is the newly probed status, not the probe's
    // raw answer.
    refresh();
    const PermissionStatus now = status(kind);
    if (now != PermissionStatus::granted)
        qCCritical(log::permissions, "Permission %s is %s", qUtf8Printable(json::enumName(kind)),
                   qUtf8Printable(json::enumName(now)));
    co_return now;
}

QCoro::Task<> PermissionManager::ensureAccess(const RecordingConfiguration& configuration) {
    // The flags are copied before any co_await, so later checks do not read through the reference
    // after a suspension.
    const bool cameraEnabled = configuration.cameraEnabled;
    const bool microphoneEnabled = configuration.microphoneEnabled;
    refresh();
    // Screen recording is always required, whatever the configuration says. The checks run in
    // order: screen, camera, microphone.
    if (status(PermissionKind::screenRecording) != PermissionStatus::granted) {
        QCoro::Task<PermissionStatus> asking = request(PermissionKind::screenRecording);
        co_await asking;
        if (status(PermissionKind::screenRecording) != PermissionStatus::granted)
            throw RendivoError::screenRecordingPermissionDenied();
    }
    if (cameraEnabled && status(PermissionKind::camera) != PermissionStatus::granted) {
        QCoro::Task<PermissionStatus> asking = request(PermissionKind::camera);
        if (co_await asking != PermissionStatus::granted)
            throw RendivoError::cameraPermissionDenied();
    }
    if (microphoneEnabled && status(PermissionKind::microphone) != PermissionStatus::granted) {
        QCoro::Task<PermissionStatus> asking = request(PermissionKind::microphone);
        if (co_await asking != PermissionStatus::granted)
            throw RendivoError::microphonePermissionDenied();
    }
}

QString PermissionManager::explanation(PermissionKind kind) {
    switch (kind) {
    case PermissionKind::screenRecording:
        return QStringLiteral("Required to capture your screen and system audio. Without it nothing can be recorded.");
    case PermissionKind::camera: return QStringLiteral("Lets you appear in your tutorials as a webcam overlay. Optional.");
    case PermissionKind::microphone: return QStringLiteral("Captures your narration. Optional, but most tutorials need it.");
    case PermissionKind::accessibility:
        return QStringLiteral("Optional. Lets ") + QStringLiteral("Rendivo") +
               QStringLiteral(" show keyboard shortcuts you press (Ctrl+S, Ctrl+Shift+P…) as an overlay. Typed text is "
                              "never recorded. Mouse clicks and cursor highlighting work without it.");
    }
    // This is reached only for a value outside the enumerators listed above.
    return {};
}

}  // namespace rendivo

#include "moc_PermissionManager.cpp"
