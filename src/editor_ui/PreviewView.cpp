/*
 * Shows the player's frames and places the webcam handle over the preview. Frames cross threads
 * through a shared mailbox: the sink stores only the newest frame and posts a queued
 * takeNewestFrame only when none is pending, so a fast player's frames are coalesced rather than
 * queued one by one. placeHandle recomputes the handle's place from the model's readiness,
 * project, build and events, the view's size, and any drag offset. followProject asks for an
 * animation when the webcam's corner changes, and every other trigger jumps. During a drag the
 * translation is added to the computed rect; on the drop it goes to
 * PreviewGeometry::dropWebcamHandle, which writes the project.
 */
#include "editor_ui/PreviewView.h"

#include "editor/EditorModel.h"
#include "editor_ui/BusyIndicator.h"
#include "editor_ui/PreviewWebcamHandle.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <mutex>

namespace rendivo {

// What the frame sink shares with the view: the newest frame, whether a
// fetch is already posted, and the view, cleared when the view goes away.
struct PreviewView::FrameMailbox {
    // Guards the other three fields; both the sink's thread and the GUI thread take it before
    // touching any of them.
    std::mutex mutex;
    PreviewView* view = nullptr;
    QImage newest;
    // True from the moment a fetch is posted until takeNewestFrame runs; frames that arrive
    // meanwhile only replace newest.
    bool fetchPosted = false;
};

PreviewView::PreviewView(EditorModel& model, QWidget* parent)
    : QWidget(parent), m_editor(&model), m_mailbox(std::make_shared<FrameMailbox>()) {
    // paintEvent fills the whole rect before anything else, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // It takes whatever room the rest of the editor's column leaves.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_busy = new BusyIndicator(BusyIndicator::kLargeSize, this);
    m_handle = new PreviewWebcamHandle(this);
    m_handle->hide();
    m_handleAnimation = new QVariantAnimation(this);
    m_handleAnimation->setDuration(kCornerAnimationMs);
    // A critically damped settle: fast at first, no overshoot.
    m_handleAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_handleAnimation, &QVariantAnimation::valueChanged, m_handle,
            [this](const QVariant& value) { m_handle->setGeometry(value.toRect()); });
    connect(m_handle, &PreviewWebcamHandle::dragMoved, this, &PreviewView::handleDragMoved);
    connect(m_handle, &PreviewWebcamHandle::dragEnded, this, &PreviewView::handleDragEnded);

    m_mailbox->view = this;
    // The lambda captures the mailbox, not this, so it never dereferences the view without first
    // checking mailbox->view under the lock.
    model.player().setFrameSink([mailbox = m_mailbox](const QImage& frame, double) {
        std::lock_guard lock(mailbox->mutex);
        if (!mailbox->view)
            return;
        mailbox->newest = frame;
        // A fetch already on its way will take this newer frame, so no second call is posted.
        if (mailbox->fetchPosted)
            return;
        mailbox->fetchPosted = true;
        // Posted while the view is known to live (its destructor waits for
        // this lock); a posted call dies with its target.
        PreviewView* view = mailbox->view;
        QMetaObject::invokeMethod(view, [view] { view->takeNewestFrame(); }, Qt::QueuedConnection);
    });

    connect(&model, &EditorModel::isReadyChanged, this, &PreviewView::followReady);
    connect(&model, &EditorModel::projectChanged, this, &PreviewView::followProject);
    connect(&model, &EditorModel::builtChanged, this, [this] { placeHandle(HandleMove::jump); });
    connect(&model, &EditorModel::eventsChanged, this, [this] { placeHandle(HandleMove::jump); });
    // Brings the shape, corner and spinner into line with the model before any signal arrives.
    // followProject runs first and sets m_shownCorner, so this first placement jumps.
    followProject();
    followReady();
}

PreviewView::~PreviewView() {
    {
        // Once view is cleared under the lock, any later sink call returns early. A call that got
        // past the check has finished posting before this lock is taken.
        std::lock_guard lock(m_mailbox->mutex);
        m_mailbox->view = nullptr;
        m_mailbox->newest = QImage();
    }
    // m_editor is a QPointer and is null once the model is destroyed, so the sink is detached only
    // from a model that still exists.
    if (m_editor)
        m_editor->player().setFrameSink({});
}

// Fits the source's pixel size into the view minus kInset on every side, then shifts it by the
// inset. With no model the result is an empty rect.
QRectF PreviewView::videoRect() const {
    if (!m_editor)
        return {};
    const CaptureSourceInfo& source = m_editor->project().source;
    const QSizeF area(width() - 2 * PreviewGeometry::kInset, height() - 2 * PreviewGeometry::kInset);
    return PreviewGeometry::videoRect(area, source.pixelWidth, source.pixelHeight)
        .translated(PreviewGeometry::kInset, PreviewGeometry::kInset);
}

