#pragma once

#include <QFrame>
#include <QPointer>

namespace rendivo {

// A popup window anchored to a control of the recording bar, on the bar's
// dark surface: above the control (below it when there is no room above),
// centred on it and kept on the control's screen. A click anywhere else
// closes it; a click on the anchor itself only closes it, so that the
// anchor's button toggles the popup. It deletes itself once closed, and
// goes with the anchor. GUI thread.
class HUDPopover : public QFrame {
    Q_OBJECT
public:
    explicit HUDPopover(QWidget* anchor);

    // Takes `content` into the popup (it fills it).
    void setContent(QWidget* content);
    // Places the popup at its anchor and shows it.
    void open();

    // Where a popup of `size` goes for an anchor at `anchor` (global
    // coordinates) on a screen whose available area is `available`.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& available);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The content grows once it has loaded: the popup stays at its anchor.
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_anchor;
};

}  // namespace rendivo
