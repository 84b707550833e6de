/*
 * Tests PauseSuggestionProvider, which, while pause detection is enabled, makes one longPause
 * suggestion per silence region, keeping the regions' order and giving each a new id. Title and
 * detail show the silence length and speech padding with one decimal and a full stop, whatever the
 * locale. Confidence grows with length and reaches 1 at four seconds.
 */
#include "analysis/PauseSuggestionProvider.h"

#include "SuggestionFixtures.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <string>

using namespace rendivo;

namespace {

TEST(PauseSuggestionProvider, NothingWhilePauseDetectionIsOff) {
    SuggestionContext context;
    context.project.edit.pauseDetection.enabled = false;
    context.silences = {{1, 5}, {10, 20}};
    // Silences are present, yet disabled detection gives nothing.
    EXPECT_TRUE(PauseSuggestionProvider().suggestions(context).empty());
}

struct PauseCase {
    const char* name;
    SilenceRegion silence;
    double padding;
    const char* title;
    const char* paddingText;
    double confidence;
};

class PauseSuggestions : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseSuggestions, OnePerSilence) {
    const PauseCase& c = GetParam();
    SuggestionContext context;
    // The padding appears in the detail only; the suggested span is the silence itself.
    context.project.edit.pauseDetection.speechPadding = c.padding;
    context.silences = {c.silence};
    const auto made = PauseSuggestionProvider().suggestions(context);
    ASSERT_EQ(made.size(), 1u);
    const EditSuggestion& s = made[0];
    EXPECT_EQ(s.kind, EditSuggestion::Kind::longPause);
    EXPECT_EQ(s.start, c.silence.start);
    EXPECT_EQ(s.end, c.silence.end);
    EXPECT_EQ(s.title, QString::fromUtf8(c.title));
    EXPECT_EQ(s.detail, QStringLiteral("No speech on the microphone. Removing it keeps ") +
                            QString::fromUtf8(c.paddingText) + QStringLiteral(" s of breathing room on each side."));
    ASSERT_TRUE(s.confidence);
    EXPECT_DOUBLE_EQ(*s.confidence, c.confidence);
    EXPECT_EQ(s.status, EditSuggestion::Status::pending);
    EXPECT_EQ(s.source, QStringLiteral("pauses"));
    EXPECT_FALSE(s.chapterTitle);
    EXPECT_FALSE(s.appliedObjectID);
}

// Confidence is length / 4 capped at 1: 2 s gives 0.5, 1.5 s gives 0.375, 2.25 s gives 0.5625 and
// 30 s stays at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PauseSuggestions,
    ::testing::Values(PauseCase{"twoSeconds", {10, 12}, 0.3, "2.0 s of silence", "0.3", 0.5},
                      PauseCase{"minimumPause", {3, 4.5}, 0.3, "1.5 s of silence", "0.3", 0.375},
                      PauseCase{"fourSecondsIsCertain", {20, 24}, 0.3, "4.0 s of silence", "0.3", 1},
                      PauseCase{"longerStaysAtOne", {0, 30}, 0, "30.0 s of silence", "0.0", 1},
                      // Exact halves round to even, as C's "%.1f" does.
                      PauseCase{"tiesRoundToEven", {1, 3.25}, 0.25, "2.2 s of silence", "0.2", 0.5625}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks order and distinct ids across three regions.
TEST(PauseSuggestionProvider, EachSilenceInOrderWithItsOwnId) {
    SuggestionContext context;
    context.silences = {{1, 3}, {8, 9.5}, {20, 26}};
    const auto made = PauseSuggestionProvider().suggestions(context);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1].start, 8);
    EXPECT_EQ(made[2].start, 20);
    EXPECT_NE(made[0].id, made[1].id);
    EXPECT_NE(made[1].id, made[2].id);
}

TEST(PauseSuggestionProvider, TextsKeepAFullStopUnderADecimalCommaLocale) {
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A comma locale for the C library too, when the machine has one.
    const std::string previousNumeric = std::setlocale(LC_NUMERIC, nullptr);
    // The first of these names that the system provides is kept; with none, only the Qt default
    // locale changes.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            break;

    SuggestionContext context;
    context.silences = {{10, 12}};
    const auto made = PauseSuggestionProvider().suggestions(context);

    // Both locales are restored before any ASSERT, since a failing ASSERT returns at once and
    // would leave later tests under a comma locale.
    std::setlocale(LC_NUMERIC, previousNumeric.c_str());
    QLocale::setDefault(previousLocale);
    ASSERT_EQ(made.size(), 1u);
    // No padding is set, so the default 0.3 s appears in the detail.
    EXPECT_EQ(made[0].title, QStringLiteral("2.0 s of silence"));
    EXPECT_EQ(made[0].detail,
              QStringLiteral("No speech on the microphone. Removing it keeps 0.3 s of breathing room on each side."));
}

}  // namespace
