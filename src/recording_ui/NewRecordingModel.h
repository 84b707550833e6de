#pragma once

#include "capture/DisplaySource.h"
#include "capture/MediaDevice.h"
#include "capture/WindowSource.h"
#include "model/RecordingConfiguration.h"
#include "model/RendivoError.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace rendivo {

class AppModel;
class DeviceDiscovery;
class ScreenCaptureAccess;
class ShareableContent;

// What the New Recording screen offers and assembles for the next take: the
// configuration being edited, the displays, windows, cameras and microphones
// to choose from, whether a display or a window is chosen, and the outcome
// of the last refresh of those lists.
//
// Ownership: the New Recording screen makes one each time it is shown (from
// the saved defaults, see `initialConfiguration`) and drops it when the route
// leaves the screen. The platform services are borrowed and outlive it.
//
// Thread: the GUI thread; `load` waits for the device and window lists on
// pool threads and resumes here.
//
// Notification: every property signals only when a write changes it, except
// `loadError`, which signals on every write. The display and window lists
// compare by ids only (a renamed display is no change); the device lists
// compare in full.
//
// Loads are ordered: a load that resumes after a newer one has started drops
// what it found, so an older listing never replaces newer lists nor repairs
// the choices against stale ones; `isLoading` stays true until the newest
// load ends.
class NewRecordingModel : public QObject {
    Q_OBJECT
public:
    enum class SourceMode { display, window };

    // Every mode, in the order the source control shows them.
    static const std::array<SourceMode, 2>& allSourceModes();
    // "Display" or "Window": the mode's identity and its label.
    static QString sourceModeText(SourceMode mode);

    // Where the lists come from; each must outlive the model.
    struct Services {
        DeviceDiscovery& devices;
        ShareableContent& content;
        ScreenCaptureAccess& access;
    };

    NewRecordingModel(RecordingConfiguration configuration, Services services, QObject* parent = nullptr);
    ~NewRecordingModel() override;

    // The services of the application's platform.
    static Services servicesOf(AppModel& app);
    // The saved defaults with the primary screen's display as source,
    // titled "Main Display" (identifier 0 when it cannot be told).
    static RecordingConfiguration initialConfiguration(AppModel& app);

    const RecordingConfiguration& configuration() const { return m_configuration; }
    void setConfiguration(const RecordingConfiguration& configuration);
    // Edits a copy of the configuration and stores it (one signal at most).
    void updateConfiguration(const std::function<void(RecordingConfiguration&)>& change);

    const std::vector<DisplaySource>& displays() const { return m_displays; }
    void setDisplays(const std::vector<DisplaySource>& displays);
    const std::vector<WindowSource>& windows() const { return m_windows; }
    void setWindows(const std::vector<WindowSource>& windows);
    const std::vector<MediaDevice>& cameras() const { return m_cameras; }
    void setCameras(const std::vector<MediaDevice>& cameras);
    const std::vector<MediaDevice>& microphones() const { return m_microphones; }
    void setMicrophones(const std::vector<MediaDevice>& microphones);
    SourceMode sourceMode() const { return m_sourceMode; }
    void setSourceMode(SourceMode mode);
    const std::optional<RendivoError>& loadError() const { return m_loadError; }
    void setLoadError(const std::optional<RendivoError>& error);
    bool isLoading() const { return m_isLoading; }

    // The user switched between Display and Window: the source becomes the
    // first window or the first display; with an empty list it stays.
    void chooseSourceMode(SourceMode mode);

    // Refreshes every list and repairs the choices that no longer match
    // anything present. Never throws: a failed listing of displays and
    // windows ends in `loadError`, with the device lists already refreshed.
    // Overlapping calls are allowed (see the class comment).
    QCoro::Task<> load();

    // The label of a display in its picker: the name, "  ·  " and the size
    // in pixels ("Built-in  ·  3024×1964").
    static QString displayEntryText(const DisplaySource& display);
    static CaptureSourceSelection displaySelection(const DisplaySource& display);

signals:
    void configurationChanged();
    void displaysChanged();
    void windowsChanged();
    void camerasChanged();
    void microphonesChanged();
    void sourceModeChanged();
    void loadErrorChanged();
    void isLoadingChanged();

private:
    void setIsLoading(bool loading);
    void applyDevices(const std::vector<MediaDevice>& cameras, const std::vector<MediaDevice>& microphones);
    void repairSource();

    Services m_services;
    RecordingConfiguration m_configuration;
    std::vector<DisplaySource> m_displays;
    std::vector<WindowSource> m_windows;
    std::vector<MediaDevice> m_cameras;
    std::vector<MediaDevice> m_microphones;
    SourceMode m_sourceMode = SourceMode::display;
    std::optional<RendivoError> m_loadError;
    bool m_isLoading = false;
    std::uint64_t m_newestLoad = 0;  // the number of the last load started
};

}  // namespace rendivo
