// The prompter card driven as a presenter would, offscreen on the manual
// time source: the bar's fade, its controls, the space bar, the editor
// switch and when the panel hears of a changed script.

#include "CardHarness.h"
#include "app/RendivoPalette.h"
#include "teleprompter/PromptAreaView.h"
#include "teleprompter/PromptContentView.h"
#include "teleprompter/ScriptEditor.h"
#include "teleprompter/TeleprompterBarState.h"
#include "teleprompter/TeleprompterBarView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// Drives the prompter card through CardHarness on the manual time source. Time moves only through
// advanceMs, so every fade deadline can be hit to the millisecond. The helpers check the bar's
// fade through the target, duration and easing of its animation, not through the current opacity,
// and send enter, leave and wheel events straight to the widgets. Other tests compare grabbed
// pixels, child geometry and the harness's counts of closes and settings changes. kShortScript is
// three blocks with one cue, and kLongScript repeats it 30 times.
const QString kShortScript = QStringLiteral("Hello and welcome.\n[ZOOM]\nLet us begin with the numbers.");
// Long enough to scroll for the whole of a test without reaching its end.
const QString kLongScript = (kShortScript + u'\n').repeated(30);

void expectShown(const CardHarness& h) {
    EXPECT_TRUE(h.card->barState().controlsVisible());
    // The fade's end value, not the current opacity, tells whether the bar is shown or fading.
    EXPECT_DOUBLE_EQ(h.card->bar()->fade()->endValue().toReal(), 1.0);
}

void expectFading(const CardHarness& h) {
    QPropertyAnimation* fade = h.card->bar()->fade();
    // Fading means an animation toward kFadedOpacity over 250 ms, easing in and out, on the bar's
    // own opacity effect.
    EXPECT_DOUBLE_EQ(fade->endValue().toReal(), TeleprompterBarView::kFadedOpacity);
    EXPECT_EQ(fade->duration(), 250);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_EQ(fade->targetObject(), h.card->bar()->opacityEffect());
}

void enterCard(TeleprompterView& card) {
    // The event is placed at (10, 10) inside the card and sent directly, without moving any
    // pointer.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card.mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(&card, &enter);
}

void leaveCard(TeleprompterView& card) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
}

