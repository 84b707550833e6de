/*
 * Loads, changes and stores AppSettingsData. Every mutator goes through update, which copies the
 * record, applies the change and hands the copy to setData. setData saves on each call and emits
 * dataChanged only when the record differs, so multi-step changes such as applyPreset or
 * deletePreset save, and may notify, once per step. The constructor's order matters: the migration
 * runs before the stored blob is read, and missing default shortcuts are filled in afterwards.
 */
#include "storage/AppSettings.h"

#include "model/ErrorLog.h"
#include "model/LogCategories.h"
#include "storage/LibraryMigration.h"
#include "storage/PreferencesMigration.h"
#include "storage/SettingsValues.h"

#include <algorithm>
#include <cerrno>

namespace rendivo {

AppSettings::AppSettings(QSettings& defaults, QSettings* development, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    PreferencesMigration::migrateIfNeeded(m_defaults, development, PreferencesMigration::kDevelopmentIdentifier);

    // A stored blob is decoded. If decoding throws Error, the record keeps its defaults and the
    // store is not written here.
    if (const std::optional<QByteArray> blob = SettingsValues::data(m_defaults, kSettingsKey)) {
        try {
            m_data = Data::fromBlob(*blob);
        } catch (const Error&) {
            m_data = Data{};  // unreadable: the defaults, and the blob stays until the next save
        }
    }

    // Each default binding is added only when its action has no shortcut yet, so a stored or
    // user-changed shortcut is never overwritten. Every missing action costs one update, and so
    // one save.
    for (const auto& [action, hotKey] : HotKey::defaultBindings()) {
        if (!m_data.hotKeys.count(action))
            update([&](Data& d) { d.hotKeys.emplace(action, hotKey); });
    }

    if (!SettingsValues::data(m_defaults, kSettingsKey)) {
        applyPreset(RecordingPreset::tutorial());
        update([](Data& d) { d.defaultPresetID = RecordingPreset::tutorialID(); });
    }
}

void AppSettings::setData(const Data& data) {
    // The comparison is made before the assignment. The save runs even for an equal record, so
    // setData always rewrites the store.
    const bool changed = !(data == m_data);
    m_data = data;
    save();
    if (changed)
        emit dataChanged();
}

void AppSettings::update(const std::function<void(Data&)>& change) {
    // The change works on a copy: if it throws, m_data and the store are left as they were.
    Data data = m_data;
    change(data);
    setData(data);
}

void AppSettings::save() {
    QByteArray blob;
    try {
        // An encoding failure returns before the store is touched, so the previously stored blob
        // remains as it was.
        blob = m_data.toBlob();
    } catch (const Error& error) {
        qCWarning(rendivo::log::app, "Settings save failed → %s", qUtf8Printable(error.errorDescription()));
        ErrorLog::shared().record(error, QStringLiteral("save settings"));
        return;
    }
    m_defaults.setValue(kSettingsKey, blob);
    // sync writes immediately; status() reflects the outcome only after it.
    m_defaults.sync();
    // The store's status stays at its first error, so after that a save
    // counts as failed while the store is still not writable. A run of
    // failed saves is reported once, when it begins.
    const QSettings::Status status = m_defaults.status();
    // Example: the first save fails with AccessError, so failed and newlyFailed are both true and
    // one report is made. Later saves still see AccessError, because the status sticks. They count
    // as failed only while isWritable() is false, and report nothing new. Once the store is
    // writable again, m_storeFailing clears, and a later failure is reported afresh.
    const bool failed = status != QSettings::NoError && (!m_storeEverFailed || !m_defaults.isWritable());
    const bool newlyFailed = failed && !m_storeFailing;
    m_storeEverFailed = m_storeEverFailed || status != QSettings::NoError;
    m_storeFailing = failed;
    if (newlyFailed) {
        // Maps an access error to EACCES and any other status to EINVAL.
        const FileError error(status == QSettings::AccessError ? EACCES : EINVAL,
                              QStringLiteral("The settings could not be written to %1.").arg(m_defaults.fileName()));
        qCWarning(rendivo::log::app, "Settings save failed → %s", qUtf8Printable(error.errorDescription()));
        ErrorLog::shared().record(error, QStringLiteral("save settings"));
    }
}

QString AppSettings::libraryDirectoryPath() const {
    // A present but empty path counts as unset and yields the default folder.
    if (m_data.libraryDirectoryPath && !m_data.libraryDirectoryPath->isEmpty())
        return *m_data.libraryDirectoryPath;
    return LibraryMigration::libraryRoot(LibraryMigration::moviesDirectory());
}

// ---- Presets ----------------------------------------------------------------

std::optional<RecordingPreset> AppSettings::preset(const std::optional<QUuid>& id) const {
    // Finding the id, or handling a missing one, is left to RecordingPreset::find over the custom
    // presets.
    return RecordingPreset::find(id, m_data.customPresets);
}

void AppSettings::applyPreset(const RecordingPreset& p) {
    // One ordinary change per value, in the preset's field order.
    update([&](Data& d) { d.quality = p.quality; });
    update([&](Data& d) { d.frameRate = p.frameRate; });
    update([&](Data& d) { d.cameraEnabledByDefault = p.cameraEnabled; });
    update([&](Data& d) { d.microphoneEnabledByDefault = p.microphoneEnabled; });
    update([&](Data& d) { d.systemAudioEnabledByDefault = p.systemAudioEnabled; });
    update([&](Data& d) { d.microphoneProtectionEnabled = p.microphoneProtectionEnabled; });
    update([&](Data& d) { d.webcamShape = p.webcamShape; });
    update([&](Data& d) { d.webcamCorner = p.webcamCorner; });
    update([&](Data& d) { d.webcamSize = p.webcamSize; });
    update([&](Data& d) { d.cursorHighlightEnabled = p.cursorHighlightEnabled; });
    update([&](Data& d) { d.clickEffectsEnabled = p.clickEffectsEnabled; });
    update([&](Data& d) { d.autoZoomEnabled = p.autoZoomEnabled; });
    update([&](Data& d) { d.autoZoomStrength = p.autoZoomStrength; });
    update([&](Data& d) { d.keyboardOverlayEnabled = p.keyboardOverlayEnabled; });
    update([&](Data& d) { d.captionsEnabledByDefault = p.captionsEnabledByDefault; });
    update([&](Data& d) { d.captionsBurnIn = p.captionsBurnIn; });
    update([&](Data& d) { d.whiteboardLayout = p.whiteboardLayout; });
    update([&](Data& d) { d.whiteboardFillFraction = p.whiteboardFillFraction; });
    update([&](Data& d) { d.whiteboardDimBackground = p.whiteboardDimBackground; });
    update([&](Data& d) { d.draftScript.fontSize = p.teleprompterFontSize; });
    update([&](Data& d) { d.draftScript.scrollSpeed = p.teleprompterScrollSpeed; });
    update([&](Data& d) { d.draftScript.alwaysOnTop = p.teleprompterAlwaysOnTop; });
    update([&](Data& d) { d.draftScript.autoTriggerCues = p.teleprompterAutoTriggerCues; });
    update([&](Data& d) { d.pauseDetection = p.pauseDetection; });
    update([&](Data& d) { d.exportCodec = p.exportCodec; });
    update([&](Data& d) { d.exportResolution = p.exportResolution; });
    update([&](Data& d) { d.exportFrameRate = p.exportFrameRate; });
    update([&](Data& d) { d.handControls = p.handControls; });
    update([&](Data& d) { d.pointerStyle = p.pointerStyle; });
    update([&](Data& d) { d.clearAnnotationsOnSourceSwitch = p.clearAnnotationsOnSourceSwitch; });
    update([&](Data& d) { d.handGestureUndo = p.handGestureUndo; });
    update([&](Data& d) { d.scenes = p.scenes; });
    // The active preset id is written last, after all of the preset's values are in place.
    update([&](Data& d) { d.activePresetID = p.id; });
}

void AppSettings::addCustomPreset(const RecordingPreset& preset) {
    // Appends at the end, so the custom presets keep the order in which they were added.
    update([&](Data& d) { d.customPresets.push_back(preset); });
}

void AppSettings::updateCustomPreset(const RecordingPreset& preset) {
    auto& presets = m_data.customPresets;
    // An unknown id is ignored. The index found in m_data stays valid in update's copy, which is
    // taken from m_data just before.
    const auto it = std::find_if(presets.begin(), presets.end(), [&](const RecordingPreset& p) { return p.id == preset.id; });
    if (it == presets.end())
        return;
    const auto index = it - presets.begin();
    update([&](Data& d) { d.customPresets[size_t(index)] = preset; });
}

void AppSettings::renamePreset(const QUuid& id, const QString& name) {
    auto& presets = m_data.customPresets;
    const auto it = std::find_if(presets.begin(), presets.end(), [&](const RecordingPreset& p) { return p.id == id; });
    if (it == presets.end())
        return;
    // Example: "  Demo " is stored as "Demo". A blank or whitespace-only name leaves the preset
    // unchanged.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    const auto index = it - presets.begin();
    update([&](Data& d) { d.customPresets[size_t(index)].name = trimmed; });
}

void AppSettings::deletePreset(const QUuid& id) {
    // Removes every preset with this id. The default and active references are cleared afterwards,
    // each in its own update and save, so neither points at a removed preset.
    update([&](Data& d) {
        std::erase_if(d.customPresets, [&](const RecordingPreset& p) { return p.id == id; });
    });
    if (m_data.defaultPresetID == id)
        update([](Data& d) { d.defaultPresetID.reset(); });
    if (m_data.activePresetID == id)
        update([](Data& d) { d.activePresetID.reset(); });
}

// ---- Seeding a take ---------------------------------------------------------

RecordingConfiguration AppSettings::makeRecordingConfiguration(const CaptureSourceSelection& source) const {
    const Data& s = m_data;
    // Fields not set here keep RecordingConfiguration's own defaults. The webcam size is not
    // carried; initialEditDecisions takes it from the settings.
    RecordingConfiguration c;
    c.source = source;
    c.cameraEnabled = s.cameraEnabledByDefault;
    c.cameraDeviceID = s.defaultCameraDeviceID;
    c.microphoneEnabled = s.microphoneEnabledByDefault;
    c.microphoneDeviceID = s.defaultMicrophoneDeviceID;
    c.systemAudioEnabled = s.systemAudioEnabledByDefault;
    c.quality = s.quality;
    c.frameRate = s.frameRate;
    c.webcamShape = s.webcamShape;
    c.webcamCorner = s.webcamCorner;
    c.cursorHighlightEnabled = s.cursorHighlightEnabled;
    c.clickEffectsEnabled = s.clickEffectsEnabled;
    c.autoZoomEnabled = s.autoZoomEnabled;
    c.microphoneProtectionEnabled = s.microphoneProtectionEnabled;
    // The script keeps its text as typed; only the emptiness test trims.
    if (!s.draftScript.text.trimmed().isEmpty())
        c.script = s.draftScript;
    // Example: a draft of "  \n" leaves the configuration without a script, while "  hi " is
    // carried with its spaces.
    c.handControls = s.handControls;
    c.pointerStyle = s.pointerStyle;
    c.clearAnnotationsOnSourceSwitch = s.clearAnnotationsOnSourceSwitch;
    c.handGestureUndo = s.handGestureUndo;
    c.scenes = s.scenes;
    return c;
}

EditDecisions AppSettings::initialEditDecisions(const RecordingConfiguration& configuration) const {
    const Data& s = m_data;
    // The switches chosen for the take (webcam, cursor, zoom, annotation pointer) come from the
    // configuration. Sizes, strengths, layout and export come from the settings, and the rest are
    // fixed constants.
    EditDecisions e;
    // Starts with no trim: the start is at zero and no end is set.
    e.trimStart = 0;
    e.trimEnd.reset();

    // Example: a configuration with the camera off gives a disabled webcam overlay even when the
    // settings enable the camera by default.
    e.webcam.enabled = configuration.cameraEnabled;
    e.webcam.shape = configuration.webcamShape;
    e.webcam.corner = configuration.webcamCorner;
    e.webcam.size = s.webcamSize;
    e.webcam.margin = 0.03;
    e.webcam.mirrored = true;
    e.webcam.shadow = true;
    e.webcam.borderWidth = 0;

    e.cursor.highlightEnabled = configuration.cursorHighlightEnabled;
    e.cursor.highlightSize = 0.045;
    e.cursor.highlightOpacity = 0.28;
    e.cursor.clickEffectsEnabled = configuration.clickEffectsEnabled;
    e.cursor.clickRippleDuration = 0.55;

    e.zoom.autoZoomEnabled = configuration.autoZoomEnabled;
    e.zoom.strength = s.autoZoomStrength;
    e.zoom.holdDuration = 2.4;
    e.zoom.transitionDuration = 0.7;
    e.zoom.manualHoldDuration = 3.5;
    e.zoom.minimumGap = 1.0;
    e.zoom.dwellEnabled = false;

    // Captions start off for every take; `captionsEnabledByDefault` is only
    // carried by presets.
    e.captions.enabled = false;
    e.captions.burnIn = s.captionsBurnIn;
    e.captions.fontScale = 0.036;

    e.keyboardOverlay.enabled = s.keyboardOverlayEnabled;
    e.keyboardOverlay.displayDuration = 1.2;

    // The audio block is reset to its defaults first, then given explicit neutral values: no gain,
    // ducking and leveling off, and no measurements.
    e.audio = AudioSettings{};
    e.audio.microphone = AudioTrackEdit{};
    e.audio.systemAudio = AudioTrackEdit{};
    e.audio.masterGainDB = 0;
    e.audio.ducking.enabled = false;
    e.audio.ducking.amountDB = -12;
    e.audio.ducking.attack = DuckAttack::medium;
    e.audio.ducking.release = DuckRelease::medium;
    e.audio.voiceLeveling.enabled = false;
    e.audio.voiceLeveling.gainDB = 0;
    e.audio.voiceLeveling.measuredSpeechDB.reset();
    e.audio.voiceLeveling.measuredPeakDB.reset();

    e.whiteboard.enabled = true;
    e.whiteboard.shadow = true;
    e.whiteboard.border = true;
    e.whiteboard.showChrome = false;
    e.whiteboard.layout = s.whiteboardLayout;
    e.whiteboard.fillFraction = s.whiteboardFillFraction;
    e.whiteboard.dimBackground = s.whiteboardDimBackground;

    e.exportSettings.codec = s.exportCodec;
    e.exportSettings.resolution = s.exportResolution;
    e.exportSettings.frameRate = s.exportFrameRate;

    // Cuts are cleared, so a new take starts with none.
    e.cuts.clear();
    e.pauseDetection = s.pauseDetection;
    e.sources.background = SourceFitBackground::dark;
    e.sources.transition = SourceTransition::cut;

    e.annotations.enabled = true;
    e.annotations.clearOnSourceSwitch = configuration.clearAnnotationsOnSourceSwitch;
    e.annotations.pointerStyle = configuration.pointerStyle;
    e.annotations.pointerTrail = true;
    e.annotations.pointerSize = 0.035;
    e.annotations.showPointer = true;
    return e;
}

// A missing camera id, an uncalibrated camera and a stored calibration whose camera points give no
// homography onto the unit square all yield nullopt.
std::optional<HandCalibration> AppSettings::handCalibration(const std::optional<QString>& cameraDeviceID) const {
    if (!cameraDeviceID)
        return std::nullopt;
    const auto it = m_data.handCalibrations.find(*cameraDeviceID);
    if (it == m_data.handCalibrations.end())
        return std::nullopt;
    if (!Homography::from(it->second.cameraPoints, HandCalibration::unitSquare()))
        return std::nullopt;
    return it->second;
}

}  // namespace rendivo

#include "moc_AppSettings.cpp"
