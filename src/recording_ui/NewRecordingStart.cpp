#include "recording_ui/NewRecordingStart.h"

#include "app/AppModel.h"
#include "capture/CaptureSources.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "recording_ui/NewRecordingModel.h"
#include "scenes/SceneSourceResolution.h"

#include <set>

namespace rendivo {

RecordingConfiguration NewRecordingStart::takeConfiguration(const NewRecordingModel& setup) {
    RecordingConfiguration configuration = setup.configuration();
    if (configuration.scenes.empty())
        return configuration;
    const SceneSource& first = configuration.scenes.front().source;
    if (first.kind() == SceneSource::Kind::recording)
        return configuration;
    const SceneSourceResolution resolution =
        CaptureSources::sceneCandidates(first, setup.displays(), setup.windows(), resolveSource);
    if (const CaptureSourceSelection* selection = resolution.selection())
        configuration.source = *selection;
    return configuration;
}

void NewRecordingStart::start(AppModel& app, const NewRecordingModel& setup) {
    const RecordingConfiguration configuration = takeConfiguration(setup);
    app.rememberRecordingDefaults(configuration);
    // Read after the defaults are stored.
    const HotKeyBindings bindings = app.settings().data().hotKeys;
    const auto& actions = allHotKeyActions();
    app.hotKeys().registerActions(bindings, std::set<HotKeyAction>(actions.begin(), actions.end()));
    app.hotKeys().registerScenes(configuration.scenes, bindings);
    runDetached(app.startRecording(configuration), log::app(), "Start from the New Recording screen");
}

bool NewRecordingStart::canStart(const RecordingState& state, const std::optional<RendivoError>& loadError) {
    return state.is(RecordingState::Case::idle) && !loadError;
}

std::optional<QString> NewRecordingStart::hint(const HotKeyBindings& bindings, const HotKey::LayoutKeyName& keyNamer) {
    const auto stop = bindings.find(HotKeyAction::toggleRecording);
    if (stop == bindings.end())
        return std::nullopt;
    return QStringLiteral("3-second countdown · ") + stop->second.displayString(keyNamer) + QStringLiteral(" to stop");
}

}  // namespace rendivo
