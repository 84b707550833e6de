/*
 * The screen's preset operations all go through the settings in AppModel. `select` first writes
 * the preset into the settings, then rebuilds the screen's configuration from them. `saveNew` and
 * `updateActive` first store the screen's configuration as the defaults, then capture a preset
 * from the settings data. So the order of the settings calls in each method decides what ends up
 * where.
 */
#include "recording_ui/NewRecordingPresets.h"

#include "app/AppModel.h"
#include "recording_ui/NewRecordingModel.h"

namespace rendivo {

std::optional<RecordingPreset> NewRecordingPresets::activePreset(const AppSettings& settings) {
    // A settings file with no active id answers at once, without a lookup.
    const std::optional<QUuid>& id = settings.data().activePresetID;
    if (!id)
        return std::nullopt;
    return settings.preset(id);
}

std::vector<RecordingPreset> NewRecordingPresets::pickerPresets(const AppSettingsData& settings) {
    // Built-ins come first and the user's presets after them, in stored order. The picker in
    // PresetControls numbers its entries in this same order.
    std::vector<RecordingPreset> presets{RecordingPreset::tutorial(), RecordingPreset::trading()};
    presets.insert(presets.end(), settings.customPresets.begin(), settings.customPresets.end());
    return presets;
}

QString NewRecordingPresets::entryText(const RecordingPreset& preset, const AppSettingsData& settings) {
    // Only the entry whose id equals the stored default id gets the suffix; every other preset
    // shows its bare name.
    if (settings.defaultPresetID == preset.id)
        return preset.name + QStringLiteral("  (default)");
    return preset.name;
}

QString NewRecordingPresets::updateItemText(const RecordingPreset& preset) {
    return QStringLiteral("Update “") + preset.name + QStringLiteral("”");
}

void NewRecordingPresets::select(AppModel& app, NewRecordingModel& setup, const std::optional<QUuid>& id) {
    if (!id)
        return;
    const std::optional<RecordingPreset> preset = app.settings().preset(id);
    if (!preset)
        return;
    // The settings take the preset before the configuration is rebuilt, so
    // `makeRecordingConfiguration` reads the preset's values rather than the old ones.
    app.settings().applyPreset(*preset);

    const RecordingConfiguration& current = setup.configuration();
    RecordingConfiguration next = app.settings().makeRecordingConfiguration(current.source);
    // The device ids are copied back after the rebuild, so picking a preset never changes which
    // camera or microphone is chosen.
    next.cameraDeviceID = current.cameraDeviceID;
    next.microphoneDeviceID = current.microphoneDeviceID;
    // A preset cannot switch on a device that is not there: the switch is
    // disabled and shows off, and the take would fail to open it.
    if (setup.cameras().empty())
        next.cameraEnabled = false;
    if (setup.microphones().empty())
        next.microphoneEnabled = false;
    setup.setConfiguration(next);
}

void NewRecordingPresets::saveNew(AppModel& app, const NewRecordingModel& setup, const QString& name) {
    // The name sheet lets Return hand over a blank name.
    if (name.trimmed().isEmpty())
        return;
    // The preset is captured from the settings data, not from the model, so the screen's choices
    // must reach the settings first.
    app.rememberRecordingDefaults(setup.configuration());
    const RecordingPreset preset = RecordingPreset::capture(name, app.settings().data());
    app.settings().addCustomPreset(preset);
    // The new preset becomes active only after it has been added.
    app.settings().update([&](AppSettingsData& d) { d.activePresetID = preset.id; });
}

void NewRecordingPresets::updateActive(AppModel& app, const NewRecordingModel& setup, const RecordingPreset& active) {
    app.rememberRecordingDefaults(setup.configuration());
    RecordingPreset updated = RecordingPreset::capture(active.name, app.settings().data());
    // The captured preset gets `active`'s id, name and built-in flag, so the write lands on the
    // existing entry and keeps its identity.
    updated.id = active.id;
    updated.name = active.name;
    updated.isBuiltIn = active.isBuiltIn;
    app.settings().updateCustomPreset(updated);
    // Remembering the screen's choices found the settings apart from the
    // preset and cleared the active one; now they match it again.
    const bool stored = app.settings().preset(active.id) == updated;
    // If what is stored under the id differs from `updated`, the active id is left as it stands.
    if (stored && !app.settings().data().activePresetID)
        app.settings().update([&](AppSettingsData& d) { d.activePresetID = active.id; });
}

void NewRecordingPresets::manage(AppModel& app) {
    // The tab is written only when it differs, so an unchanged request is not set again.
    if (app.requestedSettingsTab() != SettingsTab::presets)
        app.setRequestedSettingsTab(SettingsTab::presets);
    app.openSettings();
}

}  // namespace rendivo
