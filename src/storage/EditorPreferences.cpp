/*
 * Reads and writes the editor's two preferences in a QSettings store; reads fall back through
 * SettingsValues to a default (automation shown, no lanes collapsed) when the value is absent or
 * of the wrong type.
 */
#include "storage/EditorPreferences.h"

#include "storage/SettingsValues.h"

namespace rendivo::EditorPreferences {

bool showAudioAutomation(const QSettings& store) {
    return SettingsValues::boolean(store, kShowAudioAutomationKey).value_or(true);
}

void setShowAudioAutomation(QSettings& store, bool show) { store.setValue(kShowAudioAutomationKey, show); }

QStringList collapsedAudioLanes(const QSettings& store) {
    return SettingsValues::textList(store, kCollapsedAudioLanesKey).value_or(QStringList{});
}

void setCollapsedAudioLanes(QSettings& store, const QStringList& lanes) {
    store.setValue(kCollapsedAudioLanesKey, lanes);
}

}  // namespace rendivo::EditorPreferences
