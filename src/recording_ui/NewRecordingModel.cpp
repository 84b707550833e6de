/*
 * Holds what the New Recording screen works from: the take's configuration, the listed displays,
 * windows, cameras and microphones, the source mode, a load error and a loading flag. Each setter
 * emits its signal only on a real change, except setLoadError, which always emits. load() lists
 * devices and capture sources asynchronously, drops its results if a newer load has started, then
 * stores the lists and mends the configuration's device and source choices against them.
 * Configuration edits go through updateConfiguration, so changing several fields together emits
 * configurationChanged at most once.
 */
#include "recording_ui/NewRecordingModel.h"

#include "app/AppModel.h"
#include "capture/CaptureSources.h"
#include "capture/ScreenDisplayLookup.h"
#include "model/LogCategories.h"
#include "platform/DeviceDiscovery.h"
#include "platform/ShareableContent.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// The stored device when it is still listed; else the default one, else the
// first one, else none.
std::optional<QString> repairedDevice(const std::optional<QString>& chosen, const std::vector<MediaDevice>& devices) {
    // The stored id is kept only when some listed device has it; e.g. chosen "b" among [a
    // (default), b] stays "b", while chosen "c" gives "a".
    if (chosen && std::any_of(devices.begin(), devices.end(), [&](const MediaDevice& d) { return d.id == *chosen; }))
        return chosen;
    // Devices are searched in list order, so the first one flagged default wins.
    const auto flagged = std::find_if(devices.begin(), devices.end(), [](const MediaDevice& d) { return d.isDefault; });
    if (flagged != devices.end())
        return flagged->id;
    if (!devices.empty())
        return devices.front().id;
    return std::nullopt;
}

// Lists compared by their elements' ids, as the model's lists are.
template <typename Source>
bool sameIDs(const std::vector<Source>& a, const std::vector<Source>& b) {
    // The four-iterator std::equal returns false for lists of different lengths and true for two
    // empty lists, so storing an empty list over an empty one emits nothing.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Source& x, const Source& y) { return x.id == y.id; });
}

}  // namespace

const std::array<NewRecordingModel::SourceMode, 2>& NewRecordingModel::allSourceModes() {
    // Display comes before window; the static array lives for the whole program, so returning a
    // reference to it is sound.
    static const std::array<SourceMode, 2> modes{SourceMode::display, SourceMode::window};
    return modes;
}

QString NewRecordingModel::sourceModeText(SourceMode mode) {
    return mode == SourceMode::display ? QStringLiteral("Display") : QStringLiteral("Window");
}

NewRecordingModel::NewRecordingModel(RecordingConfiguration configuration, Services services, QObject* parent)
    : QObject(parent), m_services(services), m_configuration(std::move(configuration)) {}

NewRecordingModel::~NewRecordingModel() = default;

NewRecordingModel::Services NewRecordingModel::servicesOf(AppModel& app) {
    const AppPlatform& platform = app.platform();
    return Services{platform.devices, platform.recording.shareableContent, platform.recording.screenCaptureAccess};
}

RecordingConfiguration NewRecordingModel::initialConfiguration(AppModel& app) {
    // When the primary screen is not found among the shareable screens, value_or supplies 0 as the
    // display id.
    const std::optional<uint32_t> displayID = ScreenDisplayLookup::displayID(
        QGuiApplication::primaryScreen(), app.platform().recording.shareableContent.screens());
    return app.settings().makeRecordingConfiguration(
        CaptureSourceSelection::display(displayID.value_or(0), QStringLiteral("Main Display")));
}

void NewRecordingModel::setConfiguration(const RecordingConfiguration& configuration) {
    // This equality check stops configurationChanged from firing when nothing differs.
    if (m_configuration == configuration)
        return;
    m_configuration = configuration;
    emit configurationChanged();
}

void NewRecordingModel::updateConfiguration(const std::function<void(RecordingConfiguration&)>& change) {
    // The change is made on a copy so that setConfiguration can compare it with the current
    // configuration; a change that leaves every field equal emits nothing.
    RecordingConfiguration changed = m_configuration;
    change(changed);
    setConfiguration(changed);
}

void NewRecordingModel::setDisplays(const std::vector<DisplaySource>& displays) {
    if (sameIDs(m_displays, displays)) {
        // Same ids: nobody is told, but names and frames are the newest.
        m_displays = displays;
        return;
    }
    m_displays = displays;
    emit displaysChanged();
}

void NewRecordingModel::setWindows(const std::vector<WindowSource>& windows) {
    if (sameIDs(m_windows, windows)) {
        m_windows = windows;
        return;
    }
    m_windows = windows;
    emit windowsChanged();
}

void NewRecordingModel::setCameras(const std::vector<MediaDevice>& cameras) {
    // Cameras and microphones are compared as whole values, not by id as displays and windows are,
    // so a renamed device emits a change.
    if (m_cameras == cameras)
        return;
    m_cameras = cameras;
    emit camerasChanged();
}

void NewRecordingModel::setMicrophones(const std::vector<MediaDevice>& microphones) {
    if (m_microphones == microphones)
        return;
    m_microphones = microphones;
    emit microphonesChanged();
}

void NewRecordingModel::setSourceMode(SourceMode mode) {
    if (m_sourceMode == mode)
        return;
    m_sourceMode = mode;
    emit sourceModeChanged();
}

void NewRecordingModel::setLoadError(const std::optional<RendivoError>& error) {
    // No equality check here: loadErrorChanged fires on every call, including clearing an error
    // that was already clear.
    m_loadError = error;
    emit loadErrorChanged();
}

