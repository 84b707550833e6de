#pragma once

#include "annotation/MouseAnnotationInput.h"
#include "annotation/OverlayCanvasDrawing.h"
#include "model/NormalizedPoint.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace rendivo {

class LiveAnnotationSession;

// The canvas of the live annotation overlay: turns the mouse and a few keys
// into annotation input for the take's session, draws the session (see
// OverlayCanvasDrawing.h) and edits the text mark being typed. The overlay
// controller owns it inside its window; the session must outlive it. GUI
// thread.
//
// The redraw timer runs only while something on the canvas moves; it holds
// the canvas weakly and stops itself on the first tick with nothing to move.
//
// The marks (over the backdrop) are kept drawn in a picture of their own,
// drawn anew only when the session's document, source or edited text
// changes; a redraw for what moves repaints only where it was and where it
// is now, so a moving pointer costs its own few pixels, not the whole area.
class AnnotationOverlayView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRedrawIntervalMs = 1000 / 30;

    explicit AnnotationOverlayView(LiveAnnotationSession& session, QWidget* parent = nullptr);
    ~AnnotationOverlayView() override;

    MouseAnnotationInput& input() { return m_input; }
    // The text item editor; null unless a text mark is being typed.
    QLineEdit* textField() const { return m_textField; }
    bool isAnimating() const { return m_animationTimer != nullptr; }

    // A position on the canvas as a fraction of its size, clamped to 0…1;
    // the centre when the canvas has no size.
    NormalizedPoint normalizedPoint(QPointF position) const;

    // Shows, moves or removes the text item editor to match the session.
    void syncTextField();
    // Starts the redraw timer when something moves, stops it otherwise.
    void updateAnimationTimer();
    void stopAnimationTimer();
    // Arrow for the pointer tool, crosshair for the others, in annotate mode only.
    void updateCursor();
    // Stops the timer and removes the text item editor.
    void tearDown();

    // Redraws what the last session change touched: everything after a
    // change of the marks, else only what moves.
    void refresh();

    // Called after every paint.
    void setOnPainted(std::function<void()> callback) { m_onPainted = std::move(callback); }
    // The pixels the last paint left painted, in device pixels.
    QRegion paintedRegion();
    // A picture shown under the marks (device pixels); a null image for none.
    void setBackdrop(const QImage& backdrop);
    const QImage& backdrop() const { return m_backdrop; }
    // How the window shows the canvas's pixels; translucent at first.
    void setSurface(CanvasSurface surface);
    CanvasSurface surface() const { return m_surface; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited(const QString& text);
    void marksChanged();
    void drawMarksLayer();
    // Where the moving layer would paint now, in canvas coordinates.
    QRect movingBounds() const;
    // True where a paint leaves pixels as they are (no compositing manager, no backdrop).
    bool flattens() const { return m_surface == CanvasSurface::opaque && m_backdrop.isNull(); }

    LiveAnnotationSession& m_session;
    MouseAnnotationInput m_input;
    QPointer<QLineEdit> m_textField;
    QPointer<QTimer> m_animationTimer;
    QImage m_marks;  // backdrop and marks, device pixels
    bool m_marksValid = false;
    bool m_marksReveal = false;
    std::optional<QRegion> m_marksShape;  // device pixels; made when first asked for
    QRect m_moving;                        // where the moving layer was last painted
    QImage m_movingLayer;                  // what it painted there, device pixels
    QRect m_movingPixels;                  // where, device pixels
    std::optional<QRegion> m_movingShape;  // its part of the shape; made when first asked for
    QRect m_movingRoom;                    // room kept for it in a translucent window's shape
    QImage m_backdrop;
    CanvasSurface m_surface = CanvasSurface::translucent;
    std::function<void()> m_onPainted;
};

}  // namespace rendivo
