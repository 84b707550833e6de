/*
 * Builds the prompt column inside a scroll catcher and lays a mouse-transparent overlay on top
 * that paints the reading-line marker and the progress capsule. The overlay draws from the area's
 * readingLineRect, readingLineOpacity and progressRect, so what is drawn and what those methods
 * report come from the same geometry. Model signals schedule repaints, a progress change
 * repainting only the strip, and resizeEvent keeps both children filling the area with the overlay
 * on top.
 */
#include "teleprompter/PromptAreaView.h"

#include "app/RendivoPalette.h"
#include "teleprompter/PromptContentView.h"
#include "teleprompter/ScrollCatchingView.h"
#include "teleprompter/TeleprompterModel.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace rendivo {

namespace {

constexpr double kMarkerHeight = 1.5;
constexpr qreal kPresenterMarkerOpacity = 0.35;
constexpr qreal kMarkerOpacity = 0.22;
constexpr double kStripHeight = 2;
constexpr double kStripInsetX = 10;
constexpr double kStripInsetBottom = 6;
constexpr qreal kProgressOpacity = 0.55;

// The marker and the progress capsule, over the column.
class PromptOverlay : public QWidget {
public:
    PromptOverlay(const PromptAreaView& area, QWidget* parent) : QWidget(parent), m_area(area) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a system background, only the painted marker and strip cover the column below.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF marker = m_area.readingLineRect();
        const QColor accent = RendivoPalette::accent(this);
        // The marker fades from transparent at both edges to its full opacity in the middle.
        QLinearGradient gradient(marker.topLeft(), marker.topRight());
        gradient.setColorAt(0, RendivoPalette::withOpacity(accent, 0));
        gradient.setColorAt(0.5, RendivoPalette::withOpacity(accent, m_area.readingLineOpacity()));
        gradient.setColorAt(1, RendivoPalette::withOpacity(accent, 0));
        painter.fillRect(marker, gradient);

        const QRectF progress = m_area.progressRect();
        // With no progress, no capsule is drawn.
        if (progress.isEmpty())
            return;
        painter.setPen(Qt::NoPen);
        painter.setBrush(RendivoPalette::withOpacity(accent, kProgressOpacity));
        painter.drawRoundedRect(progress, kStripHeight / 2, kStripHeight / 2);
    }

private:
    const PromptAreaView& m_area;
};

}  // namespace

PromptAreaView::PromptAreaView(TeleprompterModel& model, std::function<void()> onWheel, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("promptArea"));
    m_content = new PromptContentView(model, nullptr);
    m_catcher = new ScrollCatchingView(m_content, this);
    // The wheel amount reaches the model first, then the optional onWheel callback, which may be
    // empty.
    m_catcher->setOnScroll([this, onWheel = std::move(onWheel)](double amount) {
        m_model.scroll(amount);
        if (onWheel)
            onWheel();
    });
    m_overlay = new PromptOverlay(*this, this);
    connect(&m_model, &TeleprompterModel::progressChanged, m_overlay, [this] {
        // Only the strip changes.
        const QRectF strip(kStripInsetX, height() - kStripInsetBottom - kStripHeight, width() - 2 * kStripInsetX,
                           kStripHeight);
        // The strip is widened by a pixel on every side so antialiased edge pixels are repainted
        // too.
        m_overlay->update(strip.toAlignedRect().adjusted(-1, -1, 1, 1));
    });
    // A script change can switch presenter view, and with it the marker's opacity, so the whole
    // overlay repaints.
    connect(&m_model, &TeleprompterModel::scriptChanged, m_overlay, qOverload<>(&QWidget::update));
}

void PromptAreaView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_catcher->setGeometry(rect());
    m_overlay->setGeometry(rect());
    // Raising keeps the overlay above the catcher, which is also sized here.
    m_overlay->raise();
}

QRectF PromptAreaView::readingLineRect() const {
    // The band's top sits at kReadingLineFactor times the height and spans the full width.
    return {0, TeleprompterModel::kReadingLineFactor * height(), double(width()), kMarkerHeight};
}

qreal PromptAreaView::readingLineOpacity() const {
    return m_model.script().presenterView ? kPresenterMarkerOpacity : kMarkerOpacity;
}

QRectF PromptAreaView::progressRect() const {
    // Clamped so that an area narrower than both insets gives a zero-width strip.
    const double stripWidth = std::max(width() - 2 * kStripInsetX, 0.0);
    const double fraction = m_model.progress();
    // NaN, infinite or non-positive progress draws nothing; e.g. a width of 300 gives a strip of
    // 280, and progress 0.25 gives a capsule 70 wide starting at x 10.
    const double capsule = std::isfinite(fraction) && fraction > 0 ? fraction * stripWidth : 0;
    if (capsule <= 0)
        return {};
    return {kStripInsetX, height() - kStripInsetBottom - kStripHeight, capsule, kStripHeight};
}

}  // namespace rendivo

#include "moc_PromptAreaView.cpp"