void PreviewView::takeNewestFrame() {
    {
        std::lock_guard lock(m_mailbox->mutex);
        // Clearing fetchPosted in the same critical section lets the very next frame post a new
        // fetch.
        m_frame = std::move(m_mailbox->newest);
        m_mailbox->newest = QImage();
        m_mailbox->fetchPosted = false;
    }
    update();
}

void PreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    // Before the first frame, only the dark background is drawn.
    if (m_frame.isNull())
        return;
    // The frame keeps its own aspect, as a player layer letterboxes it.
    const QSizeF area(width() - 2 * PreviewGeometry::kInset, height() - 2 * PreviewGeometry::kInset);
    // Uses the frame's own size, not the project source's size as videoRect() does, so a frame of
    // another size still keeps its aspect.
    const QRectF target = PreviewGeometry::videoRect(area, m_frame.width(), m_frame.height())
                              .translated(PreviewGeometry::kInset, PreviewGeometry::kInset);
    if (target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}

void PreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the spinner centred at every size, using integer division for the offsets.
    m_busy->move((width() - m_busy->width()) / 2, (height() - m_busy->height()) / 2);
    placeHandle(HandleMove::jump);
}

void PreviewView::followReady() {
    // The spinner shows while the model is loading, or when there is no model at all.
    m_busy->setVisible(!m_editor || !m_editor->isReady());
    placeHandle(HandleMove::jump);
}

void PreviewView::followProject() {
    const WebcamSettings& webcam = m_editor->project().edit.webcam;
    // On the first call no corner has been shown yet, so cornerChanged is false and the handle
    // jumps instead of animating from nowhere.
    const bool cornerChanged = m_shownCorner && *m_shownCorner != webcam.corner;
    m_shownCorner = webcam.corner;
    m_handle->setShape(webcam.shape);
    placeHandle(cornerChanged ? HandleMove::animate : HandleMove::jump);
}

void PreviewView::placeHandle(HandleMove move) {
    const bool shown = m_editor && PreviewGeometry::showsWebcamHandle(m_editor->isReady(),
                                                                      m_editor->project().edit.webcam,
                                                                      m_editor->built(), m_editor->events());
    if (!shown) {
        m_handleAnimation->stop();
        // Hiding during a drag also drops the drag without reporting its end, so a stale offset
        // never carries over into the next showing.
        endDragState();
        m_handle->hide();
        return;
    }
    // The target is the computed rect moved by the drag offset (zero when not dragging);
    // toAlignedRect rounds it outward to whole pixels.
    const QRect target = PreviewGeometry::webcamHandleRect(videoRect(), m_editor->project().edit.webcam)
                             .translated(m_dragOffset)
                             .toAlignedRect();
    // Only a visible handle animates; a hidden one has no place to start from and jumps instead.
    if (move == HandleMove::animate && !m_handle->isHidden()) {
        m_handleAnimation->stop();
        m_handleAnimation->setStartValue(m_handle->geometry());
        m_handleAnimation->setEndValue(target);
        m_handleAnimation->start();
    } else if (m_handleAnimation->state() == QAbstractAnimation::Running && !m_isDragging) {
        // A change during the move only changes where it ends.
        m_handleAnimation->setEndValue(target);
    } else {
        m_handleAnimation->stop();
        m_handle->setGeometry(target);
    }
    m_handle->show();
}

void PreviewView::endDragState() {
    m_isDragging = false;
    m_dragOffset = QPointF();
    m_handle->setDragging(false);
    m_handle->cancelGesture();
}

void PreviewView::handleDragMoved(QPointF translation) {
    // The picture's rect is captured at the first move only, so a resize during the drag does not
    // shift the frame the drop is judged in.
    if (!m_isDragging)
        m_dragVideo = videoRect();
    m_isDragging = true;
    m_dragOffset = translation;
    m_handle->setDragging(true);
    // Stopping the animation makes placeHandle take the jump branch, so the handle follows the
    // pointer directly.
    m_handleAnimation->stop();
    placeHandle(HandleMove::jump);
}

void PreviewView::handleDragEnded(QPointF translation) {
    if (!m_editor || !m_isDragging)
        return;
    const QRectF video = m_dragVideo;
    // The drag state ends before the drop, so the offset is already zero when the project change
    // makes placeHandle compute the new target.
    endDragState();
    // A new corner moves the handle from where it was dropped; the same
    // corner writes an equal project and the handle jumps back at once.
    PreviewGeometry::dropWebcamHandle(*m_editor, video, translation);
    // If the drop started a corner animation from the dropped place, it is left to run. Otherwise
    // the handle jumps, and with the offset cleared that puts it back at its corner.
    if (m_handleAnimation->state() != QAbstractAnimation::Running)
        placeHandle(HandleMove::jump);
}

}  // namespace rendivo

#include "moc_PreviewView.cpp"
