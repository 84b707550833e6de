#pragma once

#include "model/Permission.h"
#include "model/RecordingConfiguration.h"

#include <qcoro/qcorotask.h>

namespace rendivo {

// The permissions a take needs, as the coordinator asks for them. The
// application shell's permission manager implements it.
class PermissionGate {
public:
    virtual ~PermissionGate() = default;

    // Refreshes the statuses and asks for what the configuration needs:
    // screen recording always, the camera and the microphone only when the
    // configuration enables them. Throws RendivoError
    // screenRecordingPermissionDenied, cameraPermissionDenied or
    // microphonePermissionDenied (the first that stays ungranted).
    virtual QCoro::Task<> ensureAccess(const RecordingConfiguration& configuration) = 0;
    // The last known status; notDetermined when none is known.
    virtual PermissionStatus status(PermissionKind kind) const = 0;
};

}  // namespace rendivo
