#pragma once

#include "recording/AnnotationOverlay.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace rendivo {

class AnnotationOverlayView;
class AnnotationPaletteView;
class LiveAnnotationSession;
class OverlayWindowSupport;

// The window a take's annotations are drawn in, laid over the capture area:
// the canvas fills it and the palette sits centred near its top. The
// recording coordinator makes one per take right after the session, places
// it with updateFrame, shows it when recording begins and tears it down at
// stop; the session's mode decides how it behaves, re-applied after every
// session change through the session's change callback. GUI thread; the
// session must outlive it.
//
// Interact mode: the window lets every mouse event through, never takes the
// focus, hides the palette, and its X11 bounding shape is what the last
// redraw painted, so that a display capture (which leaves our windows out)
// hides only those pixels. Annotate mode: the window takes the mouse,
// becomes active when pressed and has no shape; leaving it gives the
// keyboard focus back to the window that had it.
//
// Without a compositing manager clear pixels show black and translucent
// ones dark, so the marks are drawn opaque, and annotate mode paints a
// still of the area (taken without our windows) under them. A still is
// taken on a worker, never here, whenever the window is to take the mouse
// over a place it has no still of (annotate mode entered, a source switch,
// a window move); until it comes the window keeps the look and place it
// had, and then takes the new ones at once.
class LiveAnnotationOverlayController : public QObject, public AnnotationOverlay {
    Q_OBJECT
public:
    // A picture of the given area (a bottom-left screen frame, as
    // `screenFrame`) without our windows; a null image when none can be taken.
    using StillSource = std::function<QImage(const QRectF& screenFrame)>;

    LiveAnnotationOverlayController(LiveAnnotationSession& session, OverlayWindowSupport& windowSupport,
                                    StillSource takeStill = {});
    ~LiveAnnotationOverlayController() override;

    LiveAnnotationSession& session() const { return m_session; }
    QWidget* window() const { return m_window.get(); }
    AnnotationOverlayView* canvas() const { return m_canvas; }
    AnnotationPaletteView* palette() const { return m_palette; }

    QRectF screenFrame() const override { return m_screenFrame; }
    bool isClosed() const override { return m_isClosed; }
    void show() override;
    void hide() override;
    void updateFrame(const CaptureSpace& space) override;
    void applyMode() override;
    void tearDown() override { hide(); }
    void setOnRequestInteract(std::function<void()> callback) override { m_onRequestInteract = std::move(callback); }

    void observeSession();
    void layoutPalette();

    // The capture area as a bottom-left screen rectangle; none for an area
    // of 10 or less in width or height. `primaryHeight`: the primary
    // screen's height (0 without screens).
    static std::optional<QRectF> screenFrameFor(const CaptureSpace& space, double primaryHeight);
    // A bottom-left screen rectangle in X11's top-left root coordinates.
    static QRectF x11Rect(const QRectF& screenFrame, double primaryHeight);
    // The window's Qt geometry over those pixels at `pixelRatio`.
    static QRect windowGeometry(const QRectF& screenFrame, double primaryHeight, double pixelRatio);
    // Where the palette of `palette` size goes in a window of `window` size.
    static QPoint paletteOrigin(QSize window, QSize palette);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the look the session's mode asks for over `m_screenFrame`, or
    // starts the still it waits for.
    void placeWindow();
    void moveWindowTo(const QRectF& screenFrame);
    // The annotate look (with `backdrop` under the marks) or the interact look.
    void showLook(bool annotate, const QImage& backdrop);
    void setTakesMouse(bool takesMouse);
    bool needsStill() const;
    void requestStill();
    void stillArrived();
    void shapeFromCanvas();
    void clearShape();
    void logWayOnce(bool compositing);

    LiveAnnotationSession& m_session;
    OverlayWindowSupport& m_windowSupport;
    StillSource m_takeStill;
    std::unique_ptr<QWidget> m_window;
    AnnotationOverlayView* m_canvas = nullptr;
    AnnotationPaletteView* m_palette = nullptr;
    QRectF m_screenFrame;
    bool m_isClosed = false;
    std::function<void()> m_onRequestInteract;
    std::optional<bool> m_takesMouse;
    // The mode the session asked for last, and what the screen had then.
    std::optional<bool> m_wantsAnnotate;
    bool m_compositing = true;
    // The place the window covers, and the one it last took the mouse over
    // (with the still of it, where one is needed).
    QRectF m_windowFrame;
    std::optional<QRectF> m_annotatedFrame;
    // The still being taken, of `m_stillFrame`.
    QFutureWatcher<QImage> m_still;
    QRectF m_stillFrame;
    // The window that had the keyboard focus when annotating began.
    quintptr m_focusBefore = 0;
    // The shape last given to the window; none while it has no shape.
    std::optional<QRegion> m_shape;
    bool m_loggedWay = false;
};

}  // namespace rendivo
