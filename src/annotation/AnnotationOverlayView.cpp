/*
 * Draws the take's live annotation session on a widget and turns mouse and keys into input for it.
 * Backdrop and marks are rendered into a cached device-pixel image that is rebuilt only after
 * marksChanged clears m_marksValid. Each paint copies the area under the moving drawing from that
 * cache, draws the moving part into the copy, and writes both to the window in Source mode.
 * paintedRegion derives the window shape from the cached image and the last moving layer, each
 * cached until the next redraw. A weakly held timer calls refresh and updateAnimationTimer while
 * the session animates or marks are still revealing.
 */
#include "annotation/AnnotationOverlayView.h"

#include "annotation/LiveAnnotationSession.h"
#include "annotation/OverlayCanvasDrawing.h"
#include "annotation/PaintedShape.h"
#include "platform/KeyPositionTable.h"
#include "render/SharedDrawing.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// The Z key of an ANSI keyboard, wherever the layout puts the letter.
constexpr std::uint32_t kUndoKeyPosition = 6;
constexpr double kMinimumTextFontSize = 10;
constexpr double kMinimumTextFieldWidth = 160;
// Antialiasing may reach a pixel past what a drawing says it painted.
constexpr int kMovingMargin = 2;
// Room kept around what moves in a translucent window's shape, device pixels.
constexpr int kMovingRoom = 128;

// `rect` (canvas coordinates) in the device pixels of a picture at `ratio`.
QRect devicePixels(const QRect& rect, qreal ratio) {
    // Scaling both corners and taking the aligned rect rounds outward, so partly covered pixels
    // are kept: at ratio 1.5 a 3×3 rect at (1,1) spans 1.5…6 and becomes a 5×5 device rect at
    // (1,1).
    return QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
}

}  // namespace

AnnotationOverlayView::AnnotationOverlayView(LiveAnnotationSession& session, QWidget* parent)
    : QWidget(parent), m_session(session) {
    // Pointer events from the mouse input reach the session through the input's weak sink, so a
    // destroyed session just drops them.
    m_input.setSink(&session);
    // Without tracking, moves with no button held would never arrive and the pointer could not
    // follow a hovering mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QStringLiteral("Annotation canvas"));
    // Only these three signals invalidate the cached marks; other session changes come in through
    // refresh, which repaints just the moving area.
    for (auto signal : {&LiveAnnotationSession::documentChanged, &LiveAnnotationSession::currentSourceIDChanged,
                        &LiveAnnotationSession::editingTextIDChanged})
        connect(&session, signal, this, &AnnotationOverlayView::marksChanged);
}

AnnotationOverlayView::~AnnotationOverlayView() {
    // The timer is not a child of the canvas, so it is stopped and scheduled for deletion here
    // instead of waiting for its next tick to notice the canvas is gone.
    stopAnimationTimer();
}

NormalizedPoint AnnotationOverlayView::normalizedPoint(QPointF position) const {
    const double w = width();
    const double h = height();
    // A canvas with no size yields the centre rather than dividing by zero; otherwise (300,50) on
    // a 600×200 canvas gives (0.5,0.25), and a drag past the left edge clamps x to 0.
    if (!(w > 0) || !(h > 0))
        return NormalizedPoint{0.5, 0.5};
    return NormalizedPoint{std::clamp(position.x() / w, 0.0, 1.0), std::clamp(position.y() / h, 0.0, 1.0)};
}

void AnnotationOverlayView::setBackdrop(const QImage& backdrop) {
    m_backdrop = backdrop;
    marksChanged();
}

void AnnotationOverlayView::setSurface(CanvasSurface surface) {
    // An unchanged surface skips the full redraw of the marks layer.
    if (m_surface == surface)
        return;
    m_surface = surface;
    marksChanged();
}

void AnnotationOverlayView::marksChanged() {
    m_marksValid = false;
    update();
}

void AnnotationOverlayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    marksChanged();
}

