#pragma once

#include "whiteboard/WhiteboardStage.h"

#include <QWidget>

#include <functional>

class QPropertyAnimation;

namespace rendivo {

class AssetLibrary;
class AssetTray;
class WhiteboardModel;
class WhiteboardToolbar;

// The whole content of the whiteboard window: the toolbar, a separator
// line, and the stage filling the rest, with the image tray sliding in over
// the stage's right part while the model shows it. The tray never resizes
// the stage, so the canvas stays where it is. The Delete and Backspace keys
// remove the selected item unless a text field takes the key.
//
// GUI thread. The model and the library must outlive it.
class WhiteboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrayWidth = 200;
    static constexpr int kTraySlideMs = 150;

    WhiteboardView(WhiteboardModel& model, AssetLibrary& library, std::function<void()> onClose,
                   std::function<void(const QRectF& canvasInWindow)> onCanvasFrameChange,
                   WhiteboardUndoBadgeFactory makeUndoBadge = {}, QWidget* parent = nullptr);

    WhiteboardToolbar* toolbar() const { return m_toolbar; }
    WhiteboardStage* stage() const { return m_stage; }
    // The tray with its separator; hidden once it has slid out.
    QWidget* trayPanel() const { return m_trayPanel; }
    AssetTray* tray() const { return m_tray; }
    QPropertyAnimation* trayAnimation() const { return m_trayAnimation; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the tray lies when shown, or just beyond the stage's right edge.
    QRect trayGeometry(bool shown) const;
    void placeTray();
    void slideTray();

    WhiteboardModel& m_model;
    WhiteboardToolbar* m_toolbar = nullptr;
    WhiteboardStage* m_stage = nullptr;
    QWidget* m_trayPanel = nullptr;
    AssetTray* m_tray = nullptr;
    QPropertyAnimation* m_trayAnimation = nullptr;
};

}  // namespace rendivo
