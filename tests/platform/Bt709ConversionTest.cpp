#include "platform/Bt709Conversion.h"
#include "platform/FfmpegUtil.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <vector>

namespace rendivo {
namespace {

struct PlanarBuffers {
    PlanarBuffers(int width, int height)
        : chromaWidth((width + 1) / 2), y(std::size_t(width) * height),
          u(std::size_t(chromaWidth) * ((height + 1) / 2)), v(u.size()),
          picture{y.data(), u.data(), v.data(), width, chromaWidth, chromaWidth} {}
    int chromaWidth;
    std::vector<std::uint8_t> y, u, v;
    PlanarPicture picture;
};

PlanarBuffers convertWhole(const QImage& image) {
    PlanarBuffers out(image.width(), image.height());
    bgraToBt709Planar(image.constBits(), int(image.bytesPerLine()), image.width(), image.height(), out.picture);
    return out;
}

struct ColourCase {
    QRgb colour;
    int y, u, v;
};

TEST(Bt709Conversion, PlainColoursGiveTheirLimitedRangeValues) {
    const ColourCase cases[] = {
        {qRgb(255, 255, 255), 235, 128, 128}, {qRgb(0, 0, 0), 16, 128, 128},   {qRgb(255, 0, 0), 63, 102, 240},
        {qRgb(0, 255, 0), 173, 42, 26},       {qRgb(0, 0, 255), 32, 240, 118}, {qRgb(128, 128, 128), 126, 128, 128},
    };
    for (const ColourCase& c : cases) {
        QImage image(6, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(c.colour);
        const PlanarBuffers out = convertWhole(image);
        for (std::uint8_t value : out.y)
            ASSERT_EQ(value, c.y) << std::hex << c.colour;
        for (std::size_t i = 0; i < out.u.size(); ++i) {
            ASSERT_EQ(out.u[i], c.u) << std::hex << c.colour;
            ASSERT_EQ(out.v[i], c.v) << std::hex << c.colour;
        }
    }
}

// Odd sizes and slices: every pixel counted once in its own block, nothing
// written beyond the planes, and slices giving the whole picture's result.
TEST(Bt709Conversion, OddSizesAndSlicesCoverEveryBlock) {
    QImage image(5, 5, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    image.setPixel(4, 4, qRgb(255, 255, 255));  // the lone corner block: white alone
    image.setPixel(0, 0, qRgb(255, 255, 255));  // one of four in the first block
    const PlanarBuffers whole = convertWhole(image);
    EXPECT_EQ(whole.y[0], 235);
    EXPECT_EQ(whole.y[24], 235);
    EXPECT_EQ(whole.u[8], 128);
    EXPECT_EQ(whole.v[8], 128);

    PlanarBuffers sliced(5, 5);
    bgraToBt709Planar(image.constBits(), int(image.bytesPerLine()), 5, 5, sliced.picture, 0, 2);
    bgraToBt709Planar(image.constBits(), int(image.bytesPerLine()), 5, 5, sliced.picture, 2, 5);
    EXPECT_EQ(sliced.y, whole.y);
    EXPECT_EQ(sliced.u, whole.u);
    EXPECT_EQ(sliced.v, whole.v);
}

// The same picture through libswscale's general path (bicubic, BT.709 to
// limited range, as the encoder scales other sizes): within one step of luma
// everywhere and of chroma on smooth content.
TEST(Bt709Conversion, AgreesWithTheScalerOnSmoothPictures) {
    const int width = 64, height = 32;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(4 * x, 8 * y, 255 - 2 * x - 2 * y));
    const PlanarBuffers ours = convertWhole(image);

    const ffmpeg::SwsContextPtr scaler = ffmpeg::makeSwsContext(width, height, AV_PIX_FMT_BGRA, width, height,
                                                                AV_PIX_FMT_YUV420P, SWS_BICUBIC);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    PlanarBuffers theirs(width, height);
    const std::uint8_t* source[1] = {image.constBits()};
    const int sourceStride[1] = {int(image.bytesPerLine())};
    std::uint8_t* planes[3] = {theirs.y.data(), theirs.u.data(), theirs.v.data()};
    const int strides[3] = {width, width / 2, width / 2};
    sws_scale(scaler.get(), source, sourceStride, 0, height, planes, strides);

    for (std::size_t i = 0; i < ours.y.size(); ++i)
        ASSERT_LE(std::abs(ours.y[i] - theirs.y[i]), 1) << "luma " << i;
    // Away from the borders, where the scaler's longer filter sees the same.
    for (int y = 1; y < height / 2 - 1; ++y)
        for (int x = 1; x < width / 2 - 1; ++x) {
            const std::size_t i = std::size_t(y) * (width / 2) + x;
            ASSERT_LE(std::abs(ours.u[i] - theirs.u[i]), 2) << x << "," << y;
            ASSERT_LE(std::abs(ours.v[i] - theirs.v[i]), 2) << x << "," << y;
        }
}

}  // namespace
}  // namespace rendivo

namespace rendivo {
namespace {

// One opaque pixel on a clear layer, wherever it lies in the row (before,
// inside and after the runs of clear pixels skipped at once, at odd
// widths): the box holds its pixel pair and row pair, the pixel takes the
// colour's value and every other luma sample keeps the picture's.
TEST(Bt709LayerBlend, OneCoveredPixelAnywhereIsFoundAndBlended) {
    struct Case {
        int width, height, x, y;
    };
    for (const Case c : {Case{21, 5, 0, 0}, Case{21, 5, 20, 4}, Case{21, 5, 9, 2}, Case{33, 3, 31, 1},
                         Case{8, 2, 7, 1}, Case{1, 1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        QImage layer(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        layer.setPixel(c.x, c.y, qRgb(200, 40, 90));
        PlanarBuffers picture(c.width, c.height);
        std::fill(picture.y.begin(), picture.y.end(), std::uint8_t(77));
        std::fill(picture.u.begin(), picture.u.end(), std::uint8_t(128));
        std::fill(picture.v.begin(), picture.v.end(), std::uint8_t(128));
        const CoveredBox box = blendPremultipliedOverBt709(layer.constBits(), int(layer.bytesPerLine()), c.width,
                                                           c.height, picture.picture);
        EXPECT_EQ(box.left, c.x & ~1);
        EXPECT_EQ(box.right, c.x + 1);
        EXPECT_EQ(box.top, c.y & ~1);
        EXPECT_EQ(box.bottom, std::min(c.height, (c.y & ~1) + 2));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(picture.y[std::size_t(y) * c.width + x], x == c.x && y == c.y ? bt709Of(200, 40, 90).y : 77)
                    << x << "," << y;
    }
    QImage clear(16, 4, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    PlanarBuffers untouched(16, 4);
    EXPECT_TRUE(blendPremultipliedOverBt709(clear.constBits(), int(clear.bytesPerLine()), 16, 4, untouched.picture)
                    .isEmpty());
}

}  // namespace
}  // namespace rendivo
