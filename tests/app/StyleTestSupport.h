/*
 * Provides fixed light and dark palettes and helpers that check a widget's pixels. A test renders
 * the widget with drawnOver onto an image already filled with an opaque background, computes a
 * translucent colour's expected pixel with over, and compares them with sameColour, printing both
 * through describe on failure.
 */
#pragma once

// Palettes and pixel checks for the tests of the visual style.

#include "app/RendivoPalette.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <cmath>
#include <string>

namespace rendivo::test {

using Name = RendivoPalette::Name;

inline QPalette lightPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::ButtonText, Qt::black);
    return p;
}

inline QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, Qt::white);
    return p;
}

// `fg` drawn over the opaque `bg`.
inline QColor over(const QColor& fg, const QColor& bg) {
    const double a = fg.alphaF();
    // Linear blend per channel: red 1.0 at alpha 0.5 over red 0.0 gives 0.5; the result has full
    // alpha.
    auto mix = [a](double f, double b) { return f * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(fg.redF(), bg.redF())), float(mix(fg.greenF(), bg.greenF())),
                            float(mix(fg.blueF(), bg.blueF())));
}

// Whether each channel differs by at most `tolerance` of 255.
inline bool sameColour(const QColor& a, const QColor& b, int tolerance = 3) {
    // Alpha is compared too, so a translucent pixel never matches an opaque expectation; the
    // default tolerance lets 128 match 131 but not 132.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline std::string describe(const QColor& c) { return c.name(QColor::HexArgb).toStdString(); }

// The widget as drawn over an opaque `background`.
inline QImage drawnOver(QWidget& widget, const QColor& background) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    // Without DrawWindowBackground the widget's own window background does not cover the fill.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace rendivo::test
