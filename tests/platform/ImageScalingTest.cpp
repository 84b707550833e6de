#include "platform/ImageScaling.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

#include <string_view>
#include <thread>

namespace rendivo {
namespace {

QSet<QString> threadIds() {
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return {ids.begin(), ids.end()};
}

// Images large enough that Qt's own conversion and smooth scaling would hand
// their rows to the toolkit's shared pool (and, from a thread of lowered
// priority, make that pool's threads at its priority): the work stays on
// the calling thread, which starts no thread at all.
TEST(ImageScaling, LargeImagesAreConvertedAndShrunkOnTheCallingThreadAlone) {
    QImage gray(1200, 900, QImage::Format_Grayscale8);
    gray.fill(100);
    QImage photo(1200, 900, QImage::Format_RGB32);
    photo.fill(QColor(10, 20, 30));
    const QSet<QString> before = threadIds();
    QSet<QString> during;
    QImage shrunkGray, shrunkPhoto, converted;
    std::thread worker([&] {
        const QSet<QString> withWorker = threadIds();
        shrunkGray = ImageScaling::scaled(gray, QSize(120, 90));
        shrunkPhoto = ImageScaling::scaled(photo, QSize(120, 90));
        converted = ImageScaling::toThirtyTwoBit(gray);
        during = threadIds() - withWorker;
    });
    worker.join();
    EXPECT_TRUE(during.isEmpty()) << during.size() << " threads started";
    EXPECT_EQ(threadIds() - before, QSet<QString>{});
    ASSERT_EQ(shrunkGray.size(), QSize(120, 90));
    EXPECT_EQ(shrunkGray.format(), QImage::Format_RGB32);
    EXPECT_EQ(shrunkGray.pixel(60, 45), qRgb(100, 100, 100));
    EXPECT_EQ(shrunkPhoto.pixel(119, 89), qRgb(10, 20, 30));
    EXPECT_EQ(converted, gray.convertToFormat(QImage::Format_RGB32));
}

QImage row(QImage::Format format, std::initializer_list<QRgb> pixels) {
    QImage image(int(pixels.size()), 1, format);
    int x = 0;
    for (const QRgb pixel : pixels)
        image.setPixel(x++, 0, pixel);
    return image;
}

struct Case {
    std::string_view name;
    QImage source;
    QSize size;
    QImage::Format format;
    std::vector<QRgb> expected;  // the target's pixels, row by row, premultiplied
};

QImage indexedWithAlpha() {
    QImage image(4, 1, QImage::Format_Indexed8);
    image.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 0)});
    const uchar indices[] = {0, 0, 1, 1};
    std::copy(std::begin(indices), std::end(indices), image.scanLine(0));
    return image;
}

const Case kCases[] = {
    // Each target pixel averages the third of a pixel and more that it covers.
    {"AreasWeighted", row(QImage::Format_RGB32, {qRgb(0, 0, 0), qRgb(90, 90, 90), qRgb(180, 180, 180)}), {2, 1},
     QImage::Format_RGB32, {qRgb(30, 30, 30), qRgb(150, 150, 150)}},
    {"GreyBecomesRgb", row(QImage::Format_RGB32, {qRgb(0, 0, 0), qRgb(255, 255, 255)}).convertToFormat(QImage::Format_Grayscale8),
     {1, 1}, QImage::Format_RGB32, {qRgb(128, 128, 128)}},
    // Straight alpha is premultiplied before it is averaged: the clear pixel
    // adds no colour.
    {"StraightAlphaPremultiplied", row(QImage::Format_ARGB32, {qRgba(200, 100, 0, 255), qRgba(0, 255, 0, 0)}), {1, 1},
     QImage::Format_ARGB32_Premultiplied, {qRgba(100, 50, 0, 128)}},
    {"ColourTableWithAlpha", indexedWithAlpha(), {2, 1}, QImage::Format_ARGB32_Premultiplied,
     {qRgba(255, 0, 0, 255), qRgba(0, 0, 0, 0)}},
    // Enlarging repeats a pixel and blends where a target pixel straddles two.
    {"Enlarged", row(QImage::Format_RGB32, {qRgb(0, 0, 0), qRgb(200, 200, 200)}), {3, 1}, QImage::Format_RGB32,
     {qRgb(0, 0, 0), qRgb(100, 100, 100), qRgb(200, 200, 200)}},
};

class ImageScalingCases : public ::testing::TestWithParam<Case> {};

TEST_P(ImageScalingCases, AveragesTheCoveredArea) {
    const Case& c = GetParam();
    const QImage scaled = ImageScaling::scaled(c.source, c.size);
    ASSERT_EQ(scaled.size(), c.size);
    EXPECT_EQ(scaled.format(), c.format);
    std::vector<QRgb> pixels;
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            pixels.push_back(reinterpret_cast<const QRgb*>(scaled.constScanLine(y))[x]);
    EXPECT_EQ(pixels, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Images, ImageScalingCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageScaling, NothingToScaleGivesANullImage) {
    EXPECT_TRUE(ImageScaling::scaled(QImage(), QSize(10, 10)).isNull());
    EXPECT_TRUE(ImageScaling::scaled(QImage(10, 10, QImage::Format_RGB32), QSize(0, 10)).isNull());
    EXPECT_TRUE(ImageScaling::toThirtyTwoBit(QImage()).isNull());
}

// A semi-transparent picture of every shade keeps each colour within its
// alpha, and a flat colour comes out exactly, at any ratio.
TEST(ImageScaling, PremultipliedResultsStayValid) {
    QImage noise(301, 199, QImage::Format_ARGB32_Premultiplied);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int a = int(seed >> 24);
            line[x] = qRgba((int(seed >> 16) & 0xff) * a / 255, (int(seed >> 8) & 0xff) * a / 255, int(seed & 0xff) * a / 255, a);
        }
    }
    for (const QSize size : {QSize(100, 66), QSize(7, 3), QSize(300, 198)}) {
        const QImage scaled = ImageScaling::scaled(noise, size);
        ASSERT_EQ(scaled.size(), size);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = reinterpret_cast<const QRgb*>(scaled.constScanLine(y))[x];
                ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p)) << x << "," << y;
            }
        }
    }
    QImage flat(301, 199, QImage::Format_ARGB32);
    flat.fill(QColor(40, 127, 117, 90));
    const QImage scaled = ImageScaling::scaled(flat, QSize(37, 23));
    EXPECT_EQ(scaled.pixelColor(36, 22).rgba(), flat.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixelColor(0, 0).rgba());
}

}  // namespace
}  // namespace rendivo
