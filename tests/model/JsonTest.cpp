/*
 * Tests the shared JSON coder. It covers encode and decode of scalars, dates and UUIDs, and the
 * four key rules: required, optional, lenient with a default, and lossy list. It also covers
 * whole-document parse and encode. Item and Holder are small records built on these helpers:
 * Item::fromJson reads through requireObject and the rule functions, and toJson writes with put,
 * which leaves an empty optional out. Dates must round-trip as UTC text with milliseconds within
 * years 0001 to 9999. Output is pretty-printed with keys in order at every depth, and parse
 * refuses documents whose Qt tree would dwarf their text.
 */
#include "model/Json.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rendivo;
using namespace rendivo::json;

namespace {

// A small record shaped like the real ones: required, optional, lenient and lossy keys.
struct Item {
    QUuid id;
    double time = 0;
    std::optional<QString> label;
    bool operator==(const Item&) const = default;

    static Item fromJson(const QJsonValue& v) {
        const QJsonObject o = requireObject(v, "Item");
        Item item;
        // id is lenient with a freshly made UUID as its default. Two decodes of input without a
        // valid id therefore give unequal Items.
        item.id = decode<QUuid>(o, "id", QUuid::createUuid());
        item.time = decodeRequired<double>(o, "time");
        item.label = decodeIfPresent<QString>(o, "label");
        return item;
    }
    // put on label writes no key when label is nullopt, as the key-order test checks.
    QJsonValue toJson() const {
        QJsonObject o;
        put(o, "id", id);
        put(o, "time", time);
        put(o, "label", label);
        return o;
    }
};

struct Holder {
    QDateTime when;
    std::vector<Item> items;
    // nested is inserted directly with keys in reverse order at two depths (zeta before alpha, z
    // before a). This lets the key-order test reach objects that put did not write.
    QJsonValue toJson() const {
        QJsonObject o;
        put(o, "when", when);
        put(o, "items", items);
        QJsonObject nested;
        nested.insert("zeta", 1);
        nested.insert("alpha", QJsonObject{{"z", 1}, {"a", 2}});
        o.insert("nested", nested);
        return o;
    }
};

// Goes through the coder's parse, which throws DecodingError on malformed text. toObject gives an
// empty object if the root is not an object.
QJsonObject parseObject(const char* text) { return parse(QByteArray(text)).toObject(); }

}  // namespace

// Encoded output keeps milliseconds and ends in Z, and reading that text gives back the same
// instant.
TEST(SharedCoderDates, WritesUtcWithMillisecondsAndReadsItBack) {
    const QDateTime instant = QDateTime::fromString("2025-03-01T09:30:00.250Z", Qt::ISODateWithMs);
    ASSERT_TRUE(instant.isValid());
    EXPECT_EQ(encode(instant).toString(), "2025-03-01T09:30:00.250Z");
    EXPECT_EQ(decode<QDateTime>(QJsonValue("2025-03-01T09:30:00.250Z")), instant);
}

struct DateCase {
    const char* name;
    const char* text;
    const char* expectedUtc;  // nullptr: must fail
};

class SharedCoderDateReading : public ::testing::TestWithParam<DateCase> {};

// A readable date must also encode to exactly expectedUtc and decode again to the same QDateTime.
// An unreadable one must throw with its text appended to the fixed message.
TEST_P(SharedCoderDateReading, ReadsOrFails) {
    const DateCase& c = GetParam();
    if (c.expectedUtc) {
        const QDateTime read = decode<QDateTime>(QJsonValue(c.text));
        EXPECT_EQ(read.toUTC(), QDateTime::fromString(c.expectedUtc, Qt::ISODateWithMs).toUTC());
        // Whatever reads must save as text that reads again as the same instant.
        const QJsonValue saved = encode(read);
        EXPECT_EQ(saved.toString(), c.expectedUtc);
        EXPECT_EQ(decode<QDateTime>(saved), read);
    } else {
        try {
            decode<QDateTime>(QJsonValue(c.text));
            FAIL() << "expected failure for " << c.text;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.errorDescription(), QStringLiteral("Unrecognized date ") + c.text);
        }
    }
}

