/*
 * Shows TimelineView on an editor model and checks what it paints, where its child markers and
 * handles sit, and which element takes tooltips and presses. It also checks how source and scene
 * markers behave. Each test saves events and annotations into the project folder, opens the
 * project, waits for the model to load and shows a 1032 × 140 view, so positions follow x = 16 +
 * 10 × time. Presses go either straight to the view or through its window; through the window, Qt
 * delivers them to the topmost child. The player's seek list shows where clicks and releases moved
 * the playhead.
 */
#include "app/RendivoPalette.h"
#include "editor/EditorFixture.h"
#include "editor_ui/SceneChangeMarker.h"
#include "editor_ui/SourceChangeDetails.h"
#include "editor_ui/SourceChangeMarker.h"
#include "editor_ui/TimelineView.h"
#include "storage/ProjectPackage.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWindow>

namespace rendivo::test {
namespace {

// 100 s on a view 1032 px wide: 10 px a second from x = 16.
constexpr double kViewSeconds = 100;
constexpr int kViewWidth = 1032;
constexpr int kViewHeight = 140;

// Without an application the change keeps its default kind, which the popover names Display; with
// one it is a window change. Every change is 1920 × 1080.
CaptureSourceChange sourceAt(double t, const char* application = nullptr, const char* title = nullptr) {
    CaptureSourceChange change;
    change.t = t;
    if (application) {
        change.kind = CaptureSourceKind::window;
        change.applicationName = QString::fromUtf8(application);
    }
    if (title)
        change.windowTitle = QString::fromUtf8(title);
    change.pixelWidth = 1920;
    change.pixelHeight = 1080;
    return change;
}

// Each scene change gets its own id.
SceneChangeEvent sceneAt(double t, int number, const char* name) {
    SceneChangeEvent change;
    change.id = QUuid::createUuid();
    change.t = t;
    change.number = number;
    change.sceneName = QString::fromUtf8(name);
    return change;
}

// A model over a memory project whose sidecars lie in its folder (the
// build fails without movies, but the sidecars are read), and the timeline
// on it at the editor's size.
class TimelineViewTest : public EditorFixture {
protected:
    TimelineView& show(const RecordingProject& project, const RecordingEvents& events = {},
                       const std::optional<LiveAnnotationDocument>& annotations = std::nullopt) {
        // The sidecars are written before open and load, so load reads them. The folder is made
        // first in case it does not exist yet.
        QDir().mkpath(folder);
        const ProjectPackage package(folder);
        package.saveEvents(events);
        if (annotations)
            package.saveAnnotations(*annotations);
        open(project);
        QCoro::waitFor(model->load());
        // A new view replaces, and so destroys, any earlier one.
        view = std::make_unique<TimelineView>(*model, 16, 10);
        view->resize(kViewWidth, kViewHeight);
        view->show();
        return *view;
    }

    // The first source at 0 gets no marker, so only the later changes are drawn.
    TimelineView& showSources(std::vector<CaptureSourceChange> later) {
        RecordingProject project = memoryProject(kViewSeconds);
        project.sources = {sourceAt(0)};
        project.sources.insert(project.sources.end(), later.begin(), later.end());
        return show(project);
    }

    // Reads the view's current layout, so it follows resizes.
    double xAt(double time) const { return view->layout().scale.x(time); }

    // Expects exactly one marker; at(0) throws if there is none.
    SourceChangeMarker& onlySourceMarker() {
        const std::vector<SourceChangeMarker*> markers = view->sourceMarkers();
        EXPECT_EQ(markers.size(), 1u);
        return *markers.at(0);
    }

    // Opens the marker's popover and returns its content.
    SourceChangeDetails& openDetails(SourceChangeMarker& marker) {
        // A click on the marker toggles its popover, so this opens it only when it is closed.
        QTest::mouseClick(&marker, Qt::LeftButton, {}, marker.rect().center());
        EXPECT_TRUE(marker.showDetails());
        EXPECT_TRUE(marker.details());
        return *marker.details();
    }

