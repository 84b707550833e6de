// Opening the New Recording screen measures ahead the encoder costs that
// the take it shows would look up, on the calibration pool: the screen
// neither waits for that nor asks twice for a figure.

#include "SourcesFixture.h"

#include "app/AppFixture.h"
#include "platform/WorkPools.h"
#include "recording_ui/NewRecordingModel.h"
#include "recording_ui/NewRecordingView.h"
#include "storage/EncoderCostCache.h"
#include "support/AsyncTestSupport.h"
#include "support/HeldPool.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <chrono>
#include <memory>
#include <vector>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// Two displays of different sizes, a camera, and a cost cache that already
// holds HEVC at the first display's size.
class NewRecordingCalibration : public ::testing::Test {
protected:
    NewRecordingCalibration() {
        app.parts.encoderCosts = std::make_shared<EncoderCostCache>(app.dir.filePath(QStringLiteral("costs.conf")),
                                                                    QSettings::IniFormat, QStringLiteral("m"));
        app.parts.encoderCosts->store(VideoCodec::HEVC, 320, 240, 20e-9);
        app.presetSettings([](AppSettingsData& d) {
            d.cameraEnabledByDefault = true;
            d.quality = RecordingQuality::native;
        });
        app.build();
        ShareableContentSnapshot snapshot;
        snapshot.displays = {shareableDisplay(1, QRectF(0, 0, 320, 240)), shareableDisplay(2, QRectF(320, 0, 640, 360))};
        app.parts.content.setSnapshot(snapshot);
        app.parts.content.setScreens({shareableScreen(1, QStringLiteral("HDMI-1"), QRectF(0, 0, 320, 240)),
                                      shareableScreen(2, QStringLiteral("DP-1"), QRectF(320, 0, 640, 360))});
        app.devices.setVideo({device("a")}, QStringLiteral("a"));
    }
    ~NewRecordingCalibration() override { pool().waitForDone(); }

    static QThreadPool& pool() { return workPool(WorkPool::encoderCalibration); }

    // The codecs and sizes of the writers opened so far (each calibration opens one).
    std::vector<EncoderCostKey> writtenKeys() const {
        std::lock_guard lock(app.parts.writers->mutex);
        std::vector<EncoderCostKey> keys;
        for (const MovieWriter::TrackSettings& track : app.parts.writers->tracks)
            if (const auto* video = std::get_if<MovieWriter::VideoTrack>(&track))
                keys.push_back({video->codec, video->width, video->height});
        return keys;
    }

    AppFixture app;
};

TEST_F(NewRecordingCalibration, OpeningAsksForTheMissingCostsAndNeverWaitsForThem) {
    HeldPool held(pool());
    NewRecordingView view(*app.model);
    view.resize(1000, 800);
    view.show();
    // The calibration pool is busy throughout: the screen opens and lists
    // its sources all the same.
    ASSERT_TRUE(processEventsUntil(
        [&] { return view.setup() && !view.setup()->isLoading() && view.setup()->displays().size() == 2; },
        std::chrono::seconds(20)));
    NewRecordingModel& setup = *view.setup();
    ASSERT_TRUE(setup.configuration().cameraEnabled);
    ASSERT_EQ(setup.configuration().source.id, 1u);
    // Another display, another size: its costs are asked for too; the
    // camera's, already waiting, are not asked for again.
    setup.updateConfiguration(
        [&](RecordingConfiguration& c) { c.source = NewRecordingModel::displaySelection(setup.displays()[1]); });
    EXPECT_TRUE(writtenKeys().empty());

    held.release();
    pool().waitForDone();
    const std::vector<EncoderCostKey> expected = {
        {VideoCodec::H264, 320, 240},   // HEVC at this size is cached
        {VideoCodec::H264, 1280, 720},  // the camera, whose size is not known before it opens
        {VideoCodec::HEVC, 640, 360},
        {VideoCodec::H264, 640, 360},
    };
    EXPECT_EQ(writtenKeys(), expected);
}

}  // namespace
