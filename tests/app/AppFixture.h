#pragma once

// An AppModel on the doubles: the coordinator's synthetic platform, the
// shortcut service, the permission probe, the desktop services, a
// temporary settings store and a temporary videos folder for the library.

#include "app/AppModel.h"
#include "platform/FakeDesktopServices.h"
#include "platform/FakeDeviceDiscovery.h"
#include "platform/FakeGlobalShortcuts.h"
#include "platform/FakeKeyboardLayout.h"
#include "platform/FakePermissionProbe.h"
#include "recording/CoordinatorFixture.h"
#include "support/PoolsDrained.h"
#include "support/TempDir.h"

#include <QSettings>

#include <memory>

namespace rendivo::test {

class AppFixture {
public:
    AppFixture() : store(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat) {
        probe.setAll(PermissionStatus::granted);
        presetSettings([this](AppSettingsData& d) { d.libraryDirectoryPath = dir.filePath(QStringLiteral("Library")); });
    }

    // Settings written before the model exists, as an earlier run left them.
    void presetSettings(const std::function<void(AppSettingsData&)>& change) {
        AppSettings earlier(store);
        earlier.update(change);
    }

    AppModel& build() {
        model = std::make_unique<AppModel>(
            AppPlatform{.recording = parts.platform(),
                        .shortcuts = shortcuts,
                        .keyboardLayout = layout,
                        .devices = devices,
                        .permissionProbe = probe,
                        .desktop = desktop,
                        .settingsStore = store,
                        .developmentSettingsStore = nullptr,
                        .moviesDirectory = dir.filePath(QStringLiteral("Videos"))},
            presentation ? *presentation : parts.presentation);
        model->setActivateApplication([this] { ++activations; });
        return *model;
    }

    // A project named `name` in the built model's library, listed at once.
    RecordingProject addProject(const QString& name) {
        RecordingProject project;
        project.name = name;
        project.id = QUuid::createUuid();
        project.createdAt = project.modifiedAt = QDateTime::currentDateTimeUtc();
        model->projectStore().createProject(project);
        return project;
    }

    TempDir dir;
    QSettings store;
    CoordinatorParts parts;
    FakeGlobalShortcuts shortcuts;
    FakeKeyboardLayout layout;
    FakeDeviceDiscovery devices;
    FakePermissionProbe probe;
    FakeDesktopServices desktop;
    // The take's presentation when set before build; else the headless one.
    TakePresentation* presentation = nullptr;
    int activations = 0;
    // The model's listings of devices and sources may outlive it on a pool.
    PoolsDrained poolsDrained;
    std::unique_ptr<AppModel> model;
};

}  // namespace rendivo::test
