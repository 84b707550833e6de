/*
 * Tests the whiteboard renderer by drawing boards built with test helpers into images and checking
 * pixels, ink bounds and ink areas. Canvas units scale to pixels by the pixel width over the
 * canvas width. The cases cover shapes, the stacking of items, strokes and the draft, images
 * stretched into frames or shown as grey boxes, and text laid out as the standalone text helpers
 * lay it out. They also check that the painter's state and the pixels outside the drawn area are
 * left alone. Bad input, from empty sizes to non-finite coordinates and unreadable image files,
 * must leave the other elements drawn, or nothing drawn at all.
 */
#include "whiteboard/WhiteboardRenderer.h"

#include "WhiteboardTestBoards.h"
#include "storage/ImageTestFiles.h"
#include "support/TempDir.h"
#include "whiteboard/WhiteboardItemGeometry.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace rendivo {
namespace {

using test::arrowItem;
using test::boardOf;
using test::drawnBoard;
using test::imageItem;
using test::inkOf;
using test::rectangleItem;
using test::strokeThrough;
using test::textItem;

// Opaque white, what every pixel without ink is expected to be.
constexpr QRgb kWhite = 0xffffffff;
const QSizeF kDefaultCanvas = WhiteboardDocument::defaultCanvasSize();

class WhiteboardRendererTest : public ::testing::Test {
protected:
    WhiteboardImageCache cache;
    test::TempDir dir;
};

TEST_F(WhiteboardRendererTest, ScalesTheCanvasByThePixelWidth) {
    // 2048 ÷ 1600 = 1.28: canvas x 100 lands on pixel column 128.
    const auto board = boardOf(kDefaultCanvas, {}, {strokeThrough({{100, 100}, {100, 500}}, 1)});
    const QImage image = drawnBoard(board, QSize(2048, 1280), cache);
    // The stroke, 1 unit wide, covers 1.28 pixels around column 128, so columns 126 and 130 stay
    // white.
    EXPECT_GT(inkOf(image.pixel(128, 400)), 0.4);
    EXPECT_EQ(image.pixel(126, 400), kWhite);
    EXPECT_EQ(image.pixel(130, 400), kWhite);
    EXPECT_EQ(image.pixel(128, 100), kWhite);  // canvas y 78, above the stroke's end cap
    // Row 638 is canvas y 498.4, inside the stroke that ends at 500.
    EXPECT_GT(inkOf(image.pixel(128, 638)), 0.4);
}

TEST_F(WhiteboardRendererTest, CanvasWidthOfZeroCountsAsOne) {
    const auto stroke = strokeThrough({{0.5, 0.5}}, 0.1);
    // A zero-width canvas must draw exactly as a one-unit one: 200 pixels a unit, so the 0.1-wide
    // stroke is 20 pixels across.
    const QImage zero = drawnBoard(boardOf(QSizeF(0, 1), {}, {stroke}), QSize(200, 200), cache);
    const QImage one = drawnBoard(boardOf(QSizeF(1, 1), {}, {stroke}), QSize(200, 200), cache);
    EXPECT_EQ(zero, one);
    EXPECT_GT(inkOf(zero.pixel(100, 100)), 0.9);  // a disc of 20 pixels at the centre
    // Fifteen pixels below the centre, past the disc's 10-pixel radius.
    EXPECT_EQ(zero.pixel(100, 115), kWhite);
}

TEST_F(WhiteboardRendererTest, AnotherAspectRatioCutsOffOrLeavesWhiteTheBottom) {
    // The outline is 40 units wide, which is 51.2 pixels at 1.28 pixels a unit.
    const auto board = boardOf(kDefaultCanvas, {rectangleItem(QRectF(0, 0, 1600, 1000), 40)});
    // 1000 rows hold canvas y 0 to 781: the bottom edge is cut off.
    const QImage wide = drawnBoard(board, QSize(2048, 1000), cache);
    EXPECT_GT(inkOf(wide.pixel(10, 500)), 0.9);   // the left edge
    EXPECT_EQ(wide.pixel(1024, 990), kWhite);     // no bottom edge in sight
    // 1500 rows: the canvas ends at row 1280, the rest stays white.
    const QImage tall = drawnBoard(board, QSize(2048, 1500), cache);
    // Row 1270 lies in the bottom edge's band, which runs from 1280 − 51.2 to 1280.
    EXPECT_GT(inkOf(tall.pixel(1024, 1270)), 0.9);
    for (const int row : {1282, 1400, 1499})
        EXPECT_EQ(tall.pixel(1024, row), kWhite) << row;
}

TEST_F(WhiteboardRendererTest, RectangleIsOutlinedInsideItsFrame) {
    // A 200-unit canvas drawn at 200 pixels, so one unit is one pixel.
    const auto board = boardOf(QSizeF(200, 200), {rectangleItem(QRectF(0, 0, 100, 50), 10)});
    const QImage image = drawnBoard(board, QSize(200, 200), cache);
    // Drawn inside its frame, the 10-wide outline ends exactly on the frame: ink from column 0 to
    // 99 and from row 0 to 49.
    EXPECT_EQ(test::inkBounds(image), QRect(0, 0, 100, 50));
    // The outline of (5, 5, 90, 40), 10 wide, with mitred corners.
    for (const QPoint p : {QPoint(0, 25), QPoint(9, 25), QPoint(90, 25), QPoint(99, 25), QPoint(50, 0), QPoint(50, 9),
                           QPoint(50, 49), QPoint(0, 0), QPoint(99, 49)})
        EXPECT_GT(inkOf(image.pixel(p)), 0.99) << p.x() << "," << p.y();
    // Everything inside the inner edges, at 10 and 90 across and 10 and 40 down, stays white.
    for (const QPoint p : {QPoint(11, 25), QPoint(50, 25), QPoint(88, 25), QPoint(50, 11), QPoint(50, 38)})
        EXPECT_EQ(image.pixel(p), kWhite) << p.x() << "," << p.y();
}

TEST_F(WhiteboardRendererTest, ArrowOfLengthHalfAUnitDrawsNothing) {
    // The arrow runs 0.3 across and 0.4 down, a length of √(0.09 + 0.16) = 0.5.
    const auto board = boardOf(QSizeF(100, 100), {arrowItem({50, 50}, {50.3, 50.4}, 10)});
    EXPECT_TRUE(test::inkBounds(drawnBoard(board, QSize(100, 100), cache)).isEmpty());
}

struct ArrowCase {
    std::string_view name;
    double width;
    double shaft;       // drawn width of the shaft
    double headLength;  // from the tip back to the head's base
    double headWidth;   // across the base
};

class WhiteboardArrowTest : public ::testing::TestWithParam<ArrowCase> {
protected:
    WhiteboardImageCache cache;
};

TEST_P(WhiteboardArrowTest, HasTheShaftAndHeadOfItsWidth) {
    const ArrowCase& c = GetParam();
    // Ten pixels a unit; the arrow runs right along y 50 to its tip at x 60.
    constexpr double kScale = 10;
    const auto board = boardOf(QSizeF(100, 100), {arrowItem({10, 50}, {60, 50}, c.width)});
    const QImage image = drawnBoard(board, QSize(1000, 1000), cache);
    // columnAt turns canvas x into a pixel column, truncated. across measures the ink down that
    // column in canvas units.
    const auto columnAt = [&](double x) { return static_cast<int>(x * kScale); };
    const auto across = [&](double x) { return test::inkDownColumn(image, columnAt(x), kScale); };
    // A pixel column's centre is half a pixel right of its left edge.
    const auto headAcross = [&](double x) {
        const double centre = (columnAt(x) + 0.5) / kScale;
        // The head narrows linearly from headWidth at its base to nothing at the tip, x 60. For
        // width 5 at x 56: column 560, centre 56.05, and 13 × 3.95 / 16 ≈ 3.21.
        return c.headWidth * (60 - centre) / c.headLength;
    };
    EXPECT_NEAR(across(30), c.shaft, 0.1);
    const double nearTip = 60 - 0.25 * c.headLength;
    EXPECT_NEAR(across(nearTip), headAcross(nearTip), 0.15);
    const double nearBase = 60 - 0.97 * c.headLength;
    EXPECT_NEAR(across(nearBase), headAcross(nearBase), 0.15);
    // Behind the base only the shaft is left.
    EXPECT_NEAR(across(60 - c.headLength - 0.3), c.shaft, 0.1);
    // Column 601 lies past the tip and is empty.
    EXPECT_EQ(across(60.15), 0);
}

// The shaft is never drawn narrower than 3.2. The head is 3.2 shaft widths long and 2.6 wide, so a
// 3.2 shaft gives 10.24 and 8.32, and a 5 shaft gives 16 and 13.
const ArrowCase kArrowCases[] = {
    {"ThinArrowIsDrawnThreePointTwoWide", 1, 3.2, 10.24, 8.32},
    {"WidthFive", 5, 5, 16, 13},
};

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardArrowTest, ::testing::ValuesIn(kArrowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhiteboardRendererTest, StrokeOfOnePointIsADiscOfItsWidth) {
    const auto board = boardOf(QSizeF(100, 100), {}, {strokeThrough({{50, 50}}, 6)});
    const QImage image = drawnBoard(board, QSize(1000, 1000), cache);
    // Width 6 means radius 3, an area of π × 9 ≈ 28.27 square units, measured at ten pixels a
    // unit.
    EXPECT_NEAR(test::inkArea(image, 10), std::numbers::pi * 9, 0.05);
    EXPECT_NEAR(test::inkDownColumn(image, 500, 10), 6, 0.1);
    // The centre pixel 500 ± 30 pixels: columns and rows 470 to 529.
    EXPECT_EQ(test::inkBounds(image), QRect(470, 470, 60, 60));
}

TEST_F(WhiteboardRendererTest, StrokeWithoutPointsDrawsNothing) {
    const auto board = boardOf(QSizeF(100, 100), {}, {strokeThrough({}, 6)});
    EXPECT_TRUE(test::inkBounds(drawnBoard(board, QSize(100, 100), cache)).isEmpty());
}

TEST_F(WhiteboardRendererTest, StrokesLieOverItemsAndTheDraftOverStrokes) {
    const QString path = dir.filePath("red.png");
    test::writeImage(path, test::flatImage(20, 20, Qt::red), "png");
    const WhiteboardColor blue{0, 0, 1};
    const auto board = boardOf(QSizeF(100, 100), {imageItem(path, QRectF(0, 0, 100, 100))},
                               {strokeThrough({{0, 50}, {100, 50}}, 10, blue)});
    test::BoardExtras extras;
    // The draft is a rectangle outlined 20 wide inside its frame, so it inks columns 70 to 89 in
    // black.
    extras.draftItem = rectangleItem(QRectF(70, 0, 30, 100), 20);
    const QImage image = drawnBoard(board, QSize(100, 100), cache, extras);
    // (50, 50) shows the blue stroke over the red image, (50, 20) the image alone, and (75, 50)
    // the black draft over the stroke.
    EXPECT_EQ(image.pixel(50, 50), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(50, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(75, 50), qRgb(0, 0, 0));
}

TEST_F(WhiteboardRendererTest, ImageIsStretchedIntoItsFrame) {
    const QString path = dir.filePath("halves.png");
    QImage halves(40, 20, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));  // the top half blue
    test::writeImage(path, halves, "png");
    // Stored with a negative width, stretched to 50 × 80.
    const auto board = boardOf(QSizeF(100, 100), {imageItem(path, QRectF(60, 10, -50, 80))});
    const QImage image = drawnBoard(board, QSize(100, 100), cache);
    // A frame from x 60 with width −50 spans x 10 to 60.
    EXPECT_EQ(test::inkBounds(image), QRect(10, 10, 50, 80));
    EXPECT_EQ(image.pixel(35, 20), qRgb(0, 0, 255));  // upright: blue on top
    EXPECT_EQ(image.pixel(35, 80), qRgb(255, 0, 0));
}

TEST_F(WhiteboardRendererTest, EmptyTextShowsTheWordTextInGrey) {
    const auto text = textItem(QString(), {20, 20}, 40);
    const QImage image = drawnBoard(boardOf(QSizeF(200, 200), {text}), QSize(200, 200), cache);
    const QRect ink = test::inkBounds(image);
    ASSERT_FALSE(ink.isEmpty());
    const QRectF frame = itemFrame(text);
    // Within the layout box, give or take a pixel of a glyph's antialiased edge.
    EXPECT_TRUE(frame.adjusted(-1, -5, 5, 1).contains(QRectF(ink))) << ink.x() << "," << ink.y();
    int darkest = 255;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Red equals blue on every inked pixel, so the placeholder is a neutral grey.
            EXPECT_EQ(qRed(p), qBlue(p));
            darkest = std::min(darkest, qRed(p));
        }
    // The darkest pixel is about 153, which is 60 % of 255.
    EXPECT_NEAR(darkest, 153, 2);
}

