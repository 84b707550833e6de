/*
 * Shows HandCalibrationView as a real window over a fake camera, or over no camera, and checks its
 * labels, buttons, preview pixels and the ways it closes. SheetFixture builds the model with a
 * session, a clock read from `now` and a detector with an empty script, and records every
 * calibrationFinished value. That detector sees no hand, so most tests feed sightings to the model
 * directly. showAndStart waits for the window to become active and for the camera to run or the
 * error to appear, and later steps rely on both. The preview checks grab the widget and compare
 * pixel colours with the camera's known pattern.
 */
#include "annotation/hand/HandCalibrationModel.h"
#include "annotation/hand/HandCalibrationSession.h"
#include "annotation/hand/HandCalibrationView.h"
#include "platform/FakeCameraSource.h"
#include "platform/FakeDesktopServices.h"
#include "platform/ScriptedHandPoseDetector.h"
#include "recording_ui/CameraLayerView.h"
#include "support/AsyncTestSupport.h"
#include "support/LogCapture.h"
#include "HandSighting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <string_view>

using namespace rendivo;
using namespace std::chrono_literals;

namespace {

// The sheet over a generated camera (frames handed in by the test) or over
// no camera at all, with a detector that sees no hand.
struct SheetFixture {
    FakeDesktopServices desktop;
    bool cameraPresent = true;
    std::shared_ptr<FakeCameraSource> camera;
    std::unique_ptr<HandCalibrationView> view;
    std::vector<std::optional<HandCalibration>> finished;
    // The model reads this clock, captureNow stamps captures with it, and tests move it forward to
    // get past the gap.
    double now = 50;

    explicit SheetFixture(bool present = true) : cameraPresent(present) {
        FakeCameraSource::Options options;
        options.pacing = FakeCameraSource::Pacing::Manual;
        camera = std::make_shared<FakeCameraSource>(options);
        HandCalibrationSession::Services services{
            .lookup = [this](const std::optional<QString>&) -> std::optional<CaptureDevice> {
                if (!cameraPresent)
                    return std::nullopt;
                return CaptureDevice{camera->deviceID(), camera->deviceName()};
            },
            .makeCamera = [this](const std::optional<QString>&) -> std::shared_ptr<CameraSource> { return camera; },
            .detectors = sharedHandPoseDetectorFactory(
                std::make_shared<ScriptedHandPoseDetector>(HandLandmarkSequence{})),
        };
        auto model = std::make_unique<HandCalibrationModel>(
            QStringLiteral("cam-1"), std::make_unique<HandCalibrationSession>(services), desktop, [this] { return now; });
        // The view takes ownership of the model; model() reaches it again through the view.
        view = std::make_unique<HandCalibrationView>(std::move(model));
        QObject::connect(view.get(), &HandCalibrationView::calibrationFinished,
                         [this](const std::optional<HandCalibration>& c) { finished.push_back(c); });
    }

