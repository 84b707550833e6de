/*
 * Checks the segmented control built from three shapes: one segment per option in the given order,
 * 2 pixels apart and 2 pixels from the left edge; selection from clicks and from outside; symbol
 * or title content; a fixed size; and dimming when disabled. The fixture gives every case a
 * control that already has the light palette and its options, and that is shown, so its segments
 * have their geometry. selectedFlags turns the segments' selected states into a list in segment
 * order, which the cases compare with whole expected lists.
 */
#include "StyleTestSupport.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"

#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

enum class Shape { circle, roundedRectangle, square };

// Gives each shape the title its segment shows. The empty return after the switch is reached only
// by a value outside the three enumerators.
QString titleOf(const Shape& shape) {
    switch (shape) {
    case Shape::circle: return QStringLiteral("Circle");
    case Shape::roundedRectangle: return QStringLiteral("Rounded");
    case Shape::square: return QStringLiteral("Square");
    }
    return {};
}

class RendivoSegmentedControlTest : public ::testing::Test {
protected:
    RendivoSegmentedControlTest() {
        control.setPalette(lightPalette());
        // makeOptions pairs each Shape with its title through titleOf, and the list order becomes
        // the segment order that OneSegmentPerOptionInOrder checks.
        control.setOptions(RendivoSegmentedControl::makeOptions<Shape>(
            {Shape::circle, Shape::roundedRectangle, Shape::square}, titleOf));
        // Showing the control lays out the segments before the cases read x(), width() or pixels.
        control.show();
    }

    // For example, {false, true, false} means only the middle segment is selected.
    QList<bool> selectedFlags() const {
        QList<bool> flags;
        for (RendivoSegment* segment : control.segments())
            flags << segment->isSelected();
        return flags;
    }

    RendivoSegmentedControl control;
};

TEST_F(RendivoSegmentedControlTest, OneSegmentPerOptionInOrder) {
    ASSERT_EQ(control.segments().size(), 3);
    EXPECT_EQ(control.segments()[0]->title(), QStringLiteral("Circle"));
    EXPECT_EQ(control.segments()[2]->title(), QStringLiteral("Square"));
    EXPECT_LT(control.segments()[0]->x(), control.segments()[1]->x());
    // QRect::right() is x + width - 1, so next x minus right minus 1 counts the empty pixels
    // between segments. For example, a segment at x 2 that is 60 wide ends at 61, and the next one
    // at x 64 leaves a gap of 2.
    EXPECT_EQ(control.segments()[1]->x() - control.segments()[0]->geometry().right() - 1, 2);
    EXPECT_EQ(control.segments()[0]->x(), 2);
}

TEST_F(RendivoSegmentedControlTest, AValueMatchingNoOptionSelectsNoneUntilAClick) {
    // 42 is an int, not a Shape, so it matches none of the options.
    control.setSelection(QVariant::fromValue(42));
    EXPECT_EQ(selectedFlags(), (QList<bool>{false, false, false}));

    QSignalSpy changes(&control, &RendivoSegmentedControl::selectionChanged);
    QSignalSpy activations(&control, &RendivoSegmentedControl::activated);
    // The point is the centre of the middle segment in that segment's own coordinates.
    QTest::mouseClick(control.segments()[1], Qt::LeftButton, {}, control.segments()[1]->rect().center());
    EXPECT_EQ(selectedFlags(), (QList<bool>{false, true, false}));
    EXPECT_EQ(control.selectionAs<Shape>(), Shape::roundedRectangle);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(activations.count(), 1);

    // The selected segment selects again: no change, still one selected.
    QTest::mouseClick(control.segments()[1], Qt::LeftButton, {}, control.segments()[1]->rect().center());
    EXPECT_EQ(selectedFlags(), (QList<bool>{false, true, false}));
    EXPECT_EQ(changes.count(), 1);
    // activated counts every click, while selectionChanged stays at 1 because the value did not
    // change.
    EXPECT_EQ(activations.count(), 2);
}

TEST_F(RendivoSegmentedControlTest, SelectionSetFromOutsideMovesTheMark) {
    control.setSelection(QVariant::fromValue(Shape::square));
    EXPECT_EQ(selectedFlags(), (QList<bool>{false, false, true}));
    control.setSelection(QVariant::fromValue(Shape::circle));
    EXPECT_EQ(selectedFlags(), (QList<bool>{true, false, false}));
    // The selected segment is drawn in the accent once the 0.15 s ease ends.
    RendivoSegment* first = control.segments()[0];
    const QColor accent = RendivoPalette::accent(first);
    // Draws the segment over white and samples the pixel at x 3, half-way down. The check is
    // polled for up to 5 s until the animated colour equals the accent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameColour(drawnOver(*first, Qt::white).pixelColor(3, first->height() / 2), accent); }, 5000));
}

TEST_F(RendivoSegmentedControlTest, SegmentsWithSymbolsShowOnlyTheSymbolAndTellTheTitleAsTooltip) {
    RendivoSegmentedControl symbols;
    symbols.setOptions(RendivoSegmentedControl::makeOptions<Shape>(
        {Shape::circle, Shape::square}, titleOf,
        [](const Shape& s) { return s == Shape::circle ? QStringLiteral("record.circle") : QStringLiteral("stop.fill"); }));
    symbols.show();
    for (RendivoSegment* segment : symbols.segments()) {
        // Symbol-only segments are at least 34 wide, while the title segments checked below are at
        // least 48.
        EXPECT_GE(segment->width(), 34);
        EXPECT_EQ(segment->toolTip(), segment->title());
        EXPECT_TRUE(segment->text().isEmpty());
        EXPECT_EQ(segment->accessibleName(), segment->title());
    }
    for (RendivoSegment* segment : control.segments()) {
        EXPECT_GE(segment->width(), 48);
        EXPECT_TRUE(segment->toolTip().isEmpty());
        EXPECT_EQ(segment->text(), segment->title());
    }
}

TEST_F(RendivoSegmentedControlTest, NeverStretchesAndDimsWhenDisabled) {
    const QSize ideal = control.sizeHint();
    // The control is asked for 200 px more width and 50 px more height, yet it stays at its
    // sizeHint.
    control.resize(ideal.width() + 200, ideal.height() + 50);
    EXPECT_EQ(control.size(), ideal);
    control.setEnabled(false);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(control.graphicsEffect());
    ASSERT_NE(dim, nullptr);
    // Disabling the control adds an opacity effect of 0.45, and enabling it removes the effect
    // again.
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.45);
    control.setEnabled(true);
    EXPECT_EQ(control.graphicsEffect(), nullptr);
}

}  // namespace
}  // namespace rendivo::test
