/*
 * Turns the presenter's mouse, keyboard and file drops over the whiteboard canvas into calls on a
 * WhiteboardInteractionLayer, and draws and places what that layer describes. Presses, moves and
 * releases on the view become one canvas drag with CanvasDragValue values in view points, and a
 * double click is delivered only after its release. Each model signal runs refresh, which rebuilds
 * m_decoration, moves or hides the four child controls, keeps or replaces the text field, and
 * repaints. The handles carry their own drags and key nudges through callbacks that read the
 * item's ID from the latest m_decoration. Tab walks items and controls through focusNextPrevChild,
 * and dropped files are decoded and added one after another by a coroutine.
 */
#include "whiteboard/WhiteboardInteractionView.h"

#include "app/RendivoPalette.h"
#include "platform/PoolTask.h"
#include "storage/AssetLibrary.h"
#include "storage/ImageDecoding.h"
#include "whiteboard/TextEditingOverlay.h"
#include "whiteboard/WhiteboardModel.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <cmath>
#include <functional>

namespace rendivo {

namespace {

// The move an arrow key asks for, in view points: one point, ten with Shift.
std::optional<QPointF> arrowKeyStep(const QKeyEvent& event) {
    // Any modifier other than Shift leaves the step at 1, so Shift+Left gives (-10, 0) and
    // Ctrl+Left gives (-1, 0); the layer turns view points into canvas units by its scale.
    const double step = event.modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
    switch (event.key()) {
    case Qt::Key_Left: return QPointF(-step, 0);
    case Qt::Key_Right: return QPointF(step, 0);
    case Qt::Key_Up: return QPointF(0, -step);
    case Qt::Key_Down: return QPointF(0, step);
    default: return std::nullopt;
    }
}

// Auto-repeat counts as repeated, so the layer saves an undo entry only for the key's first press
// and a held key undoes as one step.
KeyRepeat repeatOf(const QKeyEvent& event) { return event.isAutoRepeat() ? KeyRepeat::repeated : KeyRepeat::first; }

// Room around a handle's circle for the ring that shows its keyboard focus.
constexpr double kFocusRingGap = 2;
constexpr double kFocusRingWidth = 1.5;

// A handle of the decoration: a circle that carries its own drag, which
// starts only after the pointer moved a point, in the coordinates of the
// view it lies on. A press outside the circle goes on to the canvas below.
// Reached with Tab, it moves with the arrow keys.
class WhiteboardDecorationHandle : public QWidget {
public:
    using Changed = std::function<void(const CanvasDragValue&)>;
    using Ended = std::function<void()>;
    using Nudged = std::function<void(QPointF points, KeyRepeat repeat)>;

