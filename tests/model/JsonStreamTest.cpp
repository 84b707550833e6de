/*
 * Checks the streaming JSON reader against Qt's tree reader. StreamedDocument must accept and
 * refuse exactly the texts QJsonDocument does. decodeDocument on a Sheet must give the same
 * record, or the same failure, as Sheet::fromJson on the parsed tree. StreamedObject::value must
 * find the same key and materialise the same value as QJsonObject::value. Sheet runs one
 * decodeFrom template over both object kinds, so any difference in results comes from the readers,
 * not the decoding rules. A further test shows a value whose tree is too large failing only where
 * it is read.
 */
#include "model/Json.h"
#include "model/JsonStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;
using namespace rendivo::json;

namespace {

// A record with required, lenient, nested and lossy keys and both decoders,
// so that every streamed result can be compared with the Qt-tree result.
struct Mark {
    double t = 0;
    QString label;
    bool operator==(const Mark&) const = default;

    // t is required, so an element without a numeric t throws, and a lossy list then drops it.
    // label falls back to empty text.
    static Mark fromJson(const QJsonValue& v) {
        const QJsonObject o = requireObject(v, "Mark");
        return Mark{decodeRequired<double>(o, "t"), decode<QString>(o, "label", QString())};
    }
};

struct Sheet {
    int version = 1;
    QString title;
    std::vector<Mark> marks;
    std::optional<std::vector<QString>> tags;
    bool operator==(const Sheet&) const = default;

