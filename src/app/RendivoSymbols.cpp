/*
 * Maps dotted symbol names to a freedesktop icon name and a resource SVG stem through one constant
 * table. Every public lookup goes through find, so a name absent from the table yields an empty
 * string, a null icon or a transparent pixmap. Icons prefer the theme's "-symbolic" variant and
 * otherwise take the resource SVG. Pixmaps render either source into a square image and recolour
 * it to one tint. The result is kept in the shared QPixmapCache, keyed by symbol, side, colour and
 * pixel ratio.
 */
#include "app/RendivoSymbols.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <array>
#include <string_view>

namespace rendivo {

namespace {

// One row of the table; several symbols may share an icon name or a stem, e.g. both "pencil" and
// "pencil.and.outline" use "document-edit" and pencil.svg.
struct Entry {
    std::string_view symbol;
    std::string_view iconName;  // freedesktop name, without "-symbolic"
    std::string_view fallback;  // file stem under :/rendivo/symbols
};

// find compares the rows in turn from the front, so row order only sets the order knownSymbols
// answers. If a symbol appeared twice, the first row would win.
constexpr std::array kTable{
    Entry{"arrow.clockwise", "view-refresh", "rotate-clockwise"},
    Entry{"arrow.counterclockwise", "object-rotate-left", "rotate-counterclockwise"},
    Entry{"arrow.down", "go-down", "arrow-down"},
    Entry{"arrow.down.right", "go-down", "arrow-down-right"},
    Entry{"arrow.left", "go-previous", "arrow-left"},
    Entry{"arrow.left.arrow.right", "object-flip-horizontal", "arrows-left-right"},
    Entry{"arrow.left.to.line", "go-first", "trim-end"},
    Entry{"arrow.right", "go-next", "arrow-right"},
    Entry{"arrow.right.to.line", "go-last", "trim-start"},
    Entry{"arrow.triangle.2.circlepath", "view-refresh", "rotate-clockwise"},
    Entry{"arrow.up", "go-up", "arrow-up"},
    Entry{"arrow.up.right", "draw-arrow", "arrow-up-right"},
    Entry{"arrow.uturn.backward", "edit-undo", "undo"},
    Entry{"backward.end.fill", "media-skip-backward", "skip-backward"},
    Entry{"backward.frame.fill", "media-skip-backward", "frame-backward"},
    Entry{"bolt.fill", "weather-storm", "bolt"},
    Entry{"bookmark", "bookmark-new", "bookmark"},
    Entry{"bookmark.fill", "bookmark-new", "bookmark-fill"},
    Entry{"captions.bubble", "media-view-subtitles", "captions-bubble"},
    Entry{"checkmark", "object-select", "checkmark"},
    Entry{"checkmark.circle.fill", "emblem-ok", "check-circle"},
    Entry{"chevron.compact.left", "go-previous", "chevron-compact-left"},
    Entry{"chevron.compact.right", "go-next", "chevron-compact-right"},
    Entry{"chevron.down", "go-down", "chevron-down"},
    Entry{"chevron.left", "go-previous", "chevron-left"},
    Entry{"chevron.left.2", "go-first", "chevron-left-double"},
    Entry{"chevron.right", "go-next", "chevron-right"},
    Entry{"chevron.right.2", "go-last", "chevron-right-double"},
    Entry{"chevron.up", "go-up", "chevron-up"},
    Entry{"circle", "draw-ellipse", "circle"},
    Entry{"circle.fill", "media-record", "circle-fill"},
    Entry{"circle.lefthalf.filled", "contrast", "circle-half"},
    Entry{"clock", "document-open-recent", "clock"},
    Entry{"cursorarrow", "input-mouse", "pointer"},
    Entry{"cursorarrow.click", "input-mouse", "pointer-click"},
    Entry{"cursorarrow.rays", "input-mouse", "pointer-rays"},
    Entry{"display", "video-display", "display"},
    Entry{"dot.circle", "radio-checked", "dot-circle"},
    Entry{"ellipsis", "view-more", "ellipsis"},
    Entry{"ellipsis.circle", "view-more", "ellipsis-circle"},
    Entry{"eraser", "draw-eraser", "eraser"},
    Entry{"exclamationmark.triangle", "dialog-warning", "warning"},
    Entry{"exclamationmark.triangle.fill", "dialog-warning", "warning"},
    Entry{"flag", "flag", "flag"},
    Entry{"folder", "folder", "folder"},
    Entry{"forward.frame.fill", "media-skip-forward", "frame-forward"},
    Entry{"gearshape", "preferences-system", "gear"},
    Entry{"hand.point.up.left", "input-touchpad", "hand"},
    Entry{"hand.point.up.left.fill", "input-touchpad", "hand"},
    Entry{"highlighter", "draw-highlight", "highlighter"},
    Entry{"keyboard", "input-keyboard", "keyboard"},
    Entry{"keyboard.badge.ellipsis", "input-keyboard", "keyboard-ellipsis"},
    Entry{"lineweight", "format-stroke-width", "lineweight"},
    Entry{"macwindow", "window-new", "window"},
    Entry{"magnifyingglass", "edit-find", "magnifier"},
    Entry{"mic", "audio-input-microphone", "microphone"},
    Entry{"minus", "list-remove", "minus"},
    Entry{"minus.circle", "list-remove", "minus-circle"},
    Entry{"pause.circle", "media-playback-pause", "pause-circle"},
    Entry{"pause.fill", "media-playback-pause", "pause"},
    Entry{"pencil", "document-edit", "pencil"},
    Entry{"pencil.and.outline", "document-edit", "pencil"},
    Entry{"pencil.tip", "draw-freehand", "pencil-tip"},
    Entry{"pencil.tip.crop.circle.fill", "document-edit", "pencil"},
    Entry{"person.crop.circle", "avatar-default", "person-circle"},
    Entry{"person.crop.rectangle", "avatar-default", "person-rectangle"},
    Entry{"photo.on.rectangle", "image-x-generic", "photo"},
    Entry{"photo.on.rectangle.angled", "image-x-generic", "photo"},
    Entry{"play.fill", "media-playback-start", "play"},
    Entry{"plus", "list-add", "plus"},
    Entry{"plus.magnifyingglass", "zoom-in", "zoom-in"},
    Entry{"questionmark.circle", "dialog-question", "question-circle"},
    Entry{"questionmark.folder", "folder", "folder"},
    Entry{"record.circle", "media-record", "record"},
    Entry{"record.circle.fill", "media-record", "record"},
    Entry{"rectangle", "draw-rectangle", "rectangle"},
    Entry{"rectangle.2.swap", "view-dual", "swap"},
    Entry{"rectangle.3.group", "view-grid", "rectangles-group"},
    Entry{"rectangle.dashed.badge.record", "media-record", "screen-record"},
    Entry{"rectangle.on.rectangle", "edit-copy", "copy"},
    Entry{"shield.lefthalf.filled", "security-medium", "shield-half"},
    Entry{"sidebar.trailing", "sidebar-show-right", "sidebar-right"},
    Entry{"slider.horizontal.3", "preferences-other", "sliders"},
    Entry{"sparkles", "starred", "sparkles"},
    Entry{"square.and.arrow.up", "document-send", "share"},
    Entry{"square.grid.2x2", "view-grid", "grid"},
    Entry{"star.fill", "starred", "star"},
    Entry{"stop.fill", "media-playback-stop", "stop"},
    Entry{"text.viewfinder", "insert-text", "text-frame"},
    Entry{"textformat", "draw-text", "textformat"},
    Entry{"trash", "user-trash", "trash"},
    Entry{"wand.and.stars", "tools-wizard", "wand-stars"},
    Entry{"waveform", "audio-x-generic", "waveform"},
    Entry{"waveform.badge.magnifyingglass", "audio-x-generic", "waveform-magnifier"},
    Entry{"waveform.badge.mic", "audio-input-microphone", "microphone"},
    Entry{"web.camera", "camera-web", "camera"},
    Entry{"web.camera.fill", "camera-web", "camera"},
    Entry{"xmark", "window-close", "xmark"},
    Entry{"xmark.circle.fill", "dialog-error", "x-circle"},
    Entry{"xmark.octagon.fill", "dialog-error", "octagon-x"},
};

// The QString is encoded to UTF-8 once and compared byte for byte with each row. "Web.Camera" or a
// name with a trailing space therefore matches nothing and gives nullptr.
const Entry* find(const QString& symbol) {
    const QByteArray key = symbol.toUtf8();
    for (const Entry& e : kTable)
        if (e.symbol == std::string_view(key.constData(), size_t(key.size())))
            return &e;
    return nullptr;
}

// Passes the view's size explicitly, so the conversion does not depend on a terminating null.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

// Every row's symbol in table order.
QStringList RendivoSymbols::knownSymbols() {
    QStringList symbols;
    for (const Entry& e : kTable)
        symbols << text(e.symbol);
    return symbols;
}

QString RendivoSymbols::iconName(const QString& symbol) {
    const Entry* e = find(symbol);
    return e ? text(e->iconName) : QString();
}

QString RendivoSymbols::fallbackPath(const QString& symbol) {
    const Entry* e = find(symbol);
    // "trash" gives ":/rendivo/symbols/trash.svg"; the path is built from the table alone, without
    // checking the resource.
    return e ? QStringLiteral(":/rendivo/symbols/%1.svg").arg(text(e->fallback)) : QString();
}

QIcon RendivoSymbols::icon(const QString& symbol) {
    const Entry* e = find(symbol);
    if (!e)
        return {};
    // A theme without the symbolic icon falls back, name part by name part,
    // to its coloured one, which the tint turns into a shape as well.
    const QString themed = text(e->iconName) + QStringLiteral("-symbolic");
    // The theme is asked only for the "-symbolic" name; if that lookup fails, the theme is skipped
    // for our own SVG.
    if (QIcon::hasThemeIcon(themed))
        return QIcon::fromTheme(themed);
    return QIcon(fallbackPath(symbol));
}

void RendivoSymbols::readIconTheme() {
    // The answer is dropped on purpose: the lookup itself makes Qt read the theme index, which is
    // all this call is for.
    QIcon::hasThemeIcon(text(kTable.front().iconName) + QStringLiteral("-symbolic"));
}

QPixmap RendivoSymbols::pixmap(const QString& symbol, int side, const QColor& color, qreal devicePixelRatio) {
    // Screens ask for their symbols at every paint, some sixty times a
    // second while something under them moves; drawing one means looking up
    // the theme and parsing an SVG.
    const QString key = QStringLiteral("rendivo.symbol:%1:%2:%3:%4")
                            .arg(symbol)
                            .arg(side)
                            .arg(quint64(color.rgba64()), 0, 16)
                            .arg(devicePixelRatio);
    QPixmap cached;
    // A hit returns at once. A miss draws the pixmap, inserts it and returns it; QPixmapCache may
    // later evict it under its size limit.
    if (QPixmapCache::find(key, &cached))
        return cached;
    // Physical side of the square: side 16 at ratio 1.5 gives 24 pixels. The max keeps at least
    // one pixel for a zero or negative side.
    const int pixels = std::max(1, qRound(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent, so an unknown symbol, which skips the drawing below, still yields a
    // transparent square that is cached.
    image.fill(Qt::transparent);
    const Entry* e = find(symbol);
    if (e) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString themed = text(e->iconName) + QStringLiteral("-symbolic");
        if (QIcon::hasThemeIcon(themed)) {
            // QIcon::paint scales the themed icon into the whole image rectangle.
            QIcon::fromTheme(themed).paint(&painter, image.rect());
        } else {
            // Each miss without a themed icon parses the SVG again; only the finished pixmap is
            // cached.
            QSvgRenderer renderer(fallbackPath(symbol));
            renderer.render(&painter, QRectF(image.rect()));
        }
        // SourceIn keeps each drawn pixel's alpha and replaces its colour with `color`, turning a
        // coloured icon into a one-colour shape. A translucent `color` multiplies into that alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    // With the ratio set, a 24-pixel image is drawn at 16 logical pixels on a 1.5 screen.
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

}  // namespace rendivo
