/*
 * Tests the undo badge's painting and widget behaviour, along with the label helper it shares. The
 * static paint draws either a progress ring above an "Undo" label, or, with no progress, only a "✓
 * Undo" confirmation label. The tests compare those pixels with labels drawn alone by
 * drawUndoLabel and sample the ring's brightness at angles measured clockwise from the top. A live
 * widget is then driven through flashing, progress and clearing, with real waits between the
 * steps.
 */
#include "annotation/UndoGestureBadge.h"
#include "annotation/UndoLabel.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace rendivo::test {
namespace {

// The canvas is transparent and premultiplied, so any painted pixel shows up as a nonzero alpha.
QImage clearBadgeImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The canvas takes the badge's sizeHint, so the result can be compared pixel for pixel with the
// widget's own render at its default size.
QImage paintedBadge(std::optional<double> progress, double opacity = 1.0) {
    UndoGestureBadge badge;
    QImage image = clearBadgeImage(badge.sizeHint());
    QPainter painter(&image);
    UndoGestureBadge::paint(painter, QRectF(QPointF(), QSizeF(image.size())), {progress, opacity});
    return image;
}

// The area is first clamped to the image, so callers may pass a larger rectangle. An empty overlap
// gives 0.
int maxAlphaIn(const QImage& image, const QRect& area) {
    int alpha = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
    return alpha;
}

// The brightest white on the ring at `degrees` clockwise from the top,
// over the stroke's width.
int ringBrightnessAt(const QImage& image, double degrees) {
    // The ring's centre is the middle of the image's width, and half a ring side down from the
    // top. The radius is inset by 2.5 so that it lands on the stroke. At 90° the sine is 1 and the
    // cosine is 0, which gives the point (cx + r, cy) on the right-hand side.
    const double cx = image.width() / 2.0;
    const double cy = UndoGestureBadge::kRingSide / 2.0;
    const double r = UndoGestureBadge::kRingSide / 2.0 - 2.5;
    const double a = degrees * std::numbers::pi / 180;
    const QPoint p(int(std::floor(cx + r * std::sin(a))), int(std::floor(cy - r * std::cos(a))));
    // The ring is drawn in white, so the red channel measures its brightness. The maximum over the
    // 3 × 3 neighbourhood absorbs the rounding of the sampled point.
    int red = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            red = std::max(red, qRed(image.pixel(p.x() + dx, p.y() + dy)));
    return red;
}

// The label area of a badge image: below the ring and its gap.
QImage badgeLabelPart(const QImage& image) {
    // The ring occupies the top kRingSide rows, and everything below them is label.
    const int top = UndoGestureBadge::kRingSide;
    return image.copy(0, top, image.width(), image.height() - top);
}

QImage labelAlone(const QString& text, QSize size) {
    QImage image = clearBadgeImage(size);
    QPainter painter(&image);
    // The label is anchored at the horizontal centre, with its top kRingSide + kSpacing down,
    // which is where the badge must place its own label for the comparisons to match.
    drawUndoLabel(painter, text, 1.0, QPointF(size.width() / 2.0, UndoGestureBadge::kRingSide + UndoGestureBadge::kSpacing));
    painter.end();
    return image;
}

TEST(UndoGestureBadgeTest, NeitherHoldNorFlashIsInvisibleAtFullSize) {
    UndoGestureBadge badge;
    const QSize size = badge.sizeHint();
    EXPECT_GE(size.width(), UndoGestureBadge::kRingSide);
    EXPECT_GT(size.height(), UndoGestureBadge::kRingSide + UndoGestureBadge::kSpacing);
    EXPECT_EQ(badge.size(), size);
    QImage image = clearBadgeImage(size);
    // A fresh badge has neither a hold nor a flash, so rendering it leaves every pixel
    // transparent.
    badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(maxAlphaIn(image, image.rect()), 0);
}

TEST(UndoGestureBadgeTest, TheFormsAndTheirLabels) {
    const QSize size = UndoGestureBadge().sizeHint();
    // The confirmation alone: no ring, "✓ Undo".
    const QImage flash = paintedBadge(std::nullopt);
    EXPECT_EQ(maxAlphaIn(flash, QRect(0, 0, size.width(), UndoGestureBadge::kRingSide)), 0);
    EXPECT_EQ(flash, labelAlone(QStringLiteral("✓ Undo"), size));
    // A hold: the ring and "Undo".
    const QImage hold = paintedBadge(0.5);
    EXPECT_GT(ringBrightnessAt(hold, 90), 200);
    // Only the part below the ring is compared, because in a hold the ring fills the top of the
    // image.
    EXPECT_EQ(badgeLabelPart(hold), badgeLabelPart(labelAlone(QStringLiteral("Undo"), size)));
    EXPECT_NE(badgeLabelPart(hold), badgeLabelPart(flash));
}

TEST(UndoGestureBadgeTest, RingShowsTheProgressClockwiseFromTheTop) {
    const QImage none = paintedBadge(0.0);
    const QRect ring(0, 0, none.width(), UndoGestureBadge::kRingSide);
    // At zero progress only the track is drawn: it is dim overall, yet still visible at all four
    // quarter points.
    EXPECT_LE(maxAlphaIn(none, ring), 75) << "only the faint track";
    for (double degrees : {0.0, 90.0, 180.0, 270.0})
        EXPECT_GT(ringBrightnessAt(none, degrees), 40) << degrees;

    const QImage full = paintedBadge(1.0);
    for (int degrees = 0; degrees < 360; degrees += 15)
        EXPECT_GT(ringBrightnessAt(full, degrees), 200) << degrees;

    // A progress of 0.25 fills the arc from 0° to 90° clockwise. The samples at 8°, 45° and 82°
    // fall inside it, and those from 110° onward fall outside it.
    const QImage quarter = paintedBadge(0.25);
    for (double degrees : {8.0, 45.0, 82.0})
        EXPECT_GT(ringBrightnessAt(quarter, degrees), 200) << degrees;
    for (double degrees : {110.0, 180.0, 270.0, 340.0})
        EXPECT_LE(ringBrightnessAt(quarter, degrees), 80) << degrees;
}

TEST(UndoGestureBadgeTest, FadesWithTheConfirmationAndSitsBelowThePoint) {
    QWidget host;
    host.resize(400, 300);
    auto* badge = new UndoGestureBadge(&host);
    const auto rendered = [badge] {
        QImage image = clearBadgeImage(badge->size());
        badge->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    badge->setFlashing(true);
    // The 450 ms waits are long enough for the widget to settle, as the pixel equalities that
    // follow require.
    QTest::qWait(450);
    EXPECT_EQ(rendered(), paintedBadge(std::nullopt));
    badge->setProgress(0.4);
    QTest::qWait(200);
    EXPECT_EQ(rendered(), paintedBadge(0.4)) << "the hold wins over the confirmation";
    badge->setProgress(std::nullopt);
    badge->setFlashing(false);
    QTest::qWait(450);
    // With the progress and the flash both cleared, the settled widget draws nothing.
    EXPECT_EQ(maxAlphaIn(rendered(), QRect(QPoint(), badge->size())), 0);

    badge->showAt(QPointF(200, 100));
    // The geometry is in whole pixels, so the centre may be off by one.
    EXPECT_NEAR(badge->geometry().center().x(), 200, 1);
    EXPECT_NEAR(badge->geometry().center().y(), 100 + UndoGestureBadge::kOffsetBelow, 1);
}

TEST(UndoLabelTest, NothingAtAlphaZero) {
    QImage image(160, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(90, 120, 150));
    const QImage before = image;
    QPainter painter(&image);
    drawUndoLabel(painter, QStringLiteral("✓ Undo"), 0.0, QPointF(80, 10));
    // A NaN opacity draws nothing either, just like zero.
    drawUndoLabel(painter, QStringLiteral("Undo"), std::nan(""), QPointF(80, 10));
    painter.end();
    EXPECT_EQ(image, before);
}

TEST(UndoLabelTest, WhiteTextCentredOnXWithAShadowAround) {
    QImage image = clearBadgeImage(QSize(200, 40));
    QPainter painter(&image);
    drawUndoLabel(painter, QStringLiteral("Undo"), 1.0, QPointF(100, 10));
    painter.end();
    int left = image.width(), right = -1, top = image.height();
    int shadowOnly = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Pixels with red above 128 belong to the white text, and pixels that are partly
            // opaque but have zero red belong to the black shadow.
            if (qRed(p) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
            } else if (qAlpha(p) > 0 && qRed(p) == 0) {
                ++shadowOnly;
            }
        }
    ASSERT_GE(right, left) << "no text drawn";
    // (left + right + 1) / 2 is the midpoint of the columns left through right. For example, left
    // 80 and right 119 give 100.
    EXPECT_NEAR((left + right + 1) / 2.0, 100.0, 1.0);
    EXPECT_GE(top, 10);
    EXPECT_GT(shadowOnly, 0);
    // The corner stays transparent, so the shadow surrounds the text without filling the image.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

}  // namespace
}  // namespace rendivo::test
