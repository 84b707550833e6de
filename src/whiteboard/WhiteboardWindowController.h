#pragma once

#include "recording/BoardWindow.h"
#include "whiteboard/WhiteboardBoardContent.h"
#include "whiteboard/WhiteboardStage.h"

#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace rendivo {

class AssetLibrary;
class TimeSource;
class WhiteboardImageCache;
class WhiteboardView;

// The whiteboard window of a take and the board shown in it: a floating
// window on every desktop, above other windows, with the window manager's
// frame to move it by, whose close button only hides it. Hiding it ends a
// stroke under way as the release would. It reports whether
// it is visible and where the canvas lies on screen (origin at the bottom
// left of the primary screen, y upwards), on every show, every move while
// visible and every change of the canvas while visible.
//
// One per take, made by the take's presentation; GUI thread. The library,
// the time source and the image cache must outlive it.
class WhiteboardWindowController : public BoardWindow {
public:
    static constexpr QSize kInitialContentSize{1100, 720};

    WhiteboardWindowController(AssetLibrary& library, TimeSource& timeSource, WhiteboardImageCache& imageCache,
                               WhiteboardUndoBadgeFactory makeUndoBadge = {});
    ~WhiteboardWindowController() override;

    BoardContent& content() override { return m_content; }
    WhiteboardModel& model() { return m_content.model(); }
    bool isVisible() const override;
    // Placed on `screen` (the primary one when none) only while hidden; with
    // no screen at all it does nothing.
    void show(QScreen* screen) override;
    void hide() override;
    // Hides the window for good, reporting nothing.
    void close() override;
    void setOnVisibilityChange(std::function<void(bool visible)> callback) override {
        m_onVisibilityChange = std::move(callback);
    }
    void setOnCanvasScreenFrameChange(std::function<void(const QRectF& frame)> callback) override {
        m_onCanvasScreenFrameChange = std::move(callback);
    }

    // The view's report of the canvas in the window's content (origin top
    // left). A repeat or a width not greater than 0 is ignored.
    void canvasFrameChanged(const QRectF& canvasInWindow);
    // The stored canvas on screen to the owner; nothing without one.
    void reportCanvasScreenFrame();
    void position(QScreen* screen);

    const std::optional<QRectF>& canvasFrameInWindow() const { return m_canvasFrameInWindow; }
    QWidget* window() const;
    WhiteboardView* view() const { return m_view; }

private:
    WhiteboardBoardContent m_content;
    std::unique_ptr<QWidget> m_window;
    WhiteboardView* m_view = nullptr;
    std::function<void(bool)> m_onVisibilityChange;
    std::function<void(const QRectF&)> m_onCanvasScreenFrameChange;
    std::optional<QRectF> m_canvasFrameInWindow;
};

}  // namespace rendivo