    WhiteboardDecorationHandle(const QString& name, Changed changed, Ended ended, Nudged nudged, QWidget* parent)
        : QWidget(parent), m_changed(std::move(changed)), m_ended(std::move(ended)), m_nudged(std::move(nudged)) {
        setObjectName(name);
        setAccessibleName(name);
        // Even, so that the circle's centre falls where the handle is placed.
        const int side =
            2 * int(std::ceil(WhiteboardInteractionLayer::kHandleDiameter / 2 + kFocusRingGap + kFocusRingWidth)) + 2;
        // 2 × ceil(14 / 2 + 2 + 1.5) + 2 = 2 × 11 + 2 = 24, so the focus ring, reaching 10.5
        // points from the centre, fits inside the 12 points to each edge.
        setFixedSize(side, side);
        setCursor(Qt::CrossCursor);
        // A click never moves the keyboard focus onto the handle; it is reached only through Tab,
        // which the view's focusNextPrevChild steers.
        setFocusPolicy(Qt::TabFocus);
        // Hidden until refresh places it at one of the decoration's centres.
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double diameter = WhiteboardInteractionLayer::kHandleDiameter;
        const double ring = WhiteboardInteractionLayer::kHandleRing;
        // Centred in the widget: for a side of 24 the circle's corner is at (5, 5).
        const QRectF circle(QPointF(width() - diameter, height() - diameter) / 2, QSizeF(diameter, diameter));
        painter.setPen(Qt::NoPen);
        painter.setBrush(RendivoPalette::accent(this));
        painter.drawEllipse(circle);
        painter.setPen(QPen(Qt::white, ring));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen width, so the white ring's stroke lies wholly inside the filled
        // circle.
        painter.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
        if (hasFocus()) {
            // The ring's centre line sits 2.75 points outside the circle, so its outer edge is 2 +
            // 1.5 points out.
            const double out = kFocusRingGap + kFocusRingWidth / 2;
            painter.setPen(QPen(RendivoPalette::accent(this), kFocusRingWidth));
            painter.drawEllipse(circle.adjusted(-out, -out, out, out));
        }
    }
    // Only arrow keys are taken; the rest, Tab included, go to the default handling.
    void keyPressEvent(QKeyEvent* event) override {
        if (const std::optional<QPointF> step = arrowKeyStep(*event))
            m_nudged(*step, repeatOf(*event));
        else
            QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Measured from the widget's centre, so a press in a corner of the square falls outside
        // the circle, is ignored and goes on to the parent view.
        const QPointF fromCentre = event->position() - QRectF(rect()).center();
        if (event->button() != Qt::LeftButton
            || std::hypot(fromCentre.x(), fromCentre.y()) > WhiteboardInteractionLayer::kHandleDiameter / 2) {
            event->ignore();
            return;
        }
        // Kept in the parent view's coordinates, the same points the canvas drag uses.
        m_pressAt = onView(*event);
        m_started = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Moves with no accepted press, such as after a right-button press, do nothing.
        if (!m_pressAt)
            return;
        const QPointF at = onView(*event);
        const QPointF travelled = at - *m_pressAt;
        // Until the pointer has travelled kHandleDragMinimumDistance nothing is sent: a move of
        // 0.6 points is dropped, one of 1.2 sends its first change. Once started, every move is
        // sent, even back inside that distance.
        if (!m_started
            && std::hypot(travelled.x(), travelled.y()) < WhiteboardInteractionView::kHandleDragMinimumDistance)
            return;
        m_started = true;
        // The translation is measured from the press, not from the previous move.
        m_changed(CanvasDragValue::between(*m_pressAt, at));
    }
    // A release without a start ends nothing in the layer, so a plain click on a handle changes
    // nothing.
    void mouseReleaseEvent(QMouseEvent*) override { finish(); }
    // A handle hidden mid-drag, as when the selection goes away, still ends its drag, so the layer
    // is not left holding a drag under way.
    void hideEvent(QHideEvent*) override { finish(); }

private:
    // Mapped through global coordinates into the parent, because refresh moves the handle itself
    // during its drag and its own coordinates would shift under the pointer.
    QPointF onView(const QMouseEvent& event) const { return parentWidget()->mapFromGlobal(event.globalPosition()); }
    // The state is cleared before m_ended runs, so if that call leads to this handle being hidden,
    // the second finish sees no drag and does not end it twice.
    void finish() {
        const bool started = m_started;
        m_pressAt.reset();
        m_started = false;
        if (started)
            m_ended();
    }

