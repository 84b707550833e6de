/*
 * Fits the canvas into the widget and keeps the board views, the shadow behind them and the undo
 * badge in step with that fit. Content signals from the model go straight to the content view,
 * document changes also re-fit the board, and pointer or undo-hold changes move or hide the badge.
 * Each layout pass ends by reporting the canvas rectangle in window coordinates, which is passed
 * on only while the stage is visible and when it differs from the last report.
 */
#include "whiteboard/WhiteboardStage.h"

#include "app/RendivoPalette.h"
#include "whiteboard/TextEditingOverlay.h"
#include "whiteboard/WhiteboardCanvasFit.h"
#include "whiteboard/WhiteboardContentView.h"
#include "whiteboard/WhiteboardInteractionView.h"
#include "whiteboard/WhiteboardModel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rendivo {

namespace {

// Three box blurs in a row come close to a Gaussian; each box spans about a
// third of the blur radius on either side.
constexpr int kShadowBoxPasses = 3;

// Blurs `values` in place with a running sum over 2·radius+1 positions, counting positions outside
// the line as 0 so the edges fade; `scratch` must be at least as long. Integer division truncates:
// with radius 3, a window over three 46s and four zeros gives 138 / 7 = 19.
void boxBlurLine(std::vector<int>& values, std::vector<int>& scratch, int radius) {
    const int count = int(values.size());
    const int span = 2 * radius + 1;
    int sum = 0;
    auto at = [&](int i) { return (i < 0 || i >= count) ? 0 : values[size_t(i)]; };
    // Primes the sum with positions -radius-1 to radius-1, so the first step, which adds radius
    // and drops -radius-1, leaves exactly -radius to radius.
    for (int i = -radius - 1; i < radius; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        sum += at(i + radius) - at(i - radius - 1);
        scratch[size_t(i)] = sum / span;
    }
    values.swap(scratch);
}

// Black at kShadowOpacity under a canvas of `canvasSize`, blurred, with a
// margin of the blur radius on every side.
QImage blurredShadow(QSize canvasSize) {
    const int margin = WhiteboardStage::kShadowBlur;
    const int width = canvasSize.width() + 2 * margin;
    const int height = canvasSize.height() + 2 * margin;
    std::vector<int> alpha(size_t(width) * size_t(height), 0);
    // With an opacity of 0.18 this is lround(45.9) = 46.
    const int opaque = int(std::lround(255 * WhiteboardStage::kShadowOpacity));
    for (int y = margin; y < margin + canvasSize.height(); ++y)
        std::fill_n(alpha.begin() + ptrdiff_t(y) * width + margin, canvasSize.width(), opaque);

    // A blur of 10 gives radius 3, and three passes spread an edge by 3 × 3 = 9 pixels, which
    // stays inside the 10-pixel margin, so nothing is cut off at the image border.
    const int radius = std::max(1, WhiteboardStage::kShadowBlur / 3);
    std::vector<int> line;
    std::vector<int> scratch;
    for (int pass = 0; pass < kShadowBoxPasses; ++pass) {
        line.resize(size_t(width));
        scratch.resize(size_t(width));
        for (int y = 0; y < height; ++y) {
            std::copy_n(alpha.begin() + ptrdiff_t(y) * width, width, line.begin());
            boxBlurLine(line, scratch, radius);
            std::copy_n(line.begin(), width, alpha.begin() + ptrdiff_t(y) * width);
        }
        line.resize(size_t(height));
        scratch.resize(size_t(height));
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y)
                line[size_t(y)] = alpha[size_t(y) * size_t(width) + size_t(x)];
            boxBlurLine(line, scratch, radius);
            for (int y = 0; y < height; ++y)
                alpha[size_t(y) * size_t(width) + size_t(x)] = line[size_t(y)];
        }
    }

    // The colour channels are 0, so a premultiplied pixel is correct with the alpha alone.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgba(0, 0, 0, alpha[size_t(y) * size_t(width) + size_t(x)]);
    }
    return image;
}

}  // namespace

WhiteboardStage::WhiteboardStage(WhiteboardModel& model, AssetLibrary& library,
                                 std::function<void(const QRectF&)> onCanvasFrameChange,
                                 WhiteboardUndoBadgeFactory makeUndoBadge, QWidget* parent)
    : QWidget(parent), m_model(model), m_onCanvasFrameChange(std::move(onCanvasFrameChange)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("whiteboardCanvas"));
    m_contentView = new WhiteboardContentView(m_container);
    m_interactionView = new WhiteboardInteractionView(model, library, 1, m_container);
    m_interactionView->setAccessibleName(tr("Whiteboard"));
    // Without a factory, or when the factory returns null, there is no badge and refreshBadge does
    // nothing; otherwise the badge stays hidden until refreshBadge shows it.
    if (makeUndoBadge) {
        m_badge = makeUndoBadge(m_container);
        if (m_badge)
            m_badge->widget()->hide();
    }

    for (auto signal : {&WhiteboardModel::documentChanged, &WhiteboardModel::activeStrokeChanged,
                        &WhiteboardModel::draftItemChanged, &WhiteboardModel::pointerChanged})
        connect(&model, signal, this, &WhiteboardStage::refreshContent);
    // The canvas size lies in the document.
    connect(&model, &WhiteboardModel::documentChanged, this, &WhiteboardStage::layoutBoard);
    for (auto signal : {&WhiteboardModel::pointerChanged, &WhiteboardModel::undoHoldProgressChanged,
                        &WhiteboardModel::isUndoFlashVisibleChanged})
        connect(&model, signal, this, &WhiteboardStage::refreshBadge);
    // Takes the model's current state and fits the board once, because the signals only report
    // later changes.
    refreshContent();
    layoutBoard();
}

