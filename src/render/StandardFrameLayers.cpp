/*
 * Draws each overlay layer onto the frame's painter, using what the plan holds at the frame's
 * source time. Places are worked out in bottom-left output pixels and turned into painter
 * rectangles by frame.geometry.imageRect. The whiteboard and webcam pictures are resampled by
 * scaledPart and shaped by cutTo with mask sprites. Shadows, borders, glows, rings and badges come
 * from frame.sprites. whiteboardPanel stores where it put the panel in frame.geometry.whiteboard.
 * keyBadge and captionBadge both build the current caption sprite with the same style and key,
 * which lets the key badge sit above the caption.
 */
#include "render/StandardFrameLayers.h"

#include "render/FrameRenderer.h"
#include "render/OverlaySprites.h"
#include "render/RenderPlan.h"
#include "render/TextBadgeStyle.h"

#include <QHashFunctions>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Fixed, so that a caption's sprite key stays the same for the whole run.
constexpr size_t kCaptionHashSeed = 0x52656e64;

// A picture made of the `source` part of `image`, scaled to `size`.
QImage scaledPart(const QImage& image, const QRectF& source, QSize size, bool highQuality) {
    // The high-quality path reads only the whole-pixel crop and scales it smoothly. The other path
    // lets QPainter sample the fractional source rectangle directly.
    if (highQuality) {
        // The crop is rounded out to whole pixels and clipped to the image, so a crop lying wholly
        // outside it gives a null picture.
        const QRect aligned = source.toAlignedRect().intersected(image.rect());
        if (aligned.isEmpty())
            return QImage();
        // A view of the rows inside the crop, not a copy, for 32-bit pictures.
        const bool view = image.depth() == 32;
        // The view borrows the source's bytes and its row stride; the column offset is 4 bytes per
        // pixel.
        const QImage part = view ? QImage(image.constScanLine(aligned.top()) + aligned.left() * 4, aligned.width(),
                                          aligned.height(), image.bytesPerLine(), image.format())
                                 : image.copy(aligned);
        return part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // An empty or unallocatable size gives a null picture, which callers test for.
    if (picture.isNull())
        return picture;
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, source);
    return picture;
}

// Keeps the picture only where the mask is opaque.
void cutTo(QImage& picture, const QImage& mask) {
    QPainter painter(&picture);
    // DestinationIn keeps each picture pixel scaled by the mask's alpha and ignores the mask's
    // colour, so transparent parts of the mask clear the picture.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
}

// Draws a sprite whose lower-left corner lies `margin` below and left of the
// lower-left corner of `element` (both in bottom-left output pixels).
void drawAround(LayerFrame& frame, const QImage& sprite, const QRectF& element) {
    // The margin is taken from the width difference and used on both axes. For example, a 220-wide
    // shadow around a 200-wide panel starts 10 pixels left of and 10 pixels below the panel.
    const double margin = (sprite.width() - element.width()) / 2;
    frame.painter.drawImage(
        frame.geometry.imageRect(QRectF(element.x() - margin, element.y() - margin, sprite.width(), sprite.height())),
        sprite);
}

// A tinted white sprite `diameter` across centred on a bottom-left point.
void drawTinted(LayerFrame& frame, const QImage& sprite, const QColor& color, double opacity, QPointF centre,
                double diameter) {
    // A non-positive or non-finite diameter, or a non-finite centre, draws nothing; !(diameter >
    // 0) also catches NaN.
    if (!(diameter > 0) || !std::isfinite(diameter) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return;
    const QImage tinted = FrameRenderer::tint(color, opacity, sprite);
    frame.painter.drawImage(
        frame.geometry.imageRect(QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter)),
        tinted);
}

