#pragma once

#include "app/AppPlatform.h"
#include "app/AppRoute.h"
#include "app/DiagnosticsReport.h"
#include "app/PermissionManager.h"
#include "app/RecordingShutdown.h"
#include "app/RunningExports.h"
#include "model/HotKeyAction.h"
#include "model/RecordingConfiguration.h"
#include "model/RendivoError.h"
#include "recording/RecordingCoordinator.h"
#include "scenes/HotKeyManager.h"
#include "storage/AppSettings.h"
#include "storage/AssetLibrary.h"
#include "storage/LibraryMigration.h"
#include "storage/ProjectStore.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rendivo {

class TakePresentation;

// The application's one root model: it owns every long-lived service
// (settings, permissions, the project and image libraries, the recording
// coordinator, the global shortcuts), decides which screen the main window
// shows and carries what is shown over any screen (a take's error and
// warnings, the start-up library migration report). It holds no logic of
// its services: every operation hands on to one of them.
//
// Ownership: the entry makes exactly one, before any window, and keeps it
// for the life of the process; tests make one on doubles. The platform
// bundle and the presentation are borrowed and must outlive it.
//
// Thread: the GUI thread only; the callbacks it installs on the coordinator
// and the shortcut manager hold it weakly and do nothing once it is gone.
//
// Notification: `route`, `recordingNotice`, `requestedSettingsTab` and
// `libraryMigration` signal only when a write changes them;
// `presentedError` signals on every write.
class AppModel : public QObject {
    Q_OBJECT
public:
    using OptionalError = std::optional<RendivoError>;

    AppModel(AppPlatform platform, TakePresentation& presentation, QObject* parent = nullptr);
    ~AppModel() override;

    AppSettings& settings() { return m_settings; }
    PermissionManager& permissions() { return m_permissions; }
    ProjectStore& projectStore() { return m_projectStore; }
    RecordingCoordinator& recorder() { return m_recorder; }
    HotKeyManager& hotKeys() { return m_hotKeys; }
    // Every export under way, also those of a screen since closed.
    RunningExports& exports() { return m_exports; }
    AssetLibrary& assets() { return m_assets; }
    const AppPlatform& platform() const { return m_platform; }

    const AppRoute& route() const { return m_route; }
    void setRoute(const AppRoute& route);
    const OptionalError& presentedError() const { return m_presentedError; }
    void setPresentedError(const OptionalError& error);
    const std::optional<QString>& recordingNotice() const { return m_recordingNotice; }
    void setRecordingNotice(const std::optional<QString>& notice);
    const std::optional<SettingsTab>& requestedSettingsTab() const { return m_requestedSettingsTab; }
    void setRequestedSettingsTab(const std::optional<SettingsTab>& tab);
    const std::optional<LibraryMigration::Report>& libraryMigration() const { return m_libraryMigration; }
    void setLibraryMigration(const std::optional<LibraryMigration::Report>& report);

    // Shows the main window again (also when it was closed or minimized),
    // raises it and gives it the focus; the entry hands it in once the
    // window exists.
    void setActivateApplication(std::function<void()> activate) { m_activateApplication = std::move(activate); }
    // The person asks for the application (a second launch, the start/stop
    // shortcut while idle): the main window comes to the front with the
    // focus. From a take's start to its end the presenter's screen and keys
    // stay theirs instead: the windows the take hid stay hidden (they come
    // back where they were when it ends), the focus stays where it is, and
    // only the recording bar comes above other windows, without the focus.
    void activateApplication();
    // Opens the settings window (on the page of requestedSettingsTab, if
    // any); the entry hands it in once the window exists. Screens that offer
    // a way to the settings call openSettings.
    void setOpenSettings(std::function<void()> open) { m_openSettings = std::move(open); }
    void openSettings() const {
        if (m_openSettings)
            m_openSettings();
    }

    // Starts the library scan of the launch (with the recovery of
    // interrupted takes) in the background; the main thread takes over its
    // result. Only the first call does anything. The main window calls it
    // once its first frame is on screen: a scan started before would
    // compete with that frame for the processor, and its result (a card
    // per project) could be built before the frame is painted.
    void scanLibraryAtLaunch();

    // The coordinator's callbacks.
    void handleRecordingFinished(const ProjectStore::Entry& entry);
    void handleRecorderIdle();

    // Makes the registered shortcuts match the recorder: only the start/stop
    // shortcut while idle, every action and the take's scenes otherwise.
    void registerHotKeys();
    // A press of an action's shortcut; returns at once.
    void handleHotKey(HotKeyAction action);
    // A press of a scene's shortcut.
    void handleSceneHotKey(const QUuid& sceneID);
    // Starts a take; a start that fails or is cancelled ends as presentedError.
    QCoro::Task<> startRecording(const RecordingConfiguration& configuration);
    // Writes a take's choices back as the defaults of the next one.
    void rememberRecordingDefaults(const RecordingConfiguration& configuration);

    // Brings the recorder to idle (at most 20 s) before the process ends;
    // returns at once while idle. Never fails.
    QCoro::Task<> prepareForQuit();

    // The diagnostics report of the current state: recording defaults,
    // library size, permissions, export defaults and the recent errors.
    QString diagnosticsSnapshot() const;

signals:
    void routeChanged();
    void presentedErrorChanged();
    void recordingNoticeChanged();
    void requestedSettingsTabChanged();
    void libraryMigrationChanged();

private:
    DiagnosticsReport::Inputs diagnosticsInputs() const;
    // Moves the coordinator's error, if any, into presentedError.
    void takeRecorderError();

    // In the order of construction: the migration needs the settings, the
    // stores need the folder the migration left.
    AppPlatform m_platform;
    AppRoute m_route = AppRoute::home();
    OptionalError m_presentedError;
    std::optional<QString> m_recordingNotice;
    std::optional<SettingsTab> m_requestedSettingsTab;
    AppSettings m_settings;
    std::optional<LibraryMigration::Report> m_libraryMigration;
    PermissionManager m_permissions;
    ProjectStore m_projectStore;
    AssetLibrary m_assets;
    RecordingCoordinator m_recorder;
    HotKeyManager m_hotKeys;
    RunningExports m_exports;
    std::function<void()> m_activateApplication;
    std::function<void()> m_openSettings;
    bool m_launchScanStarted = false;
};

}  // namespace rendivo
