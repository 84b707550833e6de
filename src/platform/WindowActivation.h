#pragma once

class QWindow;

namespace rendivo {

// Gives a shown top-level window of ours the keyboard focus when the person
// asked for it: a second launch, a shortcut, the end of a take. The toolkit's
// own request carries the time of the last X event it saw, which may be
// older than the person's last click in another program: a window manager's
// focus-stealing prevention may refuse it then, and without a window manager
// the X server ignores a focus change dated before the last one.
//
// On X11 with a window manager that supports _NET_ACTIVE_WINDOW, that
// manager is asked as a pager or a launcher asks (source indication 2, a
// person's request), which also brings a minimized window back; without one
// the focus is set directly, once the window is viewable. Call it after the
// window's show and raise, on the toolkit's connection, so the X server has
// the map before the focus request. A window the window manager maps only
// later gets the toolkit's own activation once mapped. Does nothing on other
// platforms (offscreen, Wayland). GUI thread.
class WindowActivation {
public:
    static void activate(QWindow& window);
};

}  // namespace rendivo
