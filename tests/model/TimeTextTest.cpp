/*
 * Tests the two time formatters and the default recording name. formatTime and formatTimeTenths
 * get table cases covering minute and hour layouts, negative and NaN input clamped to zero, and
 * values past a 64-bit count, which print the largest count. defaultRecordingName is checked
 * against fixed local date-times, against the same instants given in UTC, and under a non-English
 * default locale.
 */
#include "model/TimeText.h"
#include "support/NonFiniteValues.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace rendivo;

namespace {

using rendivo::test::kInf;
using rendivo::test::kNaN;

// One table row: seconds in, expected text out. The name becomes the gtest case name, so it may
// hold only letters, digits and underscores.
struct TimeCase {
    const char* name;
    double seconds;
    const char* text;
};

class FormatTime : public ::testing::TestWithParam<TimeCase> {};
TEST_P(FormatTime, Text) { EXPECT_EQ(formatTime(GetParam().seconds), QString::fromUtf8(GetParam().text)); }

// Seconds are truncated, not rounded: 59.9 prints 0:59 and 3599.99 prints 59:59. The hour field
// appears from 3600 on and is neither padded nor capped. The largest 64-bit count,
// 9223372036854775807 s, is 2562047788015215 h with 1807 s left over, which prints as 30:07.
INSTANTIATE_TEST_SUITE_P(Cases, FormatTime,
                         ::testing::Values(TimeCase{"zero", 0, "0:00"}, TimeCase{"underMinute", 59.9, "0:59"},
                                           TimeCase{"minute", 60, "1:00"}, TimeCase{"underHour", 3599.99, "59:59"},
                                           TimeCase{"hour", 3600, "1:00:00"}, TimeCase{"hourMinutesSeconds", 3725, "1:02:05"},
                                           TimeCase{"tenHours", 36000, "10:00:00"},
                                           TimeCase{"hundredHours", 360000, "100:00:00"},
                                           TimeCase{"negative", -5, "0:00"}, TimeCase{"negativeFraction", -0.5, "0:00"},
                                           TimeCase{"nan", kNaN, "0:00"}, TimeCase{"minusInfinity", -kInf, "0:00"},
                                           // Beyond a 64-bit count: the largest count, never an overflow.
                                           TimeCase{"huge", 1e300, "2562047788015215:30:07"},
                                           TimeCase{"plusInfinity", kInf, "2562047788015215:30:07"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tenths are truncated as well: 59.96 gives 0:59.9 and 1.99 gives 0:01.9. 1e18 s is 1e19 tenths,
// which is beyond a 64-bit count, yet it still prints exactly: 1e18 / 3600 is 277777777777777 h
// with 2800 s left, which is 46:40.
class FormatTimeTenths : public ::testing::TestWithParam<TimeCase> {};
TEST_P(FormatTimeTenths, Text) { EXPECT_EQ(formatTimeTenths(GetParam().seconds), QString::fromUtf8(GetParam().text)); }

INSTANTIATE_TEST_SUITE_P(Cases, FormatTimeTenths,
                         ::testing::Values(TimeCase{"truncatedNotRounded", 59.96, "0:59.9"}, TimeCase{"plain", 65.37, "1:05.3"},
                                           TimeCase{"belowTenth", 0.06, "0:00.0"}, TimeCase{"negative", -2, "0:00.0"},
                                           TimeCase{"hour", 3600.96, "1:00:00.9"}, TimeCase{"almostTwo", 1.99, "0:01.9"},
                                           TimeCase{"nan", kNaN, "0:00.0"},
                                           TimeCase{"tenfoldBeyond64Bit", 1e18, "277777777777777:46:40.0"},
                                           TimeCase{"huge", 1e300, "2562047788015215:30:07.0"},
                                           TimeCase{"plusInfinity", kInf, "2562047788015215:30:07.0"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    QDate date;
    QTime time;
    const char* text;
};

class DefaultRecordingName : public ::testing::TestWithParam<NameCase> {};

// A QDateTime made from a date and time alone is local, and toUTC keeps the same instant. An equal
// name therefore shows the function prints in the system's zone, whatever zone the value is given
// in.
TEST_P(DefaultRecordingName, LocalTimeFixedPattern) {
    const NameCase& c = GetParam();
    const QDateTime local(c.date, c.time);
    EXPECT_EQ(defaultRecordingName(local), QString::fromUtf8(c.text));
    // The same instant given in UTC prints in the system's zone.
    EXPECT_EQ(defaultRecordingName(local.toUTC()), QString::fromUtf8(c.text));
}

// Each date and time field is zero-padded to two digits and the time fields are joined by dots, as
// 00.00.01 shows for the case past midnight.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultRecordingName,
    ::testing::Values(NameCase{"afternoon", QDate(2026, 3, 5), QTime(14, 7, 9), "Recording 2026-03-05 at 14.07.09"},
                      NameCase{"pastMidnight", QDate(2027, 1, 1), QTime(0, 0, 1), "Recording 2027-01-01 at 00.00.01"},
                      NameCase{"evening", QDate(2025, 12, 31), QTime(23, 59, 59), "Recording 2025-12-31 at 23.59.59"}),
    [](const auto& info) { return std::string(info.param.name); });

// Under an Arabic (Egypt) default locale the digits must stay ASCII. The previous default is
// restored right after the call and before the check, so later tests see the usual locale.
TEST(DefaultRecordingNameLocale, IgnoresTheUsersLanguage) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString name = defaultRecordingName(QDateTime(QDate(2026, 3, 5), QTime(21, 7, 9)));
    QLocale::setDefault(previous);
    EXPECT_EQ(name, "Recording 2026-03-05 at 21.07.09");
}

}  // namespace