    // Zero tolerance on both sides.
    FakeMediaPlayer::Seek exactSeek(double time) const { return {time, 0, 0}; }

    std::unique_ptr<TimelineView> view;
};

TEST_F(TimelineViewTest, DrawsTheLayoutOfAFixtureProject) {
    RecordingProject project = memoryProject(kViewSeconds);
    TimelineCut pause;
    pause.start = 10;
    pause.end = 20;
    pause.kind = TimelineCut::Kind::pause;
    project.edit.cuts = {pause};
    Chapter chapter;
    chapter.time = 30;
    chapter.title = QStringLiteral("Setup");
    project.chapters = {chapter};
    RetakeMarker retake;
    retake.kind = RetakeMarker::Kind::retake;
    retake.sectionStart = 50;
    retake.time = 60;
    project.retakes = {retake};
    ZoomMarker zoom;
    zoom.time = 85;
    project.zoomMarkers = {zoom};
    project.sources = {sourceAt(0), sourceAt(40, "Terminal", "bash")};
    RecordingEvents events;
    ClickEvent click;
    click.t = 45;
    events.clicks = {click};
    events.sceneChanges = {sceneAt(75, 2, "Demo")};
    LiveAnnotationItem item;
    item.t = 35;
    item.color = {1, 0, 0};
    item.points = {{0.1, 0.1}, {0.2, 0.2}};
    LiveAnnotationDocument annotations;
    annotations.items = {item};

    TimelineView& timeline = show(project, events, annotations);
    // The playhead is moved to 25 s before the view is captured.
    QCoro::waitFor(model->seek(25));
    const TimelineLayout layout = timeline.layout();
    // Converting to ARGB32 lets pixelColor read the grab in one known format.
    const QImage image = timeline.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const auto pixel = [&](double x, double y) { return image.pixelColor(int(x), int(y)); };
    const double y = 72;  // low in the band, under the clicks and above the zoom row

    // The hatch: two colours inside the pause, both orange over the band.
    std::set<QRgb> hatch;
    // Every whole pixel inside the 10–20 s pause, leaving 1 px at each edge.
    for (double x = xAt(10) + 1; x < xAt(20) - 1; x += 1)
        hatch.insert(pixel(x, y).rgb());
    EXPECT_GE(hatch.size(), 2u) << "fill and stripes";
    const QColor inCut = pixel(xAt(15), y);
    EXPECT_GT(inCut.red(), inCut.blue()) << "orange over the accent";
    const QColor plain = pixel(xAt(5), y);
    EXPECT_NE(inCut.rgb(), plain.rgb());

    // The pending retake: red over the old take, green over the new one.
    const QColor oldTake = pixel(xAt(55), y);
    const QColor newTake = pixel(xAt(65), y);
    // Compared against x(5), a plain band pixel.
    EXPECT_GT(oldTake.red(), plain.red());
    EXPECT_GT(newTake.green(), newTake.red());

    // The playhead at x(currentTime), in the primary colour.
    EXPECT_DOUBLE_EQ(layout.playheadLine.center().x(), xAt(25));
    const QColor primary = RendivoPalette::primaryText(&timeline);
    // The 2 px line is centred on x(25) and reaches y 100. 4 px to the side is off the line.
    EXPECT_EQ(pixel(xAt(25), 100).rgb(), primary.rgb());
    EXPECT_NE(pixel(xAt(25) + 4, 100).rgb(), primary.rgb());

    // Markers where the layout puts them.
    ASSERT_EQ(timeline.sourceMarkers().size(), 1u);
    EXPECT_EQ(timeline.sourceMarkers()[0]->pos(), layout.sourceMarkers.at(0).topLeft.toPoint());
    ASSERT_EQ(timeline.sceneMarkers().size(), 1u);
    // Scene markers start at x(75) on the band top.
    EXPECT_EQ(timeline.sceneMarkers()[0]->pos(), QPoint(int(xAt(75)), 26));
    // y 31 lies in the rows of the annotation mark, 28 to 35.
    const QColor capsule = pixel(xAt(35), 31);
    EXPECT_GT(capsule.red(), capsule.green()) << "the annotation's own red";
    EXPECT_NE(pixel(xAt(30), 70).rgb(), plain.rgb()) << "the chapter line crosses the band";
}

// An edit of one mark in place (the inspector's detail editor) repaints
// the timeline, which draws the mark at its time and in its colour.
TEST_F(TimelineViewTest, AMarkEditedInPlaceIsRepainted) {
    LiveAnnotationItem item;
    item.t = 35;
    item.points = {{0.1, 0.1}, {0.2, 0.2}};
    LiveAnnotationDocument annotations;
    annotations.items = {item};
    TimelineView& timeline = show(memoryProject(kViewSeconds), {}, annotations);

    // Counts paint events without consuming them.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // Waiting for exposure and flushing events lets the first paints pass before counting begins,
    // so any paint counted follows the edit.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&timeline));
    QApplication::processEvents();
    timeline.installEventFilter(&counter);
    item.t = 55;
    // Only the item's time changes, and the edit must reach the view as a repaint within 5 s.
    model->updateAnnotationItem(item);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
    timeline.removeEventFilter(&counter);
}

TEST_F(TimelineViewTest, TooltipsComeFromTheLayoutUnderThePointer) {
    RecordingProject project = memoryProject(kViewSeconds);
    TimelineCut pause;
    pause.start = 3;
    pause.end = 5;
    pause.kind = TimelineCut::Kind::pause;
    project.edit.cuts = {pause};
    TimelineView& timeline = show(project);
    const QPoint inCut(int(xAt(4)), 75);
    // The help event is sent directly, as if the pointer had rested at 4 s inside the 3–5 s pause.
    QHelpEvent help(QEvent::ToolTip, inCut, timeline.mapToGlobal(inCut));
    QApplication::sendEvent(&timeline, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Pause removed: 0:03 – 0:05"));
    // Hides the tooltip so it does not carry into later tests.
    QToolTip::hideText();
}

TEST_F(TimelineViewTest, PressesRouteToHandlesMarkersAndTheBand) {
    RecordingProject project = memoryProject(kViewSeconds);
    project.edit.trimStart = 20;
    Chapter chapter;
    chapter.time = 70;
    project.chapters = {chapter};
    TimelineView& timeline = show(project);

    // A press on the start handle, over the band, drags the trim only.
    const QPoint handle(int(xAt(20)) - 5, 60);
    // The press 5 px left of x(20) lands on the start handle, 0.5 s outside its edge.
    QTest::mousePress(&timeline, Qt::LeftButton, {}, handle);
    EXPECT_EQ(timeline.dragging(), TimelineGestures::DragTarget::trimStart());
    QTest::mouseMove(&timeline, QPoint(int(xAt(30)), 60));
    // This move carries the left button in its buttons, so the view treats it as a drag to x(30),
    // and the edge follows to 30 + 0.5.
    QMouseEvent move(QEvent::MouseMove, QPointF(xAt(30), 60), timeline.mapToGlobal(QPointF(xAt(30), 60)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&timeline, &move);
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(int(xAt(30)), 60));
    EXPECT_FALSE(timeline.dragging());
    EXPECT_NEAR(model->trimRange().start, 30.5, 1e-9) << "grabbed 0.5 s outside the edge";
    EXPECT_EQ(player->seeks().back().toleranceBefore, 0) << "the release seeks exactly";

    // A click on the chapter's line seeks to the chapter; the band never drags.
    QTest::mouseClick(&timeline, Qt::LeftButton, {}, QPoint(int(xAt(70)), 60));
    EXPECT_EQ(player->seeks().back(), exactSeek(70));
    EXPECT_DOUBLE_EQ(model->currentTime(), 70);

    // A Shift-drag on the band selects.
    QTest::mousePress(&timeline, Qt::LeftButton, Qt::ShiftModifier, QPoint(int(xAt(40)), 60));
    QMouseEvent drag(QEvent::MouseMove, QPointF(xAt(50), 60), timeline.mapToGlobal(QPointF(xAt(50), 60)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&timeline, &drag);
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(int(xAt(50)), 60));
    // Pixel positions are whole numbers, so the range is checked to within 0.1 s.
    ASSERT_TRUE(model->selectedRange());
    EXPECT_NEAR(model->selectedRange()->lower, 40, 0.1);
    EXPECT_NEAR(model->selectedRange()->upper, 50, 0.1);
}

// A press, moves and a release through the window, as the pointer makes
// them: each reaches the topmost widget under it.
void dragThroughWindow(QWidget& view, std::initializer_list<QPointF> points) {
    // Points are mapped from view to window coordinates through global ones. A single point makes
    // a plain click: a press and a release in place.
    QWindow* window = view.window()->windowHandle();
    const auto at = [&](QPointF point) { return view.window()->mapFromGlobal(view.mapToGlobal(point)).toPoint(); };
    QTest::mousePress(window, Qt::LeftButton, {}, at(*points.begin()));
    for (auto point = points.begin() + 1; point != points.end(); ++point)
        QTest::mouseMove(window, at(*point));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(*(points.end() - 1)));
}

TEST_F(TimelineViewTest, HandlesAndThePlayheadLieAboveTheMarkersAndTakeTheirPresses) {
    RecordingProject project = memoryProject(kViewSeconds);
    project.edit.trimStart = 20;
    project.edit.trimEnd = 50;
    project.sources = {sourceAt(0), sourceAt(20)};
    RecordingEvents events;
    events.sceneChanges = {sceneAt(50, 2, "Demo")};
    TimelineView& timeline = show(project, events);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&timeline));
    ASSERT_EQ(timeline.sceneMarkers().size(), 1u);
    ASSERT_EQ(timeline.sourceMarkers().size(), 1u);

