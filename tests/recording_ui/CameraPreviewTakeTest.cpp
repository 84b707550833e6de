// One camera, two users: the New Recording screen's preview gives its camera
// up before a take opens it, and takes it back once the take is over.

#include "CameraDouble.h"
#include "FormFixture.h"

#include "recording_ui/CameraPreviewView.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QPushButton>

using namespace rendivo;
using namespace rendivo::test;

namespace {

bool pumpUntil(const std::function<bool()>& condition) {
    return processEventsUntil(condition, std::chrono::seconds(10));
}

}  // namespace

TEST(CameraPreviewTake, TakeGetsTheCameraThePreviewHadAndThePreviewGetsItBack) {
    CameraDoubles doubles;  // outlives the form, whose preview stops its camera last
    FormFixture fixture;
    doubles.exclusive = true;  // as a V4L2 device: one streaming user at a time
    fixture.app.parts.cameraSource = doubles.factory();
    NewRecordingForm& form = fixture.show([](RecordingConfiguration& c) {
        c.cameraEnabled = true;
        c.cameraDeviceID = QStringLiteral("a");
        c.microphoneEnabled = false;
        c.systemAudioEnabled = false;
    });
    ASSERT_TRUE(pumpUntil([&] { return doubles.newest() && doubles.newest()->isStreaming(); }));
    const std::shared_ptr<ScriptedCamera> previewCamera = doubles.newest();

    RecordingCoordinator& recorder = fixture.model().recorder();
    fixture.child<QPushButton>("startRecording")->click();
    // The countdown shows while the take is prepared; its last object is its event capture.
    ASSERT_TRUE(pumpUntil([&] {
        return recorder.state().is(RecordingState::Case::countdown) && recorder.eventService() != nullptr;
    })) << recorder.warnings().join(QStringLiteral(" | ")).toStdString();
    // The take's own camera started: no warning, and the preview's was stopped first.
    EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(recorder.cameraAvailable());
    EXPECT_FALSE(previewCamera->isStreaming());
    EXPECT_FALSE(form.preview()->isCapturing());
    const QStringList beforeTake = {QStringLiteral("configure a"), QStringLiteral("start a"),
                                    QStringLiteral("stop a")};
    // The take opens its own camera on its capture queue.
    ASSERT_TRUE(pumpUntil([&] {
        const auto camera = doubles.newest();
        return doubles.calls().size() >= 5 && camera != previewCamera && camera->isStreaming();
    }));
    EXPECT_EQ(doubles.calls().mid(0, 3), beforeTake);
    const std::shared_ptr<ScriptedCamera> takeCamera = doubles.newest();
    EXPECT_NE(takeCamera, previewCamera);
    EXPECT_TRUE(takeCamera->isStreaming());

    // Through the countdown into recording, then stop.
    ManualTimeSource& time = fixture.app.parts.time;
    time.advance(kSecondNs);
    time.advance(kSecondNs);
    ASSERT_TRUE(pumpUntil([&] { return time.pendingTimers() > 0; }));
    time.advance(650'000'000);
    ASSERT_TRUE(pumpUntil([&] { return recorder.state().is(RecordingState::Case::recording); }));
    EXPECT_FALSE(form.preview()->isCapturing());
    QCoro::Task<> stopping = recorder.stop();
    ASSERT_TRUE(pumpUntil([&] { return recorder.state().is(RecordingState::Case::idle); }));

    // The screen still shows: the preview has its camera again.
    ASSERT_TRUE(pumpUntil([&] {
        const auto camera = doubles.newest();
        return camera != takeCamera && camera && camera->isStreaming();
    }));
    EXPECT_FALSE(takeCamera->isStreaming());
    EXPECT_TRUE(form.preview()->isCapturing());
}
