#pragma once

#include "recording/RecordingPlatform.h"

#include <QSettings>
#include <QString>

namespace rendivo {

class DesktopServices;
class DeviceDiscovery;
class GlobalShortcuts;
class KeyboardLayout;
class PermissionProbe;

// Everything of the platform the application's root model is built on: the
// entry passes the Linux implementations, tests the doubles. Every
// referenced object must outlive the model.
struct AppPlatform {
    RecordingPlatform recording;  // its timeSource serves the quit's wait too
    GlobalShortcuts& shortcuts;
    const KeyboardLayout& keyboardLayout;
    DeviceDiscovery& devices;
    PermissionProbe& permissionProbe;
    DesktopServices& desktop;
    QSettings& settingsStore;
    // The store a development build left its settings in; null for none.
    QSettings* developmentSettingsStore = nullptr;
    // The user's videos folder, home of the default library.
    QString moviesDirectory;
};

}  // namespace rendivo