    // Written once over either object kind, so both readers apply the same rule to each key.
    // version is lenient with default 1 and title is required. marks is lossy. tags is optional
    // but fails when present and not a list of strings.
    template <class Object>
    static Sheet decodeFrom(const Object& o) {
        Sheet s;
        s.version = decode<int>(o, "version", 1);
        s.title = decodeRequired<QString>(o, "title");
        s.marks = decodeLossyList<Mark>(o, "marks");
        s.tags = decodeIfPresent<std::vector<QString>>(o, "tags");
        return s;
    }
    // These overloads choose the reader. A QJsonValue goes through requireObject, and a
    // StreamedValue is wrapped in StreamedObject.
    static Sheet fromJson(const QJsonValue& v) { return decodeFrom(requireObject(v, "Sheet")); }
    static Sheet fromJson(const StreamedValue& v) { return decodeFrom(StreamedObject(v, "Sheet")); }
};

// Both helpers turn DecodingError into nullopt, so one EXPECT_EQ compares success and failure
// alike. Any other exception still escapes the test.
std::optional<Sheet> treeDecode(const QByteArray& text) {
    try {
        return Sheet::fromJson(parse(text));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::optional<Sheet> streamedDecode(const QByteArray& text) {
    try {
        return decodeDocument<Sheet>(text);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Qt's verdict: any error code other than NoError counts as refusal.
bool qtAccepts(const QByteArray& text) {
    QJsonParseError error{};
    QJsonDocument::fromJson(text, &error);
    return error.error == QJsonParseError::NoError;
}

// Constructing a StreamedDocument is the whole syntax check, and it throws DecodingError on text
// it refuses.
bool checkerAccepts(const QByteArray& text) {
    try {
        StreamedDocument document(text);
        return true;
    } catch (const DecodingError&) {
        return false;
    }
}

// Joins count copies with commas and adds no brackets, so the caller wraps the result. A count of
// 0 gives empty text.
QByteArray repeated(const QByteArray& element, int count) {
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + element;
    return list;
}

}  // namespace

// The checker must take exactly what Qt's reader takes, or a file would read
// differently depending on which reader a record uses.
struct SyntaxCase {
    const char* name;
    QByteArray text;
};

class StreamedDocumentSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(StreamedDocumentSyntax, AcceptsWhatQtAccepts) {
    const SyntaxCase& c = GetParam();
    EXPECT_EQ(checkerAccepts(c.text), qtAccepts(c.text)) << c.text.toStdString();
}

// Only agreement with Qt is checked, never a fixed verdict. The cases cover byte-order marks,
// stray trailing bytes, every number form, literals, escapes, malformed UTF-8 and nesting on
// either side of 1024 levels.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamedDocumentSyntax,
    ::testing::Values(
        SyntaxCase{"emptyObject", "{}"}, SyntaxCase{"emptyList", " [ ] \r\n"}, SyntaxCase{"byteOrderMark", "\xEF\xBB\xBF{}"},
        SyntaxCase{"twoMarks", "\xEF\xBB\xBF\xEF\xBB\xBF{}"}, SyntaxCase{"empty", ""}, SyntaxCase{"onlySpace", "  "},
        SyntaxCase{"scalarAtTop", "1"}, SyntaxCase{"stringAtTop", "\"a\""}, SyntaxCase{"trailingGarbage", "[1] x"},
        SyntaxCase{"trailingNul", QByteArray("[1]\0", 4)}, SyntaxCase{"verticalTab", "[1,\x0b 2]"},
        SyntaxCase{"trailingComma", "[1,]"}, SyntaxCase{"trailingMemberComma", "{\"a\":1,}"},
        SyntaxCase{"numberKey", "{1:1}"}, SyntaxCase{"doubleColon", "{\"a\"::1}"}, SyntaxCase{"missingColon", "{\"a\" 1}"},
        SyntaxCase{"mismatchedClose", "[1}"}, SyntaxCase{"unclosed", "[[1]"}, SyntaxCase{"extraClose", "[1]]"},
        SyntaxCase{"leadingZero", "[01]"}, SyntaxCase{"negativeLeadingZero", "[-01]"}, SyntaxCase{"pointWithoutDigits", "[1.]"},
        SyntaxCase{"leadingPoint", "[.5]"}, SyntaxCase{"lonePoint", "[.]"}, SyntaxCase{"loneMinus", "[-]"},
        SyntaxCase{"plus", "[+1]"}, SyntaxCase{"bareExponent", "[1e]"}, SyntaxCase{"signedExponent", "[1E+2, -1e-5]"},
        SyntaxCase{"overflow", "[1.8e308]"}, SyntaxCase{"underflow", "[1e-400]"}, SyntaxCase{"zeroExponent", "[0e400]"},
        SyntaxCase{"hugeInteger", "[123456789012345678901234567890]"}, SyntaxCase{"nan", "[NaN]"},
        SyntaxCase{"literals", "[true,false,null]"}, SyntaxCase{"capitalLiteral", "[TRUE]"}, SyntaxCase{"shortLiteral", "[tru]"},
        SyntaxCase{"controlCharacter", "[\"a\x01\tb\"]"}, SyntaxCase{"nulInString", QByteArray("[\"a\0b\"]", 7)},
        SyntaxCase{"unknownEscape", "[\"\\x\"]"}, SyntaxCase{"escapedQuote", "[\"\\\"\"]"}, SyntaxCase{"shortUnicode", "[\"\\u12\"]"},
        SyntaxCase{"loneSurrogateEscape", "[\"\\ud800\"]"}, SyntaxCase{"unterminatedString", "[\"abc]"},
        SyntaxCase{"validUtf8", "[\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"]"}, SyntaxCase{"badByte", "[\"\xff\"]"},
        SyntaxCase{"overlong", "[\"\xc0\xaf\"]"}, SyntaxCase{"encodedSurrogate", "[\"\xed\xa0\x80\"]"},
        SyntaxCase{"beyondUnicode", "[\"\xf4\x90\x80\x80\"]"}, SyntaxCase{"truncatedSequence", "[\"\xe2\x82\"]"},
        SyntaxCase{"nested1024", QByteArray(1024, '[') + QByteArray(1024, ']')},
        SyntaxCase{"nested1025", QByteArray(1025, '[') + QByteArray(1025, ']')},
        SyntaxCase{"nestedObjects", "{\"a\":{\"b\":[{\"c\":[]}]}}"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    QByteArray text;
};

class StreamedDecoding : public ::testing::TestWithParam<ReadCase> {};

// Each text is decoded both ways. Equal optionals mean both readers produced the same Sheet or
// both failed.
TEST_P(StreamedDecoding, GivesWhatTheTreeGives) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(streamedDecode(c.text), treeDecode(c.text)) << c.text.toStdString();
}

// The cases probe where a streaming reader could drift from the tree. They cover lossy elements of
// every wrong kind, duplicate keys where the last wins, and escaped keys. Brackets and braces
// inside strings of skipped values must not end those values early. A list at the top, where an
// object is required, must fail both ways.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamedDecoding,
    ::testing::Values(
        ReadCase{"valid", R"({"version": 3, "title": "A", "marks": [{"t": 1, "label": "x"}, {"t": 2}], "tags": ["a"]})"},
        ReadCase{"lossyElements", R"({"title": "A", "marks": [0, {"t": 1}, {}, null, {"t": "no"}, {"t": 2}, [], {"t": 3}]})"},
        ReadCase{"repeatedBadElements", R"({"title": "A", "marks": [{}, {}, {"t": 1}, {}, {"t": 2}, {}]})"},
        ReadCase{"marksNotAList", R"({"title": "A", "marks": {"t": 1}})"},
        ReadCase{"missingRequired", R"({"marks": []})"}, ReadCase{"nullRequired", R"({"title": null})"},
        ReadCase{"badLenient", R"({"title": "A", "version": "3"})"}, ReadCase{"nullOptional", R"({"title": "A", "tags": null})"},
        ReadCase{"badOptional", R"({"title": "A", "tags": [1]})"},
        ReadCase{"duplicateKeysLastWins", R"({"title": "A", "title": "B", "marks": [{"t": 1}], "marks": [{"t": 2}]})"},
        ReadCase{"escapedKeys", R"({"t\u0069tle": "A", "m\u0061rks": [{"\u0074": 4}]})"},
        ReadCase{"unknownKeysSkipped", R"({"other": [[[{"x": "]}"}]]], "title": "A}", "marks": []})"},
        ReadCase{"escapesInStrings", R"({"title": "a\"b\\c\u00e9", "marks": [{"t": 1, "label": "\"]"}]})"},
        ReadCase{"listAtTop", R"([{"title": "A"}])"}, ReadCase{"malformed", R"({"title": "A", "marks": [1,]})"},
        // Beyond the bounded index of keys, the wanted keys are still found.
        ReadCase{"manyKeys", "{" + repeated(R"("k" : 0)", 1) + "," + [] {
            // Builds 600 members, k0 to k599, each holding an empty list, so title and marks
            // follow 601 other keys.
            QByteArray members;
            for (int i = 0; i < 600; ++i)
                members += "\"k" + QByteArray::number(i) + "\": [],";
            return members;
        }() + R"("title": "late", "marks": [{"t": 5}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// As the test shows, the lossy list drops the oversized element and keeps its neighbours, instead
// of the whole document being refused.
TEST(StreamedDecoding, ValueBeyondTheBudgetFailsOnlyThatValue) {
    // Each "[[]]" costs two containers in Qt's tree; 200,000 of them exceed
    // the floor of the budget while the text stays under 1 MiB.
    const QByteArray hostile = "[" + repeated("[[]]", 200000) + "]";
    // The extra 100 bytes allow for the text that the records below put around hostile. The value
    // therefore exceeds the budget of a document up to that much larger.
    ASSERT_GT(estimatedTreeBytes(hostile.toStdString()), StreamedDocument::budgetFor(hostile.size() + 100));
    const QByteArray lossy = R"({"title": "A", "marks": [{"t": 1}, )" + hostile + R"(, {"t": 2}]})";
    const std::optional<Sheet> read = streamedDecode(lossy);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->marks, (std::vector<Mark>{{1, {}}, {2, {}}}));
    // A required value that is too large fails the record; a lenient one takes its default.
    EXPECT_FALSE(streamedDecode(R"({"title": )" + hostile + "}"));
    const std::optional<Sheet> lenient = streamedDecode(R"({"title": "A", "version": )" + hostile + "}");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->version, 1);
}