    // The scene's label and the source button cover the handles' areas;
    // the handles are drawn above them, and the playhead above all.
    const QPoint endHandle(int(xAt(50)) + 5, 70);
    const QPoint startHandleTop(int(xAt(20)) - 5, 28);
    EXPECT_TRUE(timeline.sceneMarkers()[0]->geometry().contains(endHandle));
    EXPECT_TRUE(timeline.sourceMarkers()[0]->geometry().contains(startHandleTop));
    EXPECT_EQ(timeline.childAt(endHandle), timeline.trimEndHandle());
    EXPECT_EQ(timeline.childAt(startHandleTop), timeline.trimStartHandle());
    // After the seek to 50 s, the playhead sits on the same x as the scene marker and the end
    // handle.
    QCoro::waitFor(model->seek(50));
    QCoreApplication::processEvents();
    const QPoint onPlayhead(int(xAt(50)), 40);
    // The last visible child covering the point is the topmost one.
    const QWidget* topmost = nullptr;
    for (QWidget* child : timeline.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->geometry().contains(onPlayhead))
            topmost = child;  // children are listed bottom to top
    EXPECT_EQ(topmost, timeline.playhead());

    // A drag that starts on the end handle at the scene change trims.
    const std::size_t seeksBefore = player->seeks().size();
    // 60 px is 6 s, so the end edge moves from 50 to 56 and the release seeks exactly there.
    dragThroughWindow(timeline, {QPointF(endHandle), QPointF(endHandle) + QPointF(60, 0)});
    ASSERT_TRUE(model->project().edit.trimEnd);
    EXPECT_NEAR(*model->project().edit.trimEnd, 56, 1e-9) << "moved by the pointer's 60 px";
    ASSERT_GT(player->seeks().size(), seeksBefore);
    EXPECT_NEAR(player->seeks().back().time, 56, 1e-9) << "the release seeks to the edge, not to the scene";
    EXPECT_EQ(player->seeks().back().toleranceBefore, 0);