    Changed m_changed;
    Ended m_ended;
    Nudged m_nudged;
    std::optional<QPointF> m_pressAt;
    bool m_started = false;
};

// The red disc with a white cross that removes the selected item.
class WhiteboardRemoveButton : public QAbstractButton {
public:
    explicit WhiteboardRemoveButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("removeItem"));
        setToolTip(QStringLiteral("Remove"));
        setAccessibleName(QStringLiteral("Remove"));
        setFocusPolicy(Qt::TabFocus);
        // 18 + 4 = 22, which leaves 2 points around the disc for the focus ring drawn 1 point
        // outside it and for the shadow.
        const int side = int(WhiteboardInteractionLayer::kRemoveButtonDiameter) + 4;
        setFixedSize(side, side);
        // Parented to the button; setGraphicsEffect also gives the widget ownership of the effect.
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.33f));
        shadow->setBlurRadius(1);
        shadow->setOffset(0, 0);
        setGraphicsEffect(shadow);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double diameter = WhiteboardInteractionLayer::kRemoveButtonDiameter;
        // For a side of 22 the disc's corner is at (2, 2).
        const QRectF disc(QPointF(width() - diameter, height() - diameter) / 2, QSizeF(diameter, diameter));
        painter.setPen(Qt::NoPen);
        painter.setBrush(RendivoPalette::destructive(this));
        painter.drawEllipse(disc);
        // 18 × 0.19 = 3.42, so each stroke of the cross spans about 6.8 points in each direction.
        const double arm = diameter * 0.19;
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = disc.center();
        painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
        if (hasFocus()) {
            painter.setPen(QPen(RendivoPalette::accent(this), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(disc.adjusted(-1, -1, 1, 1));
        }
    }
    // Only presses inside the disc count as the button; QAbstractButton ignores presses outside
    // it, so a press in the corners reaches the canvas.
    bool hitButton(const QPoint& pos) const override {
        const QPointF fromCentre = QPointF(pos) - QRectF(rect()).center();
        return std::hypot(fromCentre.x(), fromCentre.y()) <= WhiteboardInteractionLayer::kRemoveButtonDiameter / 2;
    }
};

// With no centre the control is hidden, which also ends a handle's drag through its hideEvent.
// Otherwise the control's centre lands on the point after rounding: a centre of (100.4, 50) with a
// side of 24 moves it to (88, 38).
void placeCentred(QWidget* control, const std::optional<QPointF>& centre) {
    if (!centre) {
        control->hide();
        return;
    }
    control->move((*centre - QPointF(control->width(), control->height()) / 2).toPoint());
    control->show();
    // Kept above its siblings, the text field included.
    control->raise();
}

// True when at least one URL names a local file; a null or URL-less payload gives false.
bool offersLocalFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return false;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            return true;
    }
    return false;
}

}  // namespace

WhiteboardInteractionView::WhiteboardInteractionView(WhiteboardModel& model, AssetLibrary& library, double scale,
                                                     QWidget* parent)
    : QWidget(parent), m_model(model), m_library(library), m_layer(model, scale) {
    setObjectName(QStringLiteral("whiteboardCanvas"));
    setAccessibleName(QStringLiteral("Whiteboard"));
    setAccessibleDescription(QStringLiteral(
        "Tab selects the items one after another; the arrow keys move the selected item, Delete removes it."));
    // Reached with Tab only: a click on the board keeps the focus where it is
    // (the text being typed keeps its field until the click's gesture ends it).
    setFocusPolicy(Qt::TabFocus);
    setAcceptDrops(true);
    setMouseTracking(false);

    // Builds one callback per arrow end, so the start and end handles share the code.
    const auto endpointChanged = [this](ArrowEnd end) {
        return [this, end](const CanvasDragValue& value) {
            // Does nothing once the decoration is gone, and reads the item's ID from the latest
            // refresh on every move.
            if (m_decoration)
                m_layer.endpointDragChanged(m_decoration->itemID, end, value);
        };
    };
    const auto endpointNudged = [this](ArrowEnd end) {
        return [this, end](QPointF points, KeyRepeat repeat) { m_layer.nudgeEndpoint(end, points, repeat); };
    };
    m_startHandle = new WhiteboardDecorationHandle(QStringLiteral("startHandle"), endpointChanged(ArrowEnd::start),
                                                   [this] { m_layer.endpointDragEnded(); },
                                                   endpointNudged(ArrowEnd::start), this);
    m_endHandle = new WhiteboardDecorationHandle(QStringLiteral("endHandle"), endpointChanged(ArrowEnd::end),
                                                 [this] { m_layer.endpointDragEnded(); },
                                                 endpointNudged(ArrowEnd::end), this);
    m_resizeHandle = new WhiteboardDecorationHandle(
        QStringLiteral("resizeHandle"),
        [this](const CanvasDragValue& value) {
            if (m_decoration)
                m_layer.resizeDragChanged(m_decoration->itemID, value);
        },
        [this] { m_layer.resizeDragEnded(); },
        [this](QPointF points, KeyRepeat repeat) { m_layer.nudgeResize(points, repeat); }, this);
    m_removeButton = new WhiteboardRemoveButton(this);
    // Removes the item decorated at the moment of the click.
    connect(m_removeButton, &QAbstractButton::clicked, this, [this] {
        if (m_decoration)
            m_layer.removeItem(m_decoration->itemID);
    });

    // The decoration, the field and the cursor all depend on these four model signals.
    for (auto signal : {&WhiteboardModel::documentChanged, &WhiteboardModel::toolChanged,
                        &WhiteboardModel::selectedItemIDChanged, &WhiteboardModel::editingTextIDChanged})
        connect(&m_model, signal, this, &WhiteboardInteractionView::refresh);
    // Places the controls for the state the model already has.
    refresh();
}

