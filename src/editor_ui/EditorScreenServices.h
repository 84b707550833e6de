#pragma once

#include "editor/EditorServices.h"
#include "editor/SaveDialogService.h"

#include <functional>
#include <memory>

class QWidget;

namespace rendivo {

// What the editor screen is given besides the application model: how to
// make the services of the editor model it opens and how to ask for an
// export's destination. Tests hand in doubles; what is left out (the
// application leaves out everything) is the application's own: the
// composition player, a new export service, the application's settings
// store and clock, a file dialog. Each function is called at most once per
// screen.
struct EditorScreenServices {
    std::function<EditorServices()> editorServices;
    // A save dialog over `parent`.
    std::function<std::unique_ptr<SaveDialogService>(QWidget* parent)> saveDialog;
};

}  // namespace rendivo
