#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace rendivo {

// Where a top-level window was when it was hidden, so that it comes back
// there: the content's place and size in the normal state, the window
// manager's frame round it and its states (maximized, full screen). Taken
// just before the hide; given back just before the next show.
//
// The place is set back by the program, even one the window already has:
// Qt asks the window manager to keep a window's place on mapping only when
// the program set that place, so without it the window manager would place
// the re-shown window anew, wherever it puts a new window. A place that
// lies on no screen any more (its monitor went away meanwhile) comes back
// on the primary screen, fitted within it. GUI thread.
class WindowPlacement {
public:
    // What `window` has now; the active flag is left out, since activation
    // is for whoever shows the window again to give.
    static WindowPlacement of(const QWidget& window);

    // Puts the hidden `window` back at this place, size and state, without
    // showing it.
    void restore(QWidget& window) const;

private:
    QRect m_normalGeometry;
    QMargins m_frame;
    Qt::WindowStates m_states;
};

}  // namespace rendivo
