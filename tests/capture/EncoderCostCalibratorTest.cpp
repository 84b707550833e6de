#include "capture/EncoderCostCalibrator.h"

#include "storage/EncoderCostCache.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

using namespace rendivo;

namespace {

class EncoderCostCalibratorTest : public ::testing::Test {
protected:
    std::shared_ptr<EncoderCostCache> makeCache() const {
        return std::make_shared<EncoderCostCache>(dir.filePath(QStringLiteral("Rendivo.conf")), QSettings::IniFormat,
                                                  QStringLiteral("test-machine"));
    }

    QTemporaryDir dir;
};

TEST_F(EncoderCostCalibratorTest, CostsAreTheDefaultsUntilMeasured) {
    const ScreenCodecRule::Costs none = EncoderCostCalibrator::cachedCosts(nullptr, 1920, 1080);
    EXPECT_DOUBLE_EQ(none.hevcCpuSecondsPerPixel, ScreenCodecRule::kHevcCpuSecondsPerPixel);
    EXPECT_FALSE(none.hevcMeasured);

    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    ASSERT_TRUE(cache->store(VideoCodec::HEVC, 1920, 1080, 24e-9));
    const ScreenCodecRule::Costs costs = EncoderCostCalibrator::cachedCosts(cache.get(), 1920, 1080);
    EXPECT_DOUBLE_EQ(costs.hevcCpuSecondsPerPixel, 24e-9);
    EXPECT_TRUE(costs.hevcMeasured);
    EXPECT_DOUBLE_EQ(costs.h264CpuSecondsPerPixel, ScreenCodecRule::kH264CpuSecondsPerPixel);
    EXPECT_FALSE(costs.h264Measured);
    EXPECT_FALSE(EncoderCostCalibrator::cachedCosts(cache.get(), 1280, 720).hevcMeasured);
}

// What the cache lacks is measured in the background and stored; what it
// holds (or a repeated need) is not measured again.
TEST_F(EncoderCostCalibratorTest, MeasuresOnlyWhatTheCacheLacks) {
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    ASSERT_TRUE(cache->store(VideoCodec::HEVC, 96, 64, 50e-9));
    const std::vector<EncoderCostCalibrator::Need> needs = {
        {VideoCodec::HEVC, 96, 64, 30, 1'000'000},
        {VideoCodec::H264, 96, 64, 30, 1'000'000},
        {VideoCodec::H264, 96, 64, 30, 1'000'000},
    };
    ASSERT_EQ(EncoderCostCalibrator::missing(*cache, needs).size(), 1u);

    EncoderCostCalibrator::calibrateInBackground(cache, needs).waitForFinished();
    EXPECT_DOUBLE_EQ(cache->cpuSecondsPerPixel(VideoCodec::HEVC, 96, 64).value_or(0), 50e-9);
    const std::optional<double> measured = cache->cpuSecondsPerPixel(VideoCodec::H264, 96, 64);
    ASSERT_TRUE(measured);
    EXPECT_TRUE(EncoderCostCalibrator::missing(*cache, needs).empty());
    EXPECT_TRUE(EncoderCostCalibrator::calibrateInBackground(cache, needs).isFinished());
    EXPECT_TRUE(EncoderCostCalibrator::calibrateInBackground(nullptr, needs).isFinished());
}

}  // namespace