void AnnotationOverlayView::refresh() {
    // A mark still growing is redrawn with the marks at every tick.
    if (!m_marksValid || m_marksReveal) {
        marksChanged();
        return;
    }
    // Where the moving layer is now plus where it was last painted, so the old position is cleared
    // and the new one drawn.
    const QRect dirty = movingBounds() | m_moving;
    if (!dirty.isEmpty())
        update(dirty);
}

QRect AnnotationOverlayView::movingBounds() const {
    // Drawn once onto a single pixel, for the size the drawing reports.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&probe);
    const QRectF painted = drawCanvasMoving(painter, QSizeF(size()), m_session, m_surface);
    if (painted.isEmpty())
        return {};
    // Grown by the antialiasing margin, then clipped to the widget so the rect never leaves the
    // canvas.
    return painted.toAlignedRect().adjusted(-kMovingMargin, -kMovingMargin, kMovingMargin, kMovingMargin) & rect();
}

void AnnotationOverlayView::drawMarksLayer() {
    const qreal ratio = devicePixelRatioF();
    // Device size is rounded: a width of 101 at ratio 1.5 gives 151.5, which becomes 152 pixels.
    const QSize device(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    // The image is reallocated only when the device size changes; otherwise it is reused and
    // cleared below.
    if (m_marks.size() != device)
        m_marks = QImage(device, QImage::Format_ARGB32_Premultiplied);
    // A null image (empty size or failed allocation) leaves m_marksValid false, so the next paint
    // tries again.
    if (m_marks.isNull())
        return;
    m_marks.setDevicePixelRatio(ratio);
    m_marks.fill(Qt::transparent);
    {
        QPainter painter(&m_marks);
        // The backdrop is stretched over the whole canvas, whatever its own size.
        if (!m_backdrop.isNull())
            painter.drawImage(QRectF(rect()), m_backdrop);
        drawCanvasMarks(painter, QSizeF(size()), m_session, m_surface);
    }
    if (flattens())
        flattenForOpaqueWindow(m_marks);
    m_marksValid = true;
    // Sampled after the draw: while it is true, refresh redraws the whole layer and the timer
    // keeps running.
    m_marksReveal = canvasMarksReveal(m_session);
    // The window shape of the marks is rebuilt lazily by paintedRegion from the new image.
    m_marksShape.reset();
}

void AnnotationOverlayView::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    if (width() <= 0 || height() <= 0)
        return;
    if (!m_marksValid)
        drawMarksLayer();
    if (m_marks.isNull())
        return;

    // What moves, over the marks it covers, drawn in a picture of its own size.
    const QRect moving = movingBounds();
    QImage layer;
    QRect layerPixels;
    if (!moving.isEmpty()) {
        // Copied from the marks so the moving drawing composites over what lies beneath it,
        // clipped to the marks image.
        layerPixels = devicePixels(moving, ratio) & m_marks.rect();
        layer = m_marks.copy(layerPixels);
        layer.setDevicePixelRatio(ratio);
        QPainter painter(&layer);
        // Shifts logical canvas coordinates so the layer's device top-left, divided back by the
        // ratio, becomes the layer's origin.
        painter.translate(-QPointF(layerPixels.topLeft()) / ratio);
        drawCanvasMoving(painter, QSizeF(size()), m_session, m_surface);
        painter.end();
        if (flattens())
            flattenForOpaqueWindow(layer);
    }

    QPainter painter(this);
    // The window is translucent: what is clear here must stay clear.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Only the requested region is rewritten; the rest of the window keeps its pixels.
    painter.setClipRegion(event->region());
    painter.drawImage(QPointF(0, 0), m_marks);
    if (!layer.isNull())
        painter.drawImage(QPointF(layerPixels.topLeft()) / ratio, layer);
    painter.end();

    // What moved beyond the area asked for (a change that asked for no
    // redraw) is completed at the next paint.
    if (const QRegion missed = QRegion(moving).subtracted(event->region()); !missed.isEmpty())
        update(missed);
    // Remembered for the next refresh's dirty rect and for paintedRegion; the moving shape is made
    // anew on request.
    m_moving = moving;
    m_movingLayer = std::move(layer);
    m_movingPixels = layerPixels;
    m_movingShape.reset();
    if (m_onPainted)
        m_onPainted();
}

