#include "recording_ui/NewRecordingStart.h"

#include "app/AppModel.h"
#include "capture/CaptureSources.h"
#include "capture/EncoderCostCalibrator.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "recording_ui/CameraPreviewView.h"
#include "recording_ui/NewRecordingModel.h"
#include "scenes/SceneSourceResolution.h"

#include <QPointer>

#include <set>

namespace rendivo {

namespace {

// The camera leaves the preview before the take opens it. `measurementsHeld`
// keeps the encoder measurement away until the recorder holds it back
// itself, which it does as its state leaves idle.
QCoro::Task<> startAfterPreview(AppModel& app, const RecordingConfiguration& configuration,
                                const QPointer<CameraPreviewView>& previewOfScreen,
                                EncoderCostCalibrator::Pause measurementsHeld) {
    // Copies: the caller's go at the first suspension.
    const RecordingConfiguration take = configuration;
    const QPointer<CameraPreviewView> preview = previewOfScreen;
    if (preview) {
        QCoro::Task<> released = preview->suspend();
        co_await released;
    }
    QCoro::Task<> starting = app.startRecording(take);
    // The recorder has left idle by now, holding the measurements back
    // until the take's end, or it refused the start: either way this hold
    // has done its part.
    measurementsHeld = {};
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
    // The encoder measurement ends first: what follows (the defaults
    // stored, the shortcuts grabbed, the camera let go of) takes tens of
    // milliseconds, which a measurement would spend on idle cores within
    // the take.
    EncoderCostCalibrator::Pause measurementsHeld = EncoderCostCalibrator::yieldToTake();
    const RecordingConfiguration configuration = takeConfiguration(setup);
    app.rememberRecordingDefaults(configuration);
    // Read after the defaults are stored.
    const HotKeyBindings bindings = app.settings().data().hotKeys;
    const auto& actions = allHotKeyActions();
    app.hotKeys().registerActions(bindings, std::set<HotKeyAction>(actions.begin(), actions.end()));
    app.hotKeys().registerScenes(configuration.scenes, bindings);
    runDetached(startAfterPreview(app, configuration, QPointer<CameraPreviewView>(preview), std::move(measurementsHeld)),
                log::app(),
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
