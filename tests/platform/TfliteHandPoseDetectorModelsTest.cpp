/*
 * Checks TfliteHandPoseDetector against the model files at defaultModelFolder. A missing or
 * half-length model leaves the detector unavailable with a reason naming that file, and both the
 * full and lite variants must find no hand in blank, grey, noise and gradient frames. The fixture
 * skips when any file of either variant is missing. The missing-file test uses a plain TEST and an
 * empty temporary folder, so it runs everywhere.
 */
#include "platform/TfliteHandPoseDetector.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <random>

using namespace rendivo;

namespace {

QString detectorModelFolder() { return TfliteHandPoseDetector::defaultModelFolder(); }

// True only when every path modelPaths gives for both variants is a regular file.
bool detectorModelsInstalled() {
    for (const HandModelVariant variant : {HandModelVariant::full, HandModelVariant::lite})
        for (const QString& path : TfliteHandModelRunner::modelPaths(detectorModelFolder(), variant))
            if (!QFileInfo(path).isFile())
                return false;
    return true;
}

class TfliteHandPoseDetectorModelsTest : public testing::Test {
protected:
    void SetUp() override {
        if (!detectorModelsInstalled())
            GTEST_SKIP() << "the hand models are not installed in " << detectorModelFolder().toStdString()
                         << "; scripts/setup installs them";
    }
};

// pixelAt returns red, green and blue, which are written in BGRA byte order with alpha 255. Each
// row starts at its stride, which can be larger than 4 × width.
VideoFrame filledDetectorFrame(int width, int height, auto&& pixelAt) {
    VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, width, height);
    for (int y = 0; y < height; ++y) {
        // The row index is widened before it is multiplied by the stride, so the offset is
        // computed in ptrdiff_t.
        auto* row = frame.planes[0].data + static_cast<std::ptrdiff_t>(y) * frame.planes[0].stride;
        for (int x = 0; x < width; ++x) {
            const std::array<std::uint8_t, 3> rgb = pixelAt(x, y);
            row[4 * x] = rgb[2];
            row[4 * x + 1] = rgb[1];
            row[4 * x + 2] = rgb[0];
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

bool copyDetectorModel(const QString& from, const QString& to) { return QFile::copy(from, to); }

}  // namespace

TEST(TfliteHandPoseDetectorFilesTest, MissingModelIsNamedInTheReason) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    TfliteHandPoseDetector detector(empty.path());
    EXPECT_FALSE(detector.availability().isAvailable);
    // The first path modelPaths gives for the default variant. The empty folder lacks every file,
    // and the reason must name this one.
    const QString palmModel = TfliteHandModelRunner::modelPaths(empty.path(), HandModelOptions{}.variant)[0];
    EXPECT_TRUE(detector.availability().reason.contains(palmModel))
        << detector.availability().reason.toStdString();
    // An unavailable detector returns no joints instead of throwing.
    EXPECT_TRUE(detector.detect(VideoFrame::allocate(PixelFormat::BGRA, 64, 64)).empty());
}

TEST_F(TfliteHandPoseDetectorModelsTest, CorruptModelLeavesTheDetectorUnavailableWithTheReadersError) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto installed = TfliteHandModelRunner::modelPaths(detectorModelFolder(), HandModelVariant::full);
    const auto copies = TfliteHandModelRunner::modelPaths(folder.path(), HandModelVariant::full);
    // Only the second file is damaged, so the reason must name that copy rather than the first.
    ASSERT_TRUE(copyDetectorModel(installed[0], copies[0]));
    // The landmark model cut in half.
    QFile source(installed[1]);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile cut(copies[1]);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(source.read(source.size() / 2));
    cut.close();
    TfliteHandPoseDetector detector(folder.path(), {HandModelVariant::full, 1});
    EXPECT_FALSE(detector.availability().isAvailable);
    EXPECT_TRUE(detector.availability().reason.contains(copies[1])) << detector.availability().reason.toStdString();
}

TEST_F(TfliteHandPoseDetectorModelsTest, WarmsUpAndSeesNoHandInBlankNoiseOrGradient) {
    // Fixed seed, so the noise frame is the same on every run.
    std::mt19937 random(58);
    const std::vector<std::pair<const char*, VideoFrame>> frames{
        {"blank", VideoFrame::allocate(PixelFormat::BGRA, 640, 480)},
        {"grey", filledDetectorFrame(640, 480, [](int, int) { return std::array<std::uint8_t, 3>{128, 128, 128}; })},
        {"noise", filledDetectorFrame(640, 480,
                              [&random](int, int) {
                                  // Red and green are random, and blue is half of red.
                                  const auto v = static_cast<std::uint8_t>(random() & 0xff);
                                  return std::array<std::uint8_t, 3>{v, static_cast<std::uint8_t>(random() & 0xff),
                                                                     static_cast<std::uint8_t>(v / 2)};
                              })},
        {"gradient", filledDetectorFrame(640, 480,
                                 [](int x, int y) {
                                     // Red runs 0…255 across x = 0…639 and green 0…255 down y =
                                     // 0…479; blue stays 128.
                                     return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x * 255 / 639),
                                                                        static_cast<std::uint8_t>(y * 255 / 479),
                                                                        128};
                                 })},
    };
    for (const HandModelVariant variant : {HandModelVariant::full, HandModelVariant::lite}) {
        // A fresh detector per variant, and each one must load and warm up.
        TfliteHandPoseDetector detector(detectorModelFolder(), {variant, 1});
        ASSERT_TRUE(detector.availability().isAvailable) << detector.availability().reason.toStdString();
        for (const auto& [name, frame] : frames)
            EXPECT_TRUE(detector.detect(frame).empty()) << name;
        // The warm-up's own frame runs again without harm.
        EXPECT_TRUE(detector.detect(VideoFrame::allocate(PixelFormat::BGRA, 256, 144)).empty());
    }
}
