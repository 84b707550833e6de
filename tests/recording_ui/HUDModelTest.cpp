// The bar's message model on the manual time source: which flash is shown,
// when it clears and which writes notify.

#include "platform/ManualTimeSource.h"
#include "recording_ui/HUDModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <optional>
#include <vector>

using namespace rendivo;

namespace {

// Nanoseconds in a millisecond, since the time source counts in nanoseconds.
constexpr std::int64_t kMs = 1'000'000;

// One step of a script: at `atMs`, flash `text` for `seconds` (when text is
// given), then expect the message and the number of change signals so far.
struct Step {
    std::int64_t atMs;
    std::optional<QString> flashText;
    double seconds;
    // nullopt means no message is shown.
    std::optional<QString> expected;
    // Counts change signals cumulatively from the start of the script, not per step.
    int changes;
};

struct Case {
    std::string_view name;
    std::vector<Step> steps;
};

const QString kFirst = QStringLiteral("Chapter 1 added");
const QString kSecondChapter = QStringLiteral("Chapter 2 added");

// In the first case, the second flash at 500 ms runs on its own timer: 500 + 1800 = 2300 ms. At
// 2299 it still shows, and at 2300 it clears with the third signal. In the second case, repeating
// the text at 1000 ms moves the end to 2800 ms without a signal. A zero or negative duration shows
// and clears within one step, which gives two signals.
const Case kFlashCases[] = {
    {"NewerReplacesAtOnceAndClearsOnItsOwnTimer",
     {{0, kFirst, 1.8, kFirst, 1},
      {500, kSecondChapter, 1.8, kSecondChapter, 2},
      {1800, std::nullopt, 0, kSecondChapter, 2},  // the first timer no longer clears
      {2299, std::nullopt, 0, kSecondChapter, 2},
      {2300, std::nullopt, 0, std::nullopt, 3}}},
    {"SameTextRestartsItsTimerWithoutChange",
     {{0, kFirst, 1.8, kFirst, 1},
      {1000, kFirst, 1.8, kFirst, 1},
      {1800, std::nullopt, 0, kFirst, 1},
      {2800, std::nullopt, 0, std::nullopt, 2}}},
    {"ZeroDurationClearsAsSoonAsItsTaskRuns",
     {{0, kFirst, 0, std::nullopt, 2}}},
    {"NegativeDurationCountsAsZero",
     {{0, kFirst, -3, std::nullopt, 2}}},
};

class HUDModelFlash : public testing::TestWithParam<Case> {};

TEST_P(HUDModelFlash, FollowsItsScript) {
    ManualTimeSource time;
    HUDModel model(time);
    QSignalSpy changes(&model, &HUDModel::flashMessageChanged);
    for (const Step& step : GetParam().steps) {
        // Advances by the difference, which moves the clock to the absolute time atMs.
        time.advance(step.atMs * kMs - time.nowNs());
        if (step.flashText)
            model.flash(*step.flashText, step.seconds);
        // The zero step and the event pass let whatever became due at this instant run before the
        // checks.
        time.advance(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(model.flashMessage(), step.expected) << "at " << step.atMs << " ms";
        EXPECT_EQ(changes.count(), step.changes) << "at " << step.atMs << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Script, HUDModelFlash, testing::ValuesIn(kFlashCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(HUDModel, StartsExpandedWithoutThumbnailAndNotifiesOnlyOnChange) {
    ManualTimeSource time;
    HUDModel model(time);
    EXPECT_FALSE(model.isCollapsed());
    EXPECT_FALSE(model.showsCameraThumbnail());
    EXPECT_FALSE(model.flashMessage());
    // The spies are attached only after the defaults are read. Setting a value equal to the
    // current one, once for each property, adds no signal.
    QSignalSpy collapsed(&model, &HUDModel::isCollapsedChanged);
    QSignalSpy thumbnail(&model, &HUDModel::showsCameraThumbnailChanged);
    model.setIsCollapsed(false);
    model.setShowsCameraThumbnail(false);
    model.setIsCollapsed(true);
    model.setIsCollapsed(true);
    model.setShowsCameraThumbnail(true);
    EXPECT_EQ(collapsed.count(), 1);
    EXPECT_EQ(thumbnail.count(), 1);
}

// The model is destroyed with its clear still pending. Advancing past 1.8 s afterwards must
// neither run anything against the model nor leave a timer registered.
TEST(HUDModel, PendingMessageTimerOutlivesTheModelHarmlessly) {
    ManualTimeSource time;
    {
        HUDModel model(time);
        model.flash(kFirst, 1.8);
    }
    time.advance(2000 * kMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(time.pendingTimers(), 0);
}

}  // namespace
