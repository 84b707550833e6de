/*
 * Renders one frame of the edited movie: the zoom window for the frame's time, the screen fitted
 * onto the output with its background, then the layers above it in a fixed order. render works on
 * 32-bit QImages, painting through the kept m_working copy when the destination has another
 * format. renderPlanar writes a YUV 4:2:0 destination directly: it copies or resamples the screen
 * into the planes, then blends on top the layers drawn into the kept m_overlay. Buffers kept
 * between frames (m_working, m_overlay with m_overlayDrawn, m_annotationContext with
 * m_annotationArea) are rebuilt only on a size change and otherwise cleared just where the last
 * frame drew. tint, applyOpacity and renderAnnotations build pictures for drawing, the last on a
 * canvas it keeps.
 */
#include "render/FrameRenderer.h"

#include "model/CenteredFit.h"
#include "render/PointerDrawing.h"
#include "render/RenderPlan.h"
#include "render/SharedDrawing.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace rendivo {

namespace {

// Below this factor the screen may not cover the output and lies over black.
constexpr double kOverBlackBelow = 0.999;

// These are the formats whose pixels are one 4-byte QRgb each, so scan lines can be read and
// written as QRgb arrays.
bool thirtyTwoBit(QImage::Format format) {
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32
        || format == QImage::Format_ARGB32;
}

// The pixels whose centres every part of `rect` covers.
QRect coveredPixels(const QRectF& rect) {
    // Gives the pixels lying wholly inside the rect: a left of 10.3 and a right of 20.7 give
    // columns 11 through 19.
    const int left = static_cast<int>(std::ceil(rect.left()));
    const int top = static_cast<int>(std::ceil(rect.top()));
    const int right = static_cast<int>(std::floor(rect.right()));
    const int bottom = static_cast<int>(std::floor(rect.bottom()));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Paints every pixel of `target` outside `covered`.
void fillOutside(QImage& target, const QRect& covered, const QColor& color) {
    const QRect inside = covered.intersected(target.rect());
    // When the covered area misses the image entirely, every pixel is outside.
    if (inside.isEmpty()) {
        target.fill(color);
        return;
    }
    QPainter painter(&target);
    // Source mode makes a transparent colour replace pixels instead of blending over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int width = target.width();
    // Full-width bands above and below the covered rows come first, then the parts left and right
    // of it within those rows, so no pixel is painted twice.
    painter.fillRect(QRect(0, 0, width, inside.top()), color);
    painter.fillRect(QRect(0, inside.bottom() + 1, width, target.height() - inside.bottom() - 1), color);
    painter.fillRect(QRect(0, inside.top(), inside.left(), inside.height()), color);
    painter.fillRect(QRect(inside.right() + 1, inside.top(), width - inside.right() - 1, inside.height()), color);
}

// Shrinks the visible part of `screen`, placed at `screenRect` in the
// output, with area filtering and draws it.
void drawShrunk(QPainter& painter, const QImage& screen, const QRectF& screenRect, const QRectF& output) {
    const QRectF visible = screenRect.intersected(output);
    if (visible.isEmpty())
        return;
    // sx and sy are output pixels per screen pixel. The view made below reads 4 bytes per pixel,
    // so `screen` must be 32-bit, as drawScreen ensures.
    const double sx = screenRect.width() / screen.width();
    const double sy = screenRect.height() / screen.height();
    // The visible part in screen pixels, widened by toAlignedRect to whole pixels and clipped to
    // the image.
    const QRect source = QRectF((visible.left() - screenRect.left()) / sx, (visible.top() - screenRect.top()) / sy,
                                visible.width() / sx, visible.height() / sy)
                             .toAlignedRect()
                             .intersected(screen.rect());
    if (source.isEmpty())
        return;
    // The destination corners are rounded from the edges of those whole source pixels, so the
    // drawn part lands where they fall in screenRect; the size is at least 1 by 1.
    const QPoint topLeft(static_cast<int>(std::lround(screenRect.left() + source.left() * sx)),
                         static_cast<int>(std::lround(screenRect.top() + source.top() * sy)));
    const QPoint bottomRight(static_cast<int>(std::lround(screenRect.left() + (source.right() + 1) * sx)),
                             static_cast<int>(std::lround(screenRect.top() + (source.bottom() + 1) * sy)));
    const QSize size(std::max(1, bottomRight.x() - topLeft.x()), std::max(1, bottomRight.y() - topLeft.y()));
    // A view of the visible rows, not a copy.
    const QImage part(screen.constScanLine(source.top()) + source.left() * 4, source.width(), source.height(),
                      screen.bytesPerLine(), screen.format());
    painter.drawImage(topLeft, part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// The colour of the bars beside a screen narrower than the output.
QColor darkBackground() { return QColor::fromRgbF(0.07f, 0.07f, 0.08f); }

// The zoom window of the frame at `zoomTime` on a `width` × `height` output.
FrameGeometry zoomGeometry(const RenderPlan& plan, double zoomTime, int width, int height) {
    FrameGeometry geometry;
    geometry.width = width;
    geometry.height = height;
    // With scale 2 and centre (0.9, 0.5), zw is 0.5, x0 = min(0.5, 0.65) = 0.5 and y0 = 0.25: the
    // window is pushed back inside the unit square rather than centred off its edge.
    const ZoomTimeline::Value zoom = plan.zoom.value(zoomTime);
    // A scale below 1 (or not a number) shows the whole picture.
    geometry.zw = 1 / (zoom.scale >= 1 ? zoom.scale : 1.0);
    geometry.x0 = std::min(1 - geometry.zw, std::max(0.0, zoom.center.x - geometry.zw / 2));
    geometry.y0 = std::min(1 - geometry.zw, std::max(0.0, zoom.center.y - geometry.zw / 2));
    return geometry;
}

// Where a `screen` picture lies on the output of `geometry`, zoom included.
struct ScreenLayout {
    QRectF contentBox;  // the unzoomed screen, fractions of the output
    bool fills = false;
    // The canvas is in the screen's own pixels with the output's aspect
    // ratio; the screen lies centred on it.
    double cw = 0;
    double ch = 0;
    // The zoom window on the canvas, in QImage coordinates (its vertical
    // placement is symmetric, so the top-left origin changes nothing).
    QRectF crop;
    double sx = 1;  // output pixels per screen pixel
    double sy = 1;
    QRectF screenRect;  // the whole screen, output pixels
    // A shrunk screen that fills the output lies over black.
    bool overBlack = false;
};
// Given a fit of 1728 × 1080 at x 96 for a 1440 × 900 screen on 1920 × 1080, contentBox is (0.05,
// 0, 0.9, 1) and fills is false. The canvas is then 1600 × 900, so an 80-pixel margin on each side
// of the screen becomes the bars.
ScreenLayout screenLayout(QSizeF screen, const FrameGeometry& geometry) {
    ScreenLayout layout;
    const double W = geometry.width;
    const double H = geometry.height;
    const double sw = screen.width();
    const double sh = screen.height();
    const QRectF fit = aspectFitRect(QSizeF(sw, sh), QSizeF(W, H));
    layout.contentBox = QRectF(fit.x() / W, fit.y() / H, fit.width() / W, fit.height() / H);
    // The fit counts as filling when each side is within one pixel of the output.
    layout.fills = std::abs(fit.width() - W) < 1 && std::abs(fit.height() - H) < 1;
    layout.cw = sw;
    layout.ch = sh;
    if (!layout.fills) {
        layout.cw = fit.width() > 0 ? sw / (fit.width() / W) : sw;
        layout.ch = fit.height() > 0 ? sh / (fit.height() / H) : sh;
    }
    layout.crop = QRectF(geometry.x0 * layout.cw, geometry.y0 * layout.ch, geometry.zw * layout.cw,
                         geometry.zw * layout.ch);
    // Continuing at zw 1, crop is 1600 × 900, sx and sy are 1.2, and screenRect starts at (80 − 0)
    // × 1.2 = 96, where the fit put it.
    layout.sx = W / layout.crop.width();
    layout.sy = H / layout.crop.height();
    layout.screenRect = QRectF(((layout.cw - sw) / 2 - layout.crop.x()) * layout.sx,
                               ((layout.ch - sh) / 2 - layout.crop.y()) * layout.sy, sw * layout.sx, sh * layout.sy);
    // Only a filling screen drawn smaller than the output, by more than the 0.999 margin, lies
    // over black.
    layout.overBlack = layout.fills && (layout.sx < kOverBlackBelow || layout.sy < kOverBlackBelow);
    return layout;
}

// Where the whole screen lies at its own size on the output, when it lies
// on whole chroma blocks (a block never holds both screen and bar).
std::optional<QRect> wholeBlockPlace(QSize screenSize, QSize outputSize) {
    FrameGeometry unzoomed;
    unzoomed.width = outputSize.width();
    unzoomed.height = outputSize.height();
    const ScreenLayout layout = screenLayout(QSizeF(screenSize), unzoomed);
    const QPointF corner = layout.screenRect.topLeft();
    // The comparisons are exact: any scaling or a fractional corner rules out a direct copy.
    if (layout.sx != 1 || layout.sy != 1 || corner.x() != std::round(corner.x()) || corner.y() != std::round(corner.y()))
        return std::nullopt;
    const QRect r(corner.toPoint(), screenSize);
    // A span is whole when it starts on an even pixel and has even length, or when it runs to the
    // output's edge. 1079 rows from 0 on a 1079-row output pass; a start at 1 never does.
    const auto whole = [](int start, int length, int total) {
        return start % 2 == 0 && (length % 2 == 0 || start + length == total);
    };
    if (!whole(r.x(), r.width(), outputSize.width()) || !whole(r.y(), r.height(), outputSize.height()))
        return std::nullopt;
    return r;
}

// Sets each pixel of the area to 0, transparent in premultiplied ARGB; the image must be 32-bit.
void clearRows(QImage& image, const QRect& area) {
    const QRect clipped = area.intersected(image.rect());
    if (clipped.isEmpty())
        return;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + clipped.left(), clipped.width(), QRgb(0));
}

// Copies row by row, since source and destination strides differ.
void copyPlane(const std::uint8_t* from, int fromStride, std::uint8_t* to, int toStride, int width, int rows) {
    for (int y = 0; y < rows; ++y)
        std::copy_n(from + static_cast<std::ptrdiff_t>(y) * fromStride, width,
                    to + static_cast<std::ptrdiff_t>(y) * toStride);
}

// NaN counts as fully transparent.
double clampedOpacity(double opacity) {
    return std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
}


}  // namespace

// Built once on first use and shared by every renderer.
const QColor& FrameRenderer::highlightColor() {
    static const QColor color = QColor::fromRgbF(1.0f, 0.84f, 0.25f);
    return color;
}

const QColor& FrameRenderer::clickColor() {
    static const QColor color = QColor::fromRgbF(1.0f, 0.92f, 0.45f);
    return color;
}

QImage FrameRenderer::tint(const QColor& color, double opacity, const QImage& image) {
    const double o = clampedOpacity(opacity);
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A failed conversion returns the null image as it is.
    if (result.isNull())
        return result;
    // The output depends only on the input alpha: one table of 256 pixels.
    std::array<QRgb, 256> byAlpha;
    // Each result pixel is the colour scaled by the input alpha and o, with alpha × o as its
    // alpha: alpha 255, o 0.5 and pure red give (128, 0, 0, 128).
    for (int alpha = 0; alpha < 256; ++alpha) {
        const auto channel = [&](double component) { return static_cast<int>(std::lround(alpha * component * o)); };
        byAlpha[alpha] = qRgba(channel(color.redF()), channel(color.greenF()), channel(color.blueF()), channel(1));
    }
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            line[x] = byAlpha[qAlpha(line[x])];
    }
    return result;
}

QImage FrameRenderer::applyOpacity(double opacity, const QImage& image) {
    const double o = clampedOpacity(opacity);
    // At full opacity the input is returned unconverted, so the result may keep a format other
    // than premultiplied ARGB.
    if (o >= 0.999)
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return result;
    std::array<int, 256> scaled;
    // Pixels are premultiplied, so scaling all four channels by o keeps the colour and lowers only
    // the opacity.
    for (int value = 0; value < 256; ++value)
        scaled[value] = static_cast<int>(std::lround(value * o));
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(scaled[qRed(p)], scaled[qGreen(p)], scaled[qBlue(p)], scaled[qAlpha(p)]);
        }
    }
    return result;
}

