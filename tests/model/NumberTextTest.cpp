/*
 * Checks shortestRoundTripText, which writes a double as the shortest text that reads back to the
 * same value. Whole numbers keep a ".0", very large values use an exponent, and infinity is "inf".
 * The locale test switches LC_NUMERIC to a decimal-comma locale if one is installed, and expects a
 * point regardless.
 */
#include "model/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace rendivo {
namespace {

struct Case {
    const char* name;
    double value;
    const char* expected;
};

// 0.1 + 0.2 is not the double nearest 0.3, so all 17 significant digits are needed to read it
// back.
const Case kCases[] = {
    {"threeDecimals", 4.755, "4.755"},
    {"wholeNumberKeepsPoint", 2.0, "2.0"},
    {"zero", 0.0, "0.0"},
    {"negativeWhole", -3.0, "-3.0"},
    {"third", 1.0 / 3.0, "0.3333333333333333"},
    {"sumThatIsNotThreeTenths", 0.1 + 0.2, "0.30000000000000004"},
    {"largeUsesExponent", 1e300, "1e+300"},
    {"infinity", std::numeric_limits<double>::infinity(), "inf"},
};

class NumberTextTest : public testing::TestWithParam<Case> {};

TEST_P(NumberTextTest, ShortestTextReadsBackExactly) {
    const Case& c = GetParam();
    const QString text = shortestRoundTripText(c.value);
    EXPECT_EQ(text.toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, NumberTextTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The current LC_NUMERIC is saved first, because setlocale changes it for the whole process.
TEST(NumberTextLocaleTest, DecimalCommaLocaleStillWritesAPoint) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(shortestRoundTripText(4.755).toStdString(), "4.755");
    EXPECT_EQ(shortestRoundTripText(0.1 + 0.2).toStdString(), "0.30000000000000004");
    // The saved locale is restored so later tests format numbers as before.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace rendivo