// The panel's place in bottom-left output pixels, not yet checked for size.
QRectF panelRect(const LayerFrame& frame, const QRectF& crop, const NormalizedRect& visible) {
    const FrameGeometry& g = frame.geometry;
    const WhiteboardSettings& settings = frame.plan.whiteboard;
    // On screen, the panel covers the mapped visible region with its corners rounded to whole
    // pixels. The mapped bottom-right point gives the rectangle's lower y, and the height is the
    // top-left y minus that.
    if (settings.layout == WhiteboardLayout::onScreen) {
        const QPointF topLeft = g.mapPoint(NormalizedPoint{visible.x, visible.y});
        const QPointF bottomRight = g.mapPoint(NormalizedPoint{visible.x + visible.width, visible.y + visible.height});
        return QRectF(std::round(topLeft.x()), std::round(bottomRight.y()), std::round(bottomRight.x() - topLeft.x()),
                      std::round(topLeft.y() - bottomRight.y()));
    }
    // The fill fraction is held within 0.5 to 1; anything below 0.5, or NaN, becomes 0.5.
    const double f = settings.fillFraction >= 0.5 ? std::min(settings.fillFraction, 1.0) : 0.5;
    const double aspect = crop.width() / crop.height();
    double width = f * g.width;
    double height = f * g.width / aspect;
    // The panel fits inside the given fraction of the output while keeping the crop's aspect. For
    // a 1920×1080 output, a 4:3 crop and f 0.8, fitting by width needs 1152 of height, but only
    // 864 is allowed, so the panel is 1152×864 at (384, 108).
    if (f * g.height < f * g.width / aspect) {
        height = f * g.height;
        width = aspect * f * g.height;
    }
    return QRectF(std::round((g.width - width) / 2), std::round((g.height - height) / 2), std::round(width),
                  std::round(height));
}

std::optional<QImage> captionSprite(LayerFrame& frame, const CaptionSegment& segment) {
    const TextBadgeStyle style = StandardFrameLayers::captionStyle(frame.plan.captionSettings.fontScale,
                                                                   frame.geometry.width, frame.geometry.height);
    return frame.sprites.textBadge(segment.text, StandardFrameLayers::captionSpriteKey(segment), style);
}

std::optional<QImage> currentCaption(LayerFrame& frame) {
    // No caption sprite when no caption segment covers the source time.
    const std::optional<CaptionSegment> segment = frame.plan.caption(frame.sourceTime);
    return segment ? captionSprite(frame, *segment) : std::nullopt;
}

}  // namespace

TextBadgeStyle StandardFrameLayers::captionStyle(double fontScale, double width, double height) {
    // Text size and insets follow the output height, and the largest width follows the output
    // width. For example, fontScale 0.04 on a 1920×1080 output gives 43.2-pixel text and at most
    // 1497.6 pixels of width.
    return TextBadgeStyle{fontScale * height, QFont::DemiBold,          0.78 * width, 0.018 * height,
                          0.014 * height,     0.58, TextBadgeStyle::Design::standard};
}

TextBadgeStyle StandardFrameLayers::keyStyle(double width, double height) {
    // Unlike captions, key text has a fixed share of the height, 0.034, and may use half the
    // output width.
    return TextBadgeStyle{0.034 * height, QFont::Bold, 0.5 * width, 0.016 * height,
                          0.016 * height, 0.66,        TextBadgeStyle::Design::rounded};
}

QString StandardFrameLayers::captionSpriteKey(const CaptionSegment& segment) {
    // The key joins the segment's upper-case, braceless id with a seeded hash of its text, so
    // editing a caption's text gives it a new key.
    return QStringLiteral("cap-") + segment.id.toString(QUuid::WithoutBraces).toUpper() + u'-'
        + QString::number(qHash(segment.text, kCaptionHashSeed));
}

QString StandardFrameLayers::keySpriteKey(const KeyEvent& event) {
    // Every key event with the same display string shares one key, whenever it happens.
    return QStringLiteral("key-") + event.display;
}

