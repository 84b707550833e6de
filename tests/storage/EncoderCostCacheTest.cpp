#include "storage/EncoderCostCache.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <limits>
#include <string_view>

using namespace rendivo;

namespace {

class EncoderCostCacheTest : public ::testing::Test {
protected:
    QString settingsPath() const { return dir.filePath(QStringLiteral("Rendivo.conf")); }
    EncoderCostCache cacheFor(const QString& machine) const {
        return EncoderCostCache(settingsPath(), QSettings::IniFormat, machine);
    }

    QTemporaryDir dir;
};

// Each figure answers only its own machine, codec and size.
TEST_F(EncoderCostCacheTest, KeysEachFigureByMachineCodecAndSize) {
    EncoderCostCache here = cacheFor(QStringLiteral("machine-a"));
    ASSERT_TRUE(here.store(VideoCodec::HEVC, 1920, 1080, 21e-9));
    ASSERT_TRUE(here.store(VideoCodec::H264, 1920, 1080, 7e-9));

    EXPECT_DOUBLE_EQ(here.cpuSecondsPerPixel(VideoCodec::HEVC, 1920, 1080).value_or(0), 21e-9);
    EXPECT_DOUBLE_EQ(here.cpuSecondsPerPixel(VideoCodec::H264, 1920, 1080).value_or(0), 7e-9);
    EXPECT_FALSE(here.cpuSecondsPerPixel(VideoCodec::HEVC, 1280, 720));
    EXPECT_FALSE(here.cpuSecondsPerPixel(VideoCodec::HEVC, 1080, 1920));
    EXPECT_FALSE(cacheFor(QStringLiteral("machine-b")).cpuSecondsPerPixel(VideoCodec::HEVC, 1920, 1080));
    // A second cache on the same file (another thread's) reads what was stored.
    EXPECT_DOUBLE_EQ(cacheFor(QStringLiteral("machine-a")).cpuSecondsPerPixel(VideoCodec::HEVC, 1920, 1080).value_or(0),
                     21e-9);
    // A machine name cannot reach outside its own group.
    EncoderCostCache odd = cacheFor(QStringLiteral("../machine-a/x"));
    EXPECT_FALSE(odd.cpuSecondsPerPixel(VideoCodec::HEVC, 1920, 1080));
}

// What one decision needs comes back from one read: every stored,
// believable figure among the keys asked for, and nothing else.
TEST_F(EncoderCostCacheTest, ReadsTheFiguresOfADecisionTogether) {
    EncoderCostCache here = cacheFor(QStringLiteral("m"));
    ASSERT_TRUE(here.store(VideoCodec::HEVC, 1920, 1080, 21e-9));
    ASSERT_TRUE(here.store(VideoCodec::H264, 1280, 720, 6e-9));
    ASSERT_TRUE(here.store(VideoCodec::H264, 640, 480, 5e-9));  // not asked for
    {
        QSettings file(settingsPath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("EncoderCosts/m/h264-1920x1080"), QStringLiteral("fast"));
    }

    const EncoderCostCache::Figures figures = here.read({{VideoCodec::HEVC, 1920, 1080},
                                                         {VideoCodec::H264, 1920, 1080},
                                                         {VideoCodec::H264, 1280, 720},
                                                         {VideoCodec::HEVC, 1280, 720}});
    const EncoderCostCache::Figures expected = {{{VideoCodec::HEVC, 1920, 1080}, 21e-9},
                                                {{VideoCodec::H264, 1280, 720}, 6e-9}};
    EXPECT_EQ(figures, expected);
    EXPECT_TRUE(here.read({}).empty());
    EXPECT_TRUE(cacheFor(QStringLiteral("other")).read({{VideoCodec::HEVC, 1920, 1080}}).empty());
}

// A figure no encoder could cost is neither stored nor read back.
TEST_F(EncoderCostCacheTest, RefusesFiguresOutsideWhatAnEncoderCosts) {
    EncoderCostCache cache = cacheFor(QStringLiteral("m"));
    for (const double bad : {0.0, -1e-9, 1e-13, 1e-3, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(cache.store(VideoCodec::HEVC, 640, 480, bad)) << bad;
    EXPECT_FALSE(cache.store(VideoCodec::HEVC, 0, 480, 10e-9));
    EXPECT_FALSE(cache.cpuSecondsPerPixel(VideoCodec::HEVC, 640, 480));
}

// A missing store, a hand-edited value or a broken file: no figure, so the
// caller keeps its default; the file itself is left as it was.
TEST_F(EncoderCostCacheTest, ABrokenOrMissingStoreGivesNoFigure) {
    EXPECT_FALSE(cacheFor(QStringLiteral("m")).cpuSecondsPerPixel(VideoCodec::H264, 1920, 1080));

    struct Case {
        std::string_view name;
        QByteArray contents;
    };
    const Case cases[] = {
        {"NotANumber", "[EncoderCosts]\nm\\h264-1920x1080=fast\n"},
        {"Negative", "[EncoderCosts]\nm\\h264-1920x1080=-7e-9\n"},
        {"AList", "[EncoderCosts]\nm\\h264-1920x1080=1e-9, 2e-9\n"},
        {"Garbage", QByteArray("\x00\xff[[[=\n\x01", 8)},
    };
    for (const Case& c : cases) {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.contents);
        file.close();
        EXPECT_FALSE(cacheFor(QStringLiteral("m")).cpuSecondsPerPixel(VideoCodec::H264, 1920, 1080)) << c.name;
    }
    // The well-formed case reads, so the cases above failed for their fault.
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[EncoderCosts]\nm\\h264-1920x1080=7e-9\n");
    file.close();
    EXPECT_DOUBLE_EQ(cacheFor(QStringLiteral("m")).cpuSecondsPerPixel(VideoCodec::H264, 1920, 1080).value_or(0), 7e-9);
}

}  // namespace