    // The source button over the start handle's top gives way too.
    dragThroughWindow(timeline, {QPointF(startHandleTop), QPointF(startHandleTop) - QPointF(50, 0)});
    // 50 px to the left is 5 s, taking the start from 20 to 15.
    EXPECT_NEAR(model->project().edit.trimStart, 15, 1e-9);
    EXPECT_FALSE(timeline.sourceMarkers()[0]->showDetails()) << "no popover opened";
}

TEST_F(TimelineViewTest, AClickOnAHandleKeepsTheTrimAndADragKeepsItsGrab) {
    RecordingProject project = memoryProject(kViewSeconds);
    project.edit.trimStart = 20;
    project.edit.trimEnd = 50;
    TimelineView& timeline = show(project);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&timeline));
    QSignalSpy changes(model.get(), &EditorModel::projectChanged);
    // Both edges of each handle, and its middle: 10 px is a whole second here.
    for (const double offset : {1.0, 5.0, 9.0}) {
        // Each offset is a press and release in place on a handle. The start handle spans the 10
        // px left of x(20), the end handle the 10 px right of x(50).
        dragThroughWindow(timeline, {QPointF(xAt(20) - 10 + offset, 60)});
        dragThroughWindow(timeline, {QPointF(xAt(50) + offset, 60)});
    }
    EXPECT_EQ(model->project().edit.trimStart, 20);
    EXPECT_EQ(model->project().edit.trimEnd, 50.0);
    EXPECT_EQ(changes.count(), 0) << "a click changes nothing";

    // Grabbed near its outer edge, the start handle's edge moves with the pointer.
    dragThroughWindow(timeline, {QPointF(xAt(20) - 9, 60), QPointF(xAt(20) - 4, 60), QPointF(xAt(20) + 11, 60)});
    // Pressed 9 px outside the edge, 0.9 s, the pointer passes x(20) − 4 and ends 11 px inside at
    // 21.1 s. The edge therefore lands at 21.1 + 0.9 = 22.
    EXPECT_NEAR(model->project().edit.trimStart, 22, 1e-9);
}