// A key is found exactly when Qt's object finds it, with the value Qt gives:
// escapes, non-ASCII text and repeated keys included, and in objects far
// beyond a few hundred keys, where each key is still decoded only once.
struct LookupCase {
    const char* name;
    QByteArray object;
    QString key;
};

class StreamedObjectLookup : public ::testing::TestWithParam<LookupCase> {};

// The expected result comes from Qt's tree, where an undefined QJsonValue means the key is
// missing. A found streamed value must materialise to an equal QJsonValue. left(200) keeps failure
// messages short for the objects with thousands of keys.
TEST_P(StreamedObjectLookup, FindsWhatQtFinds) {
    const LookupCase& c = GetParam();
    const QJsonValue expected = QJsonDocument::fromJson(c.object).object().value(c.key);
    const StreamedDocument document(c.object);
    const std::optional<StreamedValue> found = StreamedObject(document.root()).value(c.key);
    ASSERT_EQ(found.has_value(), !expected.isUndefined()) << c.object.left(200).toStdString();
    if (found) {
        EXPECT_EQ(found->materialize(), expected);
    }
}

namespace {
// Repeats pattern count times, replacing each # with the index and adding a comma after every
// member. The caller must therefore close the object with one more member.
QByteArray manyMembers(int count, const char* pattern) {
    QByteArray members;
    for (int i = 0; i < count; ++i)
        members += QByteArray(pattern).replace("#", QByteArray::number(i)) + ",";
    return members;
}
}  // namespace

