/*
 * Checks formatGainDB, which turns a gain in decibels into a label with a chosen number of
 * decimals. Positive values carry a plus and negative ones a minus sign; values smaller than 0.05
 * in size, and NaN, print as a plain 0 dB, and -72 or below prints the same label as minus
 * infinity. The locale test ensures the decimal point does not follow LC_NUMERIC.
 */
#include "model/GainText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

using namespace rendivo;

namespace {

struct GainLabelCase {
    const char* name;
    int decimals;
    double gain;
    const char* text;
};

class FormatGainDB : public ::testing::TestWithParam<GainLabelCase> {};

TEST_P(FormatGainDB, Label) {
    EXPECT_EQ(formatGainDB(GetParam().decimals, GetParam().gain), QString::fromUtf8(GetParam().text));
}

// -71.96 rounds to -72.0 dB yet stays a number, so the floor test applies to the raw value, not
// the rounded text; 0.4 at zero decimals prints +0 dB because it lies above the 0.05 cut.
INSTANTIATE_TEST_SUITE_P(Cases, FormatGainDB,
                         ::testing::Values(GainLabelCase{"minusThreeOneDecimal", 1, -3, "\u22123.0 dB"},
                                           GainLabelCase{"positiveNoDecimals", 0, 2.4, "+2 dB"},
                                           GainLabelCase{"smallPositiveRoundsToZero", 0, 0.4, "+0 dB"},
                                           GainLabelCase{"belowHalfTenth", 1, 0.04, "0 dB"},
                                           GainLabelCase{"belowHalfTenthNegative", 0, -0.049, "0 dB"},
                                           GainLabelCase{"floor", 1, -72, "\u2212\u221E"},
                                           GainLabelCase{"belowFloor", 0, -80, "\u2212\u221E"},
                                           GainLabelCase{"minusInfinity", 1, -std::numeric_limits<double>::infinity(), "\u2212\u221E"},
                                           GainLabelCase{"justAboveFloor", 1, -71.96, "\u221272.0 dB"},
                                           GainLabelCase{"ceiling", 1, 12, "+12.0 dB"},
                                           // Exact binary ties round to even, as the C library's "%.*f" does.
                                           GainLabelCase{"tieRoundsLikeC", 1, -3.25, "\u22123.2 dB"},
                                           GainLabelCase{"halfRoundsLikeC", 0, 2.5, "+2 dB"},
                                           GainLabelCase{"nanAsUnity", 1, std::numeric_limits<double>::quiet_NaN(), "0 dB"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatGainDBLocale, PointWhateverTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The setlocale result is copied at once because a later setlocale call may overwrite the text
    // it points to.
    const std::string saved = previous ? previous : "C";
    // This locale uses a comma as decimal separator; the test is skipped where it is not
    // installed.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    const QString text = formatGainDB(1, -3.25);
    // The saved locale is restored before asserting, so the rest of the test run keeps the setting
    // it started with.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, QString::fromUtf8("\u22123.2 dB"));
}

}  // namespace