std::optional<FrameRenderer::AnnotationPicture> FrameRenderer::renderAnnotations(
    const std::vector<LiveAnnotationItem>& items, std::optional<NormalizedPoint> pointer,
    const std::vector<NormalizedPoint>& trail, const RenderPlan& plan, const LiveAnnotationRenderer::PointMapping& mapping,
    double sourceTime, double scale, double width, double height) {
    // Written so that NaN sizes fail, as do sizes below 1 or above the sprite limit.
    if (!(width >= 1 && height >= 1 && width <= OverlaySprites::kLargestSide && height <= OverlaySprites::kLargestSide))
        return std::nullopt;
    // Fractional sizes are truncated: 1280.9 gives 1280.
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    // A new canvas starts fully transparent with nothing recorded to clear.
    if (m_annotationContext.size() != size) {
        m_annotationContext = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (m_annotationContext.isNull())
            return std::nullopt;
        // Annotation text is sized in output pixels.
        useDrawingUnitsForText(m_annotationContext);
        m_annotationContext.fill(Qt::transparent);
        m_annotationArea = QRect();
    }
    QRectF painted;
    {
        QPainter painter(&m_annotationContext);
        // Only what the last use drew needs clearing; the rest is still transparent.
        if (!m_annotationArea.isEmpty()) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(m_annotationArea, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.save();
        // painted collects the union of the rectangles each draw reports, and that union becomes
        // the area cleared next time.
        for (const LiveAnnotationItem& item : items)
            painted |= LiveAnnotationRenderer::draw(item, mapping, painter,
                                                    LiveAnnotationRenderer::revealFraction(item, sourceTime), scale,
                                                    TextPlaceholder::none);
        painter.restore();

        const QPointF centre = pointer ? mapping(*pointer) : QPointF();
        // The pointer keeps its size under zoom.
        const double pointerSize = std::max(6.0, plan.annotationSettings.pointerSize * height);
        // A pointer whose mapped centre or size is not finite is left out rather than drawn.
        if (pointer && std::isfinite(centre.x()) && std::isfinite(centre.y()) && std::isfinite(pointerSize)) {
            std::vector<QPointF> mappedTrail;
            mappedTrail.reserve(trail.size());
            for (const NormalizedPoint& point : trail)
                mappedTrail.push_back(mapping(point));
            painted |= drawPointer(painter, plan.annotationSettings.pointerStyle, centre, mappedTrail, pointerSize,
                                   QSizeF(size));
        }
    }
    // A rectangle that is not finite stands for everything.
    const bool finiteArea = std::isfinite(painted.left()) && std::isfinite(painted.right())
        && std::isfinite(painted.top()) && std::isfinite(painted.bottom());
    // The area is kept so the next call clears only it; the returned picture names it as the part
    // with content.
    m_annotationArea = finiteArea ? painted.toAlignedRect().intersected(m_annotationContext.rect())
                                  : m_annotationContext.rect();
    return AnnotationPicture{m_annotationContext, m_annotationArea};
}

FrameRenderer::FrameRenderer(std::unique_ptr<FrameLayers> layers) : m_layers(std::move(layers)) {}

bool FrameRenderer::showsWholeScreen(const RenderPlan& plan, double zoomTime) {
    // A scale below 1 (or not a number) shows the whole picture.
    return !(plan.zoom.value(zoomTime).scale > 1);
}

void FrameRenderer::render(const QImage* screen, const QImage* camera, const QImage* whiteboard,
                           std::optional<double> outputTime, const RenderPlan& plan, double sourceTime,
                           QImage& destination) noexcept {
    if (destination.isNull())
        return;
    // A destination that is not 32-bit is drawn into m_working, which is reallocated only when the
    // size changes and copied over at the end.
    const bool direct = thirtyTwoBit(destination.format());
    if (!direct && (m_working.size() != destination.size()))
        m_working = QImage(destination.size(), QImage::Format_ARGB32_Premultiplied);
    QImage& target = direct ? destination : m_working;
    if (target.isNull())
        return;

    // The zoom follows the edited movie's time when one is given; the layers still look everything
    // up at sourceTime.
    FrameGeometry geometry = zoomGeometry(plan, outputTime.value_or(sourceTime), target.width(), target.height());

    const QImage* screenFrame = screen && !screen->isNull() ? screen : nullptr;
    try {
        if (screenFrame)
            drawScreen(*screenFrame, plan, geometry, target);
        else
            target.fill(Qt::black);
    } catch (...) {
        // A screen that fails to draw leaves a black frame with the whole output as content box,
        // so the layers still draw.
        target.fill(Qt::black);
        geometry.contentBox = QRectF(0, 0, 1, 1);
    }

    drawLayers(camera && !camera->isNull() ? camera : nullptr,
               whiteboard && !whiteboard->isNull() ? whiteboard : nullptr, plan, sourceTime, geometry, target);

    if (!direct) {
        QPainter painter(&destination);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Source mode copies the working pixels as they are, alpha included.
        painter.drawImage(0, 0, target);
    }
}

bool FrameRenderer::drawsPlanar(QSize screenSize, QSize outputSize, const RenderPlan& plan, double zoomTime) {
    // Empty sizes rule the planar path out; a non-blurred background always allows it.
    if (screenSize.isEmpty() || outputSize.isEmpty())
        return false;
    if (plan.sourceSettings.background != SourceFitBackground::blurred)
        return true;
    // The blurred bars are drawn in BGRA only; a screen that fills the output has none.
    const FrameGeometry geometry = zoomGeometry(plan, zoomTime, outputSize.width(), outputSize.height());
    return screenLayout(QSizeF(screenSize), geometry).fills;
}

bool FrameRenderer::renderPlanar(const Yuv420Frame& screen, const QImage* camera, const QImage* whiteboard,
                                 std::optional<double> outputTime, const RenderPlan& plan, double sourceTime,
                                 Yuv420Frame& destination) noexcept {
    // Every false return before the overlay allocation happens before any plane is written.
    if (!screen.isValid() || !destination.isValid())
        return false;
    const QSize outputSize(destination.width, destination.height);
    const QSize screenSize(screen.width, screen.height);
    const double zoomTime = outputTime.value_or(sourceTime);
    if (!drawsPlanar(screenSize, outputSize, plan, zoomTime))
        return false;
    const int W = outputSize.width(), H = outputSize.height();
    FrameGeometry geometry = zoomGeometry(plan, zoomTime, W, H);
    const ScreenLayout layout = screenLayout(QSizeF(screenSize), geometry);
    geometry.contentBox = layout.contentBox;
    const PlanarPicture& to = destination.planes;
    try {
        // The overlay is kept between frames and rebuilt, fully transparent, only when the output
        // size changes.
        if (m_overlay.size() != outputSize) {
            m_overlay = QImage(outputSize, QImage::Format_ARGB32_Premultiplied);
            if (m_overlay.isNull())
                return false;
            m_overlay.fill(Qt::transparent);
            m_overlayDrawn = QRect();
        }
        const QColor dark = darkBackground();
        // The dark bar colour is converted once for the planes.
        const Bt709Value bar = bt709Of(qRed(dark.rgb()), qGreen(dark.rgb()), qBlue(dark.rgb()));
        // Only an unzoomed frame can be a direct copy.
        const std::optional<QRect> place =
            showsWholeScreen(plan, zoomTime) ? wholeBlockPlace(screenSize, outputSize) : std::nullopt;
        if (place) {
            // At its own size on whole chroma blocks: copied as it is.
            const PlanarPicture& from = screen.planes;
            // Chroma planes are half size; the even start that wholeBlockPlace requires makes
            // these halves exact.
            const int cx = place->x() / 2, cy = place->y() / 2;
            copyPlane(from.y, from.yStride, to.y + static_cast<std::ptrdiff_t>(place->y()) * to.yStride + place->x(),
                      to.yStride, place->width(), place->height());
            copyPlane(from.u, from.uStride, to.u + static_cast<std::ptrdiff_t>(cy) * to.uStride + cx, to.uStride,
                      screen.chromaWidth(), screen.chromaHeight());
            copyPlane(from.v, from.vStride, to.v + static_cast<std::ptrdiff_t>(cy) * to.vStride + cx, to.vStride,
                      screen.chromaWidth(), screen.chromaHeight());
            // These are the four bars: full-width bands above and below the screen, then the parts
            // left and right of it within its rows.
            const int right = place->x() + place->width(), bottom = place->y() + place->height();
            fillBt709Planar(to, 0, 0, W, place->y(), bar);
            fillBt709Planar(to, 0, bottom, W, H, bar);
            fillBt709Planar(to, 0, place->y(), place->x(), bottom, bar);
            fillBt709Planar(to, right, place->y(), W, bottom, bar);
        } else {
            // What a filling screen leaves uncovered is black, as on the BGRA path.
            m_resampler.draw(screen, layout.screenRect, destination, layout.fills ? bt709Of(0, 0, 0) : bar);
        }
    } catch (...) {
        return false;
    }

    // Only the box the last frame's layers covered is cleared.
    clearRows(m_overlay, m_overlayDrawn);
    drawLayers(camera, whiteboard, plan, sourceTime, geometry, m_overlay);
    const CoveredBox covered = blendPremultipliedOverBt709(m_overlay.constBits(),
                                                           static_cast<int>(m_overlay.bytesPerLine()), W, H, to);
    // CoveredBox edges are exclusive and QRect's are inclusive, hence the − 1; this box is the
    // next frame's clear area.
    m_overlayDrawn = covered.isEmpty()
        ? QRect()
        : QRect(QPoint(covered.left, covered.top), QPoint(covered.right - 1, covered.bottom - 1));
    return true;
}

void FrameRenderer::drawScreen(const QImage& frame, const RenderPlan& plan, FrameGeometry& geometry, QImage& target) {
    // A frame in another format is converted, since drawShrunk reads 4-byte pixels.
    const QImage screen = thirtyTwoBit(frame.format()) ? frame : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double W = geometry.width;
    const double H = geometry.height;
    const double sw = screen.width();
    const double sh = screen.height();
    const ScreenLayout layout = screenLayout(QSizeF(sw, sh), geometry);
    geometry.contentBox = layout.contentBox;
    const double sx = layout.sx, sy = layout.sy;
    const QRectF& screenRect = layout.screenRect;

    // Only the pixels the screen does not cover get a background: decoded
    // video is opaque, so the screen replaces what lies under it, except
    // where a shrunk screen that fills the output must lie over black.
    const QRect covered = coveredPixels(screenRect);
    // With overBlack the frame starts black; a filling screen only clears its uncovered edge to
    // transparent; otherwise the bars are blurred or dark.
    if (layout.overBlack) {
        target.fill(Qt::black);
    } else if (layout.fills) {
        fillOutside(target, covered, Qt::transparent);
    } else if (plan.sourceSettings.background == SourceFitBackground::blurred) {
        // The blurred screen scaled by k about its origin, its centre put on
        // the canvas centre, then mapped through the zoom like the canvas.
        const double k = (sw / W) * std::max(W / sw, H / sh);
        const double offsetX = layout.cw / 2 - k * sw / 2;
        const double offsetY = layout.ch / 2 - k * sh / 2;
        const LetterboxBlur::Mapping mapping{1 / (sx * k), (layout.crop.x() - offsetX) / k, 1 / (sy * k),
                                             (layout.crop.y() - offsetY) / k};
        // The blur radius is 2% of the screen width, at least 8.
        m_blur.fill(screen, std::max(8.0, 0.02 * sw), mapping, target, covered);
    } else {
        fillOutside(target, covered, darkBackground());
    }

    QPainter painter(&target);
    // Over black the screen is blended; elsewhere it replaces the pixels under it.
    painter.setCompositionMode(layout.overBlack ? QPainter::CompositionMode_SourceOver
                                                : QPainter::CompositionMode_Source);
    if (sx < kHighQualityShrinkBelow || sy < kHighQualityShrinkBelow) {
        drawShrunk(painter, screen, screenRect, QRectF(0, 0, W, H));
        return;
    }
    const QPointF corner = screenRect.topLeft();
    // An exact 1:1 scale at a whole-pixel corner is a plain copy without filtering.
    if (sx == 1 && sy == 1 && corner == QPointF(std::round(corner.x()), std::round(corner.y()))) {
        painter.drawImage(corner.toPoint(), screen);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(screenRect, screen);
}

void FrameRenderer::drawLayers(const QImage* camera, const QImage* whiteboard, const RenderPlan& plan,
                               double sourceTime, FrameGeometry& geometry, QImage& target) noexcept {
    // Without layers nothing is drawn above the screen.
    if (!m_layers)
        return;
    try {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        LayerFrame frame{painter, geometry, plan, sourceTime, camera, whiteboard, m_sprites, *this};
        // A layer that fails leaves only itself out.
        const auto draw = [&](void (FrameLayers::*layer)(LayerFrame&)) {
            // save and restore keep one layer's painter state from reaching the next.
            painter.save();
            try {
                (m_layers.get()->*layer)(frame);
            } catch (...) {
            }
            painter.restore();
        };
        // The whiteboard panel runs first, so the geometry.whiteboard it sets is there for every
        // layer after it.
        if (whiteboard)
            draw(&FrameLayers::whiteboardPanel);
        draw(&FrameLayers::annotations);
        draw(&FrameLayers::cursorHighlight);
        draw(&FrameLayers::clickRipples);
        if (camera)
            draw(&FrameLayers::webcam);
        draw(&FrameLayers::sceneDip);
        draw(&FrameLayers::keyBadge);
        draw(&FrameLayers::captionBadge);
    } catch (...) {
    }
}

}  // namespace rendivo