QRegion AnnotationOverlayView::paintedRegion() {
    // A flattened canvas needs the exact painted pixels; a translucent one uses a grown edge.
    const ShapeEdge edge = flattens() ? ShapeEdge::exact : ShapeEdge::grown;
    if (!m_marksShape)
        m_marksShape = paintedShape(m_marks, edge);
    if (m_movingLayer.isNull()) {
        m_movingShape = QRegion();
        m_movingRoom = QRect();
    } else if (edge == ShapeEdge::grown) {
        // Where clear pixels stay clear, what moves gets room around it, kept
        // until it moves out: the window's shape, which the X server works
        // out anew at every change, then changes every few frames, not at
        // every one.
        if (!m_movingRoom.contains(m_movingPixels))
            m_movingRoom = m_movingPixels.adjusted(-kMovingRoom, -kMovingRoom, kMovingRoom, kMovingRoom) &
                           m_marks.rect();
        m_movingShape = QRegion(m_movingRoom);
    } else if (!m_movingShape) {
        // The moving layer's shape is in its own coordinates, so it is shifted to where the layer
        // was placed.
        m_movingShape = paintedShape(m_movingLayer, edge).translated(m_movingPixels.topLeft());
    }
    return *m_marksShape + *m_movingShape;
}

void AnnotationOverlayView::mousePressEvent(QMouseEvent* event) {
    // Pressing elsewhere first commits the text being typed, so the click starts fresh input.
    if (m_session.editingTextID())
        m_session.commitTextEdit();
    // Keys (undo, Escape, typing) reach the overlay only once it is active.
    if (QWidget* top = window(); !top->isActiveWindow())
        top->activateWindow();
    setFocus(Qt::MouseFocusReason);
    m_input.pointerDown(normalizedPoint(event->position()));
}

void AnnotationOverlayView::mouseMoveEvent(QMouseEvent* event) {
    const NormalizedPoint point = normalizedPoint(event->position());
    // Any held button turns motion into a drag; otherwise it only moves the pointer.
    if (event->buttons() != Qt::NoButton)
        m_input.pointerDragged(point);
    else
        m_input.pointerMoved(point);
}

void AnnotationOverlayView::mouseReleaseEvent(QMouseEvent*) {
    m_input.pointerUp();
}

void AnnotationOverlayView::leaveEvent(QEvent*) {
    m_input.pointerExited();
}

