// The settings popover of a shown card: what each control writes, that it
// writes during a drag, and how it closes.

#include "CardHarness.h"
#include "teleprompter/TeleprompterSettingsPopover.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTest>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// Checks the settings popover of a shown card through CardHarness. openPopover clicks the settings
// button and checks that the popover is visible. The tests then drive its sliders and check boxes
// and read the model's script and the harness's count of settings changes. Sliders are tested
// mid-drag, with the slider held down. The tests also check that a stored value outside the
// slider's range stays until the slider is touched, that the text and reached cues are left alone,
// and that the popover closes with Escape or the settings button and reads its values again when
// it reopens.
TeleprompterSettingsPopover* openPopover(CardHarness& h) {
    h.click("settingsButton");
    EXPECT_TRUE(h.card->showSettings());
    TeleprompterSettingsPopover* popover = h.card->settingsPopover();
    EXPECT_NE(popover, nullptr);
    EXPECT_TRUE(popover && popover->isVisible());
    return popover;
}

TEST(TeleprompterSettingsPopover, TheTransparencySliderWritesDuringTheDrag) {
    CardHarness h(scriptOf(kEveryCueScript));
    auto* slider = openPopover(h)->findChild<QSlider*>("opacitySlider");
    // The slider works in thousandths, so the stored opacity 0.92 shows as 920.
    EXPECT_EQ(slider->value(), 920);  // the stored 0.92
    // Holding the slider down stands for a drag still in progress. The write must happen before
    // the slider is released.
    slider->setSliderDown(true);
    slider->setSliderPosition(slider->minimum());
    EXPECT_DOUBLE_EQ(h.model.script().opacity, 0.35);
    EXPECT_TRUE(slider->isSliderDown());
    EXPECT_EQ(h.settingsChanges, 1);
    slider->setSliderDown(false);
}

// Each single step adds 10 to the width and counts as its own change: 620 becomes 630, then 640,
// then 650.
TEST(TeleprompterSettingsPopover, TheWidthSliderMovesInStepsOfTen) {
    CardHarness h(scriptOf(kEveryCueScript));
    auto* slider = openPopover(h)->findChild<QSlider*>("widthSlider");
    std::vector<double> widths;
    for (int step = 0; step < 3; ++step) {
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        widths.push_back(h.model.script().width);
    }
    EXPECT_EQ(widths, std::vector<double>({630, 640, 650}));
    EXPECT_EQ(h.settingsChanges, 3);
}

TEST(TeleprompterSettingsPopover, AStoredWidthOutOfRangeIsWrittenOnlyWhenTouched) {
    TeleprompterScript script = scriptOf(kEveryCueScript);
    script.width = 1500;
    CardHarness h(script);
    auto* slider = openPopover(h)->findChild<QSlider*>("widthSlider");
    // The slider clamps to its maximum, yet the model keeps the stored 1500 until the slider
    // moves.
    EXPECT_EQ(slider->value(), slider->maximum());
    EXPECT_DOUBLE_EQ(h.model.script().width, 1500);
    slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_LE(h.model.script().width, 1200);
    EXPECT_EQ(h.settingsChanges, 1);
}

TEST(TeleprompterSettingsPopover, NoControlTouchesTheTextOrTheReachedCues) {
    CardHarness h(scriptOf(kEveryCueScript));
    // Scrolls so the reading line lies one pixel past the top of block 3, which reaches at least
    // one cue.
    h.model.scroll(h.model.blockFrames().at(3).top() - h.model.readingLine() + 1);
    const auto reached = h.model.reachedCues();
    ASSERT_FALSE(reached.empty());
    const QString text = h.model.script().text;

    TeleprompterSettingsPopover* popover = openPopover(h);
    popover->findChild<QSlider*>("opacitySlider")->triggerAction(QAbstractSlider::SliderSingleStepSub);
    popover->findChild<QSlider*>("widthSlider")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // After one click each, alwaysOnTop is off and autoTriggerCues is on. Four controls touched
    // give four changes.
    popover->findChild<QCheckBox*>("alwaysOnTop")->click();
    popover->findChild<QCheckBox*>("autoTriggerCues")->click();
    EXPECT_FALSE(h.model.script().alwaysOnTop);
    EXPECT_TRUE(h.model.script().autoTriggerCues);
    EXPECT_EQ(h.settingsChanges, 4);
    EXPECT_EQ(h.model.script().text, text);
    EXPECT_EQ(h.model.reachedCues(), reached);
}

TEST(TeleprompterSettingsPopover, EscapeClosesItAndItOpensAfresh) {
    CardHarness h(scriptOf(kEveryCueScript));
    TeleprompterSettingsPopover* popover = openPopover(h);
    const QString explanation = popover->findChild<QLabel*>("explanation")->text();
    EXPECT_EQ(explanation, QStringLiteral("[CHAPTER: Gold], [ZOOM] and [WHITEBOARD] can add markers or remind you when "
                                          "they reach the reading line. Rendivo never controls other apps."));
    // Escape closes the popover and clears showSettings. The popover may be destroyed or just
    // hidden; both pass.
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_FALSE(h.card->showSettings());
    EXPECT_TRUE(!h.card->settingsPopover() || !h.card->settingsPopover()->isVisible());

    h.model.editScript([](TeleprompterScript& s) { s.opacity = 0.5; });
    TeleprompterSettingsPopover* again = openPopover(h);
    // The popover reads the opacity set while it was closed: 0.5 shows as 500.
    EXPECT_EQ(again->findChild<QSlider*>("opacitySlider")->value(), 500);
    // A second click on the settings button closes the popover it opened.
    h.click("settingsButton");
    EXPECT_FALSE(h.card->showSettings());
}

}  // namespace
