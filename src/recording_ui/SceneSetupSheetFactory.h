#pragma once

#include "model/HotKey.h"
#include "model/SceneDisplayCandidate.h"
#include "model/SceneWindowCandidate.h"
#include "scenes/SceneListBinding.h"

#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace rendivo {

// What the scene setup sheet is opened on: the take's scene list through
// its binding, the windows and displays open now (in the screen's order)
// and the action shortcuts of the settings.
struct SceneSetupRequest {
    SceneListBinding scenes;
    std::vector<SceneWindowCandidate> windows;
    std::vector<SceneDisplayCandidate> displays;
    HotKeyBindings bindings;
};

// Makes the scene setup sheet, window-modal over `parent`, not yet shown.
// The sheet lives in a library built after this one, so the program's
// entry hands the factory in; without one the "Scenes" row offers no sheet.
using SceneSetupSheetFactory = std::function<QDialog*(const SceneSetupRequest& request, QWidget* parent)>;

}  // namespace rendivo
