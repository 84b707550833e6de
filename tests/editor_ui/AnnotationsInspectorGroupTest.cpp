/*
 * Tests the annotations inspector group, with its item rows and detail editor, against the editor
 * model of an EditorFixture. Each fixture test opens a 10 s project, either in memory or as a
 * loaded take on the player double, and gives it an annotation document. It then builds the group
 * on the model and drives its buttons, sliders and fields. The checks cover the model's document,
 * the player's seeks, the labels and the annotations.json that the editor writes off the GUI
 * thread, which is why file checks poll with qWaitFor. Parameterised suites cover row labels, time
 * slider clamping and detail edits, and preview refreshes are timed by stepping the fixture's
 * clock with advanceMs.
 */
#include "app/RendivoSegmentedControl.h"
#include "editor/EditorFixture.h"
#include "editor_ui/AnnotationDetailEditor.h"
#include "editor_ui/AnnotationItemRow.h"
#include "editor_ui/AnnotationsInspectorGroup.h"
#include "editor_ui/InspectorBlocks.h"
#include "model/AnnotationPresets.h"
#include "model/ErrorLog.h"
#include "model/TimeText.h"
#include "render/FrameRenderer.h"
#include "render/StandardFrameLayers.h"
#include "render/VideoComposition.h"
#include "support/LogCapture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string_view>

namespace rendivo::test {
namespace {

using ItemKind = LiveAnnotationItem::Kind;

// Builds an item of `kind` that appears at `t` and, when `end` is given, is erased then.
LiveAnnotationItem mark(ItemKind kind, double t, std::optional<double> end = std::nullopt) {
    LiveAnnotationItem item;
    item.kind = kind;
    // Text marks get one anchor point; every other kind gets two points, so strokes and shapes
    // have extent.
    item.points = kind == ItemKind::text ? std::vector<NormalizedPoint>{{0.4, 0.4}}
                                     : std::vector<NormalizedPoint>{{0.2, 0.2}, {0.4, 0.6}};
    item.t = t;
    item.end = end;
    return item;
}

// Fixture owning the group under test; openWith must run before any helper that touches `group` or
// the detail editor.
class AnnotationsGroupTest : public EditorFixture {
protected:
    // inMemory opens memoryProject(10) with the given sources; loaded writes a 10 s, 5 fps, 160x90
    // take and loads it, ignoring `sources`.
    enum class Take { inMemory, loaded };

    // A project of 10 s with `document` as its annotations: in memory, or a
    // real take on the player double (whose preview refreshes seek).
    void openWith(const LiveAnnotationDocument& document, Take take = Take::inMemory,
                  std::vector<CaptureSourceChange> sources = {}) {
        // The project folder is created up front so the editor has somewhere to write
        // annotations.json, in memory or not.
        QDir().mkpath(folder);
        if (take == Take::loaded) {
            TakeLayout layout;
            layout.duration = 10;
            layout.frameRate = 5;
            layout.size = QSize(160, 90);
            // An ASSERT in this void helper only returns from it, leaving `group` empty, which is
            // why loaded-take tests assert `group` afterwards.
            ASSERT_TRUE(openAndLoad(writeTake(layout)));
        } else {
            RecordingProject project = memoryProject(10);
            project.sources = std::move(sources);
            open(project);
        }
        // The document is set before the group is built, so the group's first build already lists
        // its items.
        model->modifyAnnotations([&](std::optional<LiveAnnotationDocument>& d) { d = document; });
        group = std::make_unique<AnnotationsInspectorGroup>(*model);
        group->resize(320, 600);
        group->show();
    }

    QString annotationsPath() const { return QDir(folder).filePath(QStringLiteral("annotations.json")); }

