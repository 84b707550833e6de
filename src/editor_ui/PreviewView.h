#pragma once

// The editor's preview: the player's frames fitted with their aspect kept
// inside an inset on a dark background, a large spinner while the model
// loads, and the webcam handle that moves the webcam picture to another
// corner by a drag.
//
// Thread: the GUI thread, except the player's frame sink, which may run on
// any thread: it only leaves the newest frame in a mailbox under a lock and
// posts one queued call to fetch it. The view detaches the mailbox when it
// is destroyed, so a late frame never reaches a destroyed view.
//
// The model should outlive the view; a view that outlives it shows only its
// background and touches nothing of it.

#include "editor/PreviewGeometry.h"
#include "model/EditEnumerations.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace rendivo {

class BusyIndicator;
class EditorModel;
class PreviewWebcamHandle;

class PreviewView : public QWidget {
    Q_OBJECT

public:
    // How long the handle takes to its place after the webcam's corner changed.
    static constexpr int kCornerAnimationMs = 300;

    explicit PreviewView(EditorModel& model, QWidget* parent = nullptr);
    ~PreviewView() override;

    PreviewView(const PreviewView&) = delete;
    PreviewView& operator=(const PreviewView&) = delete;

    // Where the source's picture lies, in the view's coordinates.
    QRectF videoRect() const;
    // The frame shown last; null before the first.
    const QImage& frame() const { return m_frame; }
    BusyIndicator* busyIndicator() const { return m_busy; }
    PreviewWebcamHandle* webcamHandle() const { return m_handle; }
    bool isDragging() const { return m_isDragging; }
    QPointF dragOffset() const { return m_dragOffset; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct FrameMailbox;
    enum class HandleMove { jump, animate };

    void takeNewestFrame();
    void followProject();
    void followReady();
    // Shows, hides and places the handle for the model's state and the drag.
    void placeHandle(HandleMove move);
    void endDragState();
    void handleDragMoved(QPointF translation);
    void handleDragEnded(QPointF translation);

    QPointer<EditorModel> m_editor;
    std::shared_ptr<FrameMailbox> m_mailbox;
    QImage m_frame;
    BusyIndicator* m_busy = nullptr;
    PreviewWebcamHandle* m_handle = nullptr;
    QVariantAnimation* m_handleAnimation = nullptr;
    bool m_isDragging = false;
    QPointF m_dragOffset;
    // The picture's place when the drag began; the drop is judged against it.
    QRectF m_dragVideo;
    std::optional<Corner> m_shownCorner;
};

}  // namespace rendivo
