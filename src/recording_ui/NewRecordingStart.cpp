#include "recording_ui/NewRecordingStart.h"

#include "app/AppModel.h"
#include "capture/CaptureSources.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "recording_ui/CameraPreviewView.h"
#include "recording_ui/NewRecordingModel.h"
#include "scenes/SceneSourceResolution.h"

#include <QPointer>

#include <set>

namespace rendivo {

namespace {

// The camera leaves the preview before the take opens it.
QCoro::Task<> startAfterPreview(AppModel& app, const RecordingConfiguration& configuration,
                                const QPointer<CameraPreviewView>& previewOfScreen) {
    // Copies: the caller's go at the first suspension.
    const RecordingConfiguration take = configuration;
    const QPointer<CameraPreviewView> preview = previewOfScreen;
    if (preview) {
        QCoro::Task<> released = preview->suspend();
        co_await released;
    }
    QCoro::Task<> starting = app.startRecording(take);
    co_await starting;
    // A start that did not happen gives the camera straight back; a take
    // gives it back when the recorder is idle again.
    if (preview && app.recorder().state().is(RecordingState::Case::idle))
        preview->resume();
}

}  // namespace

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

void NewRecordingStart::start(AppModel& app, const NewRecordingModel& setup, CameraPreviewView* preview) {
    const RecordingConfiguration configuration = takeConfiguration(setup);
    app.rememberRecordingDefaults(configuration);
    // Read after the defaults are stored.
    const HotKeyBindings bindings = app.settings().data().hotKeys;
    const auto& actions = allHotKeyActions();
    app.hotKeys().registerActions(bindings, std::set<HotKeyAction>(actions.begin(), actions.end()));
    app.hotKeys().registerScenes(configuration.scenes, bindings);
    runDetached(startAfterPreview(app, configuration, QPointer<CameraPreviewView>(preview)), log::app(),
                "Start from the New Recording screen");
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
