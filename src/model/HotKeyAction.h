#pragma once

// The ten recording actions a global shortcut can trigger. The order of the
// cases is fixed: it is the order of registration (an action's registration
// id is its position plus one) and decides which of two actions bound to the
// same shortcut loses.

#include "model/Json.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

enum class HotKeyAction {
    toggleRecording,
    togglePause,
    addChapter,
    addZoomMarker,
    toggleCamera,
    toggleWhiteboard,
    retakeLastSection,
    markMistake,
    toggleTeleprompter,
    toggleAnnotate,
};

// Every action, in the fixed order.
const std::array<HotKeyAction, 10>& allHotKeyActions();

// The title the shortcuts page lists the action under.
QString hotKeyActionTitle(HotKeyAction action);

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<HotKeyAction> {
    static constexpr std::array<std::pair<HotKeyAction, std::string_view>, 10> values{{
        {HotKeyAction::toggleRecording, "toggleRecording"},
        {HotKeyAction::togglePause, "togglePause"},
        {HotKeyAction::addChapter, "addChapter"},
        {HotKeyAction::addZoomMarker, "addZoomMarker"},
        {HotKeyAction::toggleCamera, "toggleCamera"},
        {HotKeyAction::toggleWhiteboard, "toggleWhiteboard"},
        {HotKeyAction::retakeLastSection, "retakeLastSection"},
        {HotKeyAction::markMistake, "markMistake"},
        {HotKeyAction::toggleTeleprompter, "toggleTeleprompter"},
        {HotKeyAction::toggleAnnotate, "toggleAnnotate"},
    }};
};

}  // namespace rendivo::json
