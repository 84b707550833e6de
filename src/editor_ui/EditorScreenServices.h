#pragma once

#include "editor/EditorServices.h"
#include "editor/SaveDialogService.h"

#include <functional>
#include <memory>

class QWidget;

namespace rendivo {

// What the editor screen is given besides the application model: how to
// make the services of the editor model it opens (the entry gives the real
// player and export service, tests the doubles) and how to ask for an
// export's destination. Each function is called at most once per screen;
// what is left out is the application's own: the composition player, a new
// export service, the application's settings store and clock, a file
// dialog.
struct EditorScreenServices {
    std::function<EditorServices()> editorServices;
    // A save dialog over `parent`.
    std::function<std::unique_ptr<SaveDialogService>(QWidget* parent)> saveDialog;
};

}  // namespace rendivo
