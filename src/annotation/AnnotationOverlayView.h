#pragma once

#include "annotation/MouseAnnotationInput.h"
#include "model/NormalizedPoint.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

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

    // Called after every paint with what was painted, in device pixels.
    void setOnPainted(std::function<void(const QImage&)> callback) { m_onPainted = std::move(callback); }
    // A picture shown under the marks (device pixels); a null image for none.
    void setBackdrop(const QImage& backdrop);
    const QImage& backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited(const QString& text);

    LiveAnnotationSession& m_session;
    MouseAnnotationInput m_input;
    QPointer<QLineEdit> m_textField;
    QPointer<QTimer> m_animationTimer;
    QImage m_picture;  // the last frame, device pixels
    QImage m_backdrop;
    std::function<void(const QImage&)> m_onPainted;
};

}  // namespace rendivo