    // Empty when the file is missing or can't be opened; otherwise whatever fromJson makes of its
    // top-level object.
    std::optional<LiveAnnotationDocument> savedDocument() const {
        QFile file(annotationsPath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return LiveAnnotationDocument::fromJson(QJsonDocument::fromJson(file.readAll()).object());
    }

    // Whether "annotations.json" comes to hold the document shown; the
    // editor writes it off the GUI thread.
    bool savedAsShown() const {
        // Polls for up to 10 s until the parsed file equals the model's document, both compared as
        // optionals.
        return QTest::qWaitFor([this] { return savedDocument() == model->annotations(); }, 10000);
    }

    // The item must exist in the model's document; tests call this only for ids they put there.
    LiveAnnotationItem current(QUuid id) const { return model->annotations()->item(id).value(); }
    // Dereferences the current editor, so callers first check that detailEditor() is non-null.
    AnnotationDetailEditor& detail() const { return *group->detailEditor(); }

    // Turns a value into the slider's integer position, round((value - minimum) / step); for
    // example 8 s with minimum 0 and step 0.05 gives position 160.
    static void moveSlider(LabeledSlider* slider, double value, double minimum, double step) {
        slider->slider()->setValue(int(std::lround((value - minimum) / step)));
    }

    // Released to a scroll area and taken back in one test; otherwise destroyed with the fixture.
    std::unique_ptr<AnnotationsInspectorGroup> group;
};

// Selecting a row seeks to 0.05 s past the item's time, and clicking the selected row again clears
// the selection but still seeks.
TEST_F(AnnotationsGroupTest, ClickingTheSelectedRowDeselectsClosesTheEditorAndStillSeeks) {
    const LiveAnnotationItem pen = mark(ItemKind::pen, 2);
    const LiveAnnotationItem arrow = mark(ItemKind::arrow, 4);
    openWith({1, {pen, arrow}, {}});
    // The subtitle shows the item count.
    EXPECT_EQ(group->subtitleLabel()->text(), QStringLiteral("2"));
    ASSERT_EQ(group->rows().size(), 2u);
    EXPECT_FALSE(group->detailEditor());

    group->row(arrow.id)->selectButton()->click();
    EXPECT_EQ(model->selectedAnnotationID(), arrow.id);
    EXPECT_TRUE(group->row(arrow.id)->isSelected());
    ASSERT_TRUE(group->detailEditor());
    EXPECT_EQ(detail().item().id, arrow.id);
    ASSERT_FALSE(player->seeks().empty());
    // The arrow appears at 4 s, so the seek lands at 4.05.
    EXPECT_DOUBLE_EQ(player->seeks().back().time, 4.05);

    // Another row moves the selection.
    group->row(pen.id)->selectButton()->click();
    EXPECT_FALSE(group->row(arrow.id)->isSelected());
    EXPECT_TRUE(group->row(pen.id)->isSelected());
    EXPECT_EQ(detail().item().id, pen.id);

    // The seek count is kept so that exactly one more seek can be required of the deselecting
    // click.
    const std::size_t seeks = player->seeks().size();
    group->row(pen.id)->selectButton()->click();
    EXPECT_FALSE(model->selectedAnnotationID());
    EXPECT_FALSE(group->row(pen.id)->isSelected());
    EXPECT_FALSE(group->detailEditor());
    ASSERT_EQ(player->seeks().size(), seeks + 1);
    EXPECT_DOUBLE_EQ(player->seeks().back().time, 2.05);
}

// The group only repaints what a resize uncovers: whatever the detail
// editor does in view, the window must show what a fresh drawing shows.
TEST_F(AnnotationsGroupTest, TheWindowShowsAFreshDrawingAsTheDetailEditorComesChangesAndGoes) {
    // Thirty items 0.3 s apart, cycling six kinds, so index i % 6 == 1 is text; every fourth item
    // ends 1 s after it appears and is shown as erased.
    LiveAnnotationDocument document;
    const ItemKind kinds[] = {ItemKind::pen, ItemKind::text, ItemKind::arrow, ItemKind::highlighter, ItemKind::rectangle, ItemKind::ellipse};
    for (int i = 0; i < 30; ++i) {
        const double t = i * 0.3;
        LiveAnnotationItem item = mark(kinds[i % 6], t, i % 4 == 0 ? std::optional<double>(t + 1) : std::nullopt);
        if (item.kind == ItemKind::text)
            item.text = QStringLiteral("Note %1").arg(i);
        document.items.push_back(item);
    }
    openWith(document);
    // The group is hidden and handed to the scroll area by release(), leaving the fixture's
    // pointer empty until it is taken back at the end.
    group->hide();
    QScrollArea window;
    window.setWidgetResizable(true);
    window.setWidget(group.release());
    window.resize(320, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto rows = static_cast<AnnotationsInspectorGroup*>(window.widget())->rows();
    // Compares what the screen shows of the list area with a fresh grab of the same area; two
    // event passes also handle paints queued while the first pass runs.
    const auto showsAFreshDrawing = [&window] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The list's area: the scroll bar is not the group's to draw.
        const QRect list(window.viewport()->mapTo(&window, QPoint()), window.viewport()->size());
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage().copy(list);
        const QImage fresh = window.grab(list).toImage();
        // Both images go to RGB32 so that a format difference between the screen grab and the
        // widget grab doesn't count as a mismatch.
        return shown.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32);
    };
    // Scrolling to the bottom keeps the rows near the editor, and the area the editor's height
    // changes, in view.
    window.verticalScrollBar()->setValue(window.verticalScrollBar()->maximum());
    ASSERT_TRUE(showsAFreshDrawing());

