/*
 * Checks that drawing a board through a WhiteboardLayerCache, which keeps a picture of the board
 * between frames, gives the same pixels as drawing the board whole without it. drawnOnPainter
 * draws one frame either way onto a magenta picture. The parameterised tests compare the two
 * results after each kind of document change, and on painters with offsets, scales, opacity, clips
 * and other formats. Other tests call layers.picture directly with a callback that counts or
 * records each Redraw. They check when the cache draws from white, when it draws only added
 * strokes, when it hands back an earlier picture undrawn, and how small a changed area it redraws.
 * The last test checks that each item's and stroke's drawn ink stays within the bounds the kept
 * picture's areas rest on.
 */
#include "whiteboard/WhiteboardLayerCache.h"

#include "WhiteboardTestBoards.h"
#include "storage/ImageTestFiles.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace rendivo {
namespace {

using test::arrowItem;
using test::boardOf;
using test::imageItem;
using test::rectangleItem;
using test::strokeThrough;
using test::textItem;

// With the busy board's 800 by 500 canvas, this gives 0.4 pixels per canvas unit.
constexpr QSize kLayerPixels(320, 200);

// Builds a laser pointer whose six-point trail steps 9 right and 4 down from `from`, ending at the
// pointer itself. From (100,100) the trail ends at (145,120).
WhiteboardPointer laserThrough(QPointF from) {
    WhiteboardPointer pointer;
    pointer.style = PointerStyle::laser;
    for (int i = 0; i < 6; ++i)
        pointer.trail.push_back(from + QPointF(9 * i, 4 * i));
    pointer.point = pointer.trail.back();
    return pointer;
}

// Drawn into a picture of `format` filled with magenta, on a painter set up by `prepare`.
QImage drawnOnPainter(const WhiteboardDocument& document, const test::BoardExtras& extras, WhiteboardImageCache& cache,
                      WhiteboardLayerCache* layers, QImage::Format format = QImage::Format_ARGB32_Premultiplied,
                      QSizeF pixelSize = QSizeF(kLayerPixels), const std::function<void(QPainter&)>& prepare = {}) {
    // The picture is always kLayerPixels. pixelSize goes separately to drawWhiteboard and may
    // differ from it, as in the offset and scaled painter cases.
    QImage image(kLayerPixels, format);
    useDrawingUnitsForText(image);
    // Magenta marks any pixel the board leaves undrawn, so the kept and whole drawings must agree
    // on those too.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    if (prepare)
        prepare(painter);
    // The tests pass &layers to draw through the kept picture and nullptr to get the board drawn
    // whole as the reference.
    drawWhiteboard(document, extras.activeStroke, extras.draftItem, extras.pointer, document.canvasSize, pixelSize,
                   painter, cache, layers);
    return image;
}

// How many pixels differ, and the first of them, for a failure's message.
std::string pixelsDiffering(const QImage& a, const QImage& b) {
    int count = 0;
    QString first;
    // Post-increment makes !count++ true only for the first differing pixel, so `first` keeps that
    // one while count goes on over the whole picture.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && !count++)
                first = QStringLiteral("%1,%2: %3 against %4")
                            .arg(x)
                            .arg(y)
                            .arg(a.pixel(x, y), 8, 16)
                            .arg(b.pixel(x, y), 8, 16);
    return QStringLiteral("%1 pixels differ, the first at %2").arg(count).arg(first).toStdString();
}

// Each test gets its own image cache, temporary directory and layer cache, so no kept picture
// carries over between tests.
class WhiteboardLayerCacheTest : public ::testing::Test {
protected:
    // Builds an 800 by 500 board whose items are, in order, the image at index 0, the text at 1,
    // the arrow at 2 and the rectangle at 3. The change and touched-area cases edit items by these
    // indices.
    WhiteboardDocument busyBoard() {
        const QString path = dir.filePath("photo.png");
        QImage photo(30, 20, QImage::Format_RGB32);
        photo.fill(QColor(30, 140, 90));
        // The photo is written to disk first so the image item has a real file to decode.
        test::writeImage(path, photo, "png");
        QList<WhiteboardStroke> strokes;
        for (int s = 0; s < 6; ++s) {
            QList<QPointF> points;
            // Stroke s starts at x = 40 + 20s and steps 7 across its twelve points, while y
            // zigzags by up to 22. Stroke 2 thus spans x 80 to 157 and y 120 to 142, the area the
            // StrokeErased case expects.
            for (int p = 0; p < 12; ++p)
                points.append(QPointF(40 + 20 * s + 7 * p, 60 + 30 * s + (p % 3) * 11));
            // Widths run from 2 to 17, and the red part of the colour grows with s while the blue
            // part shrinks.
            strokes.append(strokeThrough(points, 2 + 3 * s, WhiteboardColor{s / 6.0, 0.2, 1 - s / 6.0}));
        }
        return boardOf(QSizeF(800, 500),
                       {imageItem(path, QRectF(500, 40, 150, 100)), textItem(QStringLiteral("Look"), {60, 400}, 40),
                        arrowItem({300, 450}, {420, 380}, 4), rectangleItem(QRectF(450, 250, 200, 120), 6)},
                       strokes);
    }

