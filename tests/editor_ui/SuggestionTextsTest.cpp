/*
 * Checks the plain text helpers behind the suggestion banners, bulk buttons, previews and the
 * export summary by building suggestions and projects by hand and comparing exact strings. Banner
 * totals add each pending length and show whole seconds. The export summary is read from a 245 s
 * in-memory project, first with cuts that overlap and then with trims.
 */
#include "editor/EditorFixture.h"
#include "editor_ui/SuggestionTexts.h"

namespace rendivo::test {
namespace {

// Sets only the kind and the range, so start may come after end to test reversed ranges; every
// other field keeps its default.
EditSuggestion textsSuggestion(EditSuggestion::Kind kind, double start, double end) {
    EditSuggestion s;
    s.kind = kind;
    s.start = start;
    s.end = end;
    return s;
}

TEST(SuggestionTextsTest, BannerTextsCountAndSumPendingSuggestions) {
    using K = EditSuggestion::Kind;
    // 12.4 − 10 = 2.4 s, shown as 0:02.
    const EditSuggestion pause = textsSuggestion(K::longPause, 10, 12.4);
    // Ends before it starts: in the third case it still counts as a second pause but adds nothing,
    // so the total stays at 2.4 s and 0:02.
    const EditSuggestion backwards = textsSuggestion(K::longPause, 30, 20);
    // The banner text comes from the kind argument alone: the chapter and retake cases pass
    // long-pause suggestions and are only counted.
    struct Case {
        K kind;
        std::vector<EditSuggestion> pending;
        QString text;
    } cases[] = {
        {K::longPause, {pause}, QStringLiteral("1 possible pause · 0:02")},
        {K::longPause, {pause, textsSuggestion(K::longPause, 40, 41)}, QStringLiteral("2 possible pauses · 0:03")},
        {K::longPause, {pause, backwards}, QStringLiteral("2 possible pauses · 0:02")},
        // Totals of the lengths as the rows list them ("1.0 s of silence"),
        // whole seconds counted down: 1.13 − 0.13 is a hair under 1 in doubles.
        {K::longPause, {textsSuggestion(K::longPause, 0.13, 1.13)}, QStringLiteral("1 possible pause · 0:01")},
        {K::longPause, {textsSuggestion(K::longPause, 0, 0.96)}, QStringLiteral("1 possible pause · 0:01")},
        {K::longPause, {textsSuggestion(K::longPause, 0, 0.94)}, QStringLiteral("1 possible pause · 0:00")},
        {K::longPause, {textsSuggestion(K::longPause, 3.27, 5.27), textsSuggestion(K::longPause, 8, 8.96)},
         QStringLiteral("2 possible pauses · 0:03")},
        {K::suggestedChapter, {pause}, QStringLiteral("1 chapter suggestion")},
        {K::suggestedChapter, {pause, pause}, QStringLiteral("2 chapter suggestions")},
        {K::retakeAvailable, {pause}, QStringLiteral("1 retake to decide — newer take suggested")},
        {K::retakeAvailable, {pause, pause, pause}, QStringLiteral("3 retakes to decide — newer take suggested")},
    };
    // The expected text is streamed so a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(suggestionBannerText(c.kind, c.pending), c.text) << c.text.toStdString();
    // Filler words get no banner, so the result converts to false.
    EXPECT_FALSE(suggestionBannerText(K::fillerWord, {pause}));
}

TEST(SuggestionTextsTest, BulkTitlesAndPreviewEnd) {
    using K = EditSuggestion::Kind;
    // Each kind has its own verb, followed by "all (n)" with the count given.
    EXPECT_EQ(suggestionBulkTitle(K::fillerWord, 2), QStringLiteral("Remove all (2)"));
    EXPECT_EQ(suggestionBulkTitle(K::suggestedChapter, 2), QStringLiteral("Add chapter all (2)"));
    EXPECT_EQ(suggestionBulkTitle(K::retakeAvailable, 12), QStringLiteral("Use new take all (12)"));
    // A short suggestion previews half a second; a longer one to its end.
    EXPECT_DOUBLE_EQ(suggestionPreviewEnd(textsSuggestion(K::longPause, 10, 10.2)), 10.5);
    // A reversed range counts as short, so the preview still ends half a second after the start,
    // at 10.5.
    EXPECT_DOUBLE_EQ(suggestionPreviewEnd(textsSuggestion(K::longPause, 10, 9)), 10.5);
    // 3 s is longer than half a second, so the preview runs to the end at 13.
    EXPECT_DOUBLE_EQ(suggestionPreviewEnd(textsSuggestion(K::longPause, 10, 13)), 13);
}

class ExportSummaryLineTest : public EditorFixture {};

TEST_F(ExportSummaryLineTest, ReadsSizeRateLengthAndRemovedCuts) {
    // 245 s reads as 4:05.
    RecordingProject project = memoryProject(245);
    project.edit.exportSettings.frameRate = ExportFrameRate::fps30;
    EXPECT_EQ(exportSummaryLine(project), QStringLiteral("1920 × 1080 · 30 fps · 4:05"));

    // Cutting 100 to 102 removes 2 s: 245 − 2 = 243, shown as 4:03.
    project.edit.cuts = {cut(100, 102)};
    EXPECT_EQ(exportSummaryLine(project), QStringLiteral("1920 × 1080 · 30 fps · 4:03 · 1 cuts removed"));

    // Overlapping cuts count once they are merged.
    project.edit.cuts = {cut(100, 102), cut(101, 104), cut(200, 201)};
    // 100–102 and 101–104 merge into 100–104 (4 s), plus 200–201 (1 s): 245 − 5 = 240, or 4:00,
    // with two cuts.
    EXPECT_EQ(exportSummaryLine(project), QStringLiteral("1920 × 1080 · 30 fps · 4:00 · 2 cuts removed"));

    // Nothing left between the trims and the cuts.
    project.edit.trimStart = 10;
    project.edit.trimEnd = 20;
    project.edit.cuts = {cut(5, 30)};
    // Only the start of the line is checked, so the cut count after it is not pinned.
    EXPECT_TRUE(exportSummaryLine(project).startsWith(QStringLiteral("1920 × 1080 · 30 fps · 0:00")))
        << exportSummaryLine(project).toStdString();
}

}  // namespace
}  // namespace rendivo::test
