/*
 * Exercises EditingOperations on a RecordedProject holder that keeps the current project and the
 * project after each step. Tests can therefore count the steps an edit takes and inspect the
 * intermediate states. The cases cover chapter numbering and ordering, and zoom markers placed
 * from mouse samples around the playhead. They also cover lookups by id for renames and deletions,
 * trimming of source and project names, and caption updates in place.
 */
#include "editor/EditingOperations.h"

#include "RecordedProject.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace rendivo;
using rendivo::test::RecordedProject;

namespace {

// Chapter titles in stored order, so one comparison checks both the naming and the sorting.
QStringList titlesOf(const RecordingProject& project) {
    QStringList titles;
    for (const Chapter& chapter : project.chapters)
        titles << chapter.title;
    return titles;
}

// Chapters at 10, 20, 30 s and so on inside a 60 s project, titled by position.
RecordingProject projectWithChapters(int count) {
    RecordingProject project;
    project.duration = 60;
    for (int i = 0; i < count; ++i)
        project.chapters.push_back(Chapter{QUuid::createUuid(), 10.0 * (i + 1), QStringLiteral("Chapter %1").arg(i + 1)});
    return project;
}

TEST(EditingOperations, AChapterIsNumberedByTheChaptersPresent) {
    RecordedProject holder(projectWithChapters(3));
    EditingOperations editing(holder);
    // Three chapters are present, so the new one is Chapter 4; at 45 s it stays last after the
    // sort.
    editing.addChapterAtPlayhead(45);
    EXPECT_EQ(titlesOf(holder.project()), QStringList({"Chapter 1", "Chapter 2", "Chapter 3", "Chapter 4"}));
    EXPECT_EQ(holder.steps().size(), 2u);  // appended, then sorted

    // The number counts the chapters present, not the titles used.
    RecordedProject lost(projectWithChapters(3));
    // Each call builds a fresh EditingOperations over the same holder. Deleting Chapter 2 leaves
    // two chapters, so the next add is titled Chapter 3 again. At 50 s it sorts after the old
    // Chapter 3 at 30 s.
    EditingOperations(lost).deleteChapter(lost.project().chapters[1].id);
    EditingOperations(lost).addChapterAtPlayhead(50);
    EXPECT_EQ(titlesOf(lost.project()), QStringList({"Chapter 1", "Chapter 3", "Chapter 3"}));
}

TEST(EditingOperations, ChaptersStaySortedAndEqualTimesKeepTheirOrder) {
    RecordedProject holder(projectWithChapters(2));
    EditingOperations editing(holder);
    // Both adds at 5 s go before the chapters at 10 and 20 s. Chapter 4 ends up after Chapter 3,
    // which shows that equal times keep insertion order.
    editing.addChapterAtPlayhead(5);
    editing.addChapterAtPlayhead(5);
    EXPECT_EQ(titlesOf(holder.project()), QStringList({"Chapter 3", "Chapter 4", "Chapter 1", "Chapter 2"}));
    // The first step appends, the second sorts.
    const auto& steps = holder.steps();
    ASSERT_EQ(steps.size(), 4u);
    // Step 0 is the first add before sorting, with Chapter 3 still appended at the end.
    EXPECT_EQ(titlesOf(steps[0]), QStringList({"Chapter 1", "Chapter 2", "Chapter 3"}));
}

struct ZoomCase {
    std::string_view name;
    std::vector<MouseSample> mouse;
    double x;
    double y;
};

// Samples are (time, x, y). Without samples the marker is centered at 0.5, 0.5. The playhead at 10
// lies halfway between samples at 9.9 and 10.1, so x and y are the midpoints: 0.3 and 0.6.
// Coordinates outside 0..1 are kept unclamped.
const ZoomCase kZoomCases[] = {
    {"NoSamplesGiveTheMiddle", {}, 0.5, 0.5},
    {"Interpolated", {{9.9, 0.2, 0.4}, {10.1, 0.4, 0.8}}, 0.3, 0.6},
    {"OutsideTheAreaKept", {{9.9, 1.1, -0.3}, {10.1, 1.3, -0.1}}, 1.2, -0.2},
};

class ZoomAtPlayhead : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomAtPlayhead, TheMarkerSitsWhereTheMouseWas) {
    RecordingProject project;
    // The existing marker sits at 20 s, so the new one at 10 s must be placed first.
    project.zoomMarkers.push_back(ZoomMarker{QUuid::createUuid(), 20, {0.1, 0.1}, std::nullopt, std::nullopt});
    RecordedProject holder(project);
    RecordingEvents events;
    events.mouseSamples = GetParam().mouse;
    EditingOperations(holder).addZoomMarkerAtPlayhead(10, events);