void NewRecordingModel::setIsLoading(bool loading) {
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

// Unlike setSourceMode, a user's choice also moves the source to the first entry of the new list;
// if that list is empty, the mode changes but the source stays as it was.
void NewRecordingModel::chooseSourceMode(SourceMode mode) {
    if (mode == m_sourceMode)
        return;
    setSourceMode(mode);
    if (mode == SourceMode::window && !m_windows.empty()) {
        const CaptureSourceSelection first = m_windows.front().selection();
        updateConfiguration([&](RecordingConfiguration& c) { c.source = first; });
    } else if (mode == SourceMode::display && !m_displays.empty()) {
        const CaptureSourceSelection first = displaySelection(m_displays.front());
        updateConfiguration([&](RecordingConfiguration& c) { c.source = first; });
    }
}

QCoro::Task<> NewRecordingModel::load() {
    // The QPointer goes null if the model is destroyed while the coroutine is suspended.
    const QPointer<NewRecordingModel> self(this);
    // Each call takes a new number. If load 1 is suspended and a retry starts load 2, then when
    // load 1 resumes m_newestLoad is 2, so current() is false and load 1 writes nothing.
    const std::uint64_t number = ++m_newestLoad;
    // Whether this load may still write: the model exists and no newer load
    // has started since.
    const auto current = [self, number] { return self && self->m_newestLoad == number; };
    setIsLoading(true);

    // Both listings start at once; the sound server may take a moment to
    // answer for the microphones, the window system for the windows.
    Services services = m_services;
    QCoro::Task<std::vector<MediaDevice>> listingMicrophones = MediaDevice::microphonesAsync(services.devices);
    QCoro::Task<CaptureSources::Content> enumerating = CaptureSources::enumerateAsync(services.content, services.access);
    // Cameras are listed synchronously while both tasks are already running.
    const std::vector<MediaDevice> cameras = MediaDevice::cameras(services.devices);
    const std::vector<MediaDevice> microphones = co_await listingMicrophones;
    std::optional<CaptureSources::Content> content;
    std::optional<RendivoError> failure;
    // A RendivoError is kept as it is; any other std::exception is wrapped as captureStartFailed.
    try {
        CaptureSources::Content listed = co_await enumerating;
        content = std::move(listed);
    } catch (const RendivoError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = RendivoError::captureStartFailed(error);
    }
    // The check comes after the last await and before the first write, so a stale or orphaned load
    // changes no state.
    if (!current())
        co_return;

    // Devices are applied even when source enumeration failed; in that case the display and window
    // lists keep their previous contents.
    applyDevices(cameras, microphones);
    if (failure) {
        setLoadError(failure);
    } else {
        setDisplays(content->displays);
        setWindows(content->windows);
        setLoadError(std::nullopt);
        // This must follow setDisplays and setWindows, because it searches those lists.
        repairSource();
    }
    // Only the current load clears the flag; a stale load returns early and leaves loading to the
    // newer one.
    setIsLoading(false);
    // In the log, the moment the screen has what a take starts from.
    if (!failure)
        qCInfo(log::app(), "Capture sources listed: %zu displays, %zu windows, %zu cameras, %zu microphones",
               m_displays.size(), m_windows.size(), m_cameras.size(), m_microphones.size());
}

void NewRecordingModel::applyDevices(const std::vector<MediaDevice>& cameras,
                                     const std::vector<MediaDevice>& microphones) {
    setCameras(cameras);
    setMicrophones(microphones);
    // Both device choices are repaired in one update, so at most one configurationChanged fires.
    // An empty list also turns that device off, with its id set to nullopt.
    updateConfiguration([&](RecordingConfiguration& c) {
        c.cameraDeviceID = repairedDevice(c.cameraDeviceID, m_cameras);
        c.microphoneDeviceID = repairedDevice(c.microphoneDeviceID, m_microphones);
        if (m_cameras.empty())
            c.cameraEnabled = false;
        if (m_microphones.empty())
            c.microphoneEnabled = false;
    });
}

// A window source that is still listed is replaced by its fresh selection, and the mode is
// switched to window. A display source that is still listed is replaced by a fresh display
// selection. Any other source becomes the first display; with no displays listed, the
// configuration is left unchanged.
void NewRecordingModel::repairSource() {
    const CaptureSourceSelection& source = m_configuration.source;
    std::optional<CaptureSourceSelection> repaired;
    if (source.isWindow()) {
        const auto same = std::find_if(m_windows.begin(), m_windows.end(),
                                       [&](const WindowSource& w) { return w.id == source.id; });
        if (same != m_windows.end()) {
            repaired = same->selection();
            setSourceMode(SourceMode::window);
        }
    } else {
        const auto same = std::find_if(m_displays.begin(), m_displays.end(),
                                       [&](const DisplaySource& d) { return d.id == source.id; });
        if (same != m_displays.end())
            repaired = displaySelection(*same);
    }
    // A source that is gone falls back to the first display (the mode stays).
    if (!repaired && !m_displays.empty())
        repaired = displaySelection(m_displays.front());
    if (repaired)
        updateConfiguration([&](RecordingConfiguration& c) { c.source = *repaired; });
}

QString NewRecordingModel::displayEntryText(const DisplaySource& display) {
    // The pixel size is the point frame times the scale factor, rounded; e.g. a 1440×900 point
    // frame at scale 2 gives "name  ·  2880×1800".
    const long width = std::lround(display.pointFrame.width() * display.scaleFactor);
    const long height = std::lround(display.pointFrame.height() * display.scaleFactor);
    return display.name + QStringLiteral("  ·  ") + QString::number(width) + QStringLiteral("×") +
           QString::number(height);
}

CaptureSourceSelection NewRecordingModel::displaySelection(const DisplaySource& display) {
    return CaptureSourceSelection::display(display.id, display.name);
}

}  // namespace rendivo

#include "moc_NewRecordingModel.cpp"
