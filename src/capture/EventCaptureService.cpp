/*
 * Records a take's pointer samples, clicks, key presses and the events the coordinator reports
 * into one RecordingEvents record, timed by the RecordingClock and placed as fractions of the
 * current CaptureSpace, and writes the whole record to the events file as JSON. start connects the
 * input source's press signals, starts monitoring, a precise sampling timer and, when a window is
 * tracked, a window poll timer. stop or stopAsync tears these down through endCapture, sorts every
 * list by time and writes the final record, either blocking or by awaiting a background write.
 * Between those, writes come after 150 samples, after more than 5 seconds, or at once on a scene
 * change. Each write works on a copy of the record taken when it is queued.
 */
#include "capture/EventCaptureService.h"

#include "capture/RecordingClock.h"
#include "model/AtomicFile.h"
#include "model/Json.h"
#include "model/LogCategories.h"
#include "model/RecordingScene.h"
#include "model/ScriptCue.h"
#include "platform/SerialQueue.h"
#include "platform/WindowGeometrySource.h"

#include <QPromise>
#include <QThread>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace rendivo {

namespace {

// A move is skipped only when both axes change by less than this fraction; on an area 1000 points
// wide that is half a point.
constexpr double kMinimumMove = 0.0005;
// Either threshold, reached first, lets a sampling write through; see flush.
constexpr int kSamplesPerWrite = 150;
constexpr HostTimeNs kWriteIntervalNs = 5 * kNanosecondsPerSecond;
// Consecutive failed polls of the tracked window before its loss is reported once.
constexpr int kMissingPollsForLoss = 3;
// The transition length stored for a fade scene change; any other transition stores 0.
constexpr double kFadeDuration = 0.35;

// Encodes the whole record and replaces the file. A failure is logged and
// not passed on: the record stays in memory and the next write writes all
// of it again.
void writeEvents(const RecordingEvents& events, const QString& path) {
    try {
        writeFileAtomically(path, json::encodeDocument(events));
    } catch (const std::exception& error) {
        qCCritical(log::events, "Failed to write events: %s", qUtf8Printable(errorInfo(error).description));
    }
}

template <class T>
void sortByTime(std::vector<T>& records) {
    // The sort is stable, so records with equal times keep the order they were appended in.
    std::stable_sort(records.begin(), records.end(), [](const T& a, const T& b) { return a.t < b.t; });
}

// A non-finite number cannot be encoded: one such record would make every
// later write of the take fail, so it is never appended.
bool isFinite(const NormalizedPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool isFinite(const NormalizedRect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

ClickEvent::Button clickButton(MouseButton button) {
    switch (button) {
    case MouseButton::left: return ClickEvent::Button::left;
    case MouseButton::right: return ClickEvent::Button::right;
    // MouseButton::other, and any value outside the listed ones, map to ClickEvent::Button::other.
    case MouseButton::other: break;
    }
    return ClickEvent::Button::other;
}

}  // namespace

// m_lastFlush starts at construction time, so the first timed write is measured from here, not
// from start.
EventCaptureService::EventCaptureService(RecordingClock& clock, CaptureSpace space, QString eventsPath,
                                         InputEventSource& input, WindowGeometrySource& windows, EventCapturePace pace,
                                         QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_space(space),
      m_eventsPath(std::move(eventsPath)),
      m_input(input),
      m_windows(windows),
      m_pace(pace),
      m_lastFlush(clock.now()) {}

// Stops monitoring only if a start succeeded and no stop has run since, then drops every
// connection from the input source to this service.
EventCaptureService::~EventCaptureService() {
    if (m_monitoring)
        m_input.stopMonitoring();
    disconnect(&m_input, nullptr, this, nullptr);
}

// One queue shared by every service: its writes run one at a time in order, so an older copy of a
// file can never land after a newer one.
SerialQueue& EventCaptureService::writeQueue() {
    static SerialQueue queue(QStringLiteral("com.rendivo.events.write"));
    return queue;
}

// ---- Lifecycle -------------------------------------------------------------

void EventCaptureService::start(bool keyboard) {
    // A second start while running is ignored. A start after a stop replaces the previous record
    // with an empty one.
    if (m_running)
        return;
    m_running = true;
    m_events = RecordingEvents{};
    m_events.keyboardCaptureEnabled = keyboard;

    // Presses arrive on this thread; the connections end with the service.
    connect(&m_input, &InputEventSource::mouseDown, this, &EventCaptureService::handleClick);
    if (keyboard)
        connect(&m_input, &InputEventSource::keyDown, this, &EventCaptureService::handleKeyDown);
    // When monitoring cannot start, the press connections stay but nothing arrives through them;
    // the sampling timer still records the pointer.
    m_monitoring = m_input.startMonitoring(keyboard);
    if (!m_monitoring)
        qCWarning(log::events, "Mouse and key presses cannot be observed; only the pointer is recorded");

    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(m_pace.sampling);
    connect(m_timer.get(), &QTimer::timeout, this, &EventCaptureService::sampleMouse);
    m_timer->start();

    // Must follow setting m_running, since the tracker refuses to start while not running.
    startWindowTracker();
    qCInfo(log::events, "Event capture started (keyboard=%s)", keyboard ? "true" : "false");
}

RecordingEvents EventCaptureService::stop() {
    // Not running: nothing is written and the record is returned as it stands.
    if (!endCapture())
        return m_events;
    // Blocks until the queue has run every earlier write and this one, so the file holds the final
    // record on return.
    flush(true, WriteMode::waitForIt);
    qCInfo(log::events, "Event capture stopped: %ld samples, %ld clicks, %ld keys",
           long(m_events.mouseSamples.size()), long(m_events.clicks.size()), long(m_events.keyEvents.size()));
    return m_events;
}

QCoro::Task<RecordingEvents> EventCaptureService::stopAsync() {
    if (!endCapture())
        co_return m_events;
    // Only the copy is used once the write is under way: the service may go meanwhile.
    const RecordingEvents events = m_events;
    QFuture<void> written = writeInBackground();
    co_await written;
    qCInfo(log::events, "Event capture stopped: %ld samples, %ld clicks, %ld keys", long(events.mouseSamples.size()),
           long(events.clicks.size()), long(events.keyEvents.size()));
    co_return events;
}

QFuture<void> EventCaptureService::writeInBackground() {
    // Resets the write counters as flush does, so a later timed write counts from here.
    m_samplesSinceFlush = 0;
    m_lastFlush = m_clock.now();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    writeQueue().async([promise, events = m_events, path = m_eventsPath] {
        writeEvents(events, path);
        promise->finish();
    });
    return future;
}

// Returns false when already stopped, which keeps stop and stopAsync from writing twice.
// Destroying the timers stops them.
bool EventCaptureService::endCapture() {
    if (!m_running)
        return false;
    m_running = false;
    m_timer.reset();
    m_windowTracker.reset();
    if (m_monitoring)
        m_input.stopMonitoring();
    m_monitoring = false;
    disconnect(&m_input, nullptr, this, nullptr);

    sortByTime(m_events.mouseSamples);
    sortByTime(m_events.clicks);
    sortByTime(m_events.keyEvents);
    sortByTime(m_events.toggles);
    sortByTime(m_events.whiteboardFrames);
    sortByTime(m_events.cueEvents);
    sortByTime(m_events.pointerSamples);
    sortByTime(m_events.sceneChanges);
    sortByTime(m_events.webcamLayouts);
    return true;
}

// Clearing the last sample makes the next sample in the new space be recorded even if its
// fractions barely differ. The tracker restarts for the new window, or stops when none is given.
void EventCaptureService::updateSpace(const CaptureSpace& space, std::optional<std::uint32_t> trackedWindowID) {
    m_space = space;
    m_trackedWindowID = trackedWindowID;
    m_windowMissingPolls = 0;
    m_lastSample.reset();
    startWindowTracker();
    if (m_onSpaceChange)
        m_onSpaceChange(m_space);
}

// ---- Records reported by the coordinator ------------------------------------

void EventCaptureService::recordToggle(ToggleEvent::Kind kind, bool enabled) {
    m_events.toggles.push_back({now(), kind, enabled});
}

void EventCaptureService::recordCue(const ScriptCue& cue) {
    m_events.cueEvents.push_back({now(), json::enumName(cue.kind), cue.argument, cue.raw});
}

void EventCaptureService::recordSceneChange(const RecordingScene& scene, int number) {
    SceneChangeEvent change;
    change.id = QUuid::createUuid();
    change.t = now();
    change.sceneID = scene.id;
    change.sceneName = scene.name;
    change.number = number;
    // e.g. a fade records 0.35, anything else records 0.
    change.transitionDuration = scene.transition == SceneTransition::fade ? kFadeDuration : 0;
    m_events.sceneChanges.push_back(change);
    // A forced write: the scene change reaches the file now, whatever the counters say.
    flush(true, WriteMode::background);
}

void EventCaptureService::recordWhiteboardFrame(const QRectF& frame, std::optional<NormalizedRect> canvas) {
    // Only the frame is normalised; the canvas is stored as given and only checked for finiteness.
    const NormalizedRect rect = m_space.normalizedRect(frame, m_input.primaryScreenHeight());
    if (!isFinite(rect) || (canvas && !isFinite(*canvas))) {
        qCWarning(log::events, "Whiteboard frame with a non-finite value ignored");
        return;
    }
    m_events.whiteboardFrames.push_back({now(), rect, canvas});
}

// ---- Pointer and presses ---------------------------------------------------

void EventCaptureService::sampleMouse() {
    Q_ASSERT(QThread::currentThread() == thread());
    // While paused nothing is sampled and the last sample stays, so the first move after resuming
    // is compared with the position from before the pause.
    if (clockIsPaused())
        return;
    const std::optional<NormalizedPoint> point = pointerPoint();
    if (!point)
        return;
    // e.g. last (0.5000, 0.5000), now (0.5003, 0.5100): x moved less than the minimum but y did
    // not, so the sample is kept.
    if (m_lastSample && std::abs(point->x - m_lastSample->x) < kMinimumMove &&
        std::abs(point->y - m_lastSample->y) < kMinimumMove)
        return;
    m_lastSample = point;
    m_events.mouseSamples.push_back({now(), point->x, point->y});
    ++m_samplesSinceFlush;
    // Not forced: it writes only once 150 samples have been counted or more than 5 seconds have
    // passed.
    flush(false, WriteMode::background);
}

void EventCaptureService::handleClick(MouseButton button, std::optional<QPointF> location) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_running || clockIsPaused())
        return;
    // Where the press happened; the last sample may be from before a move.
    const std::optional<NormalizedPoint> point = location ? normalized(*location) : pointerPoint();
    if (!point)
        return;
    // Clicks and the sample added with them do not count towards the sample threshold and trigger
    // no write.
    m_events.clicks.push_back({QUuid::createUuid(), now(), point->x, point->y, clickButton(button)});
    // The pointer is where the click was, whatever the sampling last saw.
    m_events.mouseSamples.push_back({now(), point->x, point->y});
    m_lastSample = point;
}

void EventCaptureService::handleKeyDown(const KeyDownEvent& event) {
    Q_ASSERT(QThread::currentThread() == thread());
    // Auto-repeats of a held key are dropped: only its first press is recorded.
    if (!m_running || clockIsPaused() || event.isRepeat)
        return;
    const std::optional<QString> label = keyLabel(event);
    if (!label)
        return;
    m_events.keyEvents.push_back({QUuid::createUuid(), now(), *label});
}

std::optional<QString> EventCaptureService::specialKeyLabel(SpecialKey key) {
    switch (key) {
    case SpecialKey::none: return std::nullopt;
    case SpecialKey::returnKey:
    case SpecialKey::keypadEnter: return QStringLiteral("\u21A9");
    case SpecialKey::tab: return QStringLiteral("\u21E5");
    case SpecialKey::deleteBackward: return QStringLiteral("Backspace");
    case SpecialKey::deleteForward: return QStringLiteral("Delete");
    case SpecialKey::escape: return QStringLiteral("Esc");
    case SpecialKey::home: return QStringLiteral("Home");
    case SpecialKey::end: return QStringLiteral("End");
    case SpecialKey::pageUp: return QStringLiteral("PgUp");
    case SpecialKey::pageDown: return QStringLiteral("PgDn");
    case SpecialKey::leftArrow: return QStringLiteral("\u2190");
    case SpecialKey::rightArrow: return QStringLiteral("\u2192");
    case SpecialKey::downArrow: return QStringLiteral("\u2193");
    case SpecialKey::upArrow: return QStringLiteral("\u2191");
    default: break;
    }
    // The twelve keys from f1 on become "F1" to "F12", e.g. f1 plus 4 gives "F5"; anything else
    // gets no label.
    const int function = int(key) - int(SpecialKey::f1);
    if (function >= 0 && function < 12)
        return QStringLiteral("F%1").arg(function + 1);
    return std::nullopt;
}

std::optional<QString> EventCaptureService::keyLabel(const KeyDownEvent& event) {
    const std::optional<QString> special = specialKeyLabel(event.specialKey);
    const KeyModifiers& held = event.modifiers;
    // Shift alone does not make a shortcut, so Shift+A typing is not recorded, while Ctrl+Shift
    // with "a" gives "Ctrl+Shift+A".
    if (!special && !held.control && !held.option && !held.command)
        return std::nullopt;  // plain typing, with or without Shift

    // Shown in the Linux way, modifiers in the order of shortcut texts:
    // Super, Ctrl, Alt, Shift ("Super+Ctrl+Alt+Delete").
    QString label;
    if (held.command)
        label += QStringLiteral("Super+");
    if (held.control)
        label += QStringLiteral("Ctrl+");
    if (held.option)
        label += QStringLiteral("Alt+");
    if (held.shift)
        label += QStringLiteral("Shift+");

    const QString& characters = event.charactersIgnoringModifiers;
    if (special)
        label += *special;
    else if (characters == QLatin1String(" "))
        label += QStringLiteral("Space");
    else if (!characters.isEmpty() && characters.front().category() != QChar::Other_Control)
        label += characters.toUpper();
    else if (!event.keyName.isEmpty())
        label += event.keyName;
    else
        label += QStringLiteral("Key");
    return label;
}

// ---- Window tracking -------------------------------------------------------

void EventCaptureService::startWindowTracker() {
    // Reset first, so a second call replaces the timer instead of adding one.
    m_windowTracker.reset();
    if (!m_running || !m_trackedWindowID)
        return;
    m_windowTracker = std::make_unique<QTimer>();
    m_windowTracker->setInterval(m_pace.windowPoll);
    connect(m_windowTracker.get(), &QTimer::timeout, this, &EventCaptureService::pollTrackedWindow);
    m_windowTracker->start();
}

void EventCaptureService::pollTrackedWindow() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_trackedWindowID)
        return;
    const std::optional<QRectF> bounds = m_windows.windowBounds(*m_trackedWindowID);
    if (!bounds) {
        // Reported once per loss: later misses keep counting silently.
        if (++m_windowMissingPolls == kMissingPollsForLoss && m_onTrackedWindowLost)
            m_onTrackedWindowLost();
        return;
    }
    m_windowMissingPolls = 0;
    // Only a window space follows the window's new bounds; a display space keeps its frame while
    // the window is still polled. Unlike updateSpace, the last sample is kept.
    if (m_space.kind() == CaptureSpace::Kind::window && *bounds != m_space.frame()) {
        m_space = CaptureSpace::window(*bounds);
        if (m_onSpaceChange)
            m_onSpaceChange(m_space);
    }
}

