// The camera preview's picture: which part of the frame fills the view, the
// scaled picture with and without mirroring, and the frames it refuses.

#include "platform/CameraPreviewScaler.h"

#include <gtest/gtest.h>

using namespace rendivo;

namespace {

struct CropCase {
    const char* name;
    QSize source;
    QSize target;
    QRect expected;
};

// The expected crops follow from the aspect ratios. 640x480 into 56x36 keeps all 640 columns and
// 640*36/56 = 411 rows, starting at (480-411)/2 = 34. 1280x720 into 56x36 keeps 720*56/36 = 1120
// columns from (1280-1120)/2 = 80. For 650x480 into a square, the centred left edge would be 85,
// and the expected value moves it down to 80. An empty size on either side expects an empty
// rectangle.
const CropCase kCropCases[] = {
    // Wider target: the whole width, the middle rows.
    {"FourThreeIntoTheFormSlot", {640, 480}, {56, 36}, {0, 34, 640, 411}},
    {"SameAtTwiceThePixels", {640, 480}, {112, 72}, {0, 34, 640, 411}},
    {"SameShapeKeepsEverything", {640, 480}, {64, 48}, {0, 0, 640, 480}},
    // Narrower target: the whole height, the middle columns.
    {"WideIntoSquare", {640, 480}, {48, 48}, {80, 0, 480, 480}},
    {"HdIntoTheFormSlot", {1280, 720}, {56, 36}, {80, 0, 1120, 720}},
    // The left edge moves left onto a 16-pixel boundary.
    {"LeftEdgeAligned", {650, 480}, {48, 48}, {80, 0, 480, 480}},
    {"EmptyTarget", {640, 480}, {0, 36}, {}},
    {"EmptySource", {0, 0}, {56, 36}, {}},
};

class CameraPreviewCrop : public ::testing::TestWithParam<CropCase> {};

TEST_P(CameraPreviewCrop, FillsTheTargetFromTheMiddle) {
    const CropCase& c = GetParam();
    const QRect crop = CameraPreviewScaler::fillCrop(c.source, c.target);
    EXPECT_EQ(crop, c.expected);
    if (!crop.isEmpty()) {
        // Any non-empty crop must lie wholly inside the source frame.
        EXPECT_TRUE(QRect(QPoint(), c.source).contains(crop));
    }
}

// The lambda turns each case's name into the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Shapes, CameraPreviewCrop, ::testing::ValuesIn(kCropCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The left third dark, the rest light.
VideoFrame thirdsFrame(int width, int height) {
    VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = frame.planes[0].data + std::size_t(y) * frame.planes[0].stride + 4 * x;
            // Pixels are grey with equal B, G and R; for 640 columns the dark part ends before
            // column 213.
            const std::uint8_t value = x < width / 3 ? 10 : 240;
            px[0] = px[1] = px[2] = value;
            px[3] = 255;
        }
    return frame;
}

TEST(CameraPreviewScaler, ScalesToTheTargetAndMirrorsOnRequest) {
    CameraPreviewScaler scaler;
    const VideoFrame frame = thirdsFrame(640, 480);
    for (const auto mirroring : {CameraPreviewScaler::Mirroring::none, CameraPreviewScaler::Mirroring::horizontal}) {
        const std::optional<QImage> picture = scaler.scale(frame, QSize(60, 45), mirroring);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->size(), QSize(60, 45));
        const bool mirrored = mirroring == CameraPreviewScaler::Mirroring::horizontal;
        // 640x480 into 60x45 keeps the same 4:3 shape, so the whole width is used and the dark
        // third spans about columns 0 to 19. Column 4 is therefore dark and column 55 light,
        // swapped when mirrored, and the thresholds of 40 and 200 leave room for filter blur.
        const int darkX = mirrored ? 55 : 4;
        const int lightX = mirrored ? 4 : 55;
        EXPECT_LT(qGray(picture->pixel(darkX, 20)), 40) << int(mirroring);
        EXPECT_GT(qGray(picture->pixel(lightX, 20)), 200) << int(mirroring);
    }
    // Another size afterwards gets its own scaler.
    const std::optional<QImage> larger = scaler.scale(frame, QSize(120, 90), CameraPreviewScaler::Mirroring::none);
    ASSERT_TRUE(larger.has_value());
    EXPECT_EQ(larger->size(), QSize(120, 90));
    // At 120 columns the dark third ends near column 40, so column 5 must still be dark.
    EXPECT_LT(qGray(larger->pixel(5, 40)), 40);
}

TEST(CameraPreviewScaler, RefusesWhatItCannotScale) {
    CameraPreviewScaler scaler;
    // An empty target size, a default-constructed frame and an NV12 frame must each give an empty
    // optional.
    EXPECT_FALSE(scaler.scale(thirdsFrame(64, 48), QSize(), CameraPreviewScaler::Mirroring::none));
    EXPECT_FALSE(scaler.scale(VideoFrame{}, QSize(56, 36), CameraPreviewScaler::Mirroring::none));
    const VideoFrame nv12 = VideoFrame::allocate(PixelFormat::NV12, 64, 48);
    EXPECT_FALSE(scaler.scale(nv12, QSize(56, 36), CameraPreviewScaler::Mirroring::none));
}

}  // namespace