void AnnotationOverlayView::keyPressEvent(QKeyEvent* event) {
    // Matched by physical scan code, not by letter, and looked up once; with no code for that
    // position, Ctrl-based undo from the keyboard is off.
    static const std::optional<std::uint32_t> undoKey = xkbKeyCodeForMacKeyCode(kUndoKeyPosition);
    if ((event->modifiers() & Qt::ControlModifier) && undoKey && event->nativeScanCode() == *undoKey) {
        m_session.undo();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape discards the stroke or shape in progress, given to the session with its current
        // tool.
        m_session.handle(AnnotationInputEvent::cancel(), m_session.tool());
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AnnotationOverlayView::eventFilter(QObject* watched, QEvent* event) {
    // Escape keeps the typed text, as Return does.
    if (watched == m_textField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Consuming the event keeps the line edit from acting on Escape itself.
        m_session.commitTextEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AnnotationOverlayView::textEdited(const QString& text) {
    if (const std::optional<QUuid> id = m_session.editingTextID())
        m_session.updateText(*id, text);
}

void AnnotationOverlayView::syncTextField() {
    const std::optional<QUuid>& id = m_session.editingTextID();
    const std::optional<LiveAnnotationItem> item = id ? m_session.document().item(*id) : std::nullopt;
    // With no edited item, or one without an anchor point, the editor is removed rather than
    // shown.
    if (!item || item->points.empty()) {
        if (QLineEdit* field = m_textField) {
            m_textField = nullptr;
            field->hide();
            // It may be the one that committed, from inside its own handler.
            field->deleteLater();
        }
        return;
    }
    const double w = width();
    const double h = height();
    // Font size follows canvas height: 720 pixels at a fontScale of 0.05 gives 36, and never less
    // than 10.
    const double fontSize = std::max(h * item->fontScale, kMinimumTextFontSize);
    // Whether this call created the field, so that showing and focusing happen only once.
    const bool made = !m_textField;
    if (made) {
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setPlaceholderText(QStringLiteral("Type, then press Return"));
        field->setAccessibleName(QStringLiteral("Annotation text"));
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, &AnnotationOverlayView::textEdited);
        connect(field, &QLineEdit::returnPressed, this, [this] { m_session.commitTextEdit(); });
        m_textField = field;
    }
    QLineEdit* field = m_textField;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    font.setWeight(QFont::Medium);
    field->setFont(font);
    QColor colour = drawingColor(item->color);
    // The text is drawn fully opaque whatever the mark's opacity.
    colour.setAlphaF(1);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::Base, QColor::fromRgbF(0, 0, 0, 0.35f));
    field->setPalette(palette);
    field->setAutoFillBackground(true);
    const QString text = item->text.value_or(QString());
    // Setting the same text again is skipped, so typing is not disturbed by a sync that changed
    // nothing.
    if (field->text() != text)
        field->setText(text);
    const NormalizedPoint anchor = item->points.front();
    // Placed at the anchor, 30% of the canvas wide but at least 160 (an 800-wide canvas gives 240,
    // a 400-wide one 160), and 1.5 times the font size tall.
    field->setGeometry(QRectF(anchor.x * w, anchor.y * h, std::max(0.3 * w, kMinimumTextFieldWidth), 1.5 * fontSize)
                           .toRect());
    if (made) {
        field->show();
        field->setFocus(Qt::OtherFocusReason);
    }
}

void AnnotationOverlayView::updateAnimationTimer() {
    // Nothing animates and no mark is revealing, so no ticks are needed.
    if (!canvasAnimates(m_session) && !m_marksReveal) {
        stopAnimationTimer();
        return;
    }
    if (m_animationTimer)
        return;
    // Not a child of the canvas: it holds the canvas only weakly.
    auto* timer = new QTimer;
    timer->setInterval(kRedrawIntervalMs);
    const QPointer<AnnotationOverlayView> canvas(this);
    // The timer is the context object, so the lambda lives and dies with it; each tick redraws,
    // then decides whether ticking continues.
    connect(timer, &QTimer::timeout, timer, [timer, canvas] {
        // The canvas is gone: the timer stops and deletes itself.
        if (!canvas) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        canvas->refresh();
        canvas->updateAnimationTimer();
    });
    m_animationTimer = timer;
    timer->start();
}

void AnnotationOverlayView::stopAnimationTimer() {
    if (QTimer* timer = m_animationTimer) {
        timer->stop();
        // A tick may be what stops it.
        timer->deleteLater();
    }
    // Cleared unconditionally, so isAnimating reports false afterwards.
    m_animationTimer = nullptr;
}

void AnnotationOverlayView::updateCursor() {
    // Outside annotate mode the cursor is the one inherited from the parent.
    if (m_session.mode() != AnnotationMode::annotate)
        unsetCursor();
    else
        setCursor(m_session.tool() == AnnotationTool::pointer ? Qt::ArrowCursor : Qt::CrossCursor);
}

void AnnotationOverlayView::tearDown() {
    // Also removes the text editor, which the destructor leaves to Qt's parent ownership.
    stopAnimationTimer();
    if (QLineEdit* field = m_textField) {
        m_textField = nullptr;
        field->hide();
        field->deleteLater();
    }
}

}  // namespace rendivo

#include "moc_AnnotationOverlayView.cpp"
