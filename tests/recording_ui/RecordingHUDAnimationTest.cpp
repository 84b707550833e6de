// The bar's animations driven by a coordinator on the doubles (offscreen):
// the row that comes in after a collapse or an expand and the mode chip
// after a change of mode fade in and end fully drawn with no effect left;
// the time's regular refresh starts no fade. End states only.

#include "recording/TakeHarness.h"

#include "recording_ui/HUDCapsule.h"
#include "recording_ui/HUDFade.h"
#include "recording_ui/HUDModel.h"
#include "recording_ui/RecordingHUDView.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QTest>

using namespace rendivo;
using namespace rendivo::test;

namespace {

class RecordingHUDAnimationTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(take.startRecording());
        model = std::make_unique<HUDModel>(take.parts.time);
        view = std::make_unique<RecordingHUDView>(*take.coordinator, *model);
    }
    void TearDown() override {
        view.reset();
        model.reset();
    }

    QWidget* row(const char* name) const { return view->findChild<QWidget*>(QLatin1String(name)); }
    HUDCapsule* chip(const char* rowName) const {
        return row(rowName)->findChild<HUDCapsule*>(QStringLiteral("modeChip"));
    }
    static double drawnOpacity(QWidget* widget) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }
    // Waits until `widget`'s fade has ended.
    bool settled(QWidget* widget) {
        return take.pumpUntil([&] { return !HUDFade::isFading(*widget) && !widget->graphicsEffect(); });
    }

    TakeHarness take;
    std::unique_ptr<HUDModel> model;
    std::unique_ptr<RecordingHUDView> view;
};

TEST_F(RecordingHUDAnimationTest, TheRowThatComesInFadesInAndEndsWithoutEffect) {
    EXPECT_FALSE(HUDFade::isFading(*row("expandedRow")));
    model->setIsCollapsed(true);
    ASSERT_TRUE(HUDFade::isFading(*row("collapsedRow")));
    EXPECT_LT(drawnOpacity(row("collapsedRow")), 1.0);
    EXPECT_FALSE(HUDFade::isFading(*row("expandedRow")));
    ASSERT_TRUE(settled(row("collapsedRow")));
    EXPECT_FALSE(row("collapsedRow")->isHidden());

    model->setIsCollapsed(false);
    ASSERT_TRUE(HUDFade::isFading(*row("expandedRow")));
    // Collapsing again before the fade ends starts the other row's fade.
    model->setIsCollapsed(true);
    model->setIsCollapsed(false);
    ASSERT_TRUE(settled(row("expandedRow")));
    ASSERT_TRUE(settled(row("collapsedRow")));
    EXPECT_FALSE(row("expandedRow")->isHidden());
    EXPECT_TRUE(row("collapsedRow")->isHidden());
}

TEST_F(RecordingHUDAnimationTest, ModeChipFadesOnAChangeOfModeOnly) {
    take.coordinator->setElapsed(1.2);
    take.coordinator->setCurrentSourceLabel(QStringLiteral("Main"));
    EXPECT_FALSE(HUDFade::isFading(*chip("expandedRow")));

    QTest::mouseClick(chip("expandedRow"), Qt::LeftButton);
    ASSERT_EQ(take.coordinator->annotationMode(), AnnotationMode::annotate);
    ASSERT_TRUE(HUDFade::isFading(*chip("expandedRow")));
    ASSERT_TRUE(settled(chip("expandedRow")));
    EXPECT_EQ(chip("expandedRow")->look().text, QStringLiteral("Annotate"));

    take.coordinator->setElapsed(1.3);
    EXPECT_FALSE(HUDFade::isFading(*chip("expandedRow")));
    EXPECT_FALSE(HUDFade::isFading(*row("expandedRow")));
}

}  // namespace
