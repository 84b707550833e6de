#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace rendivo {

// The symbols the screens name (a short dotted name such as "web.camera")
// mapped through one table to the desktop's icon theme (freedesktop icon
// names, asked for in their monochrome "-symbolic" form), with a small SVG
// of our own for each in the resources when the theme has no such icon.
// Symbols are drawn as one-colour shapes tinted with the colour their
// screen gives. GUI thread.
class RendivoSymbols {
public:
    // Every symbol of the table.
    static QStringList knownSymbols();
    // The freedesktop icon name of `symbol`; empty when it is not in the table.
    static QString iconName(const QString& symbol);
    // The resource path of our own SVG of `symbol`; empty when it is not in the table.
    static QString fallbackPath(const QString& symbol);
    // The theme's icon, or our own; a null icon for a symbol not in the table.
    static QIcon icon(const QString& symbol);
    // The symbol as a `side` × `side` (device-independent pixels) shape in
    // `color`, for a screen of `devicePixelRatio`; a transparent pixmap for
    // a symbol not in the table.
    static QPixmap pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio = 1.0);
    // Reads the desktop's icon theme (its index lists hundreds of folders),
    // which Qt does once per process at the first theme lookup: done while
    // another thread works, the first symbol drawn no longer pays for it.
    static void readIconTheme();
};

}  // namespace rendivo