void wheelOver(QWidget* widget) {
    // An angle delta of -120 is one wheel notch downward. The test below expects it to scroll by
    // 10.
    QWheelEvent event(QPointF(50, 50), widget->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

TEST(TeleprompterViewBar, StaysShownWhileStoppedEvenWhenIdle) {
    CardHarness h(scriptOf(kShortScript));
    EXPECT_DOUBLE_EQ(h.card->bar()->opacityEffect()->opacity(), 1.0);
    // The bar stays fully opaque while stopped, even after 5 s of idle time.
    h.advanceMs(5000);
    EXPECT_TRUE(h.card->barState().idle());
    EXPECT_DOUBLE_EQ(h.card->bar()->opacityEffect()->opacity(), 1.0);
    expectShown(h);
}

enum class Start { playButton, spaceBar };

class TeleprompterViewStart : public ::testing::TestWithParam<Start> {};

TEST_P(TeleprompterViewStart, FadesTwoPointTwoSecondsAfterThePress) {
    CardHarness h(scriptOf(kLongScript));
    // Three idle seconds pass before the start, so the press itself must restart the delay.
    h.advanceMs(3000);
    if (GetParam() == Start::playButton)
        h.click("playButton");
    else
        QTest::keyClick(h.card.get(), Qt::Key_Space);
    ASSERT_TRUE(h.model.isScrolling());
    auto* play = h.child<QAbstractButton>("playButton");
    EXPECT_EQ(play->toolTip(), QStringLiteral("Pause"));
    EXPECT_EQ(play->property("systemImage").toString(), QStringLiteral("pause.fill"));
    // The delay is exactly 2200 ms: the bar is still shown at 2199 ms and starts fading 1 ms
    // later.
    h.advanceMs(2199);
    expectShown(h);
    h.advanceMs(1);
    expectFading(h);

    // The space bar stops it again like the button.
    QTest::keyClick(h.card.get(), Qt::Key_Space);
    EXPECT_FALSE(h.model.isScrolling());
    EXPECT_EQ(play->toolTip(), QStringLiteral("Start"));
    expectShown(h);
}

INSTANTIATE_TEST_SUITE_P(Ways, TeleprompterViewStart, ::testing::Values(Start::playButton, Start::spaceBar),
                         [](const auto& info) {
                             // The names appear in the test list as
                             // Ways/TeleprompterViewStart.FadesTwoPointTwoSecondsAfterThePress/PlayButton
                             // and /SpaceBar.
                             return std::string(info.param == Start::playButton ? "PlayButton" : "SpaceBar");
                         });

TEST(TeleprompterViewBar, ThePointerShowsItAtOnceAndLeavingFadesOnceTheDelayRan) {
    CardHarness h(scriptOf(kLongScript));
    h.click("playButton");
    // Entering shows the bar at once. Leaving fades it at once, since the 2200 ms delay has
    // already run.
    h.advanceMs(2200);
    expectFading(h);

    enterCard(*h.card);
    expectShown(h);
    h.advanceMs(2500);
    expectShown(h);  // idle, but the pointer is over the card
    leaveCard(*h.card);
    expectFading(h);
}

TEST(TeleprompterViewBar, AWheelMovementScrollsAndRestartsTheDelay) {
    CardHarness h(scriptOf(kLongScript));
    h.click("playButton");
    h.advanceMs(2000);
    auto* area = qobject_cast<PromptAreaView*>(h.card->content());
    ASSERT_NE(area, nullptr);
    const double before = h.model.scrollOffset();
    // There must be more than 10 px left to scroll, or the wheel step would be clamped and the
    // difference below would be smaller.
    ASSERT_GT(h.model.endLimit(), before + 10);
    wheelOver(area->content());
    EXPECT_DOUBLE_EQ(h.model.scrollOffset() - before, 10);
    // The wheel at 2000 ms restarted the 2200 ms delay, so the bar fades only 2200 ms after the
    // wheel.
    h.advanceMs(2199);
    expectShown(h);
    h.advanceMs(1);
    expectFading(h);
}

TEST(TeleprompterViewBar, EditingKeepsItShown) {
    CardHarness h(scriptOf(kLongScript));
    h.click("playButton");
    h.click("editToggle");
    EXPECT_TRUE(h.model.isEditing());
    // The card keeps scrolling while editing, yet 5 s later the bar is still shown.
    h.advanceMs(5000);
    expectShown(h);
}

TEST(TeleprompterViewBar, AFadedBarStillTakesClicks) {
    CardHarness h(scriptOf(kLongScript));
    h.click("playButton");
    h.advanceMs(3000);
    expectFading(h);
    // At 3000 ms the bar is fading, but a click on play still stops the scrolling.
    h.click("playButton");
    EXPECT_FALSE(h.model.isScrolling());
}

// The bar is composed again under the moving text at every frame, from a
// rendering kept until something happens to it: every change of a control
// still shows, and the text moving leaves it as it was.
TEST(TeleprompterViewBar, AFadedBarShowsEveryChangeOfItsControls) {
    CardHarness h(scriptOf(kLongScript));
    // Half opacity lets a changed rendering of the controls show in the grabbed pixels.
    h.card->bar()->opacityEffect()->setOpacity(0.5);
    // No focus ring anywhere to begin with (the window gave the first control the focus).
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    const auto barPixels = [&h] {
        const QImage card = h.card->grab().toImage();
        const qreal dpr = card.devicePixelRatio();
        const QRect bar = h.card->bar()->geometry();
        // The bar's geometry is in logical pixels, so it is scaled by the grab's device pixel
        // ratio before cropping.
        return card.copy(QRect(bar.topLeft() * dpr, bar.size() * dpr));
    };
    const QImage plain = barPixels();
    // Moving the text by 40 px must leave the bar's pixels exactly as they were.
    h.model.scroll(40);  // the text stays below the bar
    EXPECT_EQ(barPixels(), plain);

    // A pressed button and its focus (events reaching a control).
    auto* back = h.child<QAbstractButton>("backButton");
    QTest::mousePress(back, Qt::LeftButton);
    EXPECT_NE(barPixels(), plain);
    QTest::mouseRelease(back, Qt::LeftButton);
    h.model.reset();
    EXPECT_TRUE(back->hasFocus());  // the click gave it the focus ring
    EXPECT_NE(barPixels(), plain);
    back->clearFocus();
    // With the press over and the focus ring gone, the bar's pixels return to the plain picture.
    EXPECT_EQ(barPixels(), plain);

    // The speed slider following the model (no event reaches the bar).
    h.model.editScript([](TeleprompterScript& s) { s.scrollSpeed = 3.0; });
    const QImage fastest = barPixels();
    EXPECT_NE(fastest, plain);
    h.model.editScript([](TeleprompterScript& s) { s.scrollSpeed = 0.9; });
    // A speed of 0.9 gives the plain picture again, so the slider started at 0.9.
    EXPECT_EQ(barPixels(), plain);
}

TEST(TeleprompterViewBar, TheControlsInOrderWithTheirHelpTexts) {
    CardHarness h(scriptOf(kShortScript));
    QStringList helps;
    // Only direct children with an accessible name are listed, in creation order.
    for (QWidget* child : h.card->bar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->accessibleName().isEmpty())
            helps << child->accessibleName();
    EXPECT_EQ(helps, QStringList({"Hide teleprompter", "Start", "Back to beginning", "Back", "Forward", "Scroll speed",
                                  "Smaller text", "Larger text", "Presenter view", "Edit script",
                                  "Transparency, width, behavior"}));
    // The last three sit at the right end of the bar.
    auto* settings = h.child<QWidget>("settingsButton");
    // The settings button ends 10 px inside the card's right edge, whose last pixel is at width -
    // 1.
    EXPECT_EQ(settings->geometry().right(), h.card->width() - 1 - 10);
    EXPECT_EQ(h.child<QWidget>("playButton")->size(), QSize(24, 22));
    EXPECT_EQ(h.child<QWidget>("speedSlider")->width(), 80);
}

TEST(TeleprompterViewBar, OnlyTheCloseButtonCloses) {
    CardHarness h(scriptOf(kShortScript));
    // Resetting, opening the settings and closing them again all leave the close count at 0.
    h.click("resetButton");
    h.click("settingsButton");
    h.card->setShowSettings(false);
    EXPECT_EQ(h.closes, 0);
    h.click("closeButton");
    EXPECT_EQ(h.closes, 1);
}

TEST(TeleprompterViewBar, BackAndForwardStepFourRowsOfText) {
    TeleprompterScript script = scriptOf(kLongScript);
    CardHarness h(script);
    ASSERT_GT(h.model.endLimit(), 400);
    h.click("forwardButton");
    // One step forward moves 168 px. Forward twice reaches 336; back returns to 168, then to 0,
    // and a further back stays clamped at 0.
    EXPECT_DOUBLE_EQ(h.model.scrollOffset(), 168);
    h.click("forwardButton");
    h.click("backButton");
    EXPECT_DOUBLE_EQ(h.model.scrollOffset(), 168);
    h.click("backButton");
    h.click("backButton");
    EXPECT_DOUBLE_EQ(h.model.scrollOffset(), 0);
}

TEST(TeleprompterViewBar, TheSpeedSliderWritesEveryValueOfADrag) {
    CardHarness h(scriptOf(kShortScript));
    auto* slider = h.child<QSlider>("speedSlider");
    slider->setSliderDown(true);
    slider->setSliderPosition(slider->minimum());
    // The slider works in thousandths: its minimum writes 0.2, 1234 writes 1.234 and its maximum
    // writes 3.0. Each of the three positions is one change.
    EXPECT_DOUBLE_EQ(h.model.script().scrollSpeed, 0.2);
    slider->setSliderPosition(1234);
    EXPECT_DOUBLE_EQ(h.model.script().scrollSpeed, 1.234);
    slider->setSliderPosition(slider->maximum());
    EXPECT_DOUBLE_EQ(h.model.script().scrollSpeed, 3.0);
    slider->setSliderDown(false);
    EXPECT_EQ(h.settingsChanges, 3);
}

TEST(TeleprompterViewCard, ThePresenterViewDarkensTheCardAndTheBar) {
    CardHarness h(scriptOf(kShortScript));
    const QColor window = RendivoPalette::background(h.card.get());
    // The normal fill is the palette's background at 0.97, and the bar's material is fully opaque.
    EXPECT_EQ(h.card->cardFill(), RendivoPalette::withOpacity(window, 0.97));
    EXPECT_DOUBLE_EQ(h.card->bar()->materialOpacity(), 1.0);
    h.click("presenterToggle");
    EXPECT_TRUE(h.model.script().presenterView);
    EXPECT_TRUE(h.child<QAbstractButton>("presenterToggle")->isChecked());
    EXPECT_EQ(h.card->cardFill(), RendivoPalette::withOpacity(QColor(Qt::black), 0.94));
    EXPECT_DOUBLE_EQ(h.card->bar()->materialOpacity(), 0.9);
}

TEST(TeleprompterViewCard, AResizedCardIsFilledToItsNewEdges) {
    CardHarness h(scriptOf(kShortScript));
    (void)h.card->grab();
    h.card->resize(700, 500);
    const QImage card = h.card->grab().toImage();
    const qreal dpr = card.devicePixelRatio();
    ASSERT_EQ(card.size(), QSize(700, 500) * dpr);
    // Below the old bottom edge, away from the text, the marker and the strip.
    const QColor fill = card.pixelColor(QPoint(8, 470) * dpr);
    EXPECT_GT(fill.alphaF(), 0.9);
    // A point below the old bottom edge must carry the same opaque fill as one higher up the card.
    EXPECT_EQ(fill.rgb(), card.pixelColor(QPoint(8, 250) * dpr).rgb());
    // The new corners lie outside the rounded card; the old one is now inside it.
    EXPECT_EQ(card.pixelColor(QPoint(699, 499) * dpr).alpha(), 0);
    EXPECT_GT(card.pixelColor(QPoint(616, 436) * dpr).alphaF(), 0.9);
}

TEST(TeleprompterViewCard, EditingSwapsThePromptForTheEditorBelowTheBar) {
    CardHarness h(scriptOf(kShortScript));
    ASSERT_NE(qobject_cast<PromptAreaView*>(h.card->content()), nullptr);
    EXPECT_EQ(h.card->content()->geometry(), h.card->rect());
    h.click("editToggle");
    auto* editor = qobject_cast<ScriptEditor*>(h.card->content());
    ASSERT_NE(editor, nullptr);
    // The editor sits 14 px in from the left, right and bottom edges, and 54 px down from the top,
    // below the bar.
    EXPECT_EQ(editor->geometry(), h.card->rect().adjusted(14, 54, -14, -14));
    EXPECT_EQ(editor->editor()->toPlainText(), kShortScript);
    QStringList titles;
    for (QAbstractButton* button : editor->cueButtons())
        titles << button->text();
    EXPECT_EQ(titles, QStringList({"[CAMERA]", "[SHOW CHART]", "[WHITEBOARD]", "[CHAPTER: Name]", "[ZOOM]", "[PAUSE]",
                                   "[BACK TO CAMERA]"}));

    // Text set from outside shows without a write.
    h.model.editScript([](TeleprompterScript& s) { s.text = QStringLiteral("From the panel"); });
    EXPECT_EQ(editor->editor()->toPlainText(), QStringLiteral("From the panel"));
    // Text set in the model shows in the editor and is not written back in any changed form.
    EXPECT_EQ(h.model.script().text, QStringLiteral("From the panel"));

    h.click("editToggle");
    EXPECT_NE(qobject_cast<PromptAreaView*>(h.card->content()), nullptr);
}

TEST(TeleprompterViewCard, SettingsChangesReachThePanelOncePerChange) {
    CardHarness h(scriptOf(kShortScript));
    EXPECT_EQ(h.settingsChanges, 0);  // not at the first show

    h.click("largerTextButton");
    EXPECT_EQ(h.settingsChanges, 1);
    h.click("smallerTextButton");
    EXPECT_EQ(h.settingsChanges, 2);

    // The panel writing back the width the script already has.
    h.model.editScript([](TeleprompterScript& s) { s.width = 620; });
    // Writing the width the script already has is not counted as a change.
    EXPECT_EQ(h.settingsChanges, 2);

    h.click("editToggle");
    auto* editor = qobject_cast<ScriptEditor*>(h.card->content());
    ASSERT_NE(editor, nullptr);
    editor->editor()->setFocus();
    editor->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->editor(), QStringLiteral("ab "));
    // Each of the three typed characters counts as one change, so the count goes from 2 to 5.
    EXPECT_EQ(h.settingsChanges, 5);
    EXPECT_TRUE(h.model.script().text.endsWith(QStringLiteral("ab ")));
    EXPECT_FALSE(h.model.isScrolling());  // the editor took the space
}

}  // namespace
