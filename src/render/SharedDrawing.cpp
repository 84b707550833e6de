/*
 * Measures and draws whiteboard text, and builds smoothed stroke paths, through one shared set of
 * rules. Text is laid out with a QTextLayout on a 1×1 image marked 72 dpi, so a font's points
 * equal drawing units. measuredTextSize and drawAttributedText share usableSize,
 * withLineSeparators and layOut, so a frame measured for a text holds the same lines that drawing
 * then puts into it. A size that usableSize rejects gives no measurement and no drawing.
 */
#include "render/SharedDrawing.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace rendivo {

namespace {

// Serves both as the largest accepted text size and as the width and height of the box that
// measuring lays text out in.
constexpr double kLayoutLimit = 4000;

// Sizes the font system handles well; a font larger than the layout box has
// no line that fits it anyway.
bool usableSize(double size) {
    return std::isfinite(size) && size > 0 && size <= kLayoutLimit;
}

// Laid out on a 72 dpi device, wrapped only at `width`; stops before a line
// that would end below `heightLimit`. Returns the width and height the lines
// need.
QSizeF layOut(QTextLayout& layout, double width, double heightLimit) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double textWidth = 0;
    double textHeight = 0;
    layout.beginLayout();
    // Each line gets the full width and sits just below the lines before it. The first line is
    // always counted, even when it alone is taller than heightLimit, because the check only runs
    // once textHeight is above zero.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, textHeight));
        if (textHeight > 0 && textHeight + line.height() > heightLimit)
            break;
        textHeight += line.height();
        // The widest line's natural width is used rather than `width`, so short text measures only
        // as wide as its glyphs.
        textWidth = std::max(textWidth, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(textWidth, textHeight);
}

QImage device72Dpi() {
    // The image only serves as the paint device whose resolution the font metrics follow; nothing
    // is drawn on it.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    useDrawingUnitsForText(device);
    return device;
}

}  // namespace

void useDrawingUnitsForText(QImage& image) {
    image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
}

QColor drawingColor(const WhiteboardColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), 1.0f);
}

QPainterPath smoothedStrokePath(std::span<const QPointF> points) {
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.quadTo(points[i - 1], (points[i - 1] + points[i]) * 0.5);
    path.lineTo(points.back());
    return path;
}

AttributedText whiteboardAttributedText(const QString& string, const QColor& color, double size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // An unusable size leaves the system font's own point size, but the returned AttributedText
    // still keeps the asked size, so measuring and drawing refuse it later.
    if (usableSize(size))
        font.setPointSizeF(size);
    font.setWeight(QFont::Medium);
    font.setHintingPreference(QFont::PreferNoHinting);
    return AttributedText{string, font, color, size};
}

std::optional<QSizeF> measuredTextSize(const AttributedText& text) {
    if (!usableSize(text.size))
        return std::nullopt;
    QImage device = device72Dpi();
    QTextLayout layout(withLineSeparators(text.string), text.font, &device);
    // A natural size of 120.3 × 18.6 becomes 123 × 21 after rounding up and adding 2 to each side.
    const QSizeF suggested = layOut(layout, kLayoutLimit, kLayoutLimit).boundedTo(QSizeF(kLayoutLimit, kLayoutLimit));
    return QSizeF(std::ceil(suggested.width()) + 2, std::ceil(suggested.height()) + 2);
}

void drawAttributedText(QPainter& painter, const AttributedText& text, const QRectF& frame) {
    // Writing !(x > 0) also rejects NaN widths and heights.
    if (!usableSize(text.size) || !(frame.width() > 0) || !(frame.height() > 0))
        return;
    QImage device = device72Dpi();
    QTextLayout layout(withLineSeparators(text.string), text.font, &device);
    // Wraps at the frame's width and stops adding to the measured height once the next line would
    // end below the frame's bottom.
    layOut(layout, frame.width(), frame.height());
    // The pen is set only between save and restore, so the caller's painter state is unchanged
    // afterwards.
    painter.save();
    painter.setPen(text.color);
    layout.draw(&painter, frame.topLeft());
    painter.restore();
}

QString withLineSeparators(QString string) {
    // "\r\n" is replaced first; replacing "\n" and "\r" on their own first would turn it into two
    // separators and an extra empty line.
    string.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    string.replace(u'\n', QChar::LineSeparator);
    string.replace(u'\r', QChar::LineSeparator);
    return string;
}

}  // namespace rendivo