    HandCalibrationModel& model() { return view->model(); }
    // Shows the sheet as the active window (its Space shortcut works only
    // there; activation arrives as a queued window event) and waits for the
    // session to start or fail.
    bool showAndStart() {
        view->show();
        QApplication::setActiveWindow(view.get());
        if (!QTest::qWaitForWindowActive(view.get()))
            return false;
        // With no camera the session's start fails, so the wait is for the model's error instead
        // of for a running camera.
        return test::processEventsUntil(
            [&] { return !cameraPresent ? model().error().has_value() : camera->isRunning(); }, 5s);
    }
    // Converted to RGB32 so that pixel() returns plain RGB values to compare.
    QImage previewPicture() { return view->preview()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// A pixel counts as marker-coloured when it falls within these ranges, not when it matches one
// exact value.
bool greenish(QRgb c) { return qGreen(c) > 150 && qRed(c) < 120 && qBlue(c) < 140; }

TEST(HandCalibrationSheet, WithoutACameraShowsTheErrorOverABlackPreviewAndCancelCloses) {
    SheetFixture f(false);
    ASSERT_TRUE(f.showAndStart());
    EXPECT_TRUE(f.view->errorLabel()->isVisible());
    EXPECT_EQ(f.view->errorLabel()->text(),
              QStringLiteral("The selected source “Camera” is no longer available. It may have been closed."));
    const QImage preview = f.previewPicture();
    // The preview is 440 × 330, and with no frame both sampled points are black.
    EXPECT_EQ(preview.size(), QSize(440, 330));
    EXPECT_EQ(preview.pixel(220, 60), qRgb(0, 0, 0));
    EXPECT_EQ(preview.pixel(300, 300), qRgb(0, 0, 0));
    // There is no fingertip and nothing has been captured, so neither Capture nor Redo is offered.
    EXPECT_FALSE(f.view->captureButton()->isEnabled());
    EXPECT_FALSE(f.view->redoButton()->isEnabled());

    QTest::mouseClick(f.view->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return !f.finished.empty(); }, 5s));
    // Cancel finishes once, with no calibration.
    EXPECT_EQ(f.finished, std::vector<std::optional<HandCalibration>>{std::nullopt});
    EXPECT_FALSE(f.view->isVisible());
}

TEST(HandCalibrationSheet, PreviewShowsTheCameraMirroredWithTheMarkerWhereTheFingertipAppears) {
    SheetFixture f;
    ASSERT_TRUE(f.showAndStart());
    EXPECT_EQ(f.camera->dimensions(), QSize(640, 480));
    auto* layer = f.view->preview()->layer();
    // The picture's cache key changes when a new frame is shown.
    const qint64 before = layer->picture().cacheKey();
    QSignalSpy observed(&f.model(), &HandCalibrationModel::changed);
    f.camera->emitFrame(0);  // pattern index 0: blue = x mod 256
    // Shown, and analysed (no hand in it) before the test's own sightings.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return layer->picture().cacheKey() != before && observed.count() > 0; }, 5s));
    QImage preview = f.previewPicture();
    // 640 × 480 fits 440 × 330 exactly; preview x 10 shows camera x ≈ 625 (blue 113) when mirrored.
    EXPECT_NEAR(qBlue(preview.pixel(10, 165)), 625 % 256, 8);
    EXPECT_NEAR(qBlue(preview.pixel(430, 165)), 14, 8);

    // A fingertip at camera (0.25, 0.75): mirrored to the right, near the top.
    f.model().handleObservation(test::handSighting(60, QPointF(0.25, 0.75)));
    QCoreApplication::processEvents();
    preview = f.previewPicture();
    // Both axes are flipped: (1 − 0.25) × 440 = 330 and (1 − 0.75) × 330 = 82.5.
    const QPointF centre = HandCalibrationPreview::markerCentre(QPointF(0.25, 0.75), QSizeF(440, 330));
    EXPECT_EQ(centre, QPointF(330, 82.5));
    // Green at the centre and 13 px out, but not 7 px out: a dot inside a ring, with a gap between
    // them. The unmirrored spot at x 110 stays clear.
    EXPECT_TRUE(greenish(preview.pixel(330, 82)));
    EXPECT_TRUE(greenish(preview.pixel(330 + 13, 82)));
    EXPECT_FALSE(greenish(preview.pixel(330 + 7, 82)));
    EXPECT_FALSE(greenish(preview.pixel(110, 82)));

    // The dwell arc grows from the top clockwise: a quarter lies right of the top.
    const QImage beforeArc = preview;
    // Eight more frames 1/32 s apart add up to 0.25 s, and 0.25 / 0.9 ≈ 0.28 of a turn, about 100°
    // clockwise from the top.
    for (int i = 1; i <= 8; ++i)
        f.model().handleObservation(test::handSighting(60 + i / 32.0, QPointF(0.25, 0.75)));
    ASSERT_NEAR(f.model().dwellProgress(), 0.28, 0.01);
    QCoreApplication::processEvents();
    preview = f.previewPicture();
    // Pixels 14.5 px from the centre: outside the 2 px ring, inside the 4 px arc.
    const QPoint rightOfTop(340, 72);
    const QPoint leftOfTop(319, 72);
    EXPECT_TRUE(greenish(preview.pixel(rightOfTop)));
    EXPECT_NE(preview.pixel(rightOfTop), beforeArc.pixel(rightOfTop));
    EXPECT_EQ(preview.pixel(leftOfTop), beforeArc.pixel(leftOfTop));
}

TEST(HandCalibrationSheet, CaptureNowOnSpaceAndRedoFollowTheCorners) {
    // With no camera the sightings come only from the test, and the session's error does not stop
    // captures.
    SheetFixture f(false);
    ASSERT_TRUE(f.showAndStart());
    EXPECT_EQ(f.view->promptLabel()->text(),
              QStringLiteral("Point your index finger at the TOP-LEFT corner of your screen"));
    EXPECT_FALSE(f.view->captureButton()->isEnabled());
    // Space with no fingertip captures nothing.
    QTest::keyClick(f.view.get(), Qt::Key_Space);
    EXPECT_TRUE(f.model().captured().empty());

    const QPointF corners[] = {{0.7, 0.7}, {0.3, 0.7}, {0.3, 0.3}, {0.7, 0.3}};
    const QString prompts[] = {QStringLiteral("Now the TOP-RIGHT corner"), QStringLiteral("Now the BOTTOM-RIGHT corner"),
                               QStringLiteral("And the BOTTOM-LEFT corner"), QStringLiteral("Calibration complete")};
    for (int i = 0; i < 4; ++i) {
        // A sighting at now − 0.1 supplies the fingertip, and Space then captures it at the
        // clock's time.
        f.model().handleObservation(test::handSighting(f.now - 0.1, corners[i]));
        ASSERT_TRUE(f.view->captureButton()->isEnabled());
        QTest::keyClick(f.view.get(), Qt::Key_Space);
        EXPECT_EQ(f.model().captured().size(), std::size_t(i + 1));
        EXPECT_EQ(f.view->promptLabel()->text(), prompts[i]);
        EXPECT_TRUE(f.view->redoButton()->isEnabled());
        // Two seconds between captures clears the gap before the next one.
        f.now += 2;
    }
    EXPECT_EQ(f.desktop.calls().count(QStringLiteral("beep")), 4);
    EXPECT_EQ(f.view->statusLabel()->text(), QStringLiteral("All four corners captured"));
    EXPECT_FALSE(f.view->captureButton()->isVisible());
    EXPECT_TRUE(f.view->saveButton()->isVisible());
    EXPECT_TRUE(f.view->saveButton()->isEnabled());
    // At done Save takes the place of Capture and is the default button, which is how Return saves
    // in the exit test.
    EXPECT_TRUE(f.view->saveButton()->isDefault());

    QTest::mouseClick(f.view->redoButton(), Qt::LeftButton);
    EXPECT_EQ(f.model().step(), HandCalibrationModel::Step::bottomLeft);
    EXPECT_EQ(f.model().captured().size(), 3u);
    EXPECT_EQ(f.view->promptLabel()->text(), QStringLiteral("And the BOTTOM-LEFT corner"));
    // Redo puts the status back to its hold hint.
    EXPECT_EQ(f.view->statusLabel()->text(), QStringLiteral("Hold still for a moment to capture"));
    EXPECT_TRUE(f.view->captureButton()->isVisible());
    EXPECT_FALSE(f.view->saveButton()->isVisible());
}

TEST(HandCalibrationSheet, CornersThatOutlineNoScreenCannotBeSaved) {
    SheetFixture f(false);
    ASSERT_TRUE(f.showAndStart());
    // Three of these corners lie on y = 0.5, so the four points outline no screen.
    for (const QPointF corner : {QPointF(0.2, 0.5), QPointF(0.5, 0.5), QPointF(0.8, 0.5), QPointF(0.5, 0.2)})
        f.model().capture(corner, f.now++);
    EXPECT_EQ(f.view->promptLabel()->text(),
              QStringLiteral("These corners do not outline your screen — redo them"));
    EXPECT_TRUE(f.view->saveButton()->isVisible());
    EXPECT_FALSE(f.view->saveButton()->isEnabled());
    // A click on a disabled button is ignored, so nothing finishes.
    f.view->saveButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.finished.empty());
    EXPECT_TRUE(f.view->redoButton()->isEnabled());
}

