#pragma once

// The stand-ins a take uses until each presentation subsystem lands: each
// does the least the take needs of it and records what it was asked, so
// that the coordinator can be driven and checked without a window.

#include "recording/AnnotationOverlay.h"
#include "recording/AppWindows.h"
#include "recording/BoardRecorder.h"
#include "recording/BoardWindow.h"
#include "recording/CountdownDisplay.h"
#include "recording/HandInput.h"
#include "recording/HandTracker.h"
#include "recording/PrompterPanel.h"
#include "recording/RecordingBar.h"
#include "recording/SceneSwitcher.h"

#include <QStringList>

#include <mutex>
#include <utility>
#include <vector>

namespace rendivo {

class AnnotationSession;
class SceneSwitchHost;

// Where a stand-in window was shown, and whether it was closed.
class HeadlessPlacement {
public:
    bool isShown() const { return m_shown; }
    QScreen* screen() const { return m_screen; }
    bool isClosed() const { return m_closed; }

protected:
    // Each call overwrites the screen with the latest one. Nothing here clears m_shown again.
    void place(QScreen* screen) {
        m_screen = screen;
        m_shown = true;
    }
    // Leaves m_shown and the screen set, so a closed window still reports where it was shown.
    void markClosed() { m_closed = true; }

private:
    QScreen* m_screen = nullptr;
    bool m_shown = false;
    bool m_closed = false;
};

// Appends each flash in call order and counts raises; show and close go to the shared placement
// record.
class HeadlessRecordingBar : public RecordingBar, public HeadlessPlacement {
public:
    // Compares field by field, so a test can compare a whole flash list with ==.
    struct Flash {
        QString text;
        double seconds = 0;
        bool operator==(const Flash&) const = default;
    };

    void show(QScreen* screen) override { place(screen); }
    void flash(const QString& text, double seconds) override { m_flashes.push_back({text, seconds}); }
    void raise() override { ++m_raises; }
    void close() override { markClosed(); }

    const std::vector<Flash>& flashes() const { return m_flashes; }
    int raises() const { return m_raises; }

private:
    std::vector<Flash> m_flashes;
    int m_raises = 0;
};

// Appends each number shown, so a countdown from three reads {3, 2, 1}.
class HeadlessCountdown : public CountdownDisplay, public HeadlessPlacement {
public:
    void show(QScreen* screen) override { place(screen); }
    void showNumber(int number) override { m_numbers.push_back(number); }
    void close() override { markClosed(); }

    const std::vector<int>& numbers() const { return m_numbers; }

private:
    std::vector<int> m_numbers;
};

// Keeps the last accepted frame, the visible and closed flags, a count of mode applications and
// the interact callback.
class HeadlessAnnotationOverlay : public AnnotationOverlay {
public:
    QRectF screenFrame() const override { return m_frame; }
    bool isClosed() const override { return m_closed; }
    void show() override;
    // Hiding clears only visibility; isClosed stays as it was.
    void hide() override { m_visible = false; }
    void updateFrame(const CaptureSpace& space) override;
    // Only counts the call; no mode is stored.
    void applyMode() override { ++m_modeApplications; }
    void tearDown() override;
    void setOnRequestInteract(std::function<void()> callback) override { m_onRequestInteract = std::move(callback); }

    bool isVisible() const { return m_visible; }
    int modeApplications() const { return m_modeApplications; }
    // What the palette's interact button does.
    void requestInteract();

private:
    QRectF m_frame;
    bool m_closed = false;
    bool m_visible = false;
    int m_modeApplications = 0;
    std::function<void()> m_onRequestInteract;
};

// Stands for a hand observation: only its number, in script order.
struct ScriptedHandObservation {
    int number = 0;
    bool operator==(const ScriptedHandObservation&) const = default;
};

// Keeps the homography and drawing flag it was made with. It also records what a test checks: the
// reset count, the sink pointer (not owned), the undo-gesture flag and every observation
// processed.
class HeadlessHandInput : public HandInput {
public:
    HeadlessHandInput(std::optional<Homography> homography, bool drawingEnabled)
        : m_homography(std::move(homography)), m_drawingEnabled(drawingEnabled) {}

    const std::optional<Homography>& homography() const override { return m_homography; }
    bool drawingEnabled() const override { return m_drawingEnabled; }
    void setDrawingEnabled(bool enabled) override { m_drawingEnabled = enabled; }
    void setUndoGestureEnabled(bool enabled) override { m_undoGestureEnabled = enabled; }
    void reset() override { ++m_resets; }
    void setSink(HandInputSink* sink) override { m_sink = sink; }

    // Appends the observation in arrival order; HeadlessHandTracker::replay hands observations
    // here.
    void process(const ScriptedHandObservation& observation) { m_received.push_back(observation); }

