#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace rendivo {

// The floating top-level window of the prompter panel: frameless, out of
// the task bar and on every desktop, showing without taking the keyboard,
// with a soft shadow painted in a margin around its one child, the card.
// The panel's frame is the card's rectangle, not the window's.
//
// The card moves when its background (what no control takes) is dragged
// and resizes from its edges and corners; the window manager does either
// when it offers to, else the window follows the pointer itself. A click
// into a text editor lets the window take the keyboard until it is
// deactivated. GUI thread.
class TeleprompterPanelWindow : public QWidget {
public:
    static constexpr int kShadowMargin = 16;
    static constexpr int kResizeEdge = 6;
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 200;

    // Takes `card` as its child.
    explicit TeleprompterPanelWindow(QWidget* card);
    ~TeleprompterPanelWindow() override;

    // The card's rectangle in Qt's global coordinates.
    QRect panelFrame() const;
    void setPanelFrame(const QRect& frame);

    // Switches staying above other windows without hiding the window.
    void setKeptAbove(bool above);
    bool isKeptAbove() const;
    // Whether the window may take the keyboard now.
    bool acceptsFocus() const { return m_acceptsFocus; }

    // Each step of a move or resize, by anyone.
    std::function<void()> onGeometryStep;
    // The release that ends a drag the window followed itself.
    std::function<void()> onDragEnded;

    // Applies the flags the widget's own flags would lose on the native
    // window (kept above, focus); after the window is shown.
    void restoreWindowState();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Drag {
        Qt::Edges edges;  // none for a move
        QPoint startGlobal;
        QRect startFrame;
    };

    QRect cardRect() const;
    Qt::Edges edgesAt(QPoint windowPos) const;
    bool isInTextEditor(QPoint windowPos) const;
    void setAcceptsFocus(bool accepts);
    void followDrag(QPoint global);
    void endDrag();

    QWidget* m_card;
    std::optional<Drag> m_drag;
    bool m_keptAbove = true;
    bool m_acceptsFocus = false;
};

}  // namespace rendivo