    WhiteboardImageCache cache;
    test::TempDir dir;
    WhiteboardLayerCache layers;
};

struct BoardChangeCase {
    const char* name;
    std::function<void(WhiteboardDocument&)> change;
};

// Each change is a way the board can differ from the kept picture: strokes added, removed, edited
// or reordered; items replaced, restacked or removed; everything cleared; and the canvas resized.
// PointerOnly changes nothing but the pointer.
const BoardChangeCase kBoardChangeCases[] = {
    {"PointerOnly", [](WhiteboardDocument&) {}},
    {"StrokeAdded", [](WhiteboardDocument& d) { d.strokes.append(strokeThrough({{100, 100}, {300, 120}}, 9)); }},
    {"TwoStrokesAdded",
     [](WhiteboardDocument& d) {
         d.strokes.append(strokeThrough({{100, 100}, {300, 120}}, 9));
         d.strokes.append(strokeThrough({{120, 300}}, 20));
     }},
    {"LastStrokeRemoved", [](WhiteboardDocument& d) { d.strokes.removeLast(); }},
    {"FirstStrokeRemoved", [](WhiteboardDocument& d) { d.strokes.removeFirst(); }},
    {"StrokePointMoved", [](WhiteboardDocument& d) { d.strokes[2].points[3] += QPointF(30, -20); }},
    {"StrokeRecoloured", [](WhiteboardDocument& d) { d.strokes[1].color = WhiteboardColor{1, 0.5, 0}; }},
    {"ItemMoved",
     [](WhiteboardDocument& d) { d.items[3] = rectangleItem(QRectF(420, 230, 200, 120), 6); }},
    {"ItemAddedUnderTheStrokes", [](WhiteboardDocument& d) { d.items.append(rectangleItem(QRectF(50, 50, 300, 300), 3)); }},
    {"ItemMovedInPlace",
     [](WhiteboardDocument& d) {
         // Unlike ItemMoved, which builds a fresh rectangle with rectangleItem, this edits a copy
         // of the stored rectangle and assigns it back to the same slot.
         WhiteboardRectangle moved = *d.items[3].rectangle();
         moved.frame.translate(-35, 12.5);
         d.items[3] = moved;
     }},
    {"ItemBroughtToFront", [](WhiteboardDocument& d) { d.items.move(0, d.items.size() - 1); }},
    {"ImageResized",
     [](WhiteboardDocument& d) {
         WhiteboardImage image = *d.items[0].image();
         image.frame.setSize(QSizeF(90.5, 60.3));
         d.items[0] = image;
     }},
    {"TextRetyped",
     [](WhiteboardDocument& d) {
         WhiteboardText text = *d.items[1].text();
         text.text = QStringLiteral("Look here");
         d.items[1] = text;
     }},
    {"ArrowEndMoved",
     [](WhiteboardDocument& d) {
         WhiteboardArrow arrow = *d.items[2].arrow();
         arrow.end = QPointF(200, 300.7);
         d.items[2] = arrow;
     }},
    {"ItemRemoved", [](WhiteboardDocument& d) { d.items.removeAt(1); }},
    {"StrokeRestoredInTheMiddle",
     [](WhiteboardDocument& d) {
         // Moves the stroke at index 3 to index 1 without changing its content.
         const WhiteboardStroke middle = d.strokes.takeAt(3);
         d.strokes.insert(1, middle);
     }},
    {"StrokesSwapped", [](WhiteboardDocument& d) { d.strokes.swapItemsAt(1, 2); }},
    {"EverythingErased", [](WhiteboardDocument& d) { d = boardOf(d.canvasSize, {}); }},
    {"CanvasWidened", [](WhiteboardDocument& d) { d.canvasSize = QSizeF(1000, 500); }},
};

class WhiteboardLayerChangeTest : public WhiteboardLayerCacheTest,
                                  public ::testing::WithParamInterface<BoardChangeCase> {};

// Each frame drawn over the kept picture equals the board drawn whole.
TEST_P(WhiteboardLayerChangeTest, NextFrameEqualsTheBoardDrawnWhole) {
    WhiteboardDocument board = busyBoard();
    // Before the change there is only the laser. After it there are also an active stroke and a
    // draft arrow, and the laser has moved, so the kept picture must be combined with all three.
    const test::BoardExtras before{std::nullopt, std::nullopt, laserThrough({100, 100})};
    {
        const QImage kept = drawnOnPainter(board, before, cache, &layers);
        const QImage whole = drawnOnPainter(board, before, cache, nullptr);
        // Asserted, since the later frames build on a cache that must start out right.
        ASSERT_EQ(kept, whole) << pixelsDiffering(kept, whole);
    }
    GetParam().change(board);
    const test::BoardExtras after{strokeThrough({{10, 10}, {200, 30}}, 5), arrowItem({20, 480}, {90, 420}, 3),
                                  laserThrough({300, 200})};
    // Two frames: the first has to take the change into the kept picture, and the second draws
    // over what that frame kept.
    for (int frame = 0; frame < 2; ++frame) {
        const QImage kept = drawnOnPainter(board, after, cache, &layers);
        const QImage whole = drawnOnPainter(board, after, cache, nullptr);
        EXPECT_EQ(kept, whole) << "frame " << frame << ": " << pixelsDiffering(kept, whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardLayerChangeTest, ::testing::ValuesIn(kBoardChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PainterCase {
    const char* name;
    QImage::Format format;
    QSizeF pixelSize;
    std::function<void(QPainter&)> prepare;
};

// Painters on which a kept picture would not give the same pixels, and two it does.
const PainterCase kPainterCases[] = {
    {"Plain", QImage::Format_ARGB32_Premultiplied, QSizeF(320, 200), {}},
    {"OpaquePicture", QImage::Format_RGB32, QSizeF(320, 200), {}},
    {"WholePixelOffset", QImage::Format_ARGB32_Premultiplied, QSizeF(300, 180),
     [](QPainter& p) { p.translate(10, 7); }},
    {"HalfPixelOffset", QImage::Format_ARGB32_Premultiplied, QSizeF(300, 180),
     [](QPainter& p) { p.translate(10.5, 7.5); }},
    {"Scaled", QImage::Format_ARGB32_Premultiplied, QSizeF(150, 90), [](QPainter& p) { p.scale(2, 2); }},
    {"Rotated", QImage::Format_ARGB32_Premultiplied, QSizeF(300, 180), [](QPainter& p) { p.rotate(3); }},
    {"HalfOpacity", QImage::Format_ARGB32_Premultiplied, QSizeF(320, 200), [](QPainter& p) { p.setOpacity(0.5); }},
    {"Multiplying", QImage::Format_ARGB32_Premultiplied, QSizeF(320, 200),
     [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
    {"FractionalArea", QImage::Format_ARGB32_Premultiplied, QSizeF(300.5, 180.25), {}},
    {"OtherFormat", QImage::Format_RGB888, QSizeF(320, 200), {}},
    {"Clipped", QImage::Format_ARGB32_Premultiplied, QSizeF(320, 200),
     [](QPainter& p) { p.setClipRect(QRect(40, 30, 100, 80)); }},
};

class WhiteboardLayerPainterTest : public WhiteboardLayerCacheTest,
                                   public ::testing::WithParamInterface<PainterCase> {};

// The laser moves 50 units between the two frames, so the second frame reuses what the first kept.
// The offset and scaled cases shrink pixelSize, for example a scale of 2 with 150 by 90 covers 300
// by 180 pixels.
TEST_P(WhiteboardLayerPainterTest, DrawsWhatTheBoardDrawnWholeDraws) {
    const PainterCase& c = GetParam();
    const WhiteboardDocument board = busyBoard();
    for (int frame = 0; frame < 2; ++frame) {
        const test::BoardExtras extras{std::nullopt, std::nullopt, laserThrough({100.0 + 50 * frame, 100})};
        const QImage kept = drawnOnPainter(board, extras, cache, &layers, c.format, c.pixelSize, c.prepare);
        const QImage whole = drawnOnPainter(board, extras, cache, nullptr, c.format, c.pixelSize, c.prepare);
        EXPECT_EQ(kept, whole) << "frame " << frame << ": " << pixelsDiffering(kept, whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardLayerPainterTest, ::testing::ValuesIn(kPainterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The file at first holds bytes that are not an image and draws as a light grey box, seen at pixel
// (20,20) since the 320 by 200 canvas maps one unit to one pixel. Once a blue image replaces the
// file, the same kept layers must show blue there.
TEST_F(WhiteboardLayerCacheTest, ImageDecodedAtLastReplacesItsGreyBox) {
    const QString path = dir.write(QStringLiteral("later.png"), QByteArrayLiteral("not yet an image"));
    const auto board = boardOf(QSizeF(320, 200), {imageItem(path, QRectF(10, 10, 40, 40))});
    EXPECT_EQ(drawnOnPainter(board, {}, cache, &layers).pixel(20, 20), qRgb(230, 230, 230));
    // Removed and written anew so the path holds a different file.
    ASSERT_TRUE(QFile::remove(path));
    test::writeImage(path, test::flatImage(10, 10, Qt::blue), "png");
    // A new modification time, whatever the clock's resolution.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(drawnOnPainter(board, {}, cache, &layers).pixel(20, 20), qRgb(0, 0, 255));
}

TEST_F(WhiteboardLayerCacheTest, PictureTheCallerStillHoldsIsNotDrawnOver) {
    WhiteboardDocument board = busyBoard();
    const WhiteboardLayerCache::Key key{board.canvasSize, kLayerPixels, QImage::Format_ARGB32_Premultiplied, 2835,
                                        2835, 0};
    // Counts draws from white and draws of added strokes. Each draw fills the picture white or
    // black, so a result shows which kind drew it.
    int whole = 0;
    int added = 0;
    const auto draw = [&](QImage& picture, const WhiteboardLayerCache::Redraw& redraw) {
        (redraw.fromWhite ? whole : added) += 1;
        picture.fill(redraw.fromWhite ? Qt::white : QColor(Qt::black));
        if (!redraw.fromWhite) {
            // A draw of added strokes must name only the stroke just appended, by its index.
            EXPECT_EQ(redraw.strokes, std::vector<qsizetype>{board.strokes.size() - 1});
        }
    };
    // One version per item, all zero and unchanged, so only the document differs between calls.
    const std::vector<std::int64_t> versions(size_t(board.items.size()), 0);
    const std::optional<QImage> first = layers.picture(board, key, versions, draw);
    ASSERT_TRUE(first);
    // An unchanged board comes back without drawing, as the final count of one each shows.
    EXPECT_TRUE(layers.picture(board, key, versions, draw));
    board.strokes.append(strokeThrough({{1, 1}, {5, 5}}, 2));
    const std::optional<QImage> second = layers.picture(board, key, versions, draw);
    ASSERT_TRUE(second);
    EXPECT_EQ(std::pair(whole, added), std::pair(1, 1));
    // `first` is still held here, so the added-stroke draw must not reach its pixels: it stays
    // white while `second` is black.
    EXPECT_EQ(first->pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(second->pixel(0, 0), qRgb(0, 0, 0));
    // Another size draws afresh.
    const WhiteboardLayerCache::Key smaller{board.canvasSize, QSize(160, 100), QImage::Format_ARGB32_Premultiplied,
                                            2835, 2835, 0};
    // Only the pixel size differs, and that alone forces a draw from white.
    EXPECT_TRUE(layers.picture(board, smaller, versions, draw));
    EXPECT_EQ(whole, 2);
}

// Clearing the board draws it whole, which an empty board makes cheap; the
// undo that brings the board back takes the picture from before the clear,
// drawing nothing.
TEST_F(WhiteboardLayerCacheTest, AnUndoneClearTakesItsPictureBackUndrawn) {
    const WhiteboardDocument board = busyBoard();
    const WhiteboardDocument cleared = boardOf(board.canvasSize, {});
    const WhiteboardLayerCache::Key key{board.canvasSize, kLayerPixels, QImage::Format_ARGB32_Premultiplied, 2835,
                                        2835, 0};
    int draws = 0;
    const auto draw = [&](QImage& picture, const WhiteboardLayerCache::Redraw&) {
        // The red channel records which call drew the picture: 1 for the busy board, 2 for the
        // cleared one.
        picture.fill(QColor(++draws, 0, 0));
    };
    const std::vector<std::int64_t> versions(size_t(board.items.size()), 0);
    ASSERT_TRUE(layers.picture(board, key, versions, draw));
    // The cleared board has no items, so its version list is empty.
    ASSERT_TRUE(layers.picture(cleared, key, {}, draw));
    EXPECT_EQ(draws, 2);
    const std::optional<QImage> undone = layers.picture(board, key, versions, draw);
    ASSERT_TRUE(undone);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(undone->pixel(0, 0), qRgb(1, 0, 0));
    // The empty board went aside in its turn.
    EXPECT_EQ(layers.picture(cleared, key, {}, draw)->pixel(0, 0), qRgb(2, 0, 0));
    EXPECT_EQ(draws, 2);
}

struct TouchedAreaCase {
    const char* name;
    std::function<void(WhiteboardDocument&, std::vector<std::int64_t>&)> change;
    QRectF touched;  // canvas units: what the change must draw again
};

// ItemMoved shifts the rectangle at (450,250) 30 to the left, so its old and new frames together
// cover x 420 to 650, the 230-wide area expected. ItemSentToTheBack rotates the versions right by
// one, so each version still follows its item after move(3, 0). ImageDecodedAgain changes only the
// image's version.
const TouchedAreaCase kTouchedAreaCases[] = {
    {"ItemMoved",
     [](WhiteboardDocument& d, std::vector<std::int64_t>&) {
         WhiteboardRectangle moved = *d.items[3].rectangle();
         moved.frame.translate(-30, 0);
         d.items[3] = moved;
     },
     QRectF(420, 250, 230, 120)},
    {"StrokeErased", [](WhiteboardDocument& d, std::vector<std::int64_t>&) { d.strokes.removeAt(2); },
     QRectF(80, 120, 77, 22)},
    {"ItemSentToTheBack", [](WhiteboardDocument& d, std::vector<std::int64_t>& v) {
         d.items.move(3, 0);
         std::rotate(v.rbegin(), v.rbegin() + 1, v.rend());
     },
     QRectF(450, 250, 200, 120)},
    {"ImageDecodedAgain", [](WhiteboardDocument&, std::vector<std::int64_t>& v) { v[0] = 7; },
     QRectF(500, 40, 150, 100)},
};

class WhiteboardTouchedAreaTest : public WhiteboardLayerCacheTest,
                                  public ::testing::WithParamInterface<TouchedAreaCase> {};

// A change draws again only where its elements were and are: one area
// holding them, filled white, with every element reaching into it in
// drawing order, and little of the rest of the picture.
TEST_P(WhiteboardTouchedAreaTest, AChangeRedrawsOnlyTheAreaItTouches) {
    WhiteboardDocument board = busyBoard();
    const WhiteboardLayerCache::Key key{board.canvasSize, kLayerPixels, QImage::Format_ARGB32_Premultiplied, 2835,
                                        2835, 0};
    std::vector<WhiteboardLayerCache::Redraw> redraws;
    const auto draw = [&](QImage&, const WhiteboardLayerCache::Redraw& redraw) { redraws.push_back(redraw); };
    std::vector<std::int64_t> versions(size_t(board.items.size()), 0);
    ASSERT_TRUE(layers.picture(board, key, versions, draw));
    ASSERT_EQ(redraws.size(), 1u);
    // The first picture has nothing to build on, so its single draw covers all 320 by 200 pixels.
    EXPECT_EQ(redraws[0].area, QRect(QPoint(0, 0), kLayerPixels));
    redraws.clear();

    GetParam().change(board, versions);
    ASSERT_TRUE(layers.picture(board, key, versions, draw));
    ASSERT_EQ(redraws.size(), 1u);
    const WhiteboardLayerCache::Redraw& redraw = redraws[0];
    // 320 / 800 = 0.4, so ItemMoved's 420,250,230,120 becomes 168,100,92,48 in pixels.
    const double scale = kLayerPixels.width() / board.canvasSize.width();
    const QRectF touched = GetParam().touched;
    // toAlignedRect rounds outward. StrokeErased's x span of 80 to 157 becomes 32 to 62.8, which
    // gives whole pixels from 32 up to 63.
    const QRect touchedPixels = QRectF(touched.topLeft() * scale, touched.size() * scale).toAlignedRect();
    EXPECT_TRUE(redraw.area.contains(touchedPixels)) << redraw.area.x() << "," << redraw.area.y() << " "
                                                     << redraw.area.width() << "x" << redraw.area.height();
    // Under a quarter of the 64,000 pixels, that is fewer than 16,000.
    EXPECT_LT(redraw.area.width() * redraw.area.height(), kLayerPixels.width() * kLayerPixels.height() / 4);
    EXPECT_TRUE(redraw.fromWhite);
    for (const auto* list : {&redraw.items, &redraw.strokes})
        EXPECT_TRUE(std::is_sorted(list->begin(), list->end()));
    // At least one element of the board must be left out of the redraw.
    EXPECT_LT(redraw.items.size() + redraw.strokes.size(), size_t(board.items.size() + board.strokes.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardTouchedAreaTest, ::testing::ValuesIn(kTouchedAreaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each part's ink stays within its bounds, which the kept picture's areas rest on.
TEST_F(WhiteboardLayerCacheTest, EveryPartDrawsWithinItsInkBounds) {
    const QString path = dir.filePath("photo.png");
    test::writeImage(path, test::flatImage(30, 20, Qt::darkGreen), "png");
    const QList<WhiteboardItem> items{
        textItem(QStringLiteral("fjord Wq"), {100, 100}, 60),
        textItem(QString(), {300, 50}, 28),
        textItem(QStringLiteral("two\nlines"), {500, 300}, 33.3),
        arrowItem({100, 400}, {300, 330}, 1),
        arrowItem({700, 100}, {600, 120}, 14),
        rectangleItem(QRectF(400, 200, 120, 60), 9),
        imageItem(path, QRectF(600, 380, 90.3, 60.7)),
    };
    const QList<WhiteboardStroke> strokes{
        strokeThrough({{50, 300}, {90, 340}, {60, 420}, {130, 380}}, 14),
        strokeThrough({{700, 400}}, 22),
        strokeThrough({{200, 200}, {380, 200}}, 0),
    };
    // At 2 pixels per unit, the 800 by 500 canvas fills 1600 by 1000 pixels.
    const double scale = 2.0;
    const QSize pixels(1600, 1000);
    const auto check = [&](const WhiteboardDocument& board, const QRectF& bounds, const std::string& what) {
        const QRect ink = test::inkBounds(test::drawnBoard(board, pixels, cache));
        // The canvas bounds are scaled to pixels and grown by one pixel on every side, so ink may
        // reach at most one pixel past them.
        const QRectF allowed(bounds.x() * scale - 1, bounds.y() * scale - 1, bounds.width() * scale + 2,
                             bounds.height() * scale + 2);
        // Each part must leave some ink, including the empty text, the one-point stroke and the
        // zero-width stroke.
        EXPECT_FALSE(ink.isEmpty()) << what;
        EXPECT_TRUE(allowed.contains(QRectF(ink))) << what;
    };
    for (const WhiteboardItem& item : items)
        check(boardOf(QSizeF(800, 500), {item}), whiteboardItemInkBounds(item),
              "item " + std::to_string(items.indexOf(item)));
    for (const WhiteboardStroke& stroke : strokes)
        check(boardOf(QSizeF(800, 500), {}, {stroke}), whiteboardStrokeInkBounds(stroke),
              "stroke " + std::to_string(strokes.indexOf(stroke)));
    // An arrow only about 0.36 long and a stroke with no points must both give null ink bounds.
    EXPECT_TRUE(whiteboardItemInkBounds(arrowItem({10, 10}, {10.3, 10.2}, 4)).isNull());
    EXPECT_TRUE(whiteboardStrokeInkBounds(strokeThrough({}, 4)).isNull());
}

}  // namespace
}  // namespace rendivo