TEST_F(WhiteboardRendererTest, TextIsDrawnAsMeasuredFromTheTopOfItsLayoutBox) {
    // The text drawn on its own equals the whiteboard's text: the same layout,
    // starting 4 units above the frame.
    const auto text = textItem(QStringLiteral("Ag\nSecond"), {30, 40}, 32);
    const QImage image = drawnBoard(boardOf(QSizeF(300, 200), {text}), QSize(300, 200), cache);
    QImage expected(300, 200, QImage::Format_ARGB32_Premultiplied);
    // The expected image is set up for text the same way before drawing, so the two can match
    // pixel for pixel.
    useDrawingUnitsForText(expected);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = itemFrame(text);
        // The frame moved 4 up and grown by 4 in width and height is the box the whiteboard draws
        // its text in.
        drawAttributedText(painter, whiteboardAttributedText(text.text()->text, Qt::black, 32),
                           QRectF(frame.x(), frame.y() - 4, frame.width() + 4, frame.height() + 4));
    }
    EXPECT_EQ(image, expected);
    EXPECT_GT(test::inkBounds(image).height(), 50);  // both lines
}

TEST_F(WhiteboardRendererTest, ImageWhoseFileWasDeletedIsAGreyBox) {
    const QString path = dir.filePath("gone.png");
    test::writeImage(path, test::flatImage(20, 20, Qt::red), "png");
    const auto board = boardOf(QSizeF(100, 100), {imageItem(path, QRectF(10, 20, 30, 40))});
    ASSERT_TRUE(QFile::remove(path));
    const QImage image = drawnBoard(board, QSize(100, 100), cache);
    EXPECT_EQ(test::inkBounds(image), QRect(10, 20, 30, 40));
    // Grey 230 fills the frame in place of the picture.
    EXPECT_EQ(image.pixel(25, 40), qRgb(230, 230, 230));
}

