#include "recording/HeadlessStandIns.h"

#include "model/RendivoError.h"
#include "recording/SceneSwitchHost.h"

namespace rendivo {

// Showing clears m_closed, so an overlay that was torn down and shown again reads as open. The
// header's hide clears only m_visible.
void HeadlessAnnotationOverlay::show() {
    m_visible = true;
    m_closed = false;
}

// Keeps the last frame whose width and height both exceed 10. For example, a 1920 × 1080 frame
// replaces the stored one, while 8 × 600 or 0 × 0 leaves the previous frame in place. Before the
// first accepted frame, that previous frame is an empty QRectF.
void HeadlessAnnotationOverlay::updateFrame(const CaptureSpace& space) {
    if (space.frame().width() > 10 && space.frame().height() > 10)
        m_frame = space.frame();
}

// Unlike hide, this marks the overlay closed; a later show reopens it.
void HeadlessAnnotationOverlay::tearDown() {
    m_closed = true;
    m_visible = false;
}

// Does nothing when no callback was registered through setOnRequestInteract.
void HeadlessAnnotationOverlay::requestInteract() {
    if (m_onRequestInteract)
        m_onRequestInteract();
}

// Counts every submitted frame as dropped and ignores both the frame and its time. stats reads
// m_stats under the same lock.
void HeadlessHandTracker::submit(const VideoFrame&, double) {
    std::lock_guard hold(m_lock);
    ++m_stats.droppedFrames;  // nothing analyses it
}

HandTrackingStats HeadlessHandTracker::stats() const {
    std::lock_guard hold(m_lock);
    return m_stats;
}

// Keeps the input and the gate for replay. The input pointer is not owned here.
void HeadlessHandTracker::deliverTo(HandInput* input, std::function<bool()> gate) {
    m_input = input;
    m_gate = std::move(gate);
}

// Every observation counts as analysed, even one that is not delivered. Delivery needs three
// things at that moment: the tracker has been started, the input is a HeadlessHandInput, and any
// gate returns true. For example, three observations replayed while stopped add 3 to
// analysedFrames and hand none on.
void HeadlessHandTracker::replay(const std::vector<ScriptedHandObservation>& observations) {
    for (const ScriptedHandObservation& observation : observations) {
        {
            std::lock_guard hold(m_lock);
            ++m_stats.analysedFrames;
        }
        // The cast gives null for any other kind of HandInput, which then receives nothing.
        auto* input = dynamic_cast<HeadlessHandInput*>(m_input);
        if (m_running && input && (!m_gate || m_gate()))
            input->process(observation);
    }
}

// A second show while already visible keeps the first screen. Every show reports the canvas frame
// at the origin, sized to the document's canvas (for example 0, 0, 1600 × 1000 for the default
// document), and then reports visibility true.
void HeadlessBoardWindow::show(QScreen* screen) {
    if (!m_visible)
        m_screen = screen;
    m_visible = true;
    m_closed = false;
    if (m_onCanvasFrame)
        m_onCanvasFrame(QRectF(0, 0, m_content.document().canvasSize.width(), m_content.document().canvasSize.height()));
    if (m_onVisibility)
        m_onVisibility(true);
}

// Reports only a real change: hiding a hidden board neither calls back nor changes any state.
void HeadlessBoardWindow::hide() {
    if (!m_visible)
        return;
    m_visible = false;
    if (m_onVisibility)
        m_onVisibility(false);
}

// Closing fires no visibility callback, unlike hide.
void HeadlessBoardWindow::close() {
    m_visible = false;
    m_closed = true;
}

// When m_failsAtStart is set, the throw comes before m_running is set, so a failed start leaves
// the recorder not running.
void HeadlessBoardRecorder::start() {
    if (m_failsAtStart)
        throw RendivoError::writerFailed(QStringLiteral("whiteboard.mov"));
    m_running = true;
}

// Always answers that no track was written. The end given through endAt stays as it was set.
QCoro::Task<bool> HeadlessBoardRecorder::stop() {
    m_running = false;
    co_return false;
}

// Fires the registered write-failure callback on demand; it is a no-op when none is set.
void HeadlessBoardRecorder::failWrite() {
    if (m_onWriteFailure)
        m_onWriteFailure();
}

// Passes the cue to the registered callback, if there is one.
void HeadlessPrompterModel::reachCue(const ScriptCue& cue) {
    if (m_onCue)
        m_onCue(cue);
}

// Each call appends its name to the shared list before it reports visibility; the screen argument
// is ignored.
void HeadlessPrompterPanel::show(QScreen*) {
    m_calls << QStringLiteral("show");
    if (m_onVisibility)
        m_onVisibility(true);
}

void HeadlessPrompterPanel::hide() {
    m_calls << QStringLiteral("hide");
    if (m_onVisibility)
        m_onVisibility(false);
}

// Goes through the model, so the list reads "stopScrolling" then "close". No visibility change is
// reported.
void HeadlessPrompterPanel::close() {
    m_model.stopScrolling();
    m_calls << QStringLiteral("close");
}

// Numbers scenes from 1 in list order: with scenes A, B and C and B active, the result is 2. No
// active scene, or an active id no longer in the list, gives none.
std::optional<int> HeadlessSceneSwitcher::activeSceneNumber() const {
    if (!m_activeSceneID)
        return std::nullopt;
    for (size_t i = 0; i < m_scenes.size(); ++i)
        if (m_scenes[i].id == *m_activeSceneID)
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

// Every call is recorded, even for an id not in the list, and such an id changes nothing else. The
// first scene with a matching id becomes active and is reported to the host with its 1-based
// number, no changes and no unavailable source.
QCoro::Task<> HeadlessSceneSwitcher::activate(const QUuid& id, bool includeSource) {
    m_activations.push_back({id, includeSource});
    for (size_t i = 0; i < m_scenes.size(); ++i) {
        if (m_scenes[i].id != id)
            continue;
        m_activeSceneID = id;
        m_host.didActivateScene(m_scenes[i], static_cast<int>(i) + 1, {}, std::nullopt);
        break;
    }
    co_return;
}

// The id is recorded even when no window has it. Every window with a matching id is marked not
// visible.
void HeadlessAppWindows::hide(WindowID id) {
    m_hidden.push_back(id);
    for (Window& window : m_windows)
        if (window.id == id)
            window.visible = false;
}

// Records the id and marks every window with that id visible again.
void HeadlessAppWindows::raise(WindowID id) {
    m_raised.push_back(id);
    for (Window& window : m_windows)
        if (window.id == id)
            window.visible = true;
}

}  // namespace rendivo
