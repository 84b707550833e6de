/*
 * Copies a recording configuration's choices into the application settings and keeps the active
 * preset choice consistent with them. remember first snapshots the settings, then writes each
 * field through its own update call. Only if the settings then differ from the snapshot does it
 * look up the preset that was active before the writes. It captures a preset from the new settings
 * under that preset's name, id and built-in flag, and clears the active preset id when the two no
 * longer compare equal.
 */
#include "app/RecordingDefaults.h"

#include "storage/AppSettings.h"

namespace rendivo::RecordingDefaults {

void remember(AppSettings& settings, const RecordingConfiguration& configuration) {
    // Both the "nothing changed" test and the preset lookup use this snapshot, so the preset is
    // found by the id that was active before these writes.
    const AppSettingsData before = settings.data();
    const RecordingConfiguration& c = configuration;
    using Data = AppSettingsData;
    settings.update([&](Data& d) { d.frameRate = c.frameRate; });
    settings.update([&](Data& d) { d.quality = c.quality; });
    settings.update([&](Data& d) { d.cameraEnabledByDefault = c.cameraEnabled; });
    settings.update([&](Data& d) { d.microphoneEnabledByDefault = c.microphoneEnabled; });
    settings.update([&](Data& d) { d.systemAudioEnabledByDefault = c.systemAudioEnabled; });
    settings.update([&](Data& d) { d.defaultCameraDeviceID = c.cameraDeviceID; });
    settings.update([&](Data& d) { d.defaultMicrophoneDeviceID = c.microphoneDeviceID; });
    settings.update([&](Data& d) { d.webcamShape = c.webcamShape; });
    settings.update([&](Data& d) { d.webcamCorner = c.webcamCorner; });
    settings.update([&](Data& d) { d.cursorHighlightEnabled = c.cursorHighlightEnabled; });
    settings.update([&](Data& d) { d.clickEffectsEnabled = c.clickEffectsEnabled; });
    settings.update([&](Data& d) { d.autoZoomEnabled = c.autoZoomEnabled; });
    settings.update([&](Data& d) { d.microphoneProtectionEnabled = c.microphoneProtectionEnabled; });
    settings.update([&](Data& d) { d.handControls = c.handControls; });
    settings.update([&](Data& d) { d.pointerStyle = c.pointerStyle; });
    settings.update([&](Data& d) { d.clearAnnotationsOnSourceSwitch = c.clearAnnotationsOnSourceSwitch; });
    settings.update([&](Data& d) { d.scenes = c.scenes; });
    // A configuration without a script leaves the stored draft script as it was instead of
    // clearing it.
    if (c.script)
        settings.update([&](Data& d) { d.draftScript = *c.script; });

    if (settings.data() == before)
        return;
    const std::optional<RecordingPreset> active = RecordingPreset::find(before.activePresetID, before.customPresets);
    if (!active)
        return;
    RecordingPreset current = RecordingPreset::capture(active->name, settings.data());
    // Id and built-in flag are taken from the active preset, so neither of them can be what makes
    // the comparison below fail.
    current.id = active->id;
    current.isBuiltIn = active->isBuiltIn;
    if (!(current == *active))
        settings.update([](Data& d) { d.activePresetID.reset(); });
}

}  // namespace rendivo::RecordingDefaults
