/*
 * Drives HandCalibrationModel directly, with no camera, by handing it fingertip sightings at
 * chosen times and reading back its captures, dwell progress, prompts and beeps. DwellFixture owns
 * the fake desktop that records beeps and a clock that the model reads through a lambda, so a
 * capture that takes the clock's time sees whatever `now` holds. The parameterised dwell cases
 * check when a still hold captures a corner and when the gap after a capture blocks another. The
 * arc tests follow dwellProgress frame by frame, the corner test walks captures through done and
 * redo, and the result cases check which corner sets yield a HandCalibration.
 */
#include "annotation/hand/HandCalibrationModel.h"
#include "annotation/hand/HandCalibrationSession.h"
#include "platform/FakeDesktopServices.h"
#include "HandSighting.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <string_view>
#include <vector>

using namespace rendivo;

namespace {

// Frames 1/32 s apart: their times add up exactly, so the window's edges
// (0.855 s judged, 0.9 s kept) fall on known frames.
constexpr double kCalibrationFrameStep = 1.0 / 32;

// A model with no camera behind it: observations are handed in by the test.
struct DwellFixture {
    FakeDesktopServices desktop;
    // The model reads this value through the lambda below, so captureNow stamps its capture with
    // 10 and not with the sighting's own time.
    double now = 10;
    HandCalibrationModel model{QStringLiteral("cam-1"),
                               std::make_unique<HandCalibrationSession>(HandCalibrationSession::Services{}), desktop,
                               [this] { return now; }};

