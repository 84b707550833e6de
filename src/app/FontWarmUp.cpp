#include "app/FontWarmUp.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace rendivo {

void warmUpFonts() {
    QFontDatabase::families();
    // A line of text in the application's font: its family's fallbacks and
    // the text shaper are made for every thread.
    QFontMetricsF(QGuiApplication::font()).horizontalAdvance(QStringLiteral("Rendivo"));
}

}  // namespace rendivo
