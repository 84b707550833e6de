/*
 * Holds the application's top-level state. The constructor builds settings, permissions, the
 * project store, assets, the recorder and hot keys from the platform, and it wires the recorder's
 * and hot keys' callbacks back into the model through a guarded pointer. The route, the presented
 * error, the notice, the settings tab and the library migration report each have a setter that
 * emits a change signal. Hot keys are re-registered whenever the recorder becomes idle, and
 * quitting first waits for the recorder to reach idle.
 */
#include "app/AppModel.h"

#include "app/RecordingDefaults.h"
#include "model/ErrorLog.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "recording/RecordingBar.h"

#include <QDir>
#include <QPointer>

namespace rendivo {

namespace {

std::optional<LibraryMigration::Report> migrateLibrary(const QString& moviesDirectory, const AppSettings& settings) {
    // Runs during construction; a report with no message is dropped, so the model keeps one only
    // when there is something to show.
    LibraryMigration::Report report = LibraryMigration::migrate(moviesDirectory, settings.data().libraryDirectoryPath);
    if (!report.message())
        return std::nullopt;
    return report;
}

QString subfolder(const QString& folder, const char* name) { return QDir(folder).filePath(QString::fromLatin1(name)); }

}  // namespace

// The initialiser list reads m_settings for the library path, so m_settings must be declared
// before the members that use it.
AppModel::AppModel(AppPlatform platform, TakePresentation& presentation, QObject* parent)
    : QObject(parent),
      m_platform(std::move(platform)),
      m_settings(m_platform.settingsStore, m_platform.developmentSettingsStore),
      m_libraryMigration(migrateLibrary(m_platform.moviesDirectory, m_settings)),
      m_permissions(m_platform.permissionProbe),
      m_projectStore(subfolder(m_settings.libraryDirectoryPath(), "Projects")),
      m_assets(subfolder(m_settings.libraryDirectoryPath(), "Assets")),
      m_recorder(m_projectStore, m_settings, m_permissions, m_assets, m_platform.recording, presentation),
      m_hotKeys(m_platform.shortcuts, m_platform.keyboardLayout) {
    // Refreshed before the screen-recording check at the end of the constructor.
    m_permissions.refresh();
    m_assets.reload();

    // Each callback goes through a guarded pointer, so one arriving after the model is destroyed
    // does nothing.
    const QPointer<AppModel> self(this);
    m_recorder.setOnFinished([self](const ProjectStore::Entry& entry) {
        if (self)
            self->handleRecordingFinished(entry);
    });
    m_recorder.setOnIdle([self] {
        if (self)
            self->handleRecorderIdle();
    });
    m_hotKeys.setHandler([self](HotKeyAction action) {
        if (self)
            self->handleHotKey(action);
    });
    m_hotKeys.setSceneHandler([self](const QUuid& sceneID) {
        if (self)
            self->handleSceneHotKey(sceneID);
    });
    registerHotKeys();

    // Opens on the permissions route only when screen recording is not granted and onboarding has
    // not been completed.
    if (m_permissions.status(PermissionKind::screenRecording) != PermissionStatus::granted &&
        !m_settings.data().hasCompletedOnboarding)
        m_route = AppRoute::permissions();
}

AppModel::~AppModel() = default;

void AppModel::scanLibraryAtLaunch() {
    if (m_launchScanStarted)
        return;
    m_launchScanStarted = true;
    // Runs at most once per model; the reload runs detached, and its failure is logged under this
    // label.
    runDetached(m_projectStore.reload(), log::app(), "Library scan at launch");
}

void AppModel::setRoute(const AppRoute& route) {
    // No signal when the route is unchanged; setPresentedError, by contrast, always emits.
    if (m_route == route)
        return;
    m_route = route;
    emit routeChanged();
}

void AppModel::setPresentedError(const OptionalError& error) {
    m_presentedError = error;
    emit presentedErrorChanged();
}

void AppModel::setRecordingNotice(const std::optional<QString>& notice) {
    if (m_recordingNotice == notice)
        return;
    m_recordingNotice = notice;
    emit recordingNoticeChanged();
}

void AppModel::setRequestedSettingsTab(const std::optional<SettingsTab>& tab) {
    if (m_requestedSettingsTab == tab)
        return;
    m_requestedSettingsTab = tab;
    emit requestedSettingsTabChanged();
}

void AppModel::setLibraryMigration(const std::optional<LibraryMigration::Report>& report) {
    if (m_libraryMigration == report)
        return;
    m_libraryMigration = report;
    emit libraryMigrationChanged();
}

void AppModel::handleRecordingFinished(const ProjectStore::Entry& entry) {
    setRoute(AppRoute::editor(entry.project.id));
}

void AppModel::handleRecorderIdle() {
    // Back to idle: only the recording toggle stays registered, any recorder error moves here, and
    // the warnings are joined by blank lines into one notice.
    registerHotKeys();
    takeRecorderError();
    const QStringList& warnings = m_recorder.warnings();
    if (!warnings.isEmpty())
        setRecordingNotice(warnings.join(QStringLiteral("\n\n")));
}

void AppModel::takeRecorderError() {
    if (!m_recorder.presentedError())
        return;
    const RendivoError error = *m_recorder.presentedError();
    // Cleared on the recorder so that the same error is presented once.
    m_recorder.setPresentedError(std::nullopt);
    setPresentedError(error);
}

void AppModel::registerHotKeys() {
    const HotKeyBindings& bindings = m_settings.data().hotKeys;
    // While idle, scene hot keys are removed and only the recording toggle is active; in every
    // other state, all actions and the recorder's scenes are registered.
    if (m_recorder.state().is(RecordingState::Case::idle)) {
        m_hotKeys.unregisterScenes();
        m_hotKeys.registerActions(bindings, {HotKeyAction::toggleRecording});
        return;
    }
    const auto& all = allHotKeyActions();
    m_hotKeys.registerActions(bindings, std::set<HotKeyAction>(all.begin(), all.end()));
    m_hotKeys.registerScenes(m_recorder.scenes(), bindings);
}

void AppModel::handleHotKey(HotKeyAction action) {
    const RecordingState& state = m_recorder.state();
    switch (action) {
    // Idle opens New Recording and brings the window forward; a countdown is cancelled; a running
    // recording is stopped in the background.
    case HotKeyAction::toggleRecording:
        if (state.is(RecordingState::Case::idle)) {
            // On New Recording already, the press still brings the window
            // back: it may be minimized or behind another program's.
            if (!m_route.is(AppRoute::Case::newRecording)) {
                m_permissions.refresh();
                setRoute(AppRoute::newRecording());
            }
            activateApplication();
        } else if (state.is(RecordingState::Case::countdown)) {
            m_recorder.cancelCountdown();
        } else if (state.isRunning()) {
            runDetached(m_recorder.stop(), log::app(), "Stop from the shortcut");
        }
        return;
    case HotKeyAction::togglePause:
        // In any other state the pause key does nothing.
        if (state.is(RecordingState::Case::recording))
            m_recorder.pause();
        else if (state.is(RecordingState::Case::paused))
            m_recorder.resume();
        return;
    case HotKeyAction::addChapter: m_recorder.addChapter(); return;
    case HotKeyAction::addZoomMarker: m_recorder.addZoomMarker(); return;
    case HotKeyAction::toggleCamera: m_recorder.toggleCamera(); return;
    case HotKeyAction::toggleWhiteboard: m_recorder.toggleWhiteboard(); return;
    case HotKeyAction::retakeLastSection: m_recorder.markRetake(); return;
    case HotKeyAction::markMistake: m_recorder.markMistake(); return;
    case HotKeyAction::toggleTeleprompter: m_recorder.toggleTeleprompter(); return;
    case HotKeyAction::toggleAnnotate:
        // Interact becomes annotate; any other mode becomes interact.
        m_recorder.setAnnotationMode(m_recorder.annotationMode() == AnnotationMode::interact ? AnnotationMode::annotate
                                                                                             : AnnotationMode::interact);
        return;
    }
}

void AppModel::activateApplication() {
    // During a recording only the recording bar is raised. When idle, the activation hook is
    // called only if one is set.
    if (!m_recorder.state().is(RecordingState::Case::idle)) {
        if (RecordingBar* bar = m_recorder.hud())
            bar->raise();
        return;
    }
    if (m_activateApplication)
        m_activateApplication();
}

void AppModel::handleSceneHotKey(const QUuid& sceneID) { m_recorder.activateScene(sceneID); }

QCoro::Task<> AppModel::startRecording(const RecordingConfiguration& configuration) {
    const QPointer<AppModel> self(this);
    QCoro::Task<> starting = m_recorder.startRecording(configuration);
    // The model may be destroyed while this waits, hence the guard. An error is taken only when
    // the start ended back at idle.
    co_await starting;
    if (self && self->m_recorder.state().is(RecordingState::Case::idle))
        self->takeRecorderError();
}

void AppModel::rememberRecordingDefaults(const RecordingConfiguration& configuration) {
    RecordingDefaults::remember(m_settings, configuration);
}

QCoro::Task<> AppModel::prepareForQuit() {
    const RecordingState initial = m_recorder.state();
    // Quitting from idle does not wait.
    if (initial.is(RecordingState::Case::idle))
        co_return;
    qCCritical(log::app(), "Quit requested while %s; bringing the recorder to idle first",
               qUtf8Printable(initial.description()));
    QCoro::Task<RecordingShutdown::Outcome> waiting =
        RecordingShutdown::bringToIdle(m_recorder, m_platform.recording.timeSource);
    const RecordingShutdown::Outcome outcome = co_await waiting;
    const QString finalState = outcome.finalState.description();
    // A timeout is logged and also recorded in the error log before quitting goes on.
    if (outcome.timedOut) {
        qCCritical(log::app(), "Recorder did not reach idle in time (%s); quitting anyway", qUtf8Printable(finalState));
        ErrorLog::shared().record(QStringLiteral("quit-timeout"), finalState);
    } else {
        qCInfo(log::app(), "Recorder idle after %.2fs; quitting", outcome.waitedSeconds);
    }
}

DiagnosticsReport::Inputs AppModel::diagnosticsInputs() const {
    const AppSettingsData& d = m_settings.data();
    DiagnosticsReport::Inputs inputs;
    inputs.captureFeatures = {
        {QStringLiteral("camera"), d.cameraEnabledByDefault},
        {QStringLiteral("microphone"), d.microphoneEnabledByDefault},
        {QStringLiteral("systemAudio"), d.systemAudioEnabledByDefault},
        {QStringLiteral("handControls"), d.handControls != HandControlMode::off},
        {QStringLiteral("autoZoom"), d.autoZoomEnabled},
        {QStringLiteral("cursorHighlight"), d.cursorHighlightEnabled},
        {QStringLiteral("clickEffects"), d.clickEffectsEnabled},
        {QStringLiteral("micProtection"), d.microphoneProtectionEnabled},
        {QStringLiteral("captionsByDefault"), d.captionsEnabledByDefault},
    };
    inputs.projectCount = int(m_projectStore.entries().size());
    inputs.collectionCount = int(m_projectStore.index().collections.size());
    // A library path that is set but empty does not count as custom.
    inputs.customLibrary = d.libraryDirectoryPath.has_value() && !d.libraryDirectoryPath->isEmpty();
    const auto granted = [this](PermissionKind kind) {
        // Screen recording and accessibility are reported only as granted or missing; camera and
        // microphone give their full status names.
        return m_permissions.status(kind) == PermissionStatus::granted ? QStringLiteral("granted")
                                                                        : QStringLiteral("missing");
    };
    inputs.permissions = {
        {QStringLiteral("screenRecording"), granted(PermissionKind::screenRecording)},
        {QStringLiteral("accessibility"), granted(PermissionKind::accessibility)},
        {QStringLiteral("camera"), json::enumName(m_permissions.status(PermissionKind::camera))},
        {QStringLiteral("microphone"), json::enumName(m_permissions.status(PermissionKind::microphone))},
    };
    // Any codec other than HEVC is reported as h264, and any resolution other than source as
    // p1080.
    inputs.exportCodec = d.exportCodec == ExportCodec::hevc ? QStringLiteral("hevc") : QStringLiteral("h264");
    inputs.exportResolution =
        d.exportResolution == ExportResolution::source ? QStringLiteral("source") : QStringLiteral("p1080");
    return inputs;
}

QString AppModel::diagnosticsSnapshot() const {
    // Stamped with the current UTC time.
    return DiagnosticsReport::make(diagnosticsInputs(), QDateTime::currentDateTimeUtc());
}

}  // namespace rendivo

#include "moc_AppModel.cpp"