    ASSERT_EQ(holder.project().zoomMarkers.size(), 2u);
    const ZoomMarker& marker = holder.project().zoomMarkers.front();
    EXPECT_EQ(marker.time, 10);
    EXPECT_NEAR(marker.center.x, GetParam().x, 1e-9);
    EXPECT_NEAR(marker.center.y, GetParam().y, 1e-9);
    // A marker added at the playhead has no scale or hold duration of its own.
    EXPECT_FALSE(marker.scale);
    EXPECT_FALSE(marker.holdDuration);
    EXPECT_EQ(holder.steps().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Mouse, ZoomAtPlayhead, ::testing::ValuesIn(kZoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two markers share one id, so deleting by that id must remove both and leave only the marker at 5
// s.
TEST(EditingOperations, RenamesAndDeletionsFindElementsById) {
    RecordingProject project = projectWithChapters(2);
    const QUuid marker = QUuid::createUuid();
    project.zoomMarkers = {ZoomMarker{marker, 3, {}, {}, {}}, ZoomMarker{marker, 4, {}, {}, {}},
                           ZoomMarker{QUuid::createUuid(), 5, {}, {}, {}}};
    RecordedProject holder(project);
    EditingOperations editing(holder);

    // An empty chapter title is stored as given, unlike the blank names in the cases below.
    editing.renameChapter(project.chapters[0].id, QString());
    EXPECT_EQ(holder.project().chapters[0].title, QString());
    // An id matching no chapter changes nothing, as the titles checked afterwards confirm.
    editing.renameChapter(QUuid::createUuid(), QStringLiteral("Nothing"));
    editing.deleteZoomMarker(marker);
    ASSERT_EQ(holder.project().zoomMarkers.size(), 1u);
    EXPECT_EQ(holder.project().zoomMarkers[0].time, 5);
    EXPECT_EQ(titlesOf(holder.project()), QStringList({"", "Chapter 2"}));
}

struct NameCase {
    std::string_view name;
    QString given;
    std::optional<QString> sourceName;  // what renameSourceChange stores
    QString projectName;                // what renameProject leaves
};

// Leading and trailing whitespace, line breaks included, is trimmed and inner spaces stay. A blank
// name clears the source change's display name but leaves the project name as it was.
const NameCase kNameCases[] = {
    {"Framed", QStringLiteral(" Slides "), QStringLiteral("Slides"), QStringLiteral("Slides")},
    {"LineBreaks", QStringLiteral("\n\tDemo\r\n"), QStringLiteral("Demo"), QStringLiteral("Demo")},
    {"OnlySpaces", QStringLiteral("   "), std::nullopt, QStringLiteral("Old name")},
    {"Empty", QString(), std::nullopt, QStringLiteral("Old name")},
    {"InnerSpacesKept", QStringLiteral("My  demo"), QStringLiteral("My  demo"), QStringLiteral("My  demo")},
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, AreTrimmedAndABlankOneIsRefusedOrRemoved) {
    RecordingProject project;
    project.name = QStringLiteral("Old name");
    CaptureSourceChange change;
    change.displayName = QStringLiteral("Custom");
    // A default source change sits before the named one, so the test can check that only the
    // matching id is touched.
    project.sources = {CaptureSourceChange{}, change};
    RecordedProject holder(project);
    EditingOperations editing(holder);

    editing.renameSourceChange(change.id, GetParam().given);
    editing.renameProject(GetParam().given);
    EXPECT_EQ(holder.project().sources[1].displayName, GetParam().sourceName);
    EXPECT_EQ(holder.project().sources[0], project.sources[0]);
    EXPECT_EQ(holder.project().name, GetParam().projectName);
}

INSTANTIATE_TEST_SUITE_P(Given, Names, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A caption with a fresh id spanning start to end seconds.
CaptionSegment segment(double start, double end, const char* text) {
    return CaptionSegment{QUuid::createUuid(), start, end, QString::fromUtf8(text)};
}

TEST(EditingOperations, AnUpdatedCaptionKeepsItsPlaceAndTheWords) {
    RecordingProject project;
    CaptionTrack captions;
    captions.segments = {segment(0, 2, "one"), segment(2, 4, "two"), segment(4, 6, "three")};
    captions.words = {TimedWord{QStringLiteral("one"), 0, 1}};
    project.captions = captions;
    RecordedProject holder(project);
    EditingOperations editing(holder);

    // The changed caption overlaps both neighbours yet stays at index 1. The update replaces it by
    // id without reordering and leaves the word timings alone.
    CaptionSegment changed = captions.segments[1];
    changed.start = 0.5;
    changed.end = 5.5;
    changed.text = QStringLiteral("Two, overlapping");
    editing.updateCaption(changed);
    ASSERT_EQ(holder.project().captions->segments.size(), 3u);
    EXPECT_EQ(holder.project().captions->segments[1], changed);
    EXPECT_EQ(holder.project().captions->words, captions.words);

    // An update with an unknown id is ignored. Deleting the first caption by id then leaves the
    // changed caption and the third.
    editing.updateCaption(segment(1, 2, "unknown"));
    editing.deleteCaption(captions.segments[0].id);
    EXPECT_EQ(holder.project().captions->segments,
              (std::vector<CaptionSegment>{changed, captions.segments[2]}));
    EXPECT_EQ(holder.project().captions->words, captions.words);
}

// Without a caption track both edits record no step and leave the track absent.
TEST(EditingOperations, CaptionEditsWithoutCaptionsDoNothing) {
    RecordedProject holder;
    EditingOperations editing(holder);
    editing.deleteCaption(QUuid::createUuid());
    editing.updateCaption(segment(0, 1, "x"));
    EXPECT_TRUE(holder.steps().empty());
    EXPECT_FALSE(holder.project().captions);
}

}  // namespace
