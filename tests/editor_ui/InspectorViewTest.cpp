/*
 * Tests of the inspector panel. The fixture tests open an in-memory project in the editor
 * fixture's model, build the view from that model and the app fixture, then drive it through
 * clicks or through the model. They check that the five-segment tab bar follows the model's
 * selected tab both ways, and that the badge counts pending suggestions only while the suggestions
 * tab is shown. The block tests need no model: they check that a collapsible group keeps its
 * header and divider when folded, and that a labeled slider writes every step through its getter
 * and setter pair.
 */
#include "app/AppFixture.h"
#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoSymbols.h"
#include "editor/EditorFixture.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/InspectorView.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

namespace rendivo::test {
namespace {

class InspectorViewTest : public EditorFixture {
protected:
    // A long-pause suggestion lasting two seconds from `start`, so pendingPause(5) spans 5 to 7 s;
    // each call gives a separate pending entry for the badge count.
    static EditSuggestion pendingPause(double start) {
        EditSuggestion s;
        s.kind = EditSuggestion::Kind::longPause;
        s.start = start;
        s.end = start + 2;
        s.title = QStringLiteral("Pause");
        s.source = QStringLiteral("pauses");
        return s;
    }

    // Indexes the segments by the tab enum's value, so it relies on the bar listing tabs in enum
    // order, which the first test confirms by title.
    RendivoSegment* segment(InspectorView& view, InspectorTab tab) const {
        return view.tabBar()->segments().at(qsizetype(tab));
    }

