#pragma once

#include "capture/CaptureSpace.h"
#include "model/RecordingEvents.h"
#include "platform/InputEventSource.h"
#include "platform/MediaSample.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace rendivo {

class RecordingClock;
class SerialQueue;
class WindowGeometrySource;
struct RecordingScene;
struct ScriptCue;

// How often the service reads the pointer and the tracked window. A take
// uses the defaults; a quicker pace gives the same readings sooner.
struct EventCapturePace {
    std::chrono::milliseconds sampling{33};  // 1/30 s
    std::chrono::milliseconds windowPoll{500};
};

// Records the non-media side of a take into one RecordingEvents value: the
// pointer (sampled 30 times a second at the default pace), the mouse and
// key presses made in other applications, and the presentation events the
// coordinator reports.
// Every record is stamped with the take's media clock; every position is
// normalised to the current CaptureSpace.
//
// Owned by the recording coordinator, one per take; lives on the main
// thread, where every operation, both timers and the press handlers run.
// Only the file writes leave it: each write hands a copy of the record to
// the process-wide queue "com.rendivo.events.write", so the main thread
// keeps appending while a write runs, and writes land in order. The input
// source and the window reader are borrowed and must outlive the service.
class EventCaptureService : public QObject {
    Q_OBJECT
public:
    EventCaptureService(RecordingClock& clock, CaptureSpace space, QString eventsPath, InputEventSource& input,
                        WindowGeometrySource& windows, EventCapturePace pace = {}, QObject* parent = nullptr);
    ~EventCaptureService() override;

    // Starts capture: empties the record (its keyboardCaptureEnabled becomes
    // `keyboard`), starts the press monitoring (keys only when `keyboard`),
    // the pointer sampling and the window tracking. Does nothing while running.
    void start(bool keyboard);
    // Stops capture, sorts every list by time (stable) and writes the file
    // before returning; answers a copy of the record, which stays here.
    // While stopped it only answers the copy.
    RecordingEvents stop();
    // The same, but the file is written on the write queue while the GUI
    // thread goes on (a long take's record takes a good part of a second).
    QCoro::Task<RecordingEvents> stopAsync();

    // Moves capture to a new area after a source switch; `trackedWindowID`
    // is none for a display. The next pointer sample is taken wherever the
    // pointer is.
    void updateSpace(const CaptureSpace& space, std::optional<std::uint32_t> trackedWindowID);

    void recordToggle(ToggleEvent::Kind kind, bool enabled);
    void recordCue(const ScriptCue& cue);
    // Appends the scene change and writes the file in the background.
    void recordSceneChange(const RecordingScene& scene, int number);
    // `frame` is the whiteboard canvas's screen frame (bottom-left points);
    // `canvas` is kept as given.
    void recordWhiteboardFrame(const QRectF& frame, std::optional<NormalizedRect> canvas);

    // The label a key press shows in the keyboard overlay, or none for
    // presses that are not recorded (plain typing, with or without Shift).
    static std::optional<QString> keyLabel(const KeyDownEvent& event);
    // The label of a key that has one whatever the modifiers, or none.
    static std::optional<QString> specialKeyLabel(SpecialKey key);

    // The queue of every events write of the process.
    static SerialQueue& writeQueue();

    const RecordingEvents& events() const { return m_events; }
    // Others append to the record directly (the scene director's layouts).
    RecordingEvents& events() { return m_events; }
    void setEvents(RecordingEvents events) { m_events = std::move(events); }

    const CaptureSpace& space() const { return m_space; }
    void setSpace(const CaptureSpace& space) { m_space = space; }
    std::optional<std::uint32_t> trackedWindowID() const { return m_trackedWindowID; }
    // Takes effect when window tracking next starts (start or updateSpace).
    void setTrackedWindowID(std::optional<std::uint32_t> windowID) { m_trackedWindowID = windowID; }
    const QString& eventsPath() const { return m_eventsPath; }
    bool isRunning() const { return m_running; }

    // Called once when the tracked window has been missing for three polls
    // in a row.
    void setOnTrackedWindowLost(std::function<void()> callback) { m_onTrackedWindowLost = std::move(callback); }
    // Called with the new area when the tracked window moves or resizes, and
    // by updateSpace.
    void setOnSpaceChange(std::function<void(const CaptureSpace&)> callback) {
        m_onSpaceChange = std::move(callback);
    }

private:
    enum class WriteMode { background, waitForIt };

    void sampleMouse();
    void handleClick(MouseButton button, std::optional<QPointF> location);
    void handleKeyDown(const KeyDownEvent& event);
    void startWindowTracker();
    void pollTrackedWindow();
    void flush(bool force, WriteMode mode);
    // The part of a stop before the final write; false when not running.
    bool endCapture();
    // Writes the whole record now, on the write queue.
    QFuture<void> writeInBackground();

    double now() const;
    bool clockIsPaused() const;
    std::optional<NormalizedPoint> pointerPoint();
    // A location in the input source's coordinates, normalised to the capture space.
    std::optional<NormalizedPoint> normalized(QPointF location);

    RecordingEvents m_events;
    RecordingClock& m_clock;
    CaptureSpace m_space;
    QString m_eventsPath;
    InputEventSource& m_input;
    WindowGeometrySource& m_windows;
    EventCapturePace m_pace;
    std::optional<std::uint32_t> m_trackedWindowID;
    std::unique_ptr<QTimer> m_windowTracker;
    int m_windowMissingPolls = 0;
    std::function<void()> m_onTrackedWindowLost;
    std::function<void(const CaptureSpace&)> m_onSpaceChange;
    bool m_monitoring = false;
    std::unique_ptr<QTimer> m_timer;
    std::optional<NormalizedPoint> m_lastSample;
    int m_samplesSinceFlush = 0;
    HostTimeNs m_lastFlush = 0;  // host time of the last write
    bool m_running = false;
};

}  // namespace rendivo
