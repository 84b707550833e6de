/*
 * Answers the screen-capture permission check from one flag that a test can flip at any time, from
 * any thread since the flag is atomic. While the flag is off, it gives a fixed reason for the
 * denial; while it is on, it gives an empty reason.
 */
#pragma once

#include "platform/ScreenCaptureAccess.h"

#include <atomic>

namespace rendivo {

// A settable screen-capture access for tests.
class FakeScreenCaptureAccess : public ScreenCaptureAccess {
public:
    explicit FakeScreenCaptureAccess(bool granted = true) : m_granted(granted) {}

    void setGranted(bool granted) { m_granted = granted; }

    bool preflight() override { return m_granted; }
    QString deniedReason() override {
        return m_granted ? QString() : QStringLiteral("Screen capture is not allowed in this session.");
    }

private:
    std::atomic<bool> m_granted;
};

}  // namespace rendivo
