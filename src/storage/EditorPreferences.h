#pragma once

// The editor's two preferences, kept in the application's settings store
// beside the settings blob.

#include <QSettings>
#include <QStringList>

namespace rendivo::EditorPreferences {

inline const QString kShowAudioAutomationKey = QStringLiteral("editor.showAudioAutomation");
inline const QString kCollapsedAudioLanesKey = QStringLiteral("editor.collapsedAudioLanes");

// True when absent or not a Boolean.
bool showAudioAutomation(const QSettings& store);
void setShowAudioAutomation(QSettings& store, bool show);

// The collapsed audio lanes; empty when absent or not a list of texts.
QStringList collapsedAudioLanes(const QSettings& store);
void setCollapsedAudioLanes(QSettings& store, const QStringList& lanes);

}  // namespace rendivo::EditorPreferences