// ---- Writing ---------------------------------------------------------------

void EventCaptureService::flush(bool force, WriteMode mode) {
    const HostTimeNs hostNow = m_clock.now();
    // Writes when forced, at 150 samples, or once more than 5 seconds have passed; 149 samples at
    // exactly 5 seconds still wait.
    if (!force && m_samplesSinceFlush < kSamplesPerWrite && hostNow - m_lastFlush <= kWriteIntervalNs)
        return;
    m_samplesSinceFlush = 0;
    m_lastFlush = hostNow;
    // The job captures a copy of the record, so later appends cannot change what this write
    // encodes.
    auto job = [events = m_events, path = m_eventsPath] { writeEvents(events, path); };
    if (mode == WriteMode::waitForIt)
        writeQueue().sync(job);
    else
        writeQueue().async(std::move(job));
}

// ---- Helpers ---------------------------------------------------------------

double EventCaptureService::now() const {
    const HostTimeNs hostNow = m_clock.now();
    // The take's elapsed time at the current host time, read through the clock's lock, so paused
    // spans are handled by the clock.
    return m_clock.lock().elapsed(hostNow);
}

bool EventCaptureService::clockIsPaused() const {
    return m_clock.lock().isPaused();
}

// Empty when the input source has no pointer location or its position normalises to a non-finite
// value.
std::optional<NormalizedPoint> EventCaptureService::pointerPoint() {
    const std::optional<QPointF> location = m_input.pointerLocation();
    if (!location)
        return std::nullopt;
    return normalized(*location);
}

std::optional<NormalizedPoint> EventCaptureService::normalized(QPointF location) {
    const NormalizedPoint point = m_space.normalizedPoint(location, m_input.primaryScreenHeight());
    if (!isFinite(point))
        return std::nullopt;
    return point;
}

}  // namespace rendivo

#include "moc_EventCaptureService.cpp"