WhiteboardInteractionView::~WhiteboardInteractionView() {
    // The field going away with the view leaves the editing to the model.
    if (m_overlay)
        m_overlay->dismiss();
}

// The decoration and the text frame are in view points, so a new scale moves them.
void WhiteboardInteractionView::setScale(double scale) {
    m_layer.setScale(scale);
    refresh();
}

void WhiteboardInteractionView::refresh() {
    m_decoration = m_layer.selectionDecoration();
    // A control about to go away hands its focus to the board, which keeps
    // the keyboard on the canvas.
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->parentWidget() == this) {
        // A focused control stays only if the new decoration still has its centre; a focused
        // control of another parent is left alone.
        const bool stays = (focused == m_startHandle && m_decoration && m_decoration->startHandle)
            || (focused == m_endHandle && m_decoration && m_decoration->endHandle)
            || (focused == m_resizeHandle && m_decoration && m_decoration->resizeHandle)
            || (focused == m_removeButton && m_decoration && m_decoration->removeButton);
        if (!stays)
            setFocus(Qt::OtherFocusReason);
    }
    // Focus has already moved to the board, so hiding a control here never leaves the keyboard on
    // a hidden widget.
    placeCentred(m_startHandle, m_decoration ? m_decoration->startHandle : std::nullopt);
    placeCentred(m_endHandle, m_decoration ? m_decoration->endHandle : std::nullopt);
    placeCentred(m_resizeHandle, m_decoration ? m_decoration->resizeHandle : std::nullopt);
    placeCentred(m_removeButton, m_decoration ? m_decoration->removeButton : std::nullopt);
    syncTextEditing();
    setCursor(m_model.tool() == WhiteboardTool::select ? Qt::ArrowCursor : Qt::CrossCursor);
    update();
}

