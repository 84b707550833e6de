#pragma once

class QWindow;

namespace rendivo {

// Tells the X11 window manager that a top-level window is one of our
// floating panels (the recording bar, the saving note): on every desktop
// (_NET_WM_STATE_STICKY, _NET_WM_DESKTOP 0xFFFFFFFF), above other windows,
// and left out of the task bar and of window cycling
// (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER). The window type
// stays the utility type Qt gives a tool window. Call it before the window
// is shown: the state is written as the window's property, which Qt merges
// with its own when it maps the window; a window already on screen is
// also asked for through the root window, as a window manager expects.
// Does nothing on other platforms (offscreen, Wayland). GUI thread.
// How a floating panel gets its rounded shape: drawn on a translucent
// window, or cut out of an opaque one by a window mask.
enum class PanelSurface { translucent, masked };

// Where our floating windows stack among themselves, lowest first: the
// annotation overlay over the captured area, then the recording bar (and
// its menus and popovers) above it.
enum class PanelLevel { overlay = 3, recordingBar = 25 };

class FloatingPanelHints {
public:
    // True when the hints were written (an X11 session).
    static bool apply(QWindow& window);

    // Translucent where what a window leaves clear shows what lies below
    // it: on X11 only while a compositing manager runs (the
    // _NET_WM_CM_S<screen> selection has an owner); without one the clear
    // parts show black, so panels are masked instead. Elsewhere (Wayland,
    // offscreen) the platform composes windows itself.
    static PanelSurface surface();
    // Adds or removes _NET_WM_STATE_ABOVE alone: on the property of a
    // window not yet mapped, through the root window for a mapped one. Qt's
    // own stay-on-top flag does not remove the state `apply` wrote. True
    // when written (an X11 session).
    static bool setKeptAbove(QWindow& window, bool above);

    // Gives a window of ours its level among our floating windows.
    static void setLevel(QWindow& window, PanelLevel level);
    // Raises `window`, then every shown window of ours of a higher level,
    // lowest first, so that raising never puts a window over one whose
    // level is above its own.
    static void raise(QWindow& window);
};

}  // namespace rendivo
