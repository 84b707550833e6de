/*
 * Both controls edit a working copy taken from the configuration's script, or from the settings'
 * draft when there is none. The copy goes into the configuration through `updateConfiguration`,
 * and is always mirrored into the draft, so the next screen starts from it.
 */
#include "recording_ui/NewRecordingScript.h"

#include "recording_ui/NewRecordingModel.h"
#include "storage/AppSettings.h"

namespace rendivo {

namespace {

// The configuration's script wins over the draft; either way the fields that are not being edited
// carry over unchanged.
TeleprompterScript base(const AppSettings& settings, const NewRecordingModel& setup) {
    const std::optional<TeleprompterScript>& script = setup.configuration().script;
    return script ? *script : settings.data().draftScript;
}

}  // namespace

QString NewRecordingScript::scriptText(const NewRecordingModel& setup) {
    const std::optional<TeleprompterScript>& script = setup.configuration().script;
    return script ? script->text : QString();
}

void NewRecordingScript::setScriptText(AppSettings& settings, NewRecordingModel& setup, const QString& text) {
    TeleprompterScript script = base(settings, setup);
    script.text = text;
    // A single edit means at most one `configurationChanged`. Empty text drops the script, so the
    // take carries none.
    setup.updateConfiguration([&](RecordingConfiguration& c) {
        if (text.isEmpty())
            c.script.reset();
        else
            c.script = script;
    });
    // The draft keeps even empty text, so it can clear the draft.
    settings.update([&](AppSettingsData& d) { d.draftScript = script; });
}

bool NewRecordingScript::autoTriggerCues(const AppSettings& settings, const NewRecordingModel& setup) {
    return base(settings, setup).autoTriggerCues;
}

void NewRecordingScript::setAutoTriggerCues(AppSettings& settings, NewRecordingModel& setup, bool on) {
    TeleprompterScript script = base(settings, setup);
    script.autoTriggerCues = on;
    // Without a script, the flag goes only into the draft; `autoTriggerCues` still reads it back
    // through `base`.
    if (setup.configuration().script)
        setup.updateConfiguration([&](RecordingConfiguration& c) { c.script = script; });
    settings.update([&](AppSettingsData& d) { d.draftScript = script; });
}

}  // namespace rendivo
