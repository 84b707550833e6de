#pragma once

#include <QString>

namespace rendivo {

class AppSettings;
class NewRecordingModel;

// The script controls of the New Recording screen: the take's script lives
// in the configuration (none while its text is empty), and the settings'
// draft script keeps the text and its other fields for the next screen.
// GUI thread; nothing here keeps state.
class NewRecordingScript {
public:
    // The configuration's script text, or empty without a script.
    static QString scriptText(const NewRecordingModel& setup);
    // Puts `text` into the configuration's script (or, without one, into a
    // copy of the draft). The configuration gets the script unless the text
    // is empty (blank text counts as text); the draft always takes it.
    static void setScriptText(AppSettings& settings, NewRecordingModel& setup, const QString& text);

    // Whether supported cues fire by themselves: the configuration's script
    // says so, or the draft when there is none.
    static bool autoTriggerCues(const AppSettings& settings, const NewRecordingModel& setup);
    // Sets the flag in the draft, and in the configuration's script when
    // there is one; a configuration without a script stays without.
    static void setAutoTriggerCues(AppSettings& settings, NewRecordingModel& setup, bool on);
};

}  // namespace rendivo
