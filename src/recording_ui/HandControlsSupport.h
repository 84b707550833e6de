#pragma once

#include "platform/HandPoseDetector.h"

#include <QObject>
#include <QString>

#include <utility>

namespace rendivo {

// Whether this system can follow a hand in the camera picture and, when it
// cannot, why (the detector's own words; empty while nobody has asked yet).
struct HandControlsSupport {
    bool isAvailable = false;
    QString reason;

    static HandControlsSupport available() { return {true, {}}; }
    static HandControlsSupport unavailable(QString reason = {}) { return {false, std::move(reason)}; }
    static HandControlsSupport of(const HandPoseAvailability& detector) {
        return detector.isAvailable ? available() : unavailable(detector.reason);
    }

    bool operator==(const HandControlsSupport&) const = default;
};

// The support as the application knows it: unavailable until the
// detector has answered, which it does off the GUI thread because a real
// detector may load its models to answer. Screens made before the answer
// follow `changed`. GUI thread.
class HandControlsAvailability : public QObject {
    Q_OBJECT
public:
    explicit HandControlsAvailability(QObject* parent = nullptr) : QObject(parent) {}

    const HandControlsSupport& support() const { return m_support; }
    // Emits `changed` on a real change.
    void setSupport(const HandControlsSupport& support);

    // Asks a detector made by `detectors` on a pool thread and hands its
    // answer over here when it comes (nothing once this object is gone).
    void findFrom(HandPoseDetectorFactory detectors);

signals:
    void changed(const rendivo::HandControlsSupport& support);

private:
    HandControlsSupport m_support;
};

}  // namespace rendivo
