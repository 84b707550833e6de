/*
 * Lists the actions in their declared order and gives each its display title.
 */
#include "model/HotKeyAction.h"

namespace rendivo {

const std::array<HotKeyAction, 10>& allHotKeyActions() {
    // Must hold every case exactly once, in the enum's declared order. Adding an action means
    // growing this array, the array size in the declaration, EnumNames and the title switch
    // together.
    static constexpr std::array<HotKeyAction, 10> actions{
        HotKeyAction::toggleRecording,   HotKeyAction::togglePause,      HotKeyAction::addChapter,
        HotKeyAction::addZoomMarker,     HotKeyAction::toggleCamera,     HotKeyAction::toggleWhiteboard,
        HotKeyAction::retakeLastSection, HotKeyAction::markMistake,      HotKeyAction::toggleTeleprompter,
        HotKeyAction::toggleAnnotate,
    };
    return actions;
}

QString hotKeyActionTitle(HotKeyAction action) {
    switch (action) {
    case HotKeyAction::toggleRecording: return QStringLiteral("Start / Stop Recording");
    case HotKeyAction::togglePause: return QStringLiteral("Pause / Resume");
    case HotKeyAction::addChapter: return QStringLiteral("Add Chapter");
    case HotKeyAction::addZoomMarker: return QStringLiteral("Add Zoom Marker");
    case HotKeyAction::toggleCamera: return QStringLiteral("Toggle Webcam");
    case HotKeyAction::toggleWhiteboard: return QStringLiteral("Show / Hide Whiteboard");
    case HotKeyAction::retakeLastSection: return QStringLiteral("Retake Last Section");
    case HotKeyAction::markMistake: return QStringLiteral("Mark Mistake");
    case HotKeyAction::toggleTeleprompter: return QStringLiteral("Show / Hide Teleprompter");
    case HotKeyAction::toggleAnnotate: return QStringLiteral("Interact ↔ Annotate");
    }
    // Reached only for a value outside the declared cases, such as an integer cast to the enum,
    // and gives empty text.
    return {};
}

}  // namespace rendivo