    AppFixture appFixture;
};

// Checks the name, tooltip and symbol of each segment, then that a click writes the tab only when
// it differs from the current one.
TEST_F(InspectorViewTest, TabBarNamesEachTabAndWritesOnlyRealChanges) {
    open(memoryProject(60));
    InspectorView view(*model, appFixture.build());
    view.show();
    const QStringList titles{"Video", "Audio", "Captions", "Suggestions", "Chapters"};
    const QStringList symbols{"rectangle.on.rectangle", "waveform", "captions.bubble", "wand.and.stars", "bookmark"};
    ASSERT_EQ(view.tabBar()->segments().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(view.tabBar()->segments()[i]->accessibleName(), titles[i]);
        EXPECT_EQ(view.tabBar()->segments()[i]->toolTip(), titles[i]);
        EXPECT_EQ(view.tabBar()->segments()[i]->symbol(), symbols[i]);
    }
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Video"));
    // Every symbol of the tabs, banners and sheets is drawn, none left blank.
    for (const QString& symbol : symbols + QStringList{"sparkles", "pause.circle", "arrow.triangle.2.circlepath",
                                                       "arrow.clockwise", "chevron.right", "checkmark",
                                                       "checkmark.circle.fill", "xmark.octagon.fill"})
        EXPECT_FALSE(RendivoSymbols::iconName(symbol).isEmpty()) << symbol.toStdString();

    // Video is already selected after opening, as the title shows, so clicking it must emit
    // nothing while clicking Chapters emits exactly once.
    QSignalSpy changes(model.get(), &EditorModel::selectedTabChanged);
    QTest::mouseClick(segment(view, InspectorTab::video), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 0);
    QTest::mouseClick(segment(view, InspectorTab::chapters), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model->selectedTab(), InspectorTab::chapters);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Chapters"));
    // Another view switching the tab is followed too.
    model->setSelectedTab(InspectorTab::audio);
    // A direct setSelectedTab on the model, with no click, still moves the highlighted segment and
    // the title.
    EXPECT_TRUE(segment(view, InspectorTab::audio)->isSelected());
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Audio"));
}

TEST_F(InspectorViewTest, BadgeCountsPendingSuggestionsOnlyOnTheSuggestionsTab) {
    open(memoryProject(60));
    InspectorView view(*model, appFixture.build());
    view.show();
    model->setSelectedTab(InspectorTab::suggestions);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Suggestions"));
    EXPECT_FALSE(view.badge()->isVisible());

    // An analysis adding suggestions shows the badge without any action.
    model->modifyProject([](RecordingProject& p) { p.suggestions = {pendingPause(5), pendingPause(20)}; });
    // Only modifyProject was called, so the view must update the badge from the model's change
    // notification alone.
    EXPECT_TRUE(view.badge()->isVisible());
    EXPECT_EQ(view.badge()->text(), QStringLiteral("2"));

    // The two suggestions are still pending, but the badge belongs to the suggestions tab and
    // hides on any other.
    model->setSelectedTab(InspectorTab::video);
    EXPECT_FALSE(view.badge()->isVisible());
    model->setSelectedTab(InspectorTab::suggestions);
    EXPECT_TRUE(view.badge()->isVisible());

    // A copy of the pending suggestions is taken, so pending[1] can still be passed after the
    // apply shrinks the model's list.
    const std::vector<EditSuggestion> pending = model->pendingSuggestions();
    model->applySuggestion(pending[0].id);
    EXPECT_EQ(view.badge()->text(), QStringLiteral("1"));
    // Once nothing is pending, the badge hides instead of showing "0".
    model->ignoreSuggestion(pending[1]);
    EXPECT_FALSE(view.badge()->isVisible());
}

TEST(InspectorBlocksTest, CollapsedGroupKeepsHeaderAndDividerOnly) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The group starts expanded: its content is visible and its chevron points down at 90 degrees.
    auto* group = new InspectorGroup(QStringLiteral("Webcam"), QStringLiteral("2 pending"), true, &window);
    group->contentLayout()->addWidget(new QLabel(QStringLiteral("content"), group->content()));
    group->contentLayout()->addWidget(new Note(QStringLiteral("a note"), group->content()));
    column->addWidget(group);
    column->addStretch(1);
    window.resize(300, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The expanded size hint is kept so the collapsed hint can be compared with it later.
    const int expandedHeight = group->sizeHint().height();
    EXPECT_TRUE(group->content()->isVisible());
    EXPECT_DOUBLE_EQ(group->chevronAngle(), 90);

    QTest::mouseClick(group->header(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(group->isExpanded());
    EXPECT_TRUE(group->header()->isVisible());
    EXPECT_TRUE(group->divider()->isVisible());
    EXPECT_FALSE(group->content()->isVisible());
    // Both layouts are activated so the hidden content is out of the geometry before heights are
    // measured.
    window.layout()->activate();
    group->layout()->activate();
    EXPECT_EQ(group->height(), group->sizeHint().height());
    // bottom() is the header's last row, so +1 is the first row below it and +10 is the spacing; a
    // header ending at 23 puts the divider at 34.
    EXPECT_EQ(group->divider()->y(), group->header()->geometry().bottom() + 1 + 10)
        << "the divider follows the header at the group's spacing";
    EXPECT_LT(group->sizeHint().height(), expandedHeight);
    // The chevron turns back to 0 through an animation, so the test waits up to 2000 ms for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return group->chevronAngle() == 0; }, 2000));

    // A click on the far end of the row (the chevron) toggles as well.
    QTest::mouseClick(group->header(), Qt::LeftButton, {}, QPoint(group->header()->width() - 4, 5));
    EXPECT_TRUE(group->isExpanded());
    EXPECT_TRUE(group->content()->isVisible());
}

// Checks that showing the value writes nothing, that every drag position is written and shown at
// once, and that keys move by one step.
TEST(InspectorBlocksTest, LabeledSliderShowsTheFormatAndWritesEveryStep) {
    double bound = 2.4;
    std::vector<double> writes;
    // The range is 0 to 5 in steps of 0.1 and the QSlider works in whole steps, so the bound 2.4
    // appears as position 24.
    LabeledSlider slider(
        QStringLiteral("Padding"),
        {[&] { return bound; },
         [&](double v) {
             bound = v;
             writes.push_back(v);
         }},
        0.0, 5.0, 0.1, LabeledSlider::printfFormat("%.1f s"));
    slider.resize(300, 60);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("2.4 s"));
    EXPECT_EQ(slider.slider()->value(), 24);
    EXPECT_TRUE(writes.empty()) << "showing the value writes nothing";

    // A drag: every position on the way is written and shown at once.
    QSlider* s = slider.slider();
    // The style option is filled from the slider itself so the handle rectangle, and from it the
    // row to drag along, match what is drawn.
    QStyleOptionSlider option;
    option.initFrom(s);
    const QPoint handle = s->style()
                              ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, s)
                              .center();
    // The moves run from 48% of the width to 80%, 7 px apart; each is a hand-built event that
    // carries the held left button.
    const QPoint start(s->width() * 24 / 50, handle.y());
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(s->width() / 2, handle.y()));
    for (int x = start.x(); x < s->width() * 4 / 5; x += 7) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, handle.y()), s->mapToGlobal(QPointF(x, handle.y())),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &move);
        // After each move the label must already show the value just written to `bound`.
        EXPECT_EQ(slider.valueLabel()->text(), QString::asprintf("%.1f s", bound));
    }
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() * 4 / 5, handle.y()));
    // A drag ending near 80% of a 0 to 5 range lands near 4, so the bound must pass 3.0 after
    // several writes.
    EXPECT_GT(writes.size(), 3u);
    EXPECT_GT(bound, 3.0);
    EXPECT_EQ(slider.valueLabel()->text(), QString::asprintf("%.1f s", bound));

    // The keyboard moves by whole steps.
    bound = 2.4;
    // `bound` was reset outside the slider, so refresh reads it again before the key press.
    slider.refresh();
    s->setFocus();
    QTest::keyClick(s, Qt::Key_Right);
    // Right arrow adds one step: 2.4 + 0.1 = 2.5, compared with a tolerance because the value is a
    // double.
    EXPECT_NEAR(bound, 2.5, 1e-9);
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("2.5 s"));
}

}  // namespace
}  // namespace rendivo::test
