// The camera picture view: which part of a picture fills a box, what it
// draws for a box of another shape, a circle and a dimmed picture, and how
// it follows the pictures of its feed (offscreen).

#include "recording_ui/CameraLayerView.h"

#include "platform/MediaSample.h"
#include "recording/CameraPreviewFeed.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstring>

using namespace rendivo;

namespace {

struct CropCase {
    std::string_view name;
    QSizeF source;
    QSizeF box;
    QRectF expected;
};

const CropCase kCrops[] = {
    {"WidePictureInASquare", QSizeF(64, 48), QSizeF(36, 36), QRectF(8, 0, 48, 48)},
    {"TallPictureInASquare", QSizeF(48, 64), QSizeF(36, 36), QRectF(0, 8, 48, 48)},
    {"SameAspectUsesEverything", QSizeF(1280, 720), QSizeF(160, 90), QRectF(0, 0, 1280, 720)},
    {"SquarePictureInAWideBox", QSizeF(100, 100), QSizeF(200, 50), QRectF(0, 37.5, 100, 25)},
    {"EmptyPicture", QSizeF(0, 0), QSizeF(36, 36), QRectF()},
    {"EmptyBox", QSizeF(64, 48), QSizeF(0, 36), QRectF()},
};

class CameraCrop : public testing::TestWithParam<CropCase> {};

TEST_P(CameraCrop, TakesTheLargestCentredPartOfTheBoxesShape) {
    const CropCase& c = GetParam();
    EXPECT_EQ(CameraLayerView::croppedSource(c.source, c.box), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, CameraCrop, testing::ValuesIn(kCrops),
                         [](const testing::TestParamInfo<CropCase>& info) { return std::string(info.param.name); });

constexpr QRgb kBorder = 0xff00c000;
constexpr QRgb kInside = 0xff808080;

// A 20 × 20 BGRA picture: a 3 px border around a grey middle.
VideoFrame framedPicture(QRgb border = kBorder) {
    VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, 20, 20);
    for (int y = 0; y < 20; ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.planes[0].data + y * frame.planes[0].stride);
        for (int x = 0; x < 20; ++x)
            row[x] = (x < 3 || y < 3 || x >= 17 || y >= 17) ? border : kInside;
    }
    return frame;
}

// What the view draws, on a transparent image of its size.
QImage drawn(CameraLayerView& view) {
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8 && std::abs(qAlpha(a) - qAlpha(b)) <= 8;
}

class CameraLayerViewTest : public testing::Test {
protected:
    // Hands `frame` to the feed and waits until the view has taken it.
    bool deliver(const VideoFrame& frame) {
        const QImage before = view.picture();
        feed.output()(frame);
        return test::processEventsUntil([&] { return view.picture().cacheKey() != before.cacheKey(); },
                                        std::chrono::seconds(10));
    }

    CameraPreviewFeed feed;
    CameraLayerView view;
};

TEST_F(CameraLayerViewTest, PictureFillsTheBoxCroppedToItsShape) {
    view.setFeed(&feed);
    EXPECT_TRUE(view.picture().isNull());
    ASSERT_TRUE(deliver(framedPicture()));

    // A wide box keeps the picture's full width: the side borders show,
    // the top and bottom ones are cut away; every corner is painted.
    view.resize(40, 20);
    QImage image = drawn(view);
    EXPECT_TRUE(near(image.pixel(0, 10), kBorder));
    EXPECT_TRUE(near(image.pixel(39, 10), kBorder));
    EXPECT_TRUE(near(image.pixel(20, 0), kInside));
    EXPECT_TRUE(near(image.pixel(20, 19), kInside));
    for (const QPoint corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 19), QPoint(39, 19)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 255) << corner.x() << "," << corner.y();

    // Resized by its container, the picture still fills it, cut the other way.
    view.resize(20, 40);
    image = drawn(view);
    EXPECT_TRUE(near(image.pixel(10, 0), kBorder));
    EXPECT_TRUE(near(image.pixel(10, 39), kBorder));
    EXPECT_TRUE(near(image.pixel(0, 20), kInside));
    EXPECT_TRUE(near(image.pixel(19, 20), kInside));
}

TEST_F(CameraLayerViewTest, FittedPictureIsWholeAndMirroredSwapsItsSides) {
    // Left half red, right half blue.
    constexpr QRgb kLeft = 0xffc00000;
    constexpr QRgb kRight = 0xff0000c0;
    VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, 20, 10);
    for (int y = 0; y < 10; ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.planes[0].data + y * frame.planes[0].stride);
        for (int x = 0; x < 20; ++x)
            row[x] = x < 10 ? kLeft : kRight;
    }
    view.setFeed(&feed);
    ASSERT_TRUE(deliver(frame));
    view.setGravity(CameraLayerView::Gravity::fit);
    // A square box: the 2:1 picture sits whole in its middle band.
    view.resize(40, 40);
    QImage image = drawn(view);
    EXPECT_EQ(qAlpha(image.pixel(20, 5)), 0);
    EXPECT_EQ(qAlpha(image.pixel(20, 34)), 0);
    EXPECT_TRUE(near(image.pixel(2, 20), kLeft));
    EXPECT_TRUE(near(image.pixel(37, 20), kRight));

    view.setMirrored(true);
    image = drawn(view);
    EXPECT_TRUE(near(image.pixel(2, 20), kRight));
    EXPECT_TRUE(near(image.pixel(37, 20), kLeft));
    EXPECT_EQ(qAlpha(image.pixel(20, 5)), 0);
}

TEST_F(CameraLayerViewTest, CircleLeavesTheCornersEmptyAndOpacityDims) {
    view.setFeed(&feed);
    ASSERT_TRUE(deliver(framedPicture()));
    view.resize(36, 36);
    view.setShape(CameraLayerView::Shape::circle);
    QImage image = drawn(view);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(35, 35)), 0);
    EXPECT_EQ(qAlpha(image.pixel(18, 18)), 255);

    view.setOpacity(0.25);
    image = drawn(view);
    EXPECT_NEAR(qAlpha(image.pixel(18, 18)), 64, 2);
}

TEST_F(CameraLayerViewTest, FollowsNewPicturesAndIgnoresWhatItCannotDraw) {
    view.resize(20, 20);
    // Nothing to draw without a feed or before the first picture.
    EXPECT_EQ(qAlpha(drawn(view).pixel(10, 10)), 0);
    view.setFeed(&feed);
    EXPECT_EQ(qAlpha(drawn(view).pixel(10, 10)), 0);

    ASSERT_TRUE(deliver(framedPicture()));
    EXPECT_TRUE(near(drawn(view).pixel(1, 1), kBorder));
    ASSERT_TRUE(deliver(framedPicture(0xff0000ff)));
    EXPECT_TRUE(near(drawn(view).pixel(1, 1), 0xff0000ff));

    // A picture in another layout keeps the last one on screen.
    feed.output()(VideoFrame::allocate(PixelFormat::NV12, 20, 20));
    ASSERT_TRUE(test::processEventsUntil([&] { return feed.receivedFrames() == 3; }, std::chrono::seconds(10)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(near(drawn(view).pixel(1, 1), 0xff0000ff));

    // A feed that goes is forgotten.
    {
        CameraPreviewFeed shortLived;
        view.setFeed(&shortLived);
        EXPECT_TRUE(view.picture().isNull());
    }
    EXPECT_EQ(view.feed(), nullptr);
}

}  // namespace