    const std::vector<ScriptedHandObservation>& received() const { return m_received; }
    bool undoGestureEnabled() const { return m_undoGestureEnabled; }
    int resets() const { return m_resets; }
    HandInputSink* sink() const { return m_sink; }

private:
    std::optional<Homography> m_homography;
    bool m_drawingEnabled;
    bool m_undoGestureEnabled = false;
    int m_resets = 0;
    HandInputSink* m_sink = nullptr;
    std::vector<ScriptedHandObservation> m_received;
};

// Analyses nothing: it counts the frames it is given and replays scripted
// observations on the GUI thread to its input, through the gate.
class HeadlessHandTracker : public HandTracker {
public:
    // The frame-rate limit is only reported back through maxFramesPerSecond; submit does not check
    // it.
    explicit HeadlessHandTracker(double maxFramesPerSecond) : m_maxFramesPerSecond(maxFramesPerSecond) {}

    double maxFramesPerSecond() const override { return m_maxFramesPerSecond; }
    void submit(const VideoFrame& frame, double presentationSeconds) override;
    void warmUp() override { ++m_warmUps; }
    void start() override { m_running = true; }
    void stop() override { m_running = false; }
    HandTrackingStats stats() const override;
    void deliverTo(HandInput* input, std::function<bool()> gate) override;

    // Hands each observation to the input while the tracker runs and the gate allows.
    void replay(const std::vector<ScriptedHandObservation>& observations);
    bool isRunning() const { return m_running; }
    int warmUps() const { return m_warmUps; }

private:
    double m_maxFramesPerSecond;
    bool m_running = false;
    int m_warmUps = 0;
    HandInput* m_input = nullptr;
    std::function<bool()> m_gate;
    // It is mutable so that the const stats() can lock it. It guards m_stats.
    mutable std::mutex m_lock;
    HandTrackingStats m_stats;
};

// The session and whiteboard bridges: they only know what they feed.
class HeadlessInputBridge : public HandInputSink {
public:
    // Stores the target as an untyped address, so a test can tell which object the bridge was made
    // for; the address is never dereferenced here.
    explicit HeadlessInputBridge(const void* target) : m_target(target) {}
    const void* target() const { return m_target; }

private:
    const void* m_target;
};

// Holds a document that tests can replace and counts pointer clears.
class HeadlessBoardContent : public BoardContent {
public:
    const WhiteboardDocument& document() const override { return m_document; }
    void clearPointer() override { ++m_pointerClears; }

    void setDocument(WhiteboardDocument document) { m_document = std::move(document); }
    int pointerClears() const { return m_pointerClears; }

private:
    WhiteboardDocument m_document;  // empty, 1600 × 1000
    int m_pointerClears = 0;
};

// Tracks visibility and closing. It fires the visibility and canvas-frame callbacks from show and
// hide, but not from close.
class HeadlessBoardWindow : public BoardWindow {
public:
    BoardContent& content() override { return m_content; }
    bool isVisible() const override { return m_visible; }
    void show(QScreen* screen) override;
    void hide() override;
    void close() override;
    void setOnVisibilityChange(std::function<void(bool)> callback) override { m_onVisibility = std::move(callback); }
    void setOnCanvasScreenFrameChange(std::function<void(const QRectF&)> callback) override {
        m_onCanvasFrame = std::move(callback);
    }

    HeadlessBoardContent& board() { return m_content; }
    QScreen* screen() const { return m_screen; }
    bool isClosed() const { return m_closed; }

private:
    HeadlessBoardContent m_content;
    bool m_visible = false;
    bool m_closed = false;
    // Set only by a show that makes the board visible; close does not clear it.
    QScreen* m_screen = nullptr;
    std::function<void(bool)> m_onVisibility;
    std::function<void(const QRectF&)> m_onCanvasFrame;
};

// Writes no file: its stop answers false. It can be made to fail at start.
class HeadlessBoardRecorder : public BoardRecorder {
public:
    // Whether start throws is fixed here and cannot change later.
    HeadlessBoardRecorder(BoardRecorderSettings settings, bool failsAtStart)
        : m_settings(std::move(settings)), m_failsAtStart(failsAtStart) {}

    void prepare() override { m_prepared = true; }
    void start() override;
    void endAt(MediaTime end) override { m_end = end; }
    QCoro::Task<bool> stop() override;
    void cancel() override { m_cancelled = true; }
    void setOnWriteFailure(std::function<void()> callback) override { m_onWriteFailure = std::move(callback); }

