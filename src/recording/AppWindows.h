#pragma once

#include <QtGlobal>

#include <vector>

namespace rendivo {

// The application's own top-level windows, as a take hides them while it
// records and brings them back afterwards. GUI thread.
class AppWindows {
public:
    using WindowID = quintptr;

    struct Window {
        WindowID id = 0;
        bool visible = false;
        // At the normal level: not kept on top, not a popup.
        bool normalLevel = true;
        // A floating tool window (the bar, the prompter, the overlay).
        bool tool = false;
    };

    virtual ~AppWindows() = default;

    virtual std::vector<Window> windows() = 0;
    virtual void hide(WindowID id) = 0;
    // Shows the window and raises it, leaving the focus where it is.
    virtual void raise(WindowID id) = 0;
    // Gives the application's main window the focus (shown and raised), as
    // a take's end does once every window it hid is back.
    virtual void activateApplication() = 0;
};

}  // namespace rendivo