TEST_F(WhiteboardRendererTest, LeavesThePaintersStateAsItWasAndItsPixelsOutsideTheArea) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.translate(5, 7);
    painter.scale(2, 3);
    painter.setPen(QPen(Qt::green, 3));
    const QTransform before = painter.transform();
    // The spotlight dims the whole canvas, taller than the 40 × 30 area here.
    const WhiteboardPointer pointer{{50, 50}, {}, PointerStyle::spotlight};
    // The board is drawn into 40 × 30 painter units, and the spotlight's dimming must stay inside
    // that area.
    drawWhiteboard(boardOf(QSizeF(100, 100), {rectangleItem(QRectF(0, 0, 10, 10), 2)}), std::nullopt, std::nullopt,
                   pointer, QSizeF(100, 100), QSizeF(40, 30), painter, cache);
    // After the call, the transform, pen, clipping and antialiasing are all as the test set them.
    EXPECT_EQ(painter.transform(), before);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    EXPECT_FALSE(painter.hasClipping());
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
    painter.end();
    // The area is (0, 0, 40, 30) in the caller's coordinates: device pixels
    // (5, 7) to (84, 96).
    EXPECT_NE(image.pixel(84, 96), QColor(Qt::magenta).rgba());
    EXPECT_EQ(image.pixel(84, 97), QColor(Qt::magenta).rgba());
    EXPECT_EQ(image.pixel(85, 50), QColor(Qt::magenta).rgba());
    EXPECT_EQ(image.pixel(4, 50), QColor(Qt::magenta).rgba());
}