    const BoardRecorderSettings& settings() const { return m_settings; }
    // The end the take gave the track; none before its stop.
    const std::optional<MediaTime>& end() const { return m_end; }
    bool isRunning() const { return m_running; }
    bool isCancelled() const { return m_cancelled; }
    bool isPrepared() const { return m_prepared; }
    // Reports a write failure as a broken track would.
    void failWrite();

private:
    BoardRecorderSettings m_settings;
    bool m_failsAtStart;
    bool m_prepared = false;
    bool m_running = false;
    bool m_cancelled = false;
    // Stays empty until endAt is called.
    std::optional<MediaTime> m_end;
    std::function<void()> m_onWriteFailure;
};

// Writes "stopScrolling" into the panel's call list. The scroll offset changes only through
// setScrollOffset.
class HeadlessPrompterModel : public PrompterModel {
public:
    explicit HeadlessPrompterModel(TeleprompterScript script, QStringList& calls)
        : m_script(std::move(script)), m_calls(calls) {}

    const TeleprompterScript& script() const override { return m_script; }
    double scrollOffset() const override { return m_scrollOffset; }
    void stopScrolling() override { m_calls << QStringLiteral("stopScrolling"); }
    void setOnCueReached(std::function<void(const ScriptCue&)> callback) override { m_onCue = std::move(callback); }

    void setScrollOffset(double offset) { m_scrollOffset = offset; }
    // What the prompter does when `cue` reaches the reading line.
    void reachCue(const ScriptCue& cue);

private:
    TeleprompterScript m_script;
    // A reference to the list owned by the panel, so the model must not outlive that list.
    QStringList& m_calls;
    double m_scrollOffset = 0;
    std::function<void(const ScriptCue&)> m_onCue;
};

class HeadlessPrompterPanel : public PrompterPanel {
public:
    // The model is handed m_calls before the body runs, which works only because m_calls is
    // constructed first.
    HeadlessPrompterPanel(const TeleprompterScript& script, std::optional<QPointF> savedOrigin)
        : m_model(script, m_calls), m_savedOrigin(savedOrigin) {}

    PrompterModel& model() override { return m_model; }
    std::optional<QPointF> savedOrigin() const override { return m_savedOrigin; }
    void show(QScreen* screen) override;
    void hide() override;
    void close() override;
    void setOnVisibilityChange(std::function<void(bool)> callback) override { m_onVisibility = std::move(callback); }
    // Reports a new origin and size, as when the presenter moves the panel.
    void moveTo(const QPointF& origin, const QSizeF& size) {
        if (m_onGeometry)
            m_onGeometry(origin, size);
    }
    void setOnGeometryChange(std::function<void(const QPointF&, const QSizeF&)> callback) override {
        m_onGeometry = std::move(callback);
    }

    HeadlessPrompterModel& prompter() { return m_model; }
    // "show", "hide", "close", "stopScrolling", in call order.
    const QStringList& calls() const { return m_calls; }

private:
    // Must stay declared before m_model: members are constructed in declaration order, and the
    // model keeps a reference to this list.
    QStringList m_calls;
    HeadlessPrompterModel m_model;
    std::optional<QPointF> m_savedOrigin;
    std::function<void(bool)> m_onVisibility;
    std::function<void(const QPointF&, const QSizeF&)> m_onGeometry;
};

// Reports a scene as applied without applying anything.
class HeadlessSceneSwitcher : public SceneSwitcher {
public:
    // One record per activate call, in call order, whether or not the id matched a scene.
    struct Activation {
        QUuid id;
        bool includeSource = false;
        bool operator==(const Activation&) const = default;
    };

    // The host is held by reference, not owned, and must outlive the switcher.
    HeadlessSceneSwitcher(std::vector<RecordingScene> scenes, SceneSwitchHost& host)
        : m_scenes(std::move(scenes)), m_host(host) {}

    const std::vector<RecordingScene>& scenes() const override { return m_scenes; }
    std::optional<QUuid> activeSceneID() const override { return m_activeSceneID; }
    std::optional<int> activeSceneNumber() const override;
    QCoro::Task<> activate(const QUuid& id, bool includeSource) override;

    const std::vector<Activation>& activations() const { return m_activations; }

private:
    std::vector<RecordingScene> m_scenes;
    SceneSwitchHost& m_host;
    std::optional<QUuid> m_activeSceneID;
    std::vector<Activation> m_activations;
};

// A settable list of windows that records what the take does with them.
class HeadlessAppWindows : public AppWindows {
public:
    // Returns a copy, so editing the result leaves the stored list unchanged; only hide and raise
    // change it.
    std::vector<Window> windows() override { return m_windows; }
    void hide(WindowID id) override;
    void raise(WindowID id) override;
    void activateApplication() override { ++m_activations; }

    // Replaces the window list but keeps the hidden, raised and activation records.
    void setWindows(std::vector<Window> windows) { m_windows = std::move(windows); }
    const std::vector<WindowID>& hidden() const { return m_hidden; }
    const std::vector<WindowID>& raised() const { return m_raised; }
    int activations() const { return m_activations; }

private:
    std::vector<Window> m_windows;
    std::vector<WindowID> m_hidden;
    std::vector<WindowID> m_raised;
    int m_activations = 0;
};

}  // namespace rendivo
