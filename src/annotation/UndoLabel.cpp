/*
 * Lays out and draws the undo label. undoLabelRect measures the text in the fixed font, and
 * drawUndoLabel paints a black shadow image under the box, then the white text over it. The shadow
 * is built anew on each call at the painter device's pixel ratio: the text is rendered as a
 * coverage mask, its alpha copied into a float buffer, blurred with GaussianBlur, and written back
 * as black at the scaled alpha.
 */
#include "annotation/UndoLabel.h"

#include "render/GaussianBlur.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rendivo {

namespace {

constexpr double kShadowBlurRadius = 3;
// The overlay sprites turn a blur radius into half of it as the sigma; the
// shadow reaches about three sigmas beyond the text.
constexpr double kShadowSigma = kShadowBlurRadius / 2;
// With a sigma of 1.5, three sigmas are 4.5 units, which fits inside this 5-unit margin, so the
// blur is not cut off at the image edge.
constexpr int kShadowMargin = 5;

QFont undoLabelFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The text's coverage blurred into a black shadow image of `scale` device
// pixels per unit, at `opacity`, covering `box` grown by the margin.
QImage undoLabelShadow(const QString& text, const QFont& font, const QRectF& box, qreal scale, double opacity) {
    const QRectF area = box.adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
    // Sizes are in device pixels and at least 1. For example, a 40×13 box at scale 2 grows to
    // 50×23, giving a 100×46 image.
    const int width = std::max(1, int(std::ceil(area.width() * scale)));
    const int height = std::max(1, int(std::ceil(area.height() * scale)));
    QImage coverage(width, height, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        p.setFont(font);
        p.setPen(Qt::white);
        // The baseline sits at ascent below the margin, matching where drawUndoLabel puts the text
        // inside box.
        p.drawText(QPointF(kShadowMargin, kShadowMargin + QFontMetricsF(font).ascent()), text);
    }
    // The buffer holds four floats per pixel, and only the fourth, the coverage, is filled; the
    // other three stay 0.
    std::vector<float> pixels(size_t(width) * size_t(height) * 4, 0.0f);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        for (int x = 0; x < width; ++x)
            pixels[(size_t(y) * width + x) * 4 + 3] = float(qAlpha(line[x])) / 255.0f;
    }
    GaussianBlur blur;
    // Sigma is given in device pixels, so at scale 2 it is 3.
    blur.blur(pixels, width, height, kShadowSigma * scale);
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double a = std::clamp(double(pixels[(size_t(y) * width + x) * 4 + 3]) * opacity, 0.0, 1.0);
            // Black has zero colour channels, so this is a valid premultiplied pixel at any alpha.
            line[x] = qRgba(0, 0, 0, int(std::lround(a * 255)));
        }
    }
    // The device pixel ratio makes drawImage place the image at its logical size.
    shadow.setDevicePixelRatio(scale);
    return shadow;
}

}  // namespace

QRectF undoLabelRect(const QString& text, QPointF point) {
    const QFontMetricsF metrics(undoLabelFont());
    const qreal width = metrics.horizontalAdvance(text);
    // The box is as wide as the text's advance and one font line high, with its top at point.y.
    return {point.x() - width / 2, point.y(), width, metrics.height()};
}

void drawUndoLabel(QPainter& painter, const QString& text, double alpha, QPointF point) {
    if (!(alpha > 0) || text.isEmpty())  // also NaN
        return;
    alpha = std::min(alpha, 1.0);
    const QFont font = undoLabelFont();
    const QRectF box = undoLabelRect(text, point);
    // A painter without a device draws the shadow at scale 1.
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage shadow = undoLabelShadow(text, font, box, scale, 0.6 * alpha);
    painter.save();
    // The shadow image starts one margin above and to the left of the box, so its text lines up
    // with the text drawn below.
    painter.drawImage(box.topLeft() - QPointF(kShadowMargin, kShadowMargin), shadow);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1, 1, 1, float(alpha)));
    painter.drawText(QPointF(box.left(), box.top() + QFontMetricsF(font).ascent()), text);
    painter.restore();
}

}  // namespace rendivo