// Keys match on their decoded text, so escapes, surrogate pairs, multi-byte UTF-8 and a NUL
// compare as the characters they encode, and case matters. The large objects hold 5000 or 6000
// members, some with keys escaped at their first character. In the last case, 3000 escaped keys
// repeat the first 3000, so k1234 must give "again 1234", the later value.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamedObjectLookup,
    ::testing::Values(
        LookupCase{"plain", R"({"a": 1, "b": [2]})", "b"}, LookupCase{"missing", R"({"a": 1})", "b"},
        LookupCase{"empty", "{}", "a"}, LookupCase{"emptyKey", R"({"": 3, "a": 1})", ""},
        LookupCase{"prefixIsNotTheKey", R"({"ab": 1})", "a"},
        LookupCase{"repeatedLastWins", R"({"a": 1, "b": 0, "a": {"c": 2}})", "a"},
        LookupCase{"escapedMatchesPlain", R"({"t\u0069tle": "A"})", "title"},
        LookupCase{"plainThenEscapedLastWins", R"({"title": "A", "titl\u0065": "B"})", "title"},
        LookupCase{"escapedThenPlainLastWins", R"({"\u0074itle": "A", "title": "B"})", "title"},
        LookupCase{"shortEscapes", R"({"a\"\\\/\b\f\n\r\tz": 1})", QStringLiteral("a\"\\/\b\f\n\r\tz")},
        LookupCase{"unknownEscapeIsTheCharacter", R"({"\q": 1})", "q"},
        LookupCase{"nulEscape", R"({"a\u0000b": 1})", QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
        LookupCase{"twoByteUtf8", "{\"caf\xc3\xa9\": 1}", QStringLiteral("caf\u00e9")},
        LookupCase{"escapedMatchesUtf8", R"({"caf\u00e9": 1})", QStringLiteral("caf\u00e9")},
        LookupCase{"threeByteUtf8", "{\"\xe2\x82\xac\": 1}", QStringLiteral("\u20ac")},
        LookupCase{"fourByteUtf8", "{\"\xf0\x9f\x98\x80\": 1}", QString::fromUcs4(U"\U0001F600", 1)},
        LookupCase{"surrogatePairEscape", R"({"\ud83d\ude00": 1})", QString::fromUcs4(U"\U0001F600", 1)},
        LookupCase{"upperCaseHex", R"({"\u00C9": 1})", QStringLiteral("\u00c9")},
        LookupCase{"loneSurrogateEscape", R"({"\ud800": 1})", QString(QChar(0xD800))},
        LookupCase{"caseMatters", R"({"Title": 1})", "title"},
        LookupCase{"spacesAroundColon", "{ \"a\" \t:\n [1, {\"b\": \"}\"}] , \"c\" : 2 }", "a"},
        LookupCase{"manyKeysLast", "{" + manyMembers(5000, R"("k#": #)") + R"("wanted": "end"})", "wanted"},
        LookupCase{"manyKeysMiddle", "{" + manyMembers(5000, R"("k#": #)") + R"("z": 0})", "k2718"},
        LookupCase{"manyKeysMissing", "{" + manyMembers(5000, R"("k#": #)") + R"("z": 0})", "k5000"},
        LookupCase{"manyEscapedKeys", "{" + manyMembers(3000, R"("\u006b#": [#])") + R"("z": 0})", "k2999"},
        LookupCase{"manyKeysRepeatedLastWins",
                   "{" + manyMembers(3000, R"("k#": #)") + manyMembers(3000, R"("\u006b#": "again #")") + R"("z": 0})",
                   "k1234"}),
    [](const auto& info) { return std::string(info.param.name); });