    // Rows 25 and 19 are text marks (25 % 6 and 19 % 6 are 1) and row 24 is a pen; clicking row 19
    // a second time deselects it.
    const std::pair<const char*, AnnotationItemRow*> steps[] = {
        {"a text mark selected", rows[25]},  // the editor appears
        {"a pen selected", rows[24]},        // a shorter editor in its place
        {"a text mark again", rows[19]},
        {"deselected", rows[19]},            // the editor goes
    };
    for (const auto& [step, row] : steps) {
        row->selectButton()->click();
        QCoreApplication::processEvents();  // the scroll range follows the group's new height
        window.verticalScrollBar()->setValue(window.verticalScrollBar()->maximum());
        EXPECT_TRUE(showsAFreshDrawing()) << step;
    }
    // takeWidget hands ownership back, so the fixture deletes the group and the scroll area
    // doesn't.
    group.reset(static_cast<AnnotationsInspectorGroup*>(window.takeWidget()));
}

struct LabelCase {
    std::string_view name;
    LiveAnnotationItem item;
    QString symbol;
    QString label;
};

LiveAnnotationItem textMark(std::optional<QString> text) {
    LiveAnnotationItem item = mark(ItemKind::text, 1);
    item.text = std::move(text);
    return item;
}

// Text marks with no text or empty text read "Text"; with text, the label is that text in curly
// quotes.
const LabelCase kLabelCases[] = {
    {"Pen", mark(ItemKind::pen, 1), QStringLiteral("pencil.tip"), QStringLiteral("Pen stroke")},
    {"Highlighter", mark(ItemKind::highlighter, 1), QStringLiteral("highlighter"), QStringLiteral("Highlighter")},
    {"Arrow", mark(ItemKind::arrow, 1), QStringLiteral("arrow.up.right"), QStringLiteral("Arrow")},
    {"Rectangle", mark(ItemKind::rectangle, 1), QStringLiteral("rectangle"), QStringLiteral("Rectangle")},
    {"Ellipse", mark(ItemKind::ellipse, 1), QStringLiteral("circle"), QStringLiteral("Circle")},
    {"TextWithout", textMark(std::nullopt), QStringLiteral("textformat"), QStringLiteral("Text")},
    {"TextEmpty", textMark(QString()), QStringLiteral("textformat"), QStringLiteral("Text")},
    {"TextHi", textMark(QStringLiteral("Hi")), QStringLiteral("textformat"), QStringLiteral("\u201CHi\u201D")},
};

class AnnotationRowLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(AnnotationRowLabels, NameTheKindAndText) {
    const LabelCase& c = GetParam();
    // A row built on its own, outside any group, from a mark that appears at 1 s.
    AnnotationItemRow row(c.item, std::nullopt, false);
    EXPECT_EQ(AnnotationItemRow::symbol(c.item.kind), c.symbol);
    EXPECT_EQ(row.kindLabel()->text(), c.label);
    // One second is shown as "0:01" in minutes and seconds.
    EXPECT_EQ(row.timeLabel()->text(), QStringLiteral("0:01"));
    // The mark has no source and no end, so neither the source label nor the erased label shows.
    EXPECT_TRUE(row.sourceLabel()->isHidden());
    EXPECT_TRUE(row.erasedLabel()->isHidden());
}

// Each instance is named after its case, for readable test names.
INSTANTIATE_TEST_SUITE_P(Kinds, AnnotationRowLabels, ::testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first source has only a window title and the second, from 5 s, a display name; a third item
// points at an id no source has.
TEST_F(AnnotationsGroupTest, SourceNamesShowOnlyWithTwoSourcesAndAKnownOne) {
    CaptureSourceChange first;
    first.windowTitle = QStringLiteral("Main Display");
    CaptureSourceChange second;
    second.t = 5;
    second.displayName = QStringLiteral("Slides");
    LiveAnnotationItem onSecond = mark(ItemKind::pen, 6);
    onSecond.sourceID = second.id;
    LiveAnnotationItem onUnknown = mark(ItemKind::pen, 7);
    onUnknown.sourceID = QUuid::createUuid();

    openWith({1, {onSecond, onUnknown}, {}}, Take::inMemory, {first});
    // With a single source, even an item whose source is known shows no name.
    EXPECT_TRUE(group->row(onSecond.id)->sourceLabel()->isHidden()) << "one source names nothing";

    // Adding the second source through the project updates the rows already shown, without
    // reopening.
    model->modifyProject([&](RecordingProject& p) { p.sources = {first, second}; });
    EXPECT_FALSE(group->row(onSecond.id)->sourceLabel()->isHidden());
    EXPECT_EQ(group->row(onSecond.id)->sourceLabel()->text(), QStringLiteral("Slides"));
    // An id that matches no source shows no label even with two sources.
    EXPECT_TRUE(group->row(onUnknown.id)->sourceLabel()->isHidden());
}

// An end time of 3 s marks the rectangle as erased.
TEST_F(AnnotationsGroupTest, AnErasedItemShowsErasedAndRestoreUntilRestored) {
    const LiveAnnotationItem erased = mark(ItemKind::rectangle, 1, 3);
    openWith({1, {erased}, {}});
    AnnotationItemRow* row = group->row(erased.id);
    EXPECT_FALSE(row->erasedLabel()->isHidden());
    EXPECT_EQ(row->erasedLabel()->text(), QStringLiteral("erased"));
    row->selectButton()->click();
    ASSERT_TRUE(group->detailEditor());
    EXPECT_FALSE(detail().restoreButton()->isHidden());

    detail().restoreButton()->click();
    // Restoring removes the end entirely rather than moving it, and the change is then written.
    EXPECT_FALSE(current(erased.id).end);
    EXPECT_TRUE(row->erasedLabel()->isHidden());
    EXPECT_TRUE(detail().restoreButton()->isHidden());
    EXPECT_TRUE(savedAsShown());
}

struct TimeCase {
    std::string_view name;
    std::optional<double> end;
    // Each case moves one slider, starting from an item that appears at 2 s.
    bool appear;  // the slider moved: "Appears at", else "Disappears at"
    double value;
    double expectedT;
    std::optional<double> expectedEnd;
    // The label the disappear slider shows once the editor has been rebuilt.
    QString disappearText;  // after the rebuild
};

// The item appears at 2 s; the take lasts 10 s.
const TimeCase kTimeCases[] = {
    {"AppearPastTheEndStopsAtTheEnd", 5.0, true, 8, 5, 5.0, QStringLiteral("0:05.0")},
    {"AppearWithoutAnEndStopsAtTheDuration", std::nullopt, true, 10, 10, std::nullopt,
     QStringLiteral("until cleared")},
    {"AppearWithinTheRange", 5.0, true, 3, 3, 5.0, QStringLiteral("0:05.0")},
    {"DisappearNearTheDurationRemovesTheEnd", 5.0, false, 10, 2, std::nullopt, QStringLiteral("until cleared")},
    {"DisappearBelowTheAppearTimeStopsThere", 5.0, false, 1, 2, 2.0, QStringLiteral("0:02.0")},
    {"DisappearSetsAnEnd", std::nullopt, false, 6, 2, 6.0, QStringLiteral("0:06.0")},
};

// Combines the fixture with a TimeCase parameter.
class AnnotationTimeSliders : public AnnotationsGroupTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(AnnotationTimeSliders, ClampTheTimes) {
    const TimeCase& c = GetParam();
    const LiveAnnotationItem item = mark(ItemKind::arrow, 2, c.end);
    openWith({1, {item}, {}});
    model->setSelectedAnnotationID(item.id);
    ASSERT_TRUE(group->detailEditor());
    LabeledSlider* slider = c.appear ? detail().appearSlider() : detail().disappearSlider();
    // Both time sliders run from 0 in 0.05 s steps, so 8 s is position 160 and 1 s is position 20.
    moveSlider(slider, c.value, 0, 0.05);
    const LiveAnnotationItem changed = current(item.id);
    EXPECT_NEAR(changed.t, c.expectedT, 1e-9);
    ASSERT_EQ(changed.end.has_value(), c.expectedEnd.has_value());
    if (c.expectedEnd) {
        EXPECT_NEAR(*changed.end, *c.expectedEnd, 1e-9);
    }
    // Without an end the disappear label reads "until cleared"; otherwise it shows the end in
    // tenths, for example "0:05.0".
    EXPECT_EQ(detail().disappearSlider()->valueLabel()->text(), c.disappearText);
    EXPECT_EQ(detail().appearSlider()->valueLabel()->text(), formatTimeTenths(changed.t));
}

INSTANTIATE_TEST_SUITE_P(Cases, AnnotationTimeSliders, ::testing::ValuesIn(kTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DetailCase {
    std::string_view name;
    ItemKind kind;
    // Operates a single control on the editor of the selected item.
    std::function<void(AnnotationDetailEditor&)> act;
    // Maps the item as it was before the change to the item the change must leave in the model.
    std::function<LiveAnnotationItem(const LiveAnnotationItem&)> expected;
};

// Width steps are 0.0005 up from 0.001, opacity steps 0.05 up from 0.1, moves shift by 0.01 in
// normalised units, and grow and shrink scale by 1.1 and 0.9.
const DetailCase kDetailCases[] = {
    {"Width", ItemKind::pen, [](AnnotationDetailEditor& d) { d.widthSlider()->slider()->setValue(6); },
     [](const LiveAnnotationItem& i) {
         LiveAnnotationItem e = i;
         // Six steps give 0.001 + 0.003 = 0.004, which differs from the 0.008 the test starts
         // with.
         e.width = 0.001 + 6 * 0.0005;  // the slider's sixth step
         return e;
     }},
    {"Opacity", ItemKind::pen, [](AnnotationDetailEditor& d) { d.opacitySlider()->slider()->setValue(8); },
     [](const LiveAnnotationItem& i) {
         LiveAnnotationItem e = i;
         // Eight steps give 0.1 + 0.4 = 0.5, below the starting opacity of 1.
         e.opacity = 0.1 + 8 * 0.05;
         return e;
     }},
    {"Colour", ItemKind::pen, [](AnnotationDetailEditor& d) { d.swatches()[4]->click(); },
     [](const LiveAnnotationItem& i) {
         LiveAnnotationItem e = i;
         e.color = AnnotationPresets::colorPresets[4].color;
         return e;
     }},
    {"MoveLeft", ItemKind::pen, [](AnnotationDetailEditor& d) { d.moveButtons()[0]->click(); },
     [](const LiveAnnotationItem& i) { return i.offsetBy(-0.01, 0); }},
    {"MoveRight", ItemKind::pen, [](AnnotationDetailEditor& d) { d.moveButtons()[1]->click(); },
     [](const LiveAnnotationItem& i) { return i.offsetBy(0.01, 0); }},
    {"MoveUp", ItemKind::arrow, [](AnnotationDetailEditor& d) { d.moveButtons()[2]->click(); },
     [](const LiveAnnotationItem& i) { return i.offsetBy(0, -0.01); }},
    {"MoveDown", ItemKind::arrow, [](AnnotationDetailEditor& d) { d.moveButtons()[3]->click(); },
     [](const LiveAnnotationItem& i) { return i.offsetBy(0, 0.01); }},
    {"Grow", ItemKind::rectangle, [](AnnotationDetailEditor& d) { d.growButton()->click(); },
     [](const LiveAnnotationItem& i) { return i.scaledBy(1.1); }},
    {"Shrink", ItemKind::rectangle, [](AnnotationDetailEditor& d) { d.shrinkButton()->click(); },
     [](const LiveAnnotationItem& i) { return i.scaledBy(0.9); }},
    {"GrowText", ItemKind::text, [](AnnotationDetailEditor& d) { d.growButton()->click(); },
     [](const LiveAnnotationItem& i) { return i.scaledBy(1.1); }},
};

// Combines the fixture with a DetailCase parameter.
class AnnotationDetailChanges : public AnnotationsGroupTest, public ::testing::WithParamInterface<DetailCase> {};

// Each edit updates the model and the rebuilt editor, writes the file once, and refreshes the
// preview with exactly one seek 60 ms later.
TEST_P(AnnotationDetailChanges, WriteTheDocumentOnceAndRefreshOnce60msLater) {
    const DetailCase& c = GetParam();
    LiveAnnotationItem item = mark(c.kind, 2);
    // Width 0.008 and opacity 1 make sure that the width and opacity cases are real changes.
    item.width = 0.008;
    item.opacity = 1;
    // A loaded take is used because only then does a preview refresh show up as a player seek.
    openWith({1, {item, mark(ItemKind::ellipse, 3)}, {}}, Take::loaded);
    ASSERT_TRUE(group);
    model->setSelectedAnnotationID(item.id);
    // Letting 60 ms pass first means that any refresh caused by the selection happens before the
    // seeks are counted.
    advanceMs(60);
    ASSERT_TRUE(group->detailEditor());
    const std::size_t seeks = player->seeks().size();

    c.act(detail());
    const LiveAnnotationItem expected = c.expected(item);
    EXPECT_EQ(current(item.id), expected);
    EXPECT_EQ(detail().item(), expected) << "the editor was built again";
    EXPECT_TRUE(savedAsShown());
    // The file is deleted after the first write, so a second write would bring it back before the
    // final check.
    ASSERT_TRUE(QFile::remove(annotationsPath()));
    // At 59 ms no refresh has happened yet; the single seek comes at 60 ms and none follows within
    // the next 200 ms.
    advanceMs(59);
    EXPECT_EQ(player->seeks().size(), seeks);
    advanceMs(1);
    EXPECT_EQ(player->seeks().size(), seeks + 1);
    advanceMs(200);
    EXPECT_EQ(player->seeks().size(), seeks + 1);
    EXPECT_FALSE(QFile::exists(annotationsPath())) << "written once, at the change";
}

INSTANTIATE_TEST_SUITE_P(Controls, AnnotationDetailChanges, ::testing::ValuesIn(kDetailCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Width 0.004 is shown as "4.0" and opacity 1 as "100%"; only the swatch of preset 1 is checked.
TEST_F(AnnotationsGroupTest, DetailEditorShowsWidthRingAndTextField) {
    LiveAnnotationItem pen = mark(ItemKind::pen, 1);
    pen.width = 0.004;
    pen.color = AnnotationPresets::colorPresets[1].color;
    LiveAnnotationItem nearRed = mark(ItemKind::pen, 2);
    // A colour that differs from a preset only by a tiny fraction, so that no swatch counts as
    // matching it.
    nearRed.color = WhiteboardColor{0.9, 0.22, 0.2100001};
    openWith({1, {pen, nearRed, textMark(QStringLiteral("Hi"))}, {}});
    model->setSelectedAnnotationID(pen.id);
    EXPECT_EQ(detail().widthSlider()->valueLabel()->text(), QStringLiteral("4.0"));
    EXPECT_EQ(detail().opacitySlider()->valueLabel()->text(), QStringLiteral("100%"));
    for (std::size_t i = 0; i < detail().swatches().size(); ++i)
        EXPECT_EQ(detail().swatches()[i]->isChecked(), i == 1) << i;
    // A pen has no text field, and an item without an end has no restore button.
    EXPECT_FALSE(detail().textField());
    EXPECT_TRUE(detail().restoreButton()->isHidden());

    model->setSelectedAnnotationID(nearRed.id);
    for (QAbstractButton* swatch : detail().swatches())
        EXPECT_FALSE(swatch->isChecked()) << "only an exact match is ringed";
}

TEST_F(AnnotationsGroupTest, TheTextFollowsTheSelectionAndTypingWritesOnlyItsItem) {
    const LiveAnnotationItem a = textMark(QStringLiteral("Alpha"));
    LiveAnnotationItem b = textMark(QStringLiteral("Beta"));
    b.t = 3;
    openWith({1, {a, b}, {}});
    group->row(a.id)->selectButton()->click();
    ASSERT_TRUE(detail().textField());
    EXPECT_EQ(detail().textField()->text(), QStringLiteral("Alpha"));

    // After the selection changes from outside the group, the editor is rebuilt with the other
    // item's text.
    model->setSelectedAnnotationID(b.id);  // as the timeline does
    ASSERT_TRUE(group->detailEditor());
    EXPECT_EQ(detail().textField()->text(), QStringLiteral("Beta"));
    // Selecting all makes the first keystroke replace "Beta" instead of appending to it.
    detail().textField()->selectAll();
    QTest::keyClicks(detail().textField(), QStringLiteral("x"));
    // Each keystroke writes to the selected item only; the other text mark keeps "Alpha".
    EXPECT_EQ(current(b.id).text, QStringLiteral("x"));
    EXPECT_EQ(current(a.id).text, QStringLiteral("Alpha"));
    EXPECT_EQ(group->text(), QStringLiteral("x"));
    QTest::keyClicks(detail().textField(), QStringLiteral("yz"));
    EXPECT_EQ(current(b.id).text, QStringLiteral("xyz"));
    EXPECT_TRUE(savedAsShown());
    // The row label follows the typed text, quoted.
    EXPECT_EQ(group->row(b.id)->kindLabel()->text(), QStringLiteral("\u201Cxyz\u201D"));
}

TEST_F(AnnotationsGroupTest, DeletingTheSelectedItemClosesTheDetailEditor) {
    const LiveAnnotationItem pen = mark(ItemKind::pen, 1);
    const LiveAnnotationItem arrow = mark(ItemKind::arrow, 2);
    openWith({1, {pen, arrow}, {}});
    group->row(pen.id)->selectButton()->click();
    ASSERT_TRUE(group->detailEditor());
    // Deleting a row also clears the selection and closes the editor.
    group->row(pen.id)->deleteButton()->click();
    EXPECT_FALSE(model->selectedAnnotationID());
    EXPECT_FALSE(group->detailEditor());
    // Posted deferred deletes are flushed before the rows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(group->rows().size(), 1u);
    EXPECT_EQ(group->rows()[0]->item().id, arrow.id);
    EXPECT_EQ(group->subtitleLabel()->text(), QStringLiteral("1"));
    EXPECT_TRUE(savedAsShown());
    // The written file holds only the remaining arrow.
    EXPECT_EQ(savedDocument()->items, std::vector<LiveAnnotationItem>{arrow});
}

TEST_F(AnnotationsGroupTest, SettingsWriteTheEditAndThePointerStyleFollowsShowPointer) {
    openWith({1, {mark(ItemKind::pen, 1)}, {}});
    // Emitting activated stands in for a user pick in the segmented control.
    emit group->pointerStylePicker()->activated(QVariant::fromValue(PointerStyle::spotlight));
    EXPECT_EQ(model->project().edit.annotations.pointerStyle, PointerStyle::spotlight);
    EXPECT_TRUE(group->pointerStylePicker()->isEnabled());

    // Turning the pointer off disables the style picker but keeps both the chosen style and the
    // stored one.
    group->showPointerToggle()->click();
    EXPECT_FALSE(model->project().edit.annotations.showPointer);
    EXPECT_FALSE(group->pointerStylePicker()->isEnabled());
    EXPECT_EQ(group->pointerStylePicker()->selectionAs<PointerStyle>(), PointerStyle::spotlight);
    EXPECT_EQ(model->project().edit.annotations.pointerStyle, PointerStyle::spotlight);

    group->showAnnotationsToggle()->click();
    EXPECT_FALSE(model->project().edit.annotations.enabled);
    group->clearOnSwitchToggle()->click();
    EXPECT_FALSE(model->project().edit.annotations.clearOnSourceSwitch);
    EXPECT_EQ(group->clearOnSwitchToggle()->toolTip(),
              QStringLiteral("Recorded switches already logged clear events; this applies to future recordings."));
}

TEST_F(AnnotationsGroupTest, ClearEventsListSeekAndRemove) {
    // A clear at 4 s that was logged by a source switch.
    const LiveAnnotationClear switched{QUuid::createUuid(), 4, LiveAnnotationClear::Reason::sourceSwitch};
    openWith({1, {mark(ItemKind::pen, 1)}, {switched}});
    ASSERT_FALSE(group->clearsHeading()->isHidden());
    ASSERT_EQ(group->clearRows().size(), 1u);
    EXPECT_EQ(group->clearRows()[0].first->text(), QStringLiteral("0:04  source switch"));
    EXPECT_EQ(group->clearRows()[0].second->toolTip(), QStringLiteral("Remove this clear (the drawings come back)"));

    // A second clear where one exists already.
    QCoro::waitFor(model->seek(4));
    // Clearing at the playhead adds a second, manual clear even though one already exists at 4 s.
    group->clearAtPlayheadButton()->click();
    ASSERT_EQ(model->annotations()->clears.size(), 2u);
    EXPECT_DOUBLE_EQ(model->annotations()->clears[1].t, 4);
    ASSERT_EQ(group->clearRows().size(), 2u);
    EXPECT_EQ(group->clearRows()[1].first->text(), QStringLiteral("0:04  manual"));

    // Seeking to 0 first makes the seek from clicking the clear's row distinguishable.
    QCoro::waitFor(model->seek(0));
    group->clearRows()[0].first->click();
    EXPECT_DOUBLE_EQ(player->seeks().back().time, 4);

    // After the first removal, the remaining clear moves to index 0, so the same index is clicked
    // twice.
    group->clearRows()[0].second->click();
    group->clearRows()[0].second->click();
    EXPECT_TRUE(model->annotations()->clears.empty());
    EXPECT_TRUE(group->clearsHeading()->isHidden());
    EXPECT_TRUE(savedAsShown());
}

// The preview's frame at `t`, drawn from the composition on the player
// (the refresh 60 ms after a change puts the new one there) over black.
QImage previewFrame(const FakeMediaPlayer& player, double t) {
    // The frame is returned magenta, untouched, when the player item has no composition or no
    // plan.
    QImage frame(160, 90, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::magenta);
    const auto& composition = player.item().value().videoComposition;
    const RenderPlan* plan = composition ? composition->plan() : nullptr;
    if (!plan)
        return frame;
    QImage black(160, 90, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    FrameRenderer renderer(std::make_unique<StandardFrameLayers>());
    // Renders the plan at time `t` over a black source frame of the same size.
    renderer.render(&black, nullptr, nullptr, t, *plan, t, frame);
    return frame;
}

TEST_F(AnnotationsGroupTest, RemovingAClearBringsItsDrawingsBackInThePreview) {
    LiveAnnotationItem line = mark(ItemKind::pen, 1);
    // A white horizontal line through the middle, thick enough to cover the centre pixel (80, 45).
    line.points = {{0.1, 0.5}, {0.9, 0.5}};
    line.color = WhiteboardColor{1, 1, 1};
    line.width = 0.03;
    openWith({1, {line}, {LiveAnnotationClear{QUuid::createUuid(), 2, LiveAnnotationClear::Reason::manual}}},
             Take::loaded);
    ASSERT_TRUE(group);
    // The pointer, cursor highlight and click effects are turned off so that only the drawing can
    // affect the centre pixel.
    model->modifyProject([](RecordingProject& p) {
        p.edit.annotations.showPointer = false;
        p.edit.cursor.highlightEnabled = false;
        p.edit.cursor.clickEffectsEnabled = false;
    });
    // 100 ms covers the 60 ms refresh, so the composition on the player is up to date.
    advanceMs(100);
    // The clear at 2 s hides the line at 3 s, while at 1.5 s it still shows.
    EXPECT_LT(qRed(previewFrame(*player, 3).pixel(80, 45)), 60) << "wiped by the clear";
    EXPECT_GT(qRed(previewFrame(*player, 1.5).pixel(80, 45)), 200) << "shown before it";

    ASSERT_EQ(group->clearRows().size(), 1u);
    group->clearRows()[0].second->click();
    // Removing the clear causes a refresh 60 ms later, after which the line shows again at 3 s.
    advanceMs(60);
    EXPECT_GT(qRed(previewFrame(*player, 3).pixel(80, 45)), 200);
}

// A folder where the file belongs makes the write fail even for root.
TEST_F(AnnotationsGroupTest, AFailedWriteKeepsTheChangeAndShowsTheNoteUntilAWriteSucceeds) {
    // A folder stands where annotations.json belongs, so the write fails; the change must stay in
    // the model and a note must show until a later write succeeds.
    LiveAnnotationItem pen = mark(ItemKind::pen, 1);
    openWith({1, {pen}, {}});
    model->setSelectedAnnotationID(pen.id);
    ErrorLog::shared().clear();
    // A subfolder makes the folder non-empty, so nothing can replace it with a file.
    ASSERT_TRUE(QDir().mkpath(annotationsPath() + QStringLiteral("/in the way")));
    EXPECT_TRUE(group->saveErrorNote()->isHidden());
    {
        LogCapture log("annotation");
        // Position 10 is width 0.001 + 10 * 0.0005 = 0.006, which is checked below.
        detail().widthSlider()->slider()->setValue(10);
        ASSERT_TRUE(QTest::qWaitFor([this] { return model->annotationSaveError().has_value(); }, 10000));
        // The failure is logged exactly once under the "annotation" category.
        EXPECT_EQ(log.lines().size(), 1);
    }
    EXPECT_DOUBLE_EQ(current(pen.id).width, 0.006);
    ASSERT_EQ(ErrorLog::shared().entries().size(), 1u);
    EXPECT_EQ(ErrorLog::shared().entries()[0].context, QStringLiteral("save annotations"));
    EXPECT_FALSE(group->saveErrorNote()->isHidden());
    EXPECT_TRUE(group->saveErrorNote()->text().startsWith(QStringLiteral("Annotations could not be saved: ")));
    // The note appends the error's own text to the fixed prefix.
    EXPECT_GT(group->saveErrorNote()->text().size(), QStringLiteral("Annotations could not be saved: ").size());

    // Once the folder is gone, the next change, opacity position 10 or 0.6, is written
    // successfully and brings the earlier width of 0.006 with it.
    ASSERT_TRUE(QDir(annotationsPath()).removeRecursively());
    detail().opacitySlider()->slider()->setValue(10);
    EXPECT_TRUE(savedAsShown());
    EXPECT_DOUBLE_EQ(savedDocument()->items[0].width, 0.006);
    // The note hides only after a successful write, which happens off the GUI thread, so its
    // hiding is polled.
    ASSERT_TRUE(QTest::qWaitFor([this] { return group->saveErrorNote()->isHidden(); }, 10000));
}

}  // namespace
}  // namespace rendivo::test
