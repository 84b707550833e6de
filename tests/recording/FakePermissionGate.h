/*
 * A permission gate double whose statuses tests set, which logs each call and can hold
 * ensureAccess open like a prompt until answer() is called. Unset kinds read as notDetermined,
 * which ensureAccess treats like a denial.
 */
#pragma once

#include "model/RendivoError.h"
#include "platform/Completion.h"
#include "recording/PermissionGate.h"

#include <QStringList>

#include <map>
#include <optional>

namespace rendivo::test {

// Settable permissions that log every call ("ensureAccess", "status <kind>").
class FakePermissionGate : public PermissionGate {
public:
    QCoro::Task<> ensureAccess(const RecordingConfiguration& configuration) override {
        // Flags are read before the first suspension, since the configuration is taken by
        // reference and may be gone by the time a held wait resumes.
        const bool camera = configuration.cameraEnabled;
        const bool microphone = configuration.microphoneEnabled;
        m_calls << QStringLiteral("ensureAccess");
        if (m_held) {
            const Completion<bool> answer = *m_held;
            co_await answer;
        }
        // Checks run after the wait, so statuses set while held count; screen recording is checked
        // first, then camera and microphone only when enabled, each through status() so it is
        // logged too.
        if (status(PermissionKind::screenRecording) != PermissionStatus::granted)
            throw RendivoError::screenRecordingPermissionDenied();
        if (camera && status(PermissionKind::camera) != PermissionStatus::granted)
            throw RendivoError::cameraPermissionDenied();
        if (microphone && status(PermissionKind::microphone) != PermissionStatus::granted)
            throw RendivoError::microphonePermissionDenied();
        co_return;
    }

    PermissionStatus status(PermissionKind kind) const override {
        m_calls << QStringLiteral("status ") + json::enumName(kind);
        auto found = m_statuses.find(kind);
        return found == m_statuses.end() ? PermissionStatus::notDetermined : found->second;
    }

    void set(PermissionKind kind, PermissionStatus status) { m_statuses[kind] = status; }
    void grantAll() {
        for (PermissionKind kind : allPermissionKinds)
            set(kind, PermissionStatus::granted);
    }
    const QStringList& calls() const { return m_calls; }
    // From now on ensureAccess waits (as a permission prompt does) until `answer`.
    void hold() { m_held = Completion<bool>(); }
    // Without a hold this only resets an empty optional.
    void answer() {
        if (m_held)
            m_held->set(true);
        m_held.reset();
    }
    bool isAsking() const { return m_held.has_value(); }

private:
    std::map<PermissionKind, PermissionStatus> m_statuses;
    mutable QStringList m_calls;
    std::optional<Completion<bool>> m_held;
};

}  // namespace rendivo::test
