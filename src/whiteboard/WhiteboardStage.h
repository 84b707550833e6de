#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace rendivo {

class AssetLibrary;
class WhiteboardContentView;
class WhiteboardInteractionView;
class WhiteboardModel;

// The hold-to-undo badge the stage shows at the hand pointer. The
// application makes it: the badge belongs to the live annotation's views,
// which are built after this folder. Its widget is owned by the parent it
// was made with.
class WhiteboardUndoBadge {
public:
    virtual ~WhiteboardUndoBadge() = default;
    virtual QWidget* widget() = 0;
    virtual void setProgress(std::optional<double> progress) = 0;
    virtual void setFlashing(bool flashing) = 0;
};
using WhiteboardUndoBadgeFactory = std::function<std::unique_ptr<WhiteboardUndoBadge>(QWidget* parent)>;

// The whiteboard window's area below the toolbar: the canvas fitted into it
// with a margin and its aspect ratio, drawn by the content view with the
// gesture view over it, a drop shadow behind it on the under-page backdrop,
// and the undo badge at the hand pointer. It reports where the canvas lies
// in the window's content (origin top left) when first shown and whenever
// that changes, never twice for the same rectangle.
//
// GUI thread. The model and the library must outlive it. Its size is the
// whole area it is offered: the image tray covers it without shrinking it.
class WhiteboardStage : public QWidget {
    Q_OBJECT
public:
    static constexpr double kShadowOpacity = 0.18;
    static constexpr int kShadowBlur = 10;
    static constexpr int kShadowOffsetY = 3;

    WhiteboardStage(WhiteboardModel& model, AssetLibrary& library,
                    std::function<void(const QRectF& canvasInWindow)> onCanvasFrameChange,
                    WhiteboardUndoBadgeFactory makeUndoBadge = {}, QWidget* parent = nullptr);
    ~WhiteboardStage() override;

    // In the stage's own coordinates; the zero rectangle when nothing fits.
    QRectF canvasRect() const { return m_canvasRect; }
    // View points per canvas unit.
    double scale() const;

    QWidget* boardContainer() const { return m_container; }
    WhiteboardContentView* contentView() const { return m_contentView; }
    WhiteboardInteractionView* interactionView() const { return m_interactionView; }
    // None without a badge factory.
    QWidget* undoBadge() const;

    // The backdrop around the canvas: `background` darkened by 15 %.
    static QColor underPageColor(const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutBoard();
    void reportCanvas();
    void refreshContent();
    void refreshBadge();
    const QImage& shadowFor(QSize canvasSize);

    WhiteboardModel& m_model;
    std::function<void(const QRectF&)> m_onCanvasFrameChange;
    QRectF m_canvasRect;
    std::optional<QRectF> m_reported;
    QWidget* m_container = nullptr;
    WhiteboardContentView* m_contentView = nullptr;
    WhiteboardInteractionView* m_interactionView = nullptr;
    std::unique_ptr<WhiteboardUndoBadge> m_badge;
    QImage m_shadow;
    QSize m_shadowSize;
};

}  // namespace rendivo
