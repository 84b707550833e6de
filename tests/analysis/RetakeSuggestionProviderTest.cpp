/*
 * Tests RetakeSuggestionProvider, which turns each retake marker whose section before the mark
 * lasts over half a second into a retakeAvailable suggestion. The suggestion shares the marker's
 * id and spans from section start to the mark. The marker's decision sets the status: none stays
 * pending, useNewTake is applied, and keepOriginal or keepBoth is ignored. Mistake markers are
 * skipped and stored order is kept.
 */
#include "analysis/RetakeSuggestionProvider.h"

#include "SuggestionFixtures.h"
#include "support/SuggestionNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;
using namespace rendivo::testing;

namespace {

using Decision = RetakeMarker::Decision;
using rendivo::test::SuggestionStatus;

struct RetakeCase {
    const char* name;
    RetakeMarker marker;
    bool made;
    SuggestionStatus status;
    const char* title;
    const char* detail;
};

class RetakeSuggestions : public ::testing::TestWithParam<RetakeCase> {};

TEST_P(RetakeSuggestions, OnePerDecidedOrPendingRetake) {
    const RetakeCase& c = GetParam();
    SuggestionContext context;
    context.project.retakes = {c.marker};
    const auto made = RetakeSuggestionProvider().suggestions(context);
    // Cases that make nothing stop after checking the empty result.
    ASSERT_EQ(made.size(), c.made ? 1u : 0u);
    if (!c.made)
        return;
    const EditSuggestion& s = made[0];
    EXPECT_EQ(s.id, c.marker.id);
    EXPECT_EQ(s.kind, EditSuggestion::Kind::retakeAvailable);
    EXPECT_EQ(s.start, c.marker.sectionStart);
    EXPECT_EQ(s.end, c.marker.time);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.title, QString::fromUtf8(c.title));
    EXPECT_EQ(s.detail, QString::fromUtf8(c.detail));
    EXPECT_EQ(s.confidence, 0.9);
    EXPECT_EQ(s.source, QStringLiteral("retakes"));
}

const RetakeMarker::Kind kRetake = RetakeMarker::Kind::retake;

// retakeMarker takes kind, mark time, section start and an optional decision. The title shows the
// section start as m:ss, and the detail shows the mark as m:ss, or h:mm:ss past an hour, with the
// removed length in whole seconds. For example 20 − 12.5 = 7.5 gives 8, 10.6 − 10 = 0.6 gives 1,
// and 3725 − 65 = 3660. Exactly 0.5 s or a section starting after its mark gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetakeSuggestions,
    ::testing::Values(
        RetakeCase{"halfSecondIsTooShort", retakeMarker(kRetake, 10.5, 10), false, SuggestionStatus::pending, "", ""},
        RetakeCase{"overHalfASecond", retakeMarker(kRetake, 10.6, 10), true, SuggestionStatus::pending, "Retake from 0:10",
                   "You pressed Retake at 0:10. Using the new take removes the 1 s before it."},
        RetakeCase{"useNewTakeIsApplied", retakeMarker(kRetake, 20, 12.5, Decision::useNewTake), true, SuggestionStatus::applied,
                   "Retake from 0:12", "You pressed Retake at 0:20. Using the new take removes the 8 s before it."},
        RetakeCase{"keepOriginalIsIgnored", retakeMarker(kRetake, 20, 17.5, Decision::keepOriginal), true,
                   SuggestionStatus::ignored, "Retake from 0:17",
                   // 2.5 rounds to even, as C's "%.0f" does.
                   "You pressed Retake at 0:20. Using the new take removes the 2 s before it."},
        RetakeCase{"keepBothIsIgnored", retakeMarker(kRetake, 3725, 65, Decision::keepBoth), true, SuggestionStatus::ignored,
                   "Retake from 1:05", "You pressed Retake at 1:02:05. Using the new take removes the 3660 s before it."},
        RetakeCase{"sectionAfterTheMark", retakeMarker(kRetake, 10, 12), false, SuggestionStatus::pending, "", ""},
        RetakeCase{"mistakeBelongsToTheTranscriptRules", retakeMarker(RetakeMarker::Kind::mistake, 20, 10), false,
                   SuggestionStatus::pending, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The first and third markers are kept in place; the mistake between them is skipped.
TEST(RetakeSuggestionProvider, MarkersInStoredOrder) {
    SuggestionContext context;
    context.project.retakes = {retakeMarker(kRetake, 50, 40), retakeMarker(RetakeMarker::Kind::mistake, 30, 20),
                               retakeMarker(kRetake, 20, 10)};
    const auto made = RetakeSuggestionProvider().suggestions(context);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].id, context.project.retakes[0].id);
    EXPECT_EQ(made[1].id, context.project.retakes[2].id);
}

}  // namespace