void WhiteboardInteractionView::syncTextEditing() {
    // An unusable scale counts as no text being edited, so any open field is dismissed.
    const std::optional<WhiteboardText> text = m_layer.hasUsableScale() ? m_layer.editedText() : std::nullopt;
    // The same text keeps its field, and so its focus and caret, and only follows the new frame
    // and scale.
    if (m_overlay && text && m_overlay->textID() == text->id) {
        m_overlay->follow(*text, m_layer.textEditingFrame(*text), m_layer.scale());
        return;
    }
    // A different text, or none, dismisses the old field. deleteLater defers its deletion, and the
    // pointer is cleared now, so a new field can be created at once.
    if (m_overlay) {
        m_overlay->dismiss();
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    if (!text)
        return;
    m_overlay = new TextEditingOverlay(m_model, *text, m_layer.textEditingFrame(*text), m_layer.scale(), this);
    m_overlay->show();
    m_overlay->raise();
    // The new field takes the keyboard, so typing goes to the text at once.
    m_overlay->field()->setFocus(Qt::OtherFocusReason);
}

void WhiteboardInteractionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        // The board itself has the keyboard: a ring inside its edge.
        painter.setPen(QPen(RendivoPalette::accent(this), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by 1, half the pen width, so the whole 2-point stroke lies inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    if (!m_decoration)
        return;
    painter.setBrush(Qt::NoBrush);
    const double width = WhiteboardInteractionLayer::kOutlineWidth;
    const QColor accent = RendivoPalette::accent(this);
    // QPen counts dashes in pen widths.
    if (m_decoration->arrowLine) {
        QPen pen(RendivoPalette::withOpacity(accent, 0.6), width, Qt::CustomDashLine, Qt::FlatCap);
        // 5 / 1.5 ≈ 3.33 and 4 / 1.5 ≈ 2.67 pen widths give dashes of 5 points with gaps of 4.
        pen.setDashPattern({5 / width, 4 / width});
        painter.setPen(pen);
        painter.drawLine(*m_decoration->arrowLine);
        // An arrow gets only its dashed line, never the rectangular outline.
        return;
    }
    QPen pen(accent, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({6 / width, 4 / width});
    painter.setPen(pen);
    // Inside the edge, as a border.
    painter.drawRect(m_decoration->outline.adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

// isVisibleTo(this) rather than isVisible, so the list depends only on what refresh showed, even
// while the view itself is hidden. The order is start, end, resize, remove.
QList<QWidget*> WhiteboardInteractionView::decorationControls() const {
    QList<QWidget*> controls;
    for (QWidget* control : {static_cast<QWidget*>(m_startHandle), static_cast<QWidget*>(m_endHandle),
                             static_cast<QWidget*>(m_resizeHandle), static_cast<QWidget*>(m_removeButton)})
        if (control->isVisibleTo(this))
            controls.append(control);
    return controls;
}

bool WhiteboardInteractionView::focusNextPrevChild(bool next) {
    // Tab goes through the items in drawing order, each followed by its
    // handles and its remove button, then on past the board.
    QWidget* focused = QApplication::focusWidget();
    const QList<QWidget*> controls = decorationControls();
    const qsizetype control = controls.indexOf(focused);
    // Focus outside both the board and its controls, such as in the text field, takes Qt's default
    // path.
    if (focused != this && control < 0)
        return QWidget::focusNextPrevChild(next);
    if (next) {
        // From the board with an item selected, Tab goes to that item's first control. With no
        // selection it falls through to selecting the first item.
        if (focused == this && m_model.selectedItem() && !controls.isEmpty() && m_decoration) {
            controls.front()->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (control >= 0 && control + 1 < controls.size()) {
            controls[control + 1]->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Past the last control, the next item is selected and the board takes the focus, which
        // the next Tab moves to that item's controls.
        if (m_layer.stepSelection(true)) {
            setFocus(Qt::TabFocusReason);
            return true;
        }
    } else {
        if (control > 0) {
            controls[control - 1]->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // Back from the first control lands on the board, which stands for the item itself.
        if (control == 0) {
            setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // Back from the board selects the previous item and lands on its last control, or on the
        // board when that item has none, mirroring the forward order.
        if (m_layer.stepSelection(false)) {
            const QList<QWidget*> previous = decorationControls();
            (previous.isEmpty() ? static_cast<QWidget*>(this) : previous.back())->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    // Past either end of the items, the focus leaves the board.
    leaveBoard(next);
    return true;
}

void WhiteboardInteractionView::leaveBoard(bool next) {
    // The nearest control of the window outside the board that takes Tab.
    const auto takesTab = [this](QWidget* widget) {
        return widget->window() == window() && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && widget != this && !isAncestorOf(widget);
    };
    QWidget* widget = this;
    do {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
    } while (widget != this && !takesTab(widget));
    if (widget != this)
        widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Only arrow keys move the selected item; every other key goes to the default handling.
void WhiteboardInteractionView::keyPressEvent(QKeyEvent* event) {
    if (const std::optional<QPointF> step = arrowKeyStep(*event))
        m_layer.nudgeItem(*step, repeatOf(*event));
    else
        QWidget::keyPressEvent(event);
}

void WhiteboardInteractionView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints so the board's focus ring appears.
    update();
}

void WhiteboardInteractionView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Repaints so the board's focus ring goes away.
    update();
}

void WhiteboardInteractionView::beginCanvasDrag(QPointF at) {
    m_canvasDragStart = at;
    m_canvasDragAt = at;
    // The press itself reaches the layer as a change with zero translation.
    m_layer.canvasDragChanged(CanvasDragValue::between(at, at));
}

void WhiteboardInteractionView::endCanvasDrag(QPointF at) {
    // Callers check m_canvasDragStart first. It is cleared before the layer runs, so the drag
    // counts as over even if the layer's call leads back into the view.
    const QPointF start = *m_canvasDragStart;
    m_canvasDragStart.reset();
    m_layer.canvasDragEnded(CanvasDragValue::between(start, at));
}

void WhiteboardInteractionView::endGesture() {
    // A forced end never delivers a pending double click.
    m_doubleClickAt.reset();
    if (m_canvasDragStart)
        endCanvasDrag(m_canvasDragAt);
    if (m_model.activeStroke())
        m_model.endStroke();
}

void WhiteboardInteractionView::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored and go on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    beginCanvasDrag(event->position());
}

void WhiteboardInteractionView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The second press of a double click: a press like the first, and the
    // double click itself once it is released.
    if (!m_canvasDragStart)
        beginCanvasDrag(event->position());
    m_doubleClickAt = event->position();
}

void WhiteboardInteractionView::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only during a drag started here and only while the left button is held.
    if (m_canvasDragStart && (event->buttons() & Qt::LeftButton)) {
        m_canvasDragAt = event->position();
        m_layer.canvasDragChanged(CanvasDragValue::between(*m_canvasDragStart, m_canvasDragAt));
    }
}

void WhiteboardInteractionView::mouseReleaseEvent(QMouseEvent* event) {
    // A release of another button, or one with no drag started here, is ignored.
    if (event->button() != Qt::LeftButton || !m_canvasDragStart)
        return;
    endCanvasDrag(event->position());
    // The position is taken and cleared before the layer runs, so one double click is handled
    // once.
    if (const std::optional<QPointF> doubleClick = std::exchange(m_doubleClickAt, std::nullopt))
        m_layer.handleDoubleClick(*doubleClick);
}

void WhiteboardInteractionView::dragEnterEvent(QDragEnterEvent* event) {
    // Only a payload with a local file is offered to the drop.
    if (offersLocalFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WhiteboardInteractionView::dragMoveEvent(QDragMoveEvent* event) {
    // Checked again on each move, as the drag's payload decides whether it can land.
    if (offersLocalFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WhiteboardInteractionView::dropEvent(QDropEvent* event) {
    if (!offersLocalFile(event->mimeData())) {
        event->ignore();
        return;
    }
    // Only local files are kept; other URLs in the same drop are dropped silently.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    // The QPointer lets the coroutine see whether the view is deleted while it waits.
    QCoro::Task<> importing = importDroppedFiles(QPointer<WhiteboardInteractionView>(this), paths);
    Q_UNUSED(importing);  // dropping the task lets it finish on its own
}

QCoro::Task<> WhiteboardInteractionView::importDroppedFiles(QPointer<WhiteboardInteractionView> view,
                                                            QStringList paths) {
    // One file after another, so that the board places them in the order dropped.
    for (const QString& path : paths) {
        // Captures the path by value and returns only the decoded size; an unrecognized kind or a
        // failed bounded decode gives none.
        auto decode = [path]() -> std::optional<QSize> {
            if (!ImageDecoding::sniffKind(path))
                return std::nullopt;
            const std::optional<QImage> image =
                ImageDecoding::decodeBounded(path, ImageDecoding::kBoardPixelBudget, ImageDecoding::kBoardLargestSide);
            if (!image)
                return std::nullopt;
            return image->size();
        };
        auto decoding = runOnPool("whiteboard image decoding", decode);
        const std::optional<QSize> naturalSize = co_await decoding;
        // Once the view is gone the remaining files are not imported.
        if (!view)
            co_return;
        // A file that did not decode is skipped and the rest still go on.
        if (!naturalSize)
            continue;
        // The model is told only after the library accepts the file, with the decoded size as the
        // image's natural size.
        if (const std::optional<QUrl> url = view->m_library.importImage(path))
            view->m_model.addImage(*url, QSizeF(*naturalSize));
    }
}

}  // namespace rendivo

#include "moc_WhiteboardInteractionView.cpp"
