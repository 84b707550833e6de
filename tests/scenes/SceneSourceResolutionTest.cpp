// Matching a scene's saved source against the live displays and windows.

#include "scenes/SceneSourceResolution.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;

namespace {

using Resolution = SceneSourceResolution;

// Two live displays shared by the display cases: a saved id of 2 matches directly, while a saved
// id of 9 matches neither and falls back to matching by name.
const std::vector<SceneDisplayCandidate> kTwoDisplays = {{1, "Left"}, {2, "Right"}};

// Builds a live window candidate. The bundle may be nullopt, and application and title are
// converted from UTF-8 so non-ASCII text reaches the resolver intact.
SceneWindowCandidate window(std::uint32_t id, std::optional<QString> bundle, const char* app, const char* title) {
    return {id, std::move(bundle), QString::fromUtf8(app), QString::fromUtf8(title)};
}

// Builds a saved window source. The last window id defaults to none, so only the cases about id
// preference set one.
SceneSource savedWindow(std::optional<QString> bundle, const char* app, const char* hint,
                        std::optional<std::uint32_t> lastID = std::nullopt) {
    return SceneSource::window({std::move(bundle), QString::fromUtf8(app), QString::fromUtf8(hint), lastID});
}

// A Browser window whose title holds "notes" in lower case, then three Editor windows with one
// bundle, the last untitled. Order matters: when a hint selects no single title, the cases expect
// the first Editor window, id 11.
const std::vector<SceneWindowCandidate> kEditorWindows = {
    window(10, "org.example.Browser", "Browser", "notes - Browser"),
    window(11, "org.example.Editor", "Editor", "report.txt"),
    window(12, "org.example.Editor", "Editor", "Notes.txt"),
    window(13, "org.example.Editor", "Editor", ""),
};

// One table row: the saved source, the live windows and displays offered, and the expected
// resolution. The name becomes the gtest parameter name, so it must stay a valid identifier.
struct ResolveCase {
    std::string_view name;
    SceneSource source;
    std::vector<SceneWindowCandidate> windows;
    std::vector<SceneDisplayCandidate> displays;
    Resolution expected;
};

// Traced examples: in exactTitle, last id 99 is not live, so the exact title "report.txt" picks
// window 11. A hint of spaces, a tab and a no-break space trims to nothing, so the first Editor
// window wins, but " \n" is kept and matches neither title. Selection titles join application and
// window title with an em dash, and an untitled window is titled with the application alone.
// Unavailable labels are the saved display name, else "Display"; for windows, application plus
// hint, or the application alone when the hint is empty.
const ResolveCase kCases[] = {
    {"recordingKeepsTheCurrentSource", SceneSource::recording(), kEditorWindows, kTwoDisplays, Resolution::keepCurrent()},
    {"displayById", SceneSource::display({2, "Old name"}), {}, kTwoDisplays,
     Resolution::resolved(CaptureSourceSelection::display(2, "Right"))},
    {"goneIdMatchedByNameWithTheLiveName", SceneSource::display({9, "Right"}), {}, kTwoDisplays,
     Resolution::resolved(CaptureSourceSelection::display(2, "Right"))},
    {"nameMatchIsCaseSensitive", SceneSource::display({9, "right"}), {}, kTwoDisplays, Resolution::unavailable("right")},
    {"oneDisplayAndNoSavedName", SceneSource::display({9, ""}), {}, {{5, "Only"}},
     Resolution::resolved(CaptureSourceSelection::display(5, "Only"))},
    {"oneDisplayAndAnotherName", SceneSource::display({9, "Projector"}), {}, {{5, "Only"}},
     Resolution::unavailable("Projector")},
    {"noDisplayAndNoName", SceneSource::display({9, ""}), {}, {}, Resolution::unavailable("Display")},
    {"lastWindowIdWinsOverAnExactTitle", savedWindow("org.example.Editor", "Editor", "report.txt", 12), kEditorWindows,
     {}, Resolution::resolved(CaptureSourceSelection::window(12, "Editor \u2014 Notes.txt"))},
    {"exactTitle", savedWindow("org.example.Editor", "Editor", "report.txt", 99), kEditorWindows, {},
     Resolution::resolved(CaptureSourceSelection::window(11, "Editor \u2014 report.txt"))},
    {"hintOfSpacesAndTabsTakesTheFirstWindow", savedWindow("org.example.Editor", "Editor", " \t\u00A0 "),
     kEditorWindows, {}, Resolution::resolved(CaptureSourceSelection::window(11, "Editor \u2014 report.txt"))},
    {"aLineBreakIsNotTrimmed", savedWindow("org.example.Editor", "Editor", " \n"), {kEditorWindows[1], kEditorWindows[2]},
     {}, Resolution::unavailable("Editor \u2014  \n")},
    {"titleContainsTheHintInAnotherCase", savedWindow("org.example.Editor", "Editor", "NOTES"), kEditorWindows, {},
     Resolution::resolved(CaptureSourceSelection::window(12, "Editor \u2014 Notes.txt"))},
    {"wholeTitleInsideTheHint", savedWindow("org.example.Editor", "Editor", "draft of notes.txt v2"), kEditorWindows,
     {}, Resolution::resolved(CaptureSourceSelection::window(12, "Editor \u2014 Notes.txt"))},
    {"twoWindowsNeitherMatching", savedWindow("org.example.Editor", "Editor", "budget"),
     {kEditorWindows[1], kEditorWindows[2]}, {}, Resolution::unavailable("Editor \u2014 budget")},
    {"theOnlyWindowOfTheApplication", savedWindow("org.example.Editor", "Editor", "budget"),
     {kEditorWindows[0], kEditorWindows[1]}, {},
     Resolution::resolved(CaptureSourceSelection::window(11, "Editor \u2014 report.txt"))},
    {"noWindowOfTheApplication", savedWindow("org.example.Mail", "Mail", ""), kEditorWindows, {},
     Resolution::unavailable("Mail")},
    {"differentBundlesExcludeEqualNames", savedWindow("org.other.Editor", "Editor", ""), kEditorWindows, {},
     Resolution::unavailable("Editor")},
    {"savedWithoutBundleMatchesByName", savedWindow(std::nullopt, "Browser", ""), kEditorWindows, {},
     Resolution::resolved(CaptureSourceSelection::window(10, "Browser \u2014 notes - Browser"))},
    {"emptyBundleMatchesByName", savedWindow("", "Browser", ""), kEditorWindows, {},
     Resolution::resolved(CaptureSourceSelection::window(10, "Browser \u2014 notes - Browser"))},
    {"untitledWindowIsTitledWithTheApplication", savedWindow("org.example.Editor", "Editor", "x", 13), kEditorWindows,
     {}, Resolution::resolved(CaptureSourceSelection::window(13, "Editor"))},
};

// Fixture type that TEST_P needs; each instance receives one ResolveCase.
class SceneSourceResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(SceneSourceResolve, MatchesTheLiveSources) {
    const ResolveCase& c = GetParam();
    // resolveSource is handed the saved source and both live lists together; each case fills only
    // the list its kind reads.
    const Resolution result = resolveSource(c.source, c.windows, c.displays);
    // A readable summary of the actual result: the kind as an integer, then the selection title,
    // the unavailable label, or both. It is streamed only when the comparison fails.
    std::string seen = "kind " + std::to_string(int(result.kind()));
    if (result.selection())
        seen.append(" ").append(result.selection()->title.toStdString());
    if (result.unavailableLabel())
        seen.append(" ").append(result.unavailableLabel()->toStdString());
    EXPECT_EQ(result, c.expected) << seen;
}

// Names each instantiation after its case, so a failure reports as, for example,
// Cases/SceneSourceResolve.MatchesTheLiveSources/exactTitle.
INSTANTIATE_TEST_SUITE_P(Cases, SceneSourceResolve, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneSourceResolution, AnUntitledWindowNeverMatchesByContainment) {
    // Every title contains the empty text; the untitled window must not win
    // over a later titled one that the hint names.
    const std::vector<SceneWindowCandidate> windows = {window(1, std::nullopt, "Editor", ""),
                                                       window(2, std::nullopt, "Editor", "Plan")};
    // resolveWindow is called directly and returns the chosen candidate as an optional. The hint
    // "the plan" holds "Plan" in another case, the same containment that
    // titleContainsTheHintInAnotherCase relies on.
    const auto found = resolveWindow({std::nullopt, "Editor", "the plan", std::nullopt}, windows);
    // ASSERT stops the test before an empty result is dereferenced.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 2u);
}

}  // namespace
