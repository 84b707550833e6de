#pragma once

// The device and window-system doubles a New Recording model lists from,
// with builders for displays and windows and a content double whose
// answers can be held back to order overlapping loads.

#include "platform/FakeDeviceDiscovery.h"
#include "platform/FakeScreenCaptureAccess.h"
#include "platform/FakeShareableContent.h"
#include "platform/WorkPools.h"
#include "recording_ui/NewRecordingModel.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>
#include <set>

namespace rendivo::test {

// A shareable content whose requests, while held, each wait (on their pool
// thread) until released by their arrival number; each answers the
// snapshot current when it arrived.
class GatedShareableContent : public FakeShareableContent {
public:
    ~GatedShareableContent() override { releaseAll(); }

    void hold() {
        std::lock_guard lock(m_gate);
        m_holding = true;
    }
    void release(int arrival) {
        std::lock_guard lock(m_gate);
        m_released.insert(arrival);
        m_changed.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(m_gate);
        m_holding = false;
        m_changed.notify_all();
    }
    int arrived() const {
        std::lock_guard lock(m_gate);
        return m_arrived;
    }

    ShareableContentSnapshot current() override {
        ShareableContentSnapshot answer = FakeShareableContent::current();
        std::unique_lock lock(m_gate);
        const int arrival = m_arrived++;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_holding || m_released.count(arrival) > 0; });
        return answer;
    }

private:
    mutable std::mutex m_gate;
    std::condition_variable m_changed;
    bool m_holding = false;
    int m_arrived = 0;
    std::set<int> m_released;
};

inline ShareableDisplay shareableDisplay(uint32_t id, QRectF frame = QRectF(0, 0, 1280, 720)) { return {id, frame}; }

inline ShareableScreen shareableScreen(uint32_t id, QString name, QRectF frame = QRectF(0, 0, 1280, 720),
                                       double scale = 1.0) {
    return {id, std::move(name), frame, scale};
}

// A window of another program that the listing offers.
inline ShareableWindow shareableWindow(uint32_t id, QString application, QString title, qint64 processID = 4242) {
    ShareableWindow window;
    window.windowID = id;
    window.title = std::move(title);
    window.owningApplication = ShareableApplication{processID, application, application.toLower()};
    window.frame = QRectF(10, 10, 800, 600);
    window.windowLayer = 0;
    window.isOnScreen = true;
    return window;
}

inline CaptureDevice device(const char* id) { return {QString::fromLatin1(id), QStringLiteral("Device ") + id}; }

class SourcesFixture {
public:
    SourcesFixture() {
        // The process id of this program never owns a listed window.
        Q_ASSERT(QCoreApplication::applicationPid() != 4242);
    }
    // Listings still held or running on a pool read the doubles: they are
    // let go and waited for first.
    ~SourcesFixture() {
        content.releaseAll();
        waitForWorkPools();
    }

    // Displays named after their screens, windows of one other program.
    void setContent(const std::vector<std::pair<uint32_t, QString>>& displays,
                    const std::vector<ShareableWindow>& windows) {
        ShareableContentSnapshot snapshot;
        std::vector<ShareableScreen> screens;
        for (const auto& [id, name] : displays) {
            snapshot.displays.push_back(shareableDisplay(id));
            screens.push_back(shareableScreen(id, name));
        }
        snapshot.windows = windows;
        content.setSnapshot(snapshot);
        content.setScreens(screens);
    }

    NewRecordingModel::Services services() { return {devices, content, access}; }

    FakeDeviceDiscovery devices;
    GatedShareableContent content;
    FakeScreenCaptureAccess access;
};

}  // namespace rendivo::test