void StandardFrameLayers::whiteboardPanel(LayerFrame& frame) {
    const std::optional<WhiteboardFrameSample> sample = frame.plan.whiteboardFrame(frame.sourceTime);
    if (!sample || !frame.whiteboard)
        return;
    const QImage& board = *frame.whiteboard;
    const double wb = board.width();
    const double hb = board.height();
    if (wb < 1 || hb < 1)
        return;
    const WhiteboardSettings& settings = frame.plan.whiteboard;
    // Without chrome, and when the sample knows its canvas region, only that part of the board
    // frame is shown; otherwise the whole frame is.
    const NormalizedRect c =
        settings.showChrome || !sample->canvas ? NormalizedRect{0, 0, 1, 1} : *sample->canvas;
    // In the board's own rows (top-left origin); the crop is the same region.
    const QRectF crop(c.x * wb, c.y * hb, c.width * wb, c.height * hb);
    if (!(crop.width() > 1) || !(crop.height() > 1))
        return;
    const NormalizedRect& rect = sample->rect;
    // Places the canvas region inside the sample's rect. For example, rect {0.1, 0.1, 0.5, 0.5}
    // with canvas {0.2, 0, 0.6, 1} gives visible {0.2, 0.1, 0.3, 0.5}.
    const NormalizedRect visible{rect.x + rect.width * c.x, rect.y + rect.height * c.y, rect.width * c.width,
                                 rect.height * c.height};

    const QRectF panel = panelRect(frame, crop, visible);
    // A panel 4 pixels or less across, or with a non-finite corner, is not drawn.
    if (!(panel.width() > 4) || !(panel.height() > 4) || !std::isfinite(panel.x()) || !std::isfinite(panel.y()))
        return;
    // Larger than any sprite could be: more than a zoomed whiteboard needs.
    if (panel.width() > OverlaySprites::kLargestSide || panel.height() > OverlaySprites::kLargestSide)
        return;
    const QSize panelSize(static_cast<int>(panel.width()), static_cast<int>(panel.height()));
    // The high-quality path is taken when the panel-to-crop scale is below
    // FrameRenderer::kHighQualityShrinkBelow.
    QImage picture =
        scaledPart(board, crop, panelSize, panel.width() / crop.width() < FrameRenderer::kHighQualityShrinkBelow);
    if (picture.isNull())
        return;

    QPainter& painter = frame.painter;
    const double H = frame.geometry.height;
    // The dim covers the whole output under the panel, and only in layouts other than onScreen.
    if (settings.layout != WhiteboardLayout::onScreen && settings.dimBackground)
        painter.fillRect(QRectF(0, 0, frame.geometry.width, H), QColor::fromRgbF(0, 0, 0, 0.6f));

    // On a 1080-high output the radius is 17.28; outputs under 375 high use the 6-pixel minimum.
    const double radius = std::max(6.0, 0.016 * H);
    // The shadow is drawn before the picture so that it lies beneath it. Its corners are square
    // (radius 0) when there is no border.
    if (settings.shadow) {
        if (const std::optional<QImage> shadow =
                frame.sprites.panelShadow(panel.width(), panel.height(), settings.border ? radius : 0))
            drawAround(frame, *shadow, panel);
    }
    const QPointF topLeft = frame.geometry.imageRect(panel).topLeft();
    if (settings.border) {
        // Without a mask sprite the picture keeps square corners but is still drawn with its
        // border.
        if (const std::optional<QImage> mask = frame.sprites.panelMask(panel.width(), panel.height(), radius))
            cutTo(picture, *mask);
        painter.drawImage(topLeft, picture);
        if (const std::optional<QImage> border =
                frame.sprites.panelBorder(panel.width(), panel.height(), radius, std::max(1.5, 0.0025 * H)))
            painter.drawImage(topLeft, *border);
    } else {
        painter.drawImage(topLeft, picture);
    }
    // Only set when the panel is actually drawn: visible is in normalized coordinates and panel in
    // bottom-left output pixels.
    frame.geometry.whiteboard = FrameGeometry::WhiteboardPlacement{true, visible, panel};
}

void StandardFrameLayers::annotations(LayerFrame& frame) {
    const RenderPlan& plan = frame.plan;
    const double t = frame.sourceTime;
    const std::vector<LiveAnnotationItem> items = plan.annotationsAt(t);
    std::optional<NormalizedPoint> pointer;
    std::vector<NormalizedPoint> trail;
    if (plan.annotationSettings.showPointer) {
        pointer = plan.events.pointerPosition(t);
        if (pointer && plan.annotationSettings.pointerTrail)
            trail = plan.events.pointerTrail(t, 0.25);
    }
    // Nothing is drawn when there are no annotations and no pointer to show, even if there is a
    // trail.
    if (items.empty() && !pointer)
        return;
    const FrameGeometry& g = frame.geometry;
    // Marks keep their size against the screen picture: they grow with the zoom.
    const double scale = g.contentBox.height() * g.height / std::max(g.zw, 0.0001);
    // Turns normalized points into bottom-left output pixels and then into painter image points.
    const auto mapping = [&g](NormalizedPoint point) { return g.imagePoint(g.mapPoint(point)); };
    const std::optional<FrameRenderer::AnnotationPicture> picture =
        frame.renderer.renderAnnotations(items, pointer, trail, plan, mapping, t, scale, g.width, g.height);
    // Only the area that the renderer reports is copied, at the same position it has in its
    // picture.
    if (picture && !picture->area.isEmpty())
        frame.painter.drawImage(picture->area.topLeft(), picture->image, picture->area);
}

