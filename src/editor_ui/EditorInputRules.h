#pragma once

// How the controls of one editor window share the keyboard and the wheel, so
// that Space and the arrow keys stay with playback and the wheel scrolls:
//
// - a button (check boxes, segments and markers included) is reached by Tab
//   but takes no focus from a click, so the key after a click goes where it
//   went before (to the editor, or a text field being typed in);
// - a slider, spin box or picker takes the focus from a click or Tab but
//   never from the wheel, and the wheel over it changes its value only while
//   it has the focus; otherwise the wheel goes on to what scrolls around it;
// - Tab goes round the controls in the screen's reading order (the root's
//   widgets from the top, side by side from the left, each container's
//   controls before what follows it), whenever they were made, so that a
//   banner or a row made later is not put at the end; the root asks for the
//   next stop in its focusNextPrevChild.
//
// The rules hold for `root` and every widget that comes under it later
// (inspector tabs are built anew at every switch), but not inside windows
// of their own (sheets, popovers, menus), which keep the desktop's manners.
// GUI thread; lives as a child of `root`.

#include <QObject>

class QWidget;

namespace rendivo {

class EditorInputRules : public QObject {
public:
    explicit EditorInputRules(QWidget& root);

    // Among the visible, enabled controls under `root` that Tab stops at, in
    // reading order: the one after `from` (before it when not `forward`),
    // round the end.
    static QWidget* nextTabStop(const QWidget& root, const QWidget* from, bool forward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows `widget` and what lies under it.
    void watch(QWidget* widget);
    void apply(QWidget* widget) const;
    bool inRootWindow(const QWidget* widget) const;

    QWidget& m_root;
};

}  // namespace rendivo