    // Counts the "beep" calls recorded by the fake desktop; each capture in these tests adds one.
    int beeps() const { return static_cast<int>(desktop.calls().count(QStringLiteral("beep"))); }
    // The fingertip at `at(i)` for frames first … last (inclusive), 1/32 s apart from `start`.
    template <class Where>
    void hold(double start, int first, int last, Where at, std::vector<double>* progress = nullptr) {
        // Frame i of a hold gets the timestamp start + i/32, so in a hold from 2.0 frame 28 lands
        // at 2.875.
        for (int i = first; i <= last; ++i) {
            model.handleObservation(test::handSighting(start + i * kCalibrationFrameStep, at(i)));
            // The progress read after each frame lets a caller check the arc one frame at a time.
            if (progress)
                progress->push_back(model.dwellProgress());
        }
    }
};

struct DwellCase {
    std::string_view name;
    int frames;         // frames of the hold, from t = 2
    double driftPerFrame;  // x added per frame
    // Corners expected to be captured, which is also the number of beeps expected.
    int captures;
    HandCalibrationModel::Step step;
};

// Worked numbers: 28 frames after the first span 28/32 = 0.875 s, past 0.855, so the 29th frame is
// judged, while 27/32 = 0.84375 falls short. A 66-frame hold ends at 2 + 65/32 = 4.03125, before
// 4.075, but a 70-frame hold reaches 4.15625 and takes a second corner. The drift case spreads
// 0.03 over the 28 steps, and that is enough to refuse the hold.
const DwellCase kDwellCases[] = {
    // 28 frames after the first the window is judged (0.875 ≥ 0.855).
    {"HeldStillCaptures", 29, 0, 1, HandCalibrationModel::Step::topRight},
    {"OneFrameShortDoesNot", 28, 0, 0, HandCalibrationModel::Step::topLeft},
    {"DriftOf003DoesNot", 29, 0.03 / 28, 0, HandCalibrationModel::Step::topLeft},
    // After a capture at 2.875 the next needs t > 4.075.
    {"SteadyWithinGapCapturesOnce", 66, 0, 1, HandCalibrationModel::Step::topRight},
    {"SteadyPastGapCapturesAgain", 70, 0, 2, HandCalibrationModel::Step::bottomRight},
};

class HandCalibrationDwell : public testing::TestWithParam<DwellCase> {};

TEST_P(HandCalibrationDwell, CapturesOnlyAStillHoldOutsideTheGap) {
    const DwellCase& c = GetParam();
    DwellFixture f;
    // Every case starts at t = 2 from (0.3, 0.6); driftPerFrame moves only x.
    f.hold(2.0, 0, c.frames - 1, [&](int i) { return QPointF(0.3 + i * c.driftPerFrame, 0.6); });
    EXPECT_EQ(f.model.captured().size(), std::size_t(c.captures));
    EXPECT_EQ(f.beeps(), c.captures);
    EXPECT_EQ(f.model.step(), c.step);
    EXPECT_EQ(f.model.prompt(), HandCalibrationModel::promptOf(c.step));
}

INSTANTIATE_TEST_SUITE_P(Holds, HandCalibrationDwell, testing::ValuesIn(kDwellCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandCalibrationDwellArc, GrowsFromZeroWhileHeldAndRestartsAfterADrift) {
    DwellFixture f;
    std::vector<double> progress;
    // 28 frames cover 27/32 = 0.84375 s, which is under the 0.855 s check, so nothing is judged
    // and all 28 frames stay in recent().
    f.hold(2.0, 0, 27, [](int) { return QPointF(0.5, 0.5); }, &progress);
    EXPECT_DOUBLE_EQ(progress.front(), 0);
    // Progress is the time since the hold's first frame divided by 0.9 s: at frame 14 that is
    // 0.4375 / 0.9 ≈ 0.486.
    EXPECT_DOUBLE_EQ(progress[14], (14 * kCalibrationFrameStep) / 0.9);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(f.model.recent().size(), 28u);

    // A drift of 0.03 in the last frames: judged at the 0.855 s check, the hold starts over.
    progress.clear();
    // Frame 28 at x 0.53 lies 0.03 from the others and lands at 0.875 s, where the window is
    // judged.
    f.hold(2.0, 28, 28, [](int) { return QPointF(0.53, 0.5); }, &progress);
    EXPECT_DOUBLE_EQ(progress.back(), 0);
    EXPECT_TRUE(f.model.recent().empty());
    EXPECT_TRUE(f.model.captured().empty());
    // The frame that broke the hold is not kept, so the new hold begins at frame 29 and frame 30
    // adds one step: 0.03125 / 0.9.
    f.hold(2.0, 29, 30, [](int) { return QPointF(0.53, 0.5); }, &progress);
    EXPECT_DOUBLE_EQ(progress.back(), kCalibrationFrameStep / 0.9);
}

TEST(HandCalibrationDwellArc, AnUnusableFrameClearsFingertipSamplesAndArc) {
    DwellFixture f;
    f.hold(2.0, 0, 15, [](int) { return QPointF(0.5, 0.5); });
    ASSERT_GT(f.model.dwellProgress(), 0);
    // A sighting with confidence 0.49 and an observation with no hand; each of them must wipe a
    // running hold.
    const std::vector<HandObservation> unusable = {
        test::handSighting(3.0, QPointF(0.5, 0.5), 0.49),
        HandObservation::empty(3.0),
    };
    for (const HandObservation& observation : unusable) {
        // Each unusable frame follows a fresh 16-frame hold, so the clearing starts from an arc
        // that is already growing.
        f.hold(2.0, 0, 15, [](int) { return QPointF(0.5, 0.5); });
        f.model.handleObservation(observation);
        EXPECT_FALSE(f.model.fingertip());
        EXPECT_TRUE(f.model.recent().empty());
        EXPECT_DOUBLE_EQ(f.model.dwellProgress(), 0);
        // Confidence is still reported, and it comes from the unusable frame.
        EXPECT_DOUBLE_EQ(f.model.confidence(), observation.confidence);
        EXPECT_FALSE(f.model.canCaptureNow());
    }
}

TEST(HandCalibrationCorners, RedoStepsBackAndCaptureNowTakesTheShownFingertip) {
    DwellFixture f;
    EXPECT_FALSE(f.model.canRedo());
    // Redo with nothing captured leaves the step at topLeft.
    f.model.redoLast();
    EXPECT_EQ(f.model.step(), HandCalibrationModel::Step::topLeft);

    // Capture Now without a fingertip does nothing; with one it captures at the clock's time.
    EXPECT_FALSE(f.model.canCaptureNow());
    f.model.captureNow();
    EXPECT_TRUE(f.model.captured().empty());
    f.model.handleObservation(test::handSighting(9.9, QPointF(0.7, 0.7)));
    f.model.captureNow();
    ASSERT_EQ(f.model.captured().size(), 1u);
    EXPECT_EQ(f.model.captured()[0], QPointF(0.7, 0.7));
    // The capture time comes from the clock (10), not from the sighting's 9.9.
    EXPECT_DOUBLE_EQ(f.model.lastCaptureTime(), 10);
    EXPECT_EQ(f.beeps(), 1);

    // The dwell rule goes on for the next corner once the gap has passed.
    f.hold(11.25, 0, 28, [](int) { return QPointF(0.3, 0.7); });
    EXPECT_EQ(f.model.step(), HandCalibrationModel::Step::bottomRight);
    f.model.capture(QPointF(0.3, 0.3), 20);
    f.model.capture(QPointF(0.7, 0.3), 21);
    EXPECT_EQ(f.model.step(), HandCalibrationModel::Step::done);
    EXPECT_EQ(f.model.prompt(), QStringLiteral("Calibration complete"));
    EXPECT_TRUE(f.model.canSave());
    EXPECT_FALSE(f.model.canCaptureNow());

    // At done nothing more is captured, and observations show no fingertip.
    f.model.capture(QPointF(0.1, 0.1), 22);
    f.model.handleObservation(test::handSighting(30, QPointF(0.5, 0.5)));
    EXPECT_EQ(f.model.captured().size(), 4u);
    EXPECT_FALSE(f.model.fingertip());
    EXPECT_EQ(f.beeps(), 4);

    f.model.redoLast();
    EXPECT_EQ(f.model.step(), HandCalibrationModel::Step::bottomLeft);
    EXPECT_EQ(f.model.captured().size(), 3u);
    EXPECT_EQ(f.model.prompt(), QStringLiteral("And the BOTTOM-LEFT corner"));
    // Redo removes the corner captured at 21, but the last capture time stays at 21, so the gap
    // still counts from it.
    EXPECT_DOUBLE_EQ(f.model.lastCaptureTime(), 21);
}

struct ResultCase {
    std::string_view name;
    std::vector<QPointF> corners;
    bool saved;
};

// The first set has a corner in each quadrant, in the order the steps ask for. The next two are
// degenerate (three points on one line, or all four alike) and are refused, and with only three
// corners the model never reaches done.
const ResultCase kResultCases[] = {
    {"Quadrilateral", {{0.7, 0.7}, {0.3, 0.7}, {0.3, 0.3}, {0.7, 0.3}}, true},
    {"ThreeOnOneLine", {{0.2, 0.5}, {0.5, 0.5}, {0.8, 0.5}, {0.5, 0.2}}, false},
    {"AllInOnePlace", {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}}, false},
    {"ThreeCorners", {{0.7, 0.7}, {0.3, 0.7}, {0.3, 0.3}}, false},
};

class HandCalibrationResult : public testing::TestWithParam<ResultCase> {};

TEST_P(HandCalibrationResult, FourCornersOutliningAScreenGiveACalibration) {
    const ResultCase& c = GetParam();
    DwellFixture f;
    double t = 20;
    for (const QPointF& corner : c.corners)
        f.model.capture(corner, t++);
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // result takes the creation time from its argument, so createdAt is compared with `now`.
    const std::optional<HandCalibration> result = f.model.result(now);
    ASSERT_EQ(result.has_value(), c.saved);
    EXPECT_EQ(f.model.canSave(), c.saved);
    if (c.saved) {
        EXPECT_EQ(result->deviceID, QStringLiteral("cam-1"));
        EXPECT_EQ(result->cameraPoints, c.corners);
        EXPECT_EQ(result->createdAt, now);
        EXPECT_EQ(f.model.prompt(), QStringLiteral("Calibration complete"));
    } else if (c.corners.size() == 4) {
        EXPECT_EQ(f.model.prompt(), QStringLiteral("These corners do not outline your screen — redo them"));
        EXPECT_TRUE(f.model.canRedo());
    }
}

INSTANTIATE_TEST_SUITE_P(Corners, HandCalibrationResult, testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