struct SourceMarkerCase {
    const char* name;
    std::vector<double> times;  // of the changes after the first source
    int viewWidth;
    std::vector<QString> counts;  // per marker
};

TEST_F(TimelineViewTest, SourceMarkersGatherChangesCloseOnScreen) {
    // At 10 px a second, changes 10 px apart share one marker counting 2. Three changes 15 px
    // apart chain into one marker of 3, though the ends are 30 px apart. At 16 px they part into
    // two markers with no count, and on a view twice as wide 1 s is over 20 px, so they part too.
    const SourceMarkerCase cases[] = {
        {"10 px apart", {30, 31}, kViewWidth, {QStringLiteral("2")}},
        {"chains of 15 px", {30, 31.5, 33}, kViewWidth, {QStringLiteral("3")}},
        {"exactly 16 px", {30, 31.6}, kViewWidth, {QString(), QString()}},
        {"split on a wider view", {30, 31}, 2 * kViewWidth, {QString(), QString()}},
        {"the first source alone", {}, kViewWidth, {}},
    };
    for (const SourceMarkerCase& c : cases) {
        std::vector<CaptureSourceChange> changes;
        for (double t : c.times)
            changes.push_back(sourceAt(t));
        TimelineView& timeline = showSources(changes);
        // The view is resized after it is shown, so the markers must be regrouped for the new
        // width.
        timeline.resize(c.viewWidth, kViewHeight);
        std::vector<QString> counts;
        for (const SourceChangeMarker* marker : timeline.sourceMarkers())
            counts.push_back(marker->countText());
        EXPECT_EQ(counts, c.counts) << c.name;
        // The view goes before the model it was built on, and both are rebuilt for the next case.
        view.reset();
        model.reset();
    }
}