// Input needs an explicit zone, Z or an offset. Fractions beyond milliseconds round half up, so
// .0005 becomes .001, and .999999999 on a year's last second carries into the next year. For
// example, 9999-12-31T23:59:59.999-23:59 lies 23:59 past the last year in UTC and fails, while
// 0001-01-01T23:59:00+23:59 lands exactly on the first instant.
INSTANTIATE_TEST_SUITE_P(Cases, SharedCoderDateReading,
                         ::testing::Values(DateCase{"withoutFraction", "2025-03-01T09:30:00Z", "2025-03-01T09:30:00.000Z"},
                                           DateCase{"positiveOffset", "2025-03-01T10:30:00+01:00", "2025-03-01T09:30:00.000Z"},
                                           DateCase{"negativeHalfHourOffset", "2025-03-01T04:00:00.5-05:30", "2025-03-01T09:30:00.500Z"},
                                           DateCase{"microseconds", "2025-03-01T09:30:00.123456Z", "2025-03-01T09:30:00.123Z"},
                                           DateCase{"word", "yesterday", nullptr},
                                           DateCase{"dateOnly", "2025-03-01", nullptr},
                                           DateCase{"noZone", "2025-03-01T09:30:00", nullptr},
                                           DateCase{"impossibleDay", "2025-02-30T09:30:00Z", nullptr},
                                           // The four-digit years bound the instant after offset and rounding.
                                           DateCase{"firstInstant", "0001-01-01T00:00:00Z", "0001-01-01T00:00:00.000Z"},
                                           DateCase{"lastInstant", "9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z"},
                                           DateCase{"offsetPastLastYear", "9999-12-31T23:59:59.999-23:59", nullptr},
                                           DateCase{"offsetBeforeFirstYear", "0001-01-01T00:00:00+00:01", nullptr},
                                           DateCase{"fractionRoundsPastLastYear", "9999-12-31T23:59:59.9999Z", nullptr},
                                           DateCase{"fractionRoundsDownAtLastYear", "9999-12-31T23:59:59.9994Z", "9999-12-31T23:59:59.999Z"},
                                           DateCase{"negativeOffsetAtFirstYear", "0001-01-01T00:00:00-00:01", "0001-01-01T00:01:00.000Z"},
                                           DateCase{"positiveOffsetToFirstInstant", "0001-01-01T23:59:00+23:59", "0001-01-01T00:00:00.000Z"},
                                           DateCase{"positiveOffsetJustBeforeFirst", "0001-01-01T23:58:59.999+23:59", nullptr},
                                           DateCase{"largestPositiveOffset", "9999-12-31T00:00:00+23:59", "9999-12-30T00:01:00.000Z"},
                                           DateCase{"largestNegativeOffset", "9999-12-31T00:00:00-23:59", "9999-12-31T23:59:00.000Z"},
                                           DateCase{"yearZero", "0000-12-31T23:59:59Z", nullptr},
                                           DateCase{"oneDigitFraction", "2025-03-01T09:30:00.5Z", "2025-03-01T09:30:00.500Z"},
                                           DateCase{"twoDigitFraction", "2025-03-01T09:30:00.05Z", "2025-03-01T09:30:00.050Z"},
                                           DateCase{"fourDigitsRoundDown", "2025-03-01T09:30:00.0004Z", "2025-03-01T09:30:00.000Z"},
                                           DateCase{"fourDigitsRoundUp", "2025-03-01T09:30:00.0005Z", "2025-03-01T09:30:00.001Z"},
                                           DateCase{"nineDigitsIntoNextYear", "2025-12-31T23:59:59.999999999Z", "2026-01-01T00:00:00.000Z"},
                                           DateCase{"nineDigitsRoundDown", "2025-12-31T23:59:59.123456789Z", "2025-12-31T23:59:59.123Z"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Encoding enforces the same bounds as reading. One millisecond outside either end, or an invalid
// QDateTime, throws EncodingError rather than writing text that decode would refuse.
TEST(SharedCoderDates, NeverWritesAYearItCannotRead) {
    const QDateTime first(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
    EXPECT_THROW(encode(last.addMSecs(1)), EncodingError);
    EXPECT_THROW(encode(first.addMSecs(-1)), EncodingError);
    EXPECT_THROW(encode(QDateTime()), EncodingError);
    // Dates kept as numbers are held to the same years.
    EXPECT_EQ(dateFromSecondsSinceReferenceDate(1.0e15), last);
    EXPECT_EQ(dateFromSecondsSinceReferenceDate(-1.0e15), first);
}

// NaN and infinity have no JSON form. NaN throws inside toJson, and infinity throws from
// encodeDocument, so neither reaches any output.
TEST(SharedCoder, NonFiniteNumberFailsEncoding) {
    Item item{QUuid::createUuid(), std::nan(""), std::nullopt};
    EXPECT_THROW(item.toJson(), EncodingError);
    item.time = std::numeric_limits<double>::infinity();
    EXPECT_THROW(encodeDocument(item), EncodingError);
}

// Searches the output for quoted keys, requiring each earlier key to appear first. At the top the
// order is items, nested, when; inside nested it is alpha, zeta and a, z; inside an item it is id,
// time.
TEST(SharedCoder, KeysAreSortedAtEveryDepthAndOptionalsLeftOut) {
    Holder holder{QDateTime::currentDateTimeUtc(), {Item{QUuid::createUuid(), 1.5, std::nullopt}}};
    const QByteArray bytes = toBytes(holder.toJson());
    const QString text = QString::fromUtf8(bytes);
    EXPECT_LT(text.indexOf("\"items\""), text.indexOf("\"nested\""));
    EXPECT_LT(text.indexOf("\"nested\""), text.indexOf("\"when\""));
    EXPECT_LT(text.indexOf("\"alpha\""), text.indexOf("\"zeta\""));
    EXPECT_LT(text.indexOf("\"a\""), text.indexOf("\"z\""));
    EXPECT_LT(text.indexOf("\"id\""), text.indexOf("\"time\""));
    EXPECT_FALSE(text.contains("\"label\""));
    EXPECT_TRUE(text.contains('\n')) << "pretty-printed";
}

// Lower-case input is read and upper-case text is written. The braced form is refused even though
// it holds the same UUID.
TEST(SharedCoder, UuidReadsInEitherCaseAndWritesUpperCase) {
    const QUuid id = decode<QUuid>(QJsonValue("3f2504e0-4f89-41d3-9a0c-0305e82c3301"));
    EXPECT_EQ(encode(id).toString(), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    EXPECT_THROW(decode<QUuid>(QJsonValue("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}")), DecodingError);
    EXPECT_THROW(decode<QUuid>(QJsonValue("not-a-uuid")), DecodingError);
}

// decodeDocument throws not only on bad syntax but also when the root is a list where Item needs
// an object.
TEST(SharedCoder, MalformedDocumentFails) {
    EXPECT_THROW(parse("{\"a\": "), DecodingError);
    EXPECT_THROW(decodeDocument<Item>("[1,2]"), DecodingError);
}

struct NumberCase {
    const char* name;
    const char* json;
    bool intOk;
    bool doubleOk;
};

class NumberReading : public ::testing::TestWithParam<NumberCase> {};

// int needs a whole number in range: 5.5, 1e300, text and booleans fail. double takes any JSON
// number but still no text or boolean.
TEST_P(NumberReading, IntAndDoubleFollowJsonTypes) {
    const QJsonValue v = parseObject(GetParam().json).value("v");
    if (GetParam().intOk)
        EXPECT_NO_THROW(decode<int>(v));
    else
        EXPECT_THROW(decode<int>(v), DecodingError);
    if (GetParam().doubleOk)
        EXPECT_NO_THROW(decode<double>(v));
    else
        EXPECT_THROW(decode<double>(v), DecodingError);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberReading,
                         ::testing::Values(NumberCase{"whole", R"({"v": 5})", true, true},
                                           NumberCase{"fraction", R"({"v": 5.5})", false, true},
                                           NumberCase{"text", R"({"v": "5"})", false, false},
                                           NumberCase{"huge", R"({"v": 1e300})", false, true},
                                           NumberCase{"boolean", R"({"v": true})", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second element (no time) and third (null) fail Item::fromJson and are dropped, while the
// survivors keep their input order.
TEST(LossyList, DropsMalformedElementsAndKeepsOrder) {
    const QJsonObject o = parseObject(R"({"items": [{"time": 1}, {"label": "no time"}, null, {"time": 3, "label": "c"}]})");
    const auto items = decodeLossyList<Item>(o, "items");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].time, 1);
    EXPECT_EQ(items[1].time, 3);
    EXPECT_EQ(items[1].label, QString("c"));
}

// Missing, null or non-list values give an empty list instead of throwing. So does a list whose
// every element fails, as [1, "a", {}] does, since none is an object with a time.
TEST(LossyList, NonListValuesGiveEmptyList) {
    for (const char* text : {R"({})", R"({"items": null})", R"({"items": {}})", R"({"items": "x"})", R"({"items": 3})",
                             R"({"items": [1, "a", {}]})"}) {
        EXPECT_TRUE(decodeLossyList<Item>(parseObject(text), "items").empty()) << text;
    }
}

// Only the element with a numeric time survives. encode writes just that one, and it decodes
// equal, so its generated id round-trips too.
TEST(LossyList, RoundTripWritesOnlyTheSurvivors) {
    const QJsonObject o = parseObject(R"({"items": [{"time": 1}, {"time": "bad"}]})");
    const auto items = decodeLossyList<Item>(o, "items");
    const QJsonArray written = encode(items).toArray();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(decode<Item>(written[0]), items[0]);
}

// A lenient key gives the default for a missing key, null or any wrong type, and the stored value
// otherwise.
TEST(LenientKey, DefaultForMissingNullAndWrongType) {
    for (const char* text : {R"({})", R"({"k": null})", R"({"k": "text"})", R"({"k": [1]})"})
        EXPECT_EQ(decode<double>(parseObject(text), "k", 7.0), 7.0) << text;
    EXPECT_EQ(decode<double>(parseObject(R"({"k": 2.5})"), "k", 7.0), 2.5);
}

// Required keys fail on missing or null. Optional keys give nullopt on null but still throw on a
// wrong type.
TEST(RequiredAndOptionalKeys, FailOnlyAsTheirRuleSays) {
    EXPECT_THROW(decodeRequired<double>(parseObject(R"({})"), "k"), DecodingError);
    EXPECT_THROW(decodeRequired<double>(parseObject(R"({"k": null})"), "k"), DecodingError);
    EXPECT_EQ(decodeIfPresent<double>(parseObject(R"({"k": null})"), "k"), std::nullopt);
    EXPECT_THROW(decodeIfPresent<double>(parseObject(R"({"k": "1"})"), "k"), DecodingError);
}

// 2001-01-02T00:00:01.500Z is one day plus 1.5 seconds after 2001-01-01T00:00:00Z, so the result
// is 86400 + 1.5 = 86401.5. NaN still gives a valid date rather than an invalid QDateTime.
TEST(ReferenceDate, SecondsSince2001RoundTrip) {
    const QDateTime date = QDateTime::fromString("2001-01-02T00:00:01.500Z", Qt::ISODateWithMs);
    EXPECT_DOUBLE_EQ(secondsSinceReferenceDate(date), 86401.5);
    EXPECT_EQ(dateFromSecondsSinceReferenceDate(86401.5), date);
    EXPECT_TRUE(dateFromSecondsSinceReferenceDate(std::nan("")).isValid());
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold, so the exact result rules out reading
// through double. Fractions and out-of-range numbers throw.
TEST(NumberReadingExact, WholeNumbersBeyondDoublePrecision) {
    EXPECT_EQ(decode<std::int64_t>(parse(R"({"v": 9223372036854775807})").toObject().value("v")), 9223372036854775807LL);
    EXPECT_EQ(decode<std::int64_t>(parse(R"({"v": 9007199254740993})").toObject().value("v")), 9007199254740993LL);
    EXPECT_THROW(decode<std::int64_t>(parse(R"({"v": 1.5})").toObject().value("v")), DecodingError);
    EXPECT_THROW(decode<std::int64_t>(parse(R"({"v": 1e300})").toObject().value("v")), DecodingError);
}

// Qt's tree of nested empty lists costs about 60 times their text; a
// document whose tree would pass eight times its budget is refused before
// the tree is built, while an ordinary one of the same size still parses.
TEST(WholeDocuments, TreeFarBeyondTheTextIsRefused) {
    // Each later element is five bytes in both texts (",[[]]" and ",1234"), so the lengths match
    // and only the tree cost differs.
    QByteArray nested = "[";
    QByteArray numbers = "[";
    for (int i = 0; i < 400000; ++i) {
        nested += i ? ",[[]]" : "[[]]";
        numbers += i ? ",1234" : "1234";
    }
    nested += "]";
    numbers += "]";
    // The nested text is refused, while the numbers text of equal size parses to all 400000
    // elements.
    EXPECT_THROW(parse(nested), DecodingError);
    EXPECT_EQ(parse(numbers).toArray().size(), 400000);
}