// ---- bad input ----

TEST_F(WhiteboardRendererTest, EmptyOrNegativePixelSizeDrawsNothing) {
    // Zero, negative or NaN width or height must leave the magenta image unchanged.
    for (const QSizeF pixels : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(10, -5), QSizeF(0, 10),
                                QSizeF(std::numeric_limits<double>::quiet_NaN(), 10)}) {
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        const QImage untouched = image;
        QPainter painter(&image);
        drawWhiteboard(boardOf(QSizeF(100, 100), {rectangleItem(QRectF(0, 0, 50, 50), 4)}), std::nullopt,
                       std::nullopt, std::nullopt, QSizeF(100, 100), pixels, painter, cache);
        painter.end();
        EXPECT_EQ(image, untouched) << pixels.width() << "×" << pixels.height();
    }
}

TEST_F(WhiteboardRendererTest, ElementsThatAreNotFiniteLeaveTheOthersDrawn) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Made by hand: the document reader would have dropped all three.
    const auto board = boardOf(QSizeF(100, 100),
                               {arrowItem({10, 10}, {kInfinity, 10}, 2), rectangleItem(QRectF(0, 0, 20, 20), 4),
                                textItem(QStringLiteral("bad"), {50, 50}, kNaN)},
                               {strokeThrough({{0, 90}, {kNaN, 90}, {100, 90}}, 4), strokeThrough({{50, 0}, {50, 40}}, 4)});
    const QImage image = drawnBoard(board, QSize(100, 100), cache);
    EXPECT_GT(inkOf(image.pixel(1, 10)), 0.9);    // the rectangle
    EXPECT_GT(inkOf(image.pixel(50, 20)), 0.9);   // the good stroke
    EXPECT_EQ(image.pixel(60, 90), kWhite);       // nothing of the stroke with NaN
    EXPECT_EQ(image.pixel(60, 10), kWhite);       // nor of the endless arrow
    // The area from x 40 to 99 and y 45 to 84, around the text at (50, 50), has no ink.
    EXPECT_EQ(test::inkBounds(image.copy(40, 45, 60, 40)), QRect());  // nor the text
}