void StandardFrameLayers::cursorHighlight(LayerFrame& frame) {
    const RenderPlan& plan = frame.plan;
    if (!plan.cursorHighlightOn(frame.sourceTime))
        return;
    const std::optional<NormalizedPoint> mouse = plan.events.mousePosition(frame.sourceTime);
    if (!mouse)
        return;
    const std::optional<QImage> glow = frame.sprites.glow();
    if (!glow)
        return;
    // For example, a highlightSize of 0.03 on a 1080-high output gives a 64.8-pixel glow.
    const double diameter = 2 * plan.cursor.highlightSize * frame.geometry.height;
    drawTinted(frame, *glow, FrameRenderer::highlightColor(), plan.cursor.highlightOpacity,
               frame.geometry.mapToFrame(*mouse), diameter);
}

void StandardFrameLayers::clickRipples(LayerFrame& frame) {
    const RenderPlan& plan = frame.plan;
    if (!plan.cursor.clickEffectsEnabled)
        return;
    const std::optional<QImage> ring = frame.sprites.ring();
    if (!ring)
        return;
    // Durations below 0.2 are raised to 0.2.
    const double duration = std::max(0.2, plan.cursor.clickRippleDuration);
    const double t = frame.sourceTime;
    // In stored order: a later click lies over an earlier one.
    for (const ClickEvent& click : plan.events.clicksActiveAt(t, duration)) {
        const double progress = (t - click.t) / duration;
        // The ease is a cubic ease-out: halfway through, progress 0.5 gives ease 0.125, growth 3.7
        // and alpha 0.425. Over the click, the ring grows from 0.9 to 4.1 times highlightSize ×
        // height.
        const double ease = progress >= 0 ? std::pow(1 - std::min(progress, 1.0), 3) : 1;
        const double growth = 0.9 + 3.2 * (1 - ease);
        const double diameter = growth * plan.cursor.highlightSize * frame.geometry.height;
        const double alpha = (1 - progress) * 0.85;
        drawTinted(frame, *ring, FrameRenderer::clickColor(), alpha,
                   frame.geometry.mapToFrame(NormalizedPoint{click.x, click.y}), diameter);
    }
}

double StandardFrameLayers::webcamPictureHeight(const RenderPlan& plan, double sourceTime, double outputHeight) {
    double size = plan.webcam.size;
    // The loop stops at the first sample later than sourceTime, so with samples kept in time order
    // the latest one not after it sets the size.
    for (const WebcamLayoutSample& sample : plan.events.webcamLayouts) {
        if (!(sample.t <= sourceTime))
            break;
        size = sample.layout.size;
    }
    // For example, a size of 0.2 on a 1080-high output gives 216 pixels; the result never goes
    // below 24 pixels.
    return std::max(24.0, size * outputHeight);
}

void StandardFrameLayers::webcam(LayerFrame& frame) {
    const RenderPlan& plan = frame.plan;
    const WebcamSettings& settings = plan.webcam;
    const double t = frame.sourceTime;
    // Needs a camera frame, an enabled webcam, a camera track, and the camera toggled on at t.
    if (!frame.camera || !settings.enabled || !plan.cameraTrackID
        || !plan.events.toggleState(ToggleEvent::Kind::camera, t, plan.cameraInitiallyOn))
        return;

    Corner corner = settings.corner;
    for (const WebcamLayoutSample& sample : plan.events.webcamLayouts) {
        if (!(sample.t <= t))
            break;
        corner = sample.layout.corner;
    }

    const QImage& camera = *frame.camera;
    const double cw = camera.width();
    const double ch = camera.height();
    if (!(cw > 0) || !(ch > 0))
        return;
    const double W = frame.geometry.width;
    const double H = frame.geometry.height;
    const double height = webcamPictureHeight(plan, t, H);
    // Only the rounded rectangle follows the camera's aspect, up to 1.6; every other shape is
    // square. A 1280×720 camera is capped at 1.6, so a 216-high picture is 346 wide.
    const double aspect = settings.shape == WebcamShape::roundedRectangle ? std::min(1.6, cw / ch) : 1.0;
    const double pictureWidth = std::round(height * aspect);
    const double pictureHeight = std::round(height);
    if (pictureWidth > OverlaySprites::kLargestSide || pictureHeight > OverlaySprites::kLargestSide)
        return;

    // A centre crop is symmetric, so mirroring the finished picture is the
    // same as mirroring the camera image first, and cheaper.
    const QRectF crop = aspect < cw / ch ? QRectF((cw - aspect * ch) / 2, 0, aspect * ch, ch)
                                         : QRectF(0, (ch - cw / aspect) / 2, cw, cw / aspect);
    // k is the output-to-crop scale. For a 1280×720 camera at aspect 1.6, the crop is 1152×720
    // starting at x 64, and a 216-high picture gives k = 0.3.
    const double k = pictureHeight / crop.height();
    const QSize pictureSize(static_cast<int>(pictureWidth), static_cast<int>(pictureHeight));
    QImage picture = scaledPart(camera, crop, pictureSize, k < FrameRenderer::kHighQualityShrinkBelow);
    if (picture.isNull())
        return;
    if (settings.mirrored)
        picture = picture.mirrored(true, false);

    const double margin = settings.margin * H;
    const double x = std::round(isLeft(corner) ? margin : W - margin - pictureWidth);
    // In bottom-left pixels, a top corner lies one margin plus the picture's height below the
    // output's top.
    const double y = std::round(isTop(corner) ? H - margin - pictureHeight : margin);
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const QRectF place(x, y, pictureWidth, pictureHeight);
    if (settings.shadow) {
        if (const std::optional<QImage> shadow = frame.sprites.shapeShadow(settings.shape, pictureWidth, pictureHeight))
            drawAround(frame, *shadow, place);
    }
    // Without a mask sprite the picture is not drawn.
    const std::optional<QImage> mask = frame.sprites.shapeMask(settings.shape, pictureWidth, pictureHeight);
    if (!mask)
        return;
    cutTo(picture, *mask);
    frame.painter.drawImage(frame.geometry.imageRect(place).topLeft(), picture);
}