WhiteboardStage::~WhiteboardStage() = default;

double WhiteboardStage::scale() const {
    const double canvasWidth = m_model.document().canvasSize.width();
    // A canvas 1920 units wide fitted 960 points wide gives 0.5; a canvas with no width gives 0.
    return canvasWidth > 0 ? m_canvasRect.width() / canvasWidth : 0;
}

QWidget* WhiteboardStage::undoBadge() const { return m_badge ? m_badge->widget() : nullptr; }

QColor WhiteboardStage::underPageColor(const QColor& background) {
    const QColor rgb = background.toRgb();
    return QColor::fromRgbF(rgb.redF() * 0.85f, rgb.greenF() * 0.85f, rgb.blueF() * 0.85f, rgb.alphaF());
}

void WhiteboardStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), underPageColor(RendivoPalette::background(this)));
    if (m_canvasRect.isEmpty())
        return;
    const QSize canvasSize = m_canvasRect.size().toSize();
    // The image is the canvas plus the blur margin on each side, so stepping back by that margin
    // centres it on the canvas before the downward offset is applied.
    painter.drawImage(m_canvasRect.topLeft() + QPointF(-kShadowBlur, -kShadowBlur + kShadowOffsetY),
                      shadowFor(canvasSize));
}

const QImage& WhiteboardStage::shadowFor(QSize canvasSize) {
    // Blurred once per size: a drop-shadow effect on the container would
    // draw the whole board again through an offscreen image at every stroke.
    if (canvasSize != m_shadowSize) {
        m_shadow = blurredShadow(canvasSize);
        m_shadowSize = canvasSize;
    }
    return m_shadow;
}

void WhiteboardStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutBoard();
}

void WhiteboardStage::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A move changes where the canvas lies in the window but not its fit, so only the report is
    // redone.
    reportCanvas();
}

void WhiteboardStage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reportCanvas();
}

void WhiteboardStage::layoutBoard() {
    const QRectF fitted = fitCanvas(m_model.document().canvasSize, QSizeF(size()));
    // Repaints only when the fit changed, because only then does the shadow move.
    if (fitted != m_canvasRect) {
        m_canvasRect = fitted;
        update();
    }
    // Both views fill the container from its origin, so their coordinates are canvas units times
    // scale().
    const QRect board = m_canvasRect.toRect();
    m_container->setGeometry(board);
    m_contentView->setGeometry(QRect(QPoint(), board.size()));
    m_interactionView->setGeometry(QRect(QPoint(), board.size()));
    m_interactionView->setScale(scale());
    refreshBadge();
    reportCanvas();
}

void WhiteboardStage::reportCanvas() {
    // Nothing is reported or remembered while hidden; showEvent calls this again once the stage is
    // shown.
    if (!isVisible())
        return;
    const QRectF inWindow = m_canvasRect.translated(QPointF(mapTo(window(), QPoint(0, 0))));
    if (m_reported && *m_reported == inWindow)
        return;
    m_reported = inWindow;
    if (m_onCanvasFrameChange)
        m_onCanvasFrameChange(inWindow);
}

void WhiteboardStage::refreshContent() {
    m_contentView->update(m_model.document(), m_model.activeStroke(), m_model.draftItem(), m_model.pointer());
}

void WhiteboardStage::refreshBadge() {
    if (!m_badge)
        return;
    QWidget* badge = m_badge->widget();
    const std::optional<WhiteboardPointer>& pointer = m_model.pointer();
    // A progress holding any value, even 0, counts as active; without a pointer the badge hides
    // whatever the undo state is.
    const bool shown = pointer && (m_model.undoHoldProgress() || m_model.isUndoFlashVisible());
    m_badge->setProgress(m_model.undoHoldProgress());
    m_badge->setFlashing(m_model.isUndoFlashVisible());
    if (!shown) {
        badge->hide();
        return;
    }
    if (badge->sizeHint().isValid())
        badge->resize(badge->sizeHint());
    // Centres the badge on the pointer in container coordinates: a point at (400, 300) with scale
    // 0.5 and a 40 × 40 badge puts the badge's corner at (180, 130).
    const QPointF centre = pointer->point * scale();
    badge->move((centre - QPointF(badge->width(), badge->height()) / 2).toPoint());
    // Keeps it above the gesture view, which shares the container.
    badge->raise();
    badge->show();
}

}  // namespace rendivo

#include "moc_WhiteboardStage.cpp"