enum class SheetExit { cancel, skip, save, escape, close };

struct SheetExitCase {
    std::string_view name;
    SheetExit exit;
    bool calibrated;
};

const SheetExitCase kSheetExits[] = {
    {"Cancel", SheetExit::cancel, false}, {"Skip", SheetExit::skip, false}, {"Save", SheetExit::save, true},
    {"Escape", SheetExit::escape, false}, {"WindowClose", SheetExit::close, false},
};

class HandCalibrationSheetExit : public testing::TestWithParam<SheetExitCase> {};

TEST_P(HandCalibrationSheetExit, StopsTheCameraBeforeFinishingOnce) {
    const SheetExitCase& c = GetParam();
    test::LogCapture handLog("hand");
    {
        SheetFixture f;
        ASSERT_TRUE(f.showAndStart());
        // This is set inside a second handler on calibrationFinished, so it records whether the
        // camera was running at the moment of finishing.
        bool runningAtFinish = true;
        QObject::connect(f.view.get(), &HandCalibrationView::calibrationFinished,
                         [&] { runningAtFinish = f.camera->isRunning(); });
        // Save needs a valid set of four corners first.
        if (c.exit == SheetExit::save) {
            for (const QPointF corner : {QPointF(0.7, 0.7), QPointF(0.3, 0.7), QPointF(0.3, 0.3), QPointF(0.7, 0.3)})
                f.model().capture(corner, f.now++);
        }
        switch (c.exit) {
        case SheetExit::cancel: QTest::mouseClick(f.view->cancelButton(), Qt::LeftButton); break;
        case SheetExit::skip: QTest::mouseClick(f.view->skipButton(), Qt::LeftButton); break;
        // Return reaches Save because Save is the default button.
        case SheetExit::save: QTest::keyClick(f.view.get(), Qt::Key_Return); break;
        case SheetExit::escape: QTest::keyClick(f.view.get(), Qt::Key_Escape); break;
        case SheetExit::close: f.view->close(); break;
        }
        ASSERT_TRUE(test::processEventsUntil([&] { return !f.finished.empty(); }, 5s));
        EXPECT_FALSE(runningAtFinish);
        EXPECT_FALSE(f.camera->isRunning());
        ASSERT_EQ(f.finished.size(), 1u);
        EXPECT_EQ(f.finished[0].has_value(), c.calibrated);
        if (c.calibrated) {
            EXPECT_EQ(f.finished[0]->deviceID, QStringLiteral("cam-1"));
            EXPECT_EQ(f.finished[0]->cameraPoints.size(), 4u);
        }
        EXPECT_FALSE(f.view->isVisible());
        // A second way out after the first changes nothing.
        f.view->reject();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.finished.size(), 1u);
    }
    // The tracker's stop is logged once across the exit, the later reject and the fixture's
    // destruction.
    EXPECT_EQ(handLog.lines().filter(QStringLiteral("Hand tracking stopped")).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, HandCalibrationSheetExit, testing::ValuesIn(kSheetExits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