void StandardFrameLayers::sceneDip(LayerFrame& frame) {
    // The output is filled with black at the weight's opacity, capped at 1; weights at or below
    // 0.001, or NaN, draw nothing.
    const double weight = frame.plan.sceneTransitionWeight(frame.sourceTime);
    if (!(weight > 0.001))
        return;
    frame.painter.fillRect(QRectF(0, 0, frame.geometry.width, frame.geometry.height),
                           QColor::fromRgbF(0, 0, 0, static_cast<float>(std::min(weight, 1.0))));
}

void StandardFrameLayers::keyBadge(LayerFrame& frame) {
    const RenderPlan& plan = frame.plan;
    const double t = frame.sourceTime;
    const double W = frame.geometry.width;
    const double H = frame.geometry.height;
    // The caption is made first: the key badge sits just above it.
    const std::optional<QImage> caption = currentCaption(frame);
    // captionBadge puts the caption's bottom at 0.05 × height, so this is the caption's top in
    // bottom-left pixels.
    const double captionTop = caption ? caption->height() + 0.05 * H : 0;

    const std::optional<KeyEvent> event = plan.keyEvent(t);
    if (!event)
        return;
    const std::optional<QImage> badge = frame.sprites.textBadge(event->display, keySpriteKey(*event), keyStyle(W, H));
    if (!badge)
        return;
    // Durations below 0.2 are raised to 0.2.
    const double duration = plan.keyboard.displayDuration >= 0.2 ? plan.keyboard.displayDuration : 0.2;
    const double f = (t - event->t) / duration;
    // The badge fades linearly over the last quarter of its duration: f = 0.875 gives opacity 0.5,
    // and f ≥ 1 gives 0.
    const double opacity = f > 0.75 ? std::max(0.0, 1 - 4 * (f - 0.75)) : 1.0;
    const double x = (W - badge->width()) / 2;
    // The badge sits at least 0.06 × height up, and with a caption shown it sits 0.02 × height
    // above the caption's top.
    const double y = std::max(0.06 * H, captionTop) + (caption ? 0.02 * H : 0);
    frame.painter.drawImage(frame.geometry.imageRect(QRectF(x, y, badge->width(), badge->height())).topLeft(),
                            FrameRenderer::applyOpacity(opacity, *badge));
}

void StandardFrameLayers::captionBadge(LayerFrame& frame) {
    const std::optional<QImage> badge = currentCaption(frame);
    if (!badge)
        return;
    const double x = (frame.geometry.width - badge->width()) / 2;
    // The caption is centred across the output with its bottom 0.05 × height above the output's
    // bottom.
    const QRectF place(x, 0.05 * frame.geometry.height, badge->width(), badge->height());
    frame.painter.drawImage(frame.geometry.imageRect(place).topLeft(), *badge);
}

}  // namespace rendivo
