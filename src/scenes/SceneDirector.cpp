/*
 * Carries out scene switches through a SceneSwitchHost. `activate` runs one loop that drains a
 * single request slot, and each `switchTo` resolves the scene's source, has the host apply the
 * `sceneActions` difference, switches the source last and reports the switch. Callers that arrive
 * during a running loop park a Completion in `m_continuations`. Those completions are released by
 * queued calls when the loop ends or the director is destroyed. After every suspension the code
 * checks its QPointer to itself and fetches the host again before it touches state.
 */
#include "scenes/SceneDirector.h"

#include "capture/CaptureSources.h"
#include "model/LogCategories.h"
#include "recording/SceneSwitchHost.h"
#include "scenes/SceneActions.h"
#include "scenes/SceneListRules.h"
#include "scenes/SceneSourceResolution.h"

#include <QCoreApplication>

#include <exception>
#include <utility>

namespace rendivo {

namespace {

// The scene's saved source is what the take records right now, by
// identifier (a renamed display still counts), so nothing needs listing.
bool recordsSavedSource(const ScenePresentationState& state, const SceneSource& source) {
    // A take with no source, or whose source was lost, never counts as recording the saved one, so
    // the source step still runs.
    if (!state.source || state.sourceUnavailable)
        return false;
    if (const SavedDisplaySource* display = source.displaySource())
        return state.source->isDisplay() && state.source->id == display->displayID;
    // A saved window matches only through its last known window id; without one, the live sources
    // are always listed.
    if (const SavedWindowSource* window = source.windowSource())
        return state.source->isWindow() && window->lastWindowID && state.source->id == *window->lastWindowID;
    return false;
}

// Turns a caught exception into log text; anything not derived from std::exception becomes a fixed
// phrase.
QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

// `m_hostIsObject` records whether the host is a QObject; only then can its destruction be seen
// through `m_hostObject`.
SceneDirector::SceneDirector(std::vector<RecordingScene> scenes, SceneSwitchHost& host, QObject* parent)
    : QObject(parent),
      m_scenes(std::move(scenes)),
      m_host(&host),
      m_hostObject(dynamic_cast<QObject*>(&host)),
      m_hostIsObject(m_hostObject != nullptr) {}

SceneDirector::~SceneDirector() {
    // A loop suspended in the host never comes back here; its waiting
    // callers must not wait for it.
    for (const Completion<bool>& waiting : std::exchange(m_continuations, {}))
        releaseLater(waiting);
}

void SceneDirector::setScenes(const std::vector<RecordingScene>& scenes) {
    if (scenes == m_scenes)
        return;
    // The number is taken before the list is replaced, so a reorder that moves the active scene is
    // announced although its id stays the same. For example, the active scene moving from position
    // 2 to 1 emits activeSceneNumberChanged.
    const std::optional<int> before = activeSceneNumber();
    m_scenes = scenes;
    emit scenesChanged();
    noteNumber(before);
}

std::optional<int> SceneDirector::activeSceneNumber() const {
    return m_activeSceneID ? sceneNumber(*m_activeSceneID, m_scenes) : std::nullopt;
}

QCoro::Task<> SceneDirector::activate(const QUuid& idArgument, bool includeSource) {
    const QUuid id = idArgument;  // the caller's value may not outlive a suspension
    // An unknown id leaves the request slot and every waiting caller untouched.
    if (!sceneWithID(id, m_scenes))
        co_return;
    // The slot is overwritten even while a loop runs, which is how newer requests replace ones not
    // yet started.
    m_requestedSceneID = id;
    m_requestIncludesSource = includeSource;

    if (m_isSwitching) {
        const Completion<bool> released;
        m_continuations.push_back(released);
        co_await released;
        co_return;  // the director may be gone by now: nothing of it is touched
    }

    const QPointer<SceneDirector> self(this);
    setSwitching(true);
    // The slot is read again after each switch, so a request that arrived during a suspension is
    // carried out by this same loop.
    while (m_requestedSceneID) {
        const QUuid next = *std::exchange(m_requestedSceneID, std::nullopt);
        // The flag goes back to its default of true while the slot is empty.
        const bool withSource = std::exchange(m_requestIncludesSource, true);
        co_await switchTo(next, withSource);
        if (!self)
            co_return;  // its destructor released the waiting callers
    }
    // Taken before the change is announced: a caller that reacts to it by
    // starting a new loop gets waiters of its own.
    const std::vector<Completion<bool>> waiting = std::exchange(m_continuations, {});
    setSwitching(false);
    for (const Completion<bool>& caller : waiting)
        releaseLater(caller);
    // The loop's own caller is released through the queue as well, so it returns after the waiting
    // callers that were queued before it.
    const Completion<bool> own;
    releaseLater(own);
    co_await own;
}

QCoro::Task<> SceneDirector::switchTo(const QUuid& idArgument, bool includeSource) {
    const QUuid id = idArgument;
    const QPointer<SceneDirector> self(this);
    SceneSwitchHost* host = this->host();
    if (!host)
        co_return;
    const std::optional<RecordingScene> found = sceneWithID(id, m_scenes);
    const std::optional<int> number = sceneNumber(id, m_scenes);
    if (!found || !number)
        co_return;
    // Copied, so that a `setScenes` during a later suspension does not change the scene being
    // applied.
    const RecordingScene scene = *found;

    SceneSourceResolution resolution = SceneSourceResolution::keepCurrent();
    // The live sources are listed only when the source is wanted, the scene does not follow the
    // recording, and the take does not already record the saved source; otherwise `keepCurrent`
    // stands.
    if (includeSource && scene.source.kind() != SceneSource::Kind::recording &&
        !recordsSavedSource(host->presentationState(), scene.source)) {
        std::optional<CaptureSources::Content> content;
        std::exception_ptr failure;
        try {
            content = co_await host->liveSources();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // The host may have gone away while the sources were being listed.
        host = this->host();
        if (!host)
            co_return;
        if (content) {
            resolution = CaptureSources::sceneCandidates(scene.source, content->displays, content->windows,
                                                         resolveSource);
        } else {
            qCInfo(log::recording(), "Scene %d: listing sources failed: %s", *number,
                   qUtf8Printable(describe(failure)));
            // A failed listing is treated like a source that is not open, labelled from the
            // scene's saved source.
            resolution = SceneSourceResolution::unavailable(unavailableLabel(scene.source));
        }
    }

    // The presentation state is read again here, because the listing may have suspended and the
    // take may have changed meanwhile.
    const std::vector<SceneAction> actions = sceneActions(host->presentationState(), scene, resolution, includeSource);
    std::vector<SceneAction> changes;
    std::optional<QString> label;
    std::optional<CaptureSourceSelection> pendingSwitch;
    for (const SceneAction& action : actions) {
        switch (action.kind()) {
        case SceneAction::Kind::setCameraVisible: host->setCameraVisible(action.visible()); break;
        case SceneAction::Kind::setCameraLayout: host->setCameraLayout(action.layout()); break;
        case SceneAction::Kind::setWhiteboardVisible: host->setWhiteboardVisible(action.visible()); break;
        case SceneAction::Kind::setAnnotation: host->setAnnotation(action.annotation()); break;
        // The label is kept for `unavailableSource`; the notice still joins the reported changes.
        case SceneAction::Kind::sourceUnavailable: label = action.label(); break;
        case SceneAction::Kind::switchSource:
            // Runs last, after the rest is in place; it joins the changes only
            // when recording goes on on the new source.
            pendingSwitch = action.selection();
            continue;
        }
        changes.push_back(action);
    }

    // The scene becomes active before the source switch suspends, so it stays active even when
    // that switch fails.
    setActiveSceneID(scene.id);
    // With no unavailable action this clears the previous switch's warning.
    setUnavailableSource(label);

    if (pendingSwitch) {
        bool switched = false;
        try {
            switched = co_await host->switchSource(*pendingSwitch);
        } catch (...) {
            qCInfo(log::recording(), "Scene %d: source switch failed: %s", *number,
                   qUtf8Printable(describe(std::current_exception())));
        }
        if (!self)
            co_return;
        if (switched) {
            changes.push_back(SceneAction::switchSource(*pendingSwitch));
        } else {
            // A switch that returns false or throws leaves the source unreached, and its title
            // becomes the unavailable label.
            label = pendingSwitch->title;
            setUnavailableSource(label);
        }
    }

    // Counted for every switch that passed the checks above, whether or not the source switch
    // worked.
    ++m_switchCount;
    emit switchCountChanged();
    // A handler of the signal may have destroyed the director.
    if (!self)
        co_return;
    if (SceneSwitchHost* reporting = this->host())
        reporting->didActivateScene(scene, *number, changes, label);
}

// A host that is not a QObject is always returned as it is; only a QObject host can be seen to be
// gone.
SceneSwitchHost* SceneDirector::host() const { return m_hostIsObject && !m_hostObject ? nullptr : m_host; }

void SceneDirector::setActiveSceneID(const std::optional<QUuid>& id) {
    if (id == m_activeSceneID)
        return;
    // The number is captured before the id changes, as in `setScenes`, so that its change can be
    // announced.
    const std::optional<int> before = activeSceneNumber();
    m_activeSceneID = id;
    emit activeSceneIDChanged();
    noteNumber(before);
}

void SceneDirector::setUnavailableSource(const std::optional<QString>& label) {
    if (label == m_unavailableSource)
        return;
    m_unavailableSource = label;
    emit unavailableSourceChanged();
}

void SceneDirector::setSwitching(bool switching) {
    if (switching == m_isSwitching)
        return;
    m_isSwitching = switching;
    emit isSwitchingChanged();
}

void SceneDirector::noteNumber(const std::optional<int>& before) {
    if (activeSceneNumber() != before)
        emit activeSceneNumberChanged();
}

void SceneDirector::releaseLater(const Completion<bool>& completion) {
    // Posted to the application, not to the director, so that a caller is
    // still released when the director is destroyed before the call runs.
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application there is no event loop to post to, so the caller is released at once.
    if (!application) {
        completion.set(true);
        return;
    }
    QMetaObject::invokeMethod(application, [completion] { completion.set(true); }, Qt::QueuedConnection);
}

}  // namespace rendivo

#include "moc_SceneDirector.cpp"