TEST_F(TimelineViewTest, OneChangeShowsTheIconAloneAndNamesItsSource) {
    showSources({sourceAt(30, "Safari", "Docs")});
    SourceChangeMarker& marker = onlySourceMarker();
    EXPECT_EQ(marker.countText(), QString());
    EXPECT_EQ(marker.size(), QSize(14, 14)) << "no count, no padding";
    EXPECT_EQ(marker.accessibleName(), QStringLiteral("Source changed to Safari"));
    EXPECT_EQ(marker.toolTip(), QStringLiteral("Safari · 0:30 — Docs"));
    // The marker is centred on x(30), 14 px wide, at y 19.
    EXPECT_EQ(marker.pos(), QPoint(int(xAt(30)) - 7, 19));
    ASSERT_TRUE(marker.line());
    // The line below the icon lets presses through and spans the band's 56 px less 8.
    EXPECT_TRUE(marker.line()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(marker.line()->height(), 56 - 8);

    // The single row names the application, time, window title, and kind with pixel size.
    SourceChangeDetails& details = openDetails(marker);
    EXPECT_EQ(details.heading()->text(), QStringLiteral("Source changed"));
    ASSERT_EQ(details.rows().size(), 1u);
    const SourceChangeRow& row = *details.rows()[0];
    EXPECT_EQ(row.titleLabel()->text(), QStringLiteral("Safari"));
    EXPECT_EQ(row.timeLabel()->text(), QStringLiteral("0:30"));
    EXPECT_FALSE(row.windowTitleLabel()->isHidden());
    EXPECT_EQ(row.windowTitleLabel()->text(), QStringLiteral("Docs"));
    EXPECT_EQ(row.kindLabel()->text(), QStringLiteral("Window · 1920 × 1080"));
    EXPECT_EQ(details.width(), SourceChangeDetails::kWidth);
}

TEST_F(TimelineViewTest, TwoCloseChangesShareOnePopoverWithADivider) {
    // Changes at 30 and 31 s are 10 px apart and form one marker. The first has no application and
    // shows as a display.
    showSources({sourceAt(30), sourceAt(31, "Mail")});
    SourceChangeMarker& marker = onlySourceMarker();
    EXPECT_EQ(marker.countText(), QStringLiteral("2"));
    EXPECT_EQ(marker.accessibleName(), QStringLiteral("2 source changes"));
    SourceChangeDetails& details = openDetails(marker);
    EXPECT_EQ(details.heading()->text(), QStringLiteral("2 source changes"));
    ASSERT_EQ(details.rows().size(), 2u);
    EXPECT_EQ(details.dividers().size(), 1u);
    EXPECT_EQ(details.rows()[1]->titleLabel()->text(), QStringLiteral("Mail"));
    EXPECT_TRUE(details.rows()[1]->windowTitleLabel()->isHidden()) << "no title to show";
    EXPECT_EQ(details.rows()[0]->kindLabel()->text(), QStringLiteral("Display · 1920 × 1080"));
    // The divider lies between the two rows.
    EXPECT_LT(details.dividers()[0]->y(), details.rows()[1]->y());
    EXPECT_GT(details.dividers()[0]->y(), details.rows()[0]->y());

    EXPECT_TRUE(marker.isActive()) << "open counts as active";

    // A second press on the button closes it again.
    QTest::mouseClick(&marker, Qt::LeftButton, {}, marker.rect().center());
    // The second click closes the popover and ends the active state with it.
    EXPECT_FALSE(marker.showDetails());
    EXPECT_FALSE(marker.isActive());

    // A press elsewhere closes the popup: the marker hears of it.
    SourceChangeDetails& reopened = openDetails(marker);
    // Closing the popup window, as a press elsewhere would, must reset the marker too.
    reopened.window()->close();
    EXPECT_FALSE(marker.showDetails());
    EXPECT_FALSE(marker.isActive());
}

TEST_F(TimelineViewTest, TypingRenamesAtEveryKeystrokeWhileThePopoverStaysOpen) {
    showSources({sourceAt(30, "Safari", "Docs")});
    SourceChangeMarker* marker = &onlySourceMarker();
    SourceChangeDetails& details = openDetails(*marker);
    QLineEdit* field = details.rows()[0]->nameField();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Display name"));
    // Each keystroke renames the change at 30 s, which is sources[1] after the first source, and
    // each rename emits projectChanged.
    QSignalSpy changes(model.get(), &EditorModel::projectChanged);
    QTest::keyClicks(field, QStringLiteral("Deck"));
    EXPECT_EQ(changes.count(), 4) << "one rename a keystroke";
    EXPECT_EQ(model->project().sources[1].displayName, QStringLiteral("Deck"));
    ASSERT_EQ(view->sourceMarkers().size(), 1u);
    // The marker widget and its popover survive the renames.
    EXPECT_EQ(view->sourceMarkers()[0], marker) << "the same marker, its popover still open";
    EXPECT_TRUE(marker->showDetails());
    EXPECT_EQ(marker->toolTip(), QStringLiteral("Deck · 0:30 — Docs"));
    EXPECT_EQ(field->text(), QStringLiteral("Deck"));

    // Return with nothing changed renames to the same text: no change.
    changes.clear();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(model->project().sources[1].displayName, QStringLiteral("Deck"));
    EXPECT_EQ(changes.count(), 0);

    // Emptying the field removes the name: the application names it again.
    field->clear();
    // An empty name leaves displayName unset, so the tooltip and accessible name fall back to the
    // application.
    EXPECT_FALSE(model->project().sources[1].displayName);
    EXPECT_EQ(marker->toolTip(), QStringLiteral("Safari · 0:30 — Docs"));
    EXPECT_EQ(marker->accessibleName(), QStringLiteral("Source changed to Safari"));

    // A rename of a change the project no longer holds changes nothing.
    const RecordingProject before = model->project();
    // An id that no source has leaves the project equal to its earlier copy.
    model->renameSourceChange(QUuid::createUuid(), QStringLiteral("Ghost"));
    EXPECT_EQ(model->project(), before);
}

TEST_F(TimelineViewTest, GoToClosesThePopoverAndMovesThePlayhead) {
    showSources({sourceAt(42)});
    SourceChangeMarker& marker = onlySourceMarker();
    SourceChangeDetails& details = openDetails(marker);
    QPushButton* goTo = details.rows()[0]->goToButton();
    EXPECT_EQ(goTo->text(), QStringLiteral("Go to"));
    // Go to seeks exactly to the change and closes the popover.
    goTo->click();
    EXPECT_FALSE(marker.showDetails());
    EXPECT_DOUBLE_EQ(model->currentTime(), 42);
    EXPECT_EQ(player->seeks().back(), exactSeek(42));
}

TEST_F(TimelineViewTest, SceneMarkersNameTheirSceneAndSeekOnClick) {
    RecordingEvents events;
    events.sceneChanges = {sceneAt(12, 2, "Demo"), sceneAt(0.4, 1, "Intro"), sceneAt(0.45, 3, "Early")};
    TimelineView& timeline = show(memoryProject(kViewSeconds), events);
    const std::vector<SceneChangeMarker*> markers = timeline.sceneMarkers();
    ASSERT_EQ(markers.size(), 2u) << "only the earliest, at 0.4 s, is dropped";
    // Given out of time order, the markers come back sorted by time, so the 0.45 s scene is first
    // and Demo second.
    EXPECT_EQ(markers[0]->change().sceneName, QStringLiteral("Early"));
    SceneChangeMarker& demo = *markers[1];
    EXPECT_EQ(demo.toolTip(), QStringLiteral("Scene 2 · Demo · 0:12"));
    EXPECT_EQ(demo.accessibleName(), QStringLiteral("Scene Demo at 0:12"));
    // Height equals the band's 56 px, and the width stays within 3 px beyond kLabelMaximumWidth.
    EXPECT_EQ(demo.height(), 56);
    EXPECT_LE(demo.width(), 3 + SceneChangeMarker::kLabelMaximumWidth);
    // A click near the marker's lower right seeks exactly to the scene's 12 s and moves the time
    // there.
    QTest::mouseClick(&demo, Qt::LeftButton, {}, QPoint(demo.width() - 2, demo.height() - 6));
    EXPECT_EQ(player->seeks().back(), exactSeek(12));
    EXPECT_DOUBLE_EQ(model->currentTime(), 12);
}

}  // namespace
}  // namespace rendivo::test