struct BadImageCase {
    std::string_view name;
    // Makes the bad file at the given path, or leaves it missing.
    std::function<void(const QString& path)> make;
};

class WhiteboardBadImageTest : public ::testing::TestWithParam<BadImageCase> {
protected:
    WhiteboardImageCache cache;
    test::TempDir dir;
};

TEST_P(WhiteboardBadImageTest, IsAGreyBox) {
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    GetParam().make(path);
    const auto board = boardOf(QSizeF(100, 100), {imageItem(path, QRectF(10, 10, 50, 50))});
    const QImage image = drawnBoard(board, QSize(100, 100), cache);
    // Each kind of bad file gives the same grey 230 box filling the frame.
    EXPECT_EQ(test::inkBounds(image), QRect(10, 10, 50, 50));
    EXPECT_EQ(image.pixel(35, 35), qRgb(230, 230, 230));
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The ASSERT in this void helper returns from it early if the file cannot be opened.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray randomBytes() {
    // A fixed seed and linear congruential steps give the same 4096 bytes on each run, each byte
    // being the top eight bits of the state.
    QByteArray bytes(4096, '\0');
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The cases are a named pipe, which waits for a writer when opened to read; an empty file; random
// bytes; a 9000 × 9000 picture of 81,000,000 pixels; and a missing file.
const BadImageCase kBadImageCases[] = {
    {"Fifo", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
    {"EmptyFile", [](const QString& path) { writeBytes(path, QByteArray()); }},
    {"RandomBytes", [](const QString& path) { writeBytes(path, randomBytes()); }},
    {"OverThePixelBudget", [](const QString& path) { test::writeImage(path, test::flatMonoImage(9000, 9000), "png"); }},
    {"Missing", [](const QString&) {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardBadImageTest, ::testing::ValuesIn(kBadImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo
