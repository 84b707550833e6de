#include "capture/EncoderCostCalibrator.h"

#include "platform/FakeMovieWriter.h"
#include "platform/WorkPools.h"
#include "storage/EncoderCostCache.h"
#include "support/AsyncTestSupport.h"
#include "support/HeldPool.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>

#include <functional>
#include <string_view>

using namespace rendivo;

namespace {

using Need = EncoderCostCalibrator::Need;

QThreadPool& calibrationPool() { return workPool(WorkPool::encoderCalibration); }

// The codecs and sizes the writers of `record` were opened for, in order.
std::vector<EncoderCostKey> calibratedKeys(const FakeMovieWriter::Record& record) {
    std::lock_guard lock(record.mutex);
    std::vector<EncoderCostKey> keys;
    for (const MovieWriter::TrackSettings& track : record.tracks)
        if (const auto* video = std::get_if<MovieWriter::VideoTrack>(&track))
            keys.push_back({video->codec, video->width, video->height});
    return keys;
}

class EncoderCostCalibratorTest : public ::testing::Test {
protected:
    ~EncoderCostCalibratorTest() override { calibrationPool().waitForDone(); }

    std::shared_ptr<EncoderCostCache> makeCache() const {
        return std::make_shared<EncoderCostCache>(dir.filePath(QStringLiteral("Rendivo.conf")), QSettings::IniFormat,
                                                  QStringLiteral("test-machine"));
    }

    QTemporaryDir dir;
};

TEST_F(EncoderCostCalibratorTest, CostsAreTheDefaultsUntilMeasured) {
    const std::vector<Need> needs = {{VideoCodec::HEVC, 1920, 1080}, {VideoCodec::H264, 1920, 1080}};
    EXPECT_TRUE(EncoderCostCalibrator::cachedFigures(nullptr, needs).empty());
    const ScreenCodecRule::Costs none = EncoderCostCalibrator::costsAt({}, 1920, 1080);
    EXPECT_DOUBLE_EQ(none.hevcCpuSecondsPerPixel, ScreenCodecRule::kHevcCpuSecondsPerPixel);
    EXPECT_FALSE(none.hevcMeasured);

    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    ASSERT_TRUE(cache->store(VideoCodec::HEVC, 1920, 1080, 24e-9));
    const EncoderCostFigures figures = EncoderCostCalibrator::cachedFigures(cache.get(), needs);
    const ScreenCodecRule::Costs costs = EncoderCostCalibrator::costsAt(figures, 1920, 1080);
    EXPECT_DOUBLE_EQ(costs.hevcCpuSecondsPerPixel, 24e-9);
    EXPECT_TRUE(costs.hevcMeasured);
    EXPECT_DOUBLE_EQ(costs.h264CpuSecondsPerPixel, ScreenCodecRule::kH264CpuSecondsPerPixel);
    EXPECT_FALSE(costs.h264Measured);
    EXPECT_FALSE(EncoderCostCalibrator::costsAt(figures, 1280, 720).hevcMeasured);
}

// What the cache lacks is measured in the background and stored; what it
// holds (or a repeated need) is not measured again.
TEST_F(EncoderCostCalibratorTest, MeasuresOnlyWhatTheCacheLacks) {
    // Large enough that the encoder's start, shared by few pixels, keeps the
    // figure believable on a loaded machine (a tiny picture's may not be).
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    ASSERT_TRUE(cache->store(VideoCodec::HEVC, 320, 240, 50e-9));
    const std::vector<Need> needs = {
        {VideoCodec::HEVC, 320, 240, 30, 1'000'000},
        {VideoCodec::H264, 320, 240, 30, 1'000'000},
        {VideoCodec::H264, 320, 240, 60, 2'000'000},  // the same figure at another rate
    };
    const auto missingNow = [&] {
        return EncoderCostCalibrator::missing(EncoderCostCalibrator::cachedFigures(cache.get(), needs), needs);
    };
    ASSERT_EQ(missingNow(), std::vector<Need>{needs[1]});

    EncoderCostCalibrator::calibrateInBackground(cache, needs).waitForFinished();
    EXPECT_DOUBLE_EQ(cache->cpuSecondsPerPixel(VideoCodec::HEVC, 320, 240).value_or(0), 50e-9);
    const std::optional<double> measured = cache->cpuSecondsPerPixel(VideoCodec::H264, 320, 240);
    ASSERT_TRUE(measured);
    EXPECT_TRUE(missingNow().empty());
    // Asked again, it finds both in the cache and opens no encoder.
    auto record = std::make_shared<FakeMovieWriter::Record>();
    EncoderCostCalibrator::calibrateInBackground(cache, needs, FakeMovieWriter::factory({}, record)).waitForFinished();
    EXPECT_TRUE(calibratedKeys(*record).empty());
    EXPECT_TRUE(EncoderCostCalibrator::calibrateInBackground(nullptr, needs).isFinished());
}

// While the requests wait behind other work on the pool: what a take drops
// is not measured, a figure stored meanwhile is not measured again, and a
// key asked for twice is measured once.
struct WaitingCase {
    std::string_view name;
    std::function<void(const std::shared_ptr<EncoderCostCache>&, const MovieWriterFactory&)> meanwhile;
    std::vector<EncoderCostKey> expected;
};

const std::vector<Need> kWaitingNeeds = {{VideoCodec::HEVC, 96, 64, 30, 1'000'000},
                                         {VideoCodec::H264, 96, 64, 30, 1'000'000}};

const WaitingCase kWaitingCases[] = {
    {"NothingElse", {}, {{VideoCodec::HEVC, 96, 64}, {VideoCodec::H264, 96, 64}}},
    {"ATakeStarts",
     [](const auto&, const auto&) { EXPECT_EQ(EncoderCostCalibrator::yieldToTake(), 2); },
     {}},
    {"AFigureIsStored",
     [](const auto& cache, const auto&) { ASSERT_TRUE(cache->store(VideoCodec::HEVC, 96, 64, 40e-9)); },
     {{VideoCodec::H264, 96, 64}}},
    {"AskedAgainAtAnotherRate",
     [](const auto& cache, const auto& writers) {
         const std::vector<Need> again = {{VideoCodec::H264, 96, 64, 60, 2'000'000},
                                          {VideoCodec::HEVC, 96, 64, 60, 2'000'000}};
         EXPECT_TRUE(EncoderCostCalibrator::calibrateInBackground(cache, again, writers).isFinished());
     },
     {{VideoCodec::HEVC, 96, 64}, {VideoCodec::H264, 96, 64}}},
};

class WaitingCalibrations : public EncoderCostCalibratorTest, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(WaitingCalibrations, RunAsTheCacheAndTheTakeLeaveThem) {
    const WaitingCase& c = GetParam();
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    auto record = std::make_shared<FakeMovieWriter::Record>();
    const MovieWriterFactory writers = FakeMovieWriter::factory({}, record);
    test::HeldPool held(calibrationPool());
    QFuture<void> done = EncoderCostCalibrator::calibrateInBackground(cache, kWaitingNeeds, writers);
    EXPECT_FALSE(done.isFinished()) << "the request returns before anything is measured";
    if (c.meanwhile)
        c.meanwhile(cache, writers);
    held.release();
    done.waitForFinished();
    calibrationPool().waitForDone();
    EXPECT_EQ(calibratedKeys(*record), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WaitingCalibrations, ::testing::ValuesIn(kWaitingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A take that starts while a calibration runs stops it before it measures
// anything more (it would slow the take's start) and drops the ones behind
// it; nothing is stored for either, and a later request measures both.
TEST_F(EncoderCostCalibratorTest, ATakeStopsTheRunningCalibrationAndDropsTheRest) {
    const std::shared_ptr<EncoderCostCache> cache = makeCache();
    auto record = std::make_shared<FakeMovieWriter::Record>();
    FakeMovieWriter::Script script;
    script.createHold = std::make_shared<FakeMovieWriter::Hold>();
    const MovieWriterFactory held = FakeMovieWriter::factory(script, record);
    QFuture<void> first = EncoderCostCalibrator::calibrateInBackground(cache, kWaitingNeeds, held);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            std::lock_guard lock(record->mutex);
            return record->createsEntered == 1;
        },
        20'000))
        << "the first calibration is under way";

    EXPECT_EQ(EncoderCostCalibrator::yieldToTake(), 2);
    // The one under way is not asked for twice while it stops.
    EXPECT_TRUE(EncoderCostCalibrator::calibrateInBackground(cache, {kWaitingNeeds.front()}, held).isFinished());
    script.createHold->release();
    first.waitForFinished();
    EXPECT_TRUE(calibratedKeys(*record).empty()) << "the stopped calibration opened its encoder";
    EXPECT_TRUE(record->appendedTimes().empty());

    EncoderCostCalibrator::calibrateInBackground(cache, kWaitingNeeds, held).waitForFinished();
    const std::vector<EncoderCostKey> both = {kWaitingNeeds[0].key(), kWaitingNeeds[1].key()};
    EXPECT_EQ(calibratedKeys(*record), both) << "a later request measures what the take stopped or dropped";
}

}  // namespace
