#pragma once

#include "model/RecordingPreset.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace rendivo {

class AppModel;
class AppSettings;
class NewRecordingModel;
struct AppSettingsData;

// What the New Recording screen does with presets: they live in the
// settings, so each operation works there and then, where it says so,
// rebuilds the screen's configuration from them. GUI thread; nothing here
// keeps state.
class NewRecordingPresets {
public:
    // The preset the settings name as active, or none when they name none
    // or a preset that no longer exists.
    static std::optional<RecordingPreset> activePreset(const AppSettings& settings);

    // The picker's presets: "Tutorial", "Trading", then the user's own in
    // stored order ("Custom", standing for none, comes before them).
    static std::vector<RecordingPreset> pickerPresets(const AppSettingsData& settings);
    // A preset's entry: its name, with "  (default)" after the default's.
    static QString entryText(const RecordingPreset& preset, const AppSettingsData& settings);
    // "Update “Name”", the menu item that stores the screen into a preset.
    static QString updateItemText(const RecordingPreset& preset);

    // Applies the picked preset and rebuilds the configuration from the
    // settings, keeping the source and the chosen camera and microphone.
    // None ("Custom") or an id that names no preset changes nothing.
    static void select(AppModel& app, NewRecordingModel& setup, const std::optional<QUuid>& id);
    // Stores the screen's choices as the defaults, captures them as a new
    // preset named `name` (as typed) at the end of the list and makes it
    // active. A name blank once white space is trimmed adds nothing.
    static void saveNew(AppModel& app, const NewRecordingModel& setup, const QString& name);
    // Stores the screen's choices as the defaults and writes them into the
    // user's preset `active`, keeping its id, name and place.
    static void updateActive(AppModel& app, const NewRecordingModel& setup, const RecordingPreset& active);
    // Opens the settings window on its Presets page.
    static void manage(AppModel& app);
};

}  // namespace rendivo
