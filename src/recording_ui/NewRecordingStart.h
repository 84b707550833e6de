#pragma once

#include "model/HotKey.h"
#include "model/RecordingConfiguration.h"
#include "model/RendivoError.h"
#include "recording/RecordingState.h"

#include <QString>

#include <optional>

namespace rendivo {

class AppModel;
class CameraPreviewView;
class NewRecordingModel;

// Starting a take from the New Recording screen, and what the Start
// section shows. GUI thread; nothing here keeps state.
class NewRecordingStart {
public:
    // The take's configuration: the screen's, with scene 1's source when
    // that scene names a display or window that is there now. A scene
    // source that cannot be found leaves the chosen one, silently.
    static RecordingConfiguration takeConfiguration(const NewRecordingModel& setup);

    // Gives up the encoder measurement under way (it starts again once the
    // take has ended), settles the source from scene 1, stores the choices
    // as the next defaults, registers every action's and the scenes'
    // shortcuts, then asks the root model to start in a task of its own and
    // returns. The screen's model keeps the user's own choice of source.
    //
    // A camera streams to one user at a time: the task first waits until
    // `preview` (when given) has given its camera up, and lets it have the
    // camera again when the recorder is idle after the start.
    static void start(AppModel& app, const NewRecordingModel& setup, CameraPreviewView* preview = nullptr);

    // A take can be started only from idle and while no listing error stands.
    static bool canStart(const RecordingState& state, const std::optional<RendivoError>& loadError);

    // "3-second countdown · Ctrl+Shift+1 to stop" with the stored stop
    // shortcut; none without one.
    static std::optional<QString> hint(const HotKeyBindings& bindings, const HotKey::LayoutKeyName& keyNamer);
};

}  // namespace rendivo
