// Edit suggestions, the analysis state and the pause-detection settings.

#include "model/AnalysisState.h"
#include "model/EditSuggestion.h"
#include "model/PauseDetectionSettings.h"

#include "JsonValueText.h"
#include "support/SuggestionNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;

namespace {

using rendivo::test::parseValue;


// Wraps the list text under the key list and reads it with decodeLossyList, which, as the cases
// below show, drops each element that fails to decode and keeps the rest in order.
std::vector<EditSuggestion> lossyList(const char* listJson) {
    const QJsonObject o = json::parse(QByteArray("{\"list\":") + listJson + "}").toObject();
    return json::decodeLossyList<EditSuggestion>(o, "list");
}

}  // namespace

TEST(EditSuggestionDecoding, EmptyObjectGivesDefaultsWithFreshId) {
    const EditSuggestion a = EditSuggestion::fromJson(QJsonObject{});
    const EditSuggestion b = EditSuggestion::fromJson(QJsonObject{});
    // A record without an id gets a fresh non-null id at each read, so two reads of the same empty
    // object never compare equal on id.
    EXPECT_FALSE(a.id.isNull());
    EXPECT_NE(a.id, b.id) << "each read of a record without an id gets a new one";
    EXPECT_EQ(a.kind, EditSuggestion::Kind::longPause);
    EXPECT_EQ(a.start, 0);
    EXPECT_EQ(a.end, 0);
    EXPECT_TRUE(a.title.isEmpty());
    EXPECT_TRUE(a.detail.isEmpty());
    // confidence, chapterTitle and appliedObjectID are optionals and stay unset; source defaults
    // to the text unknown.
    EXPECT_FALSE(a.confidence);
    EXPECT_EQ(a.status, EditSuggestion::Status::pending);
    EXPECT_FALSE(a.chapterTitle);
    EXPECT_EQ(a.source, "unknown");
    EXPECT_FALSE(a.appliedObjectID);

    // Only the eight always-written keys appear, because unset optionals are left out;
    // QJsonObject::keys() returns keys sorted, which is why the expected list is alphabetical.
    const QJsonObject encoded = a.toJson().toObject();
    EXPECT_EQ(encoded.keys(),
              (QStringList{"detail", "end", "id", "kind", "source", "start", "status", "title"}));
}

struct SuggestionCase {
    const char* name;
    const char* json;
    bool kept;  // survives a lossy list
    // Checked only when kept:
    EditSuggestion::Kind kind;
    EditSuggestion::Status status;
    std::optional<double> confidence;
};

class EditSuggestionInLossyList : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P(EditSuggestionInLossyList, KeptOrDropped) {
    const SuggestionCase& c = GetParam();
    // The case sits between two good suggestions, which always stay in order.
    const QByteArray list = QByteArray(R"([{"title":"first"},)") + c.json + R"(,{"title":"last"}])";
    const std::vector<EditSuggestion> read = lossyList(list.constData());
    // Exactly one element may go missing: three remain when the case is kept, two when it is
    // dropped, and the good neighbours must never be lost or reordered.
    ASSERT_EQ(read.size(), c.kept ? 3u : 2u);
    EXPECT_EQ(read.front().title, "first");
    EXPECT_EQ(read.back().title, "last");
    if (c.kept) {
        EXPECT_EQ(read[1].kind, c.kind);
        EXPECT_EQ(read[1].status, c.status);
        EXPECT_EQ(read[1].confidence, c.confidence);
    }
}

using rendivo::test::SuggestionKind;
using S = EditSuggestion::Status;
// Strictness is per key: a wrong type in confidence, chapterTitle or appliedObjectID, or an
// element that is not an object, drops the suggestion, while wrong types in start, end, title,
// source and id are tolerated. Unknown or differently cased kind and status names fall back to
// longPause and pending instead of dropping it, and a null confidence means absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditSuggestionInLossyList,
    ::testing::Values(
        SuggestionCase{"confidenceAsText", R"({"confidence":"0.5"})", false, {}, {}, {}},
        SuggestionCase{"confidenceNull", R"({"confidence":null})", true, SuggestionKind::longPause, S::pending, std::nullopt},
        SuggestionCase{"confidenceNumber", R"({"confidence":0.5})", true, SuggestionKind::longPause, S::pending, 0.5},
        SuggestionCase{"chapterTitleAsNumber", R"({"chapterTitle":3})", false, {}, {}, {}},
        SuggestionCase{"appliedObjectNotUuid", R"({"appliedObjectID":"cut-1"})", false, {}, {}, {}},
        SuggestionCase{"unknownStatusIsPending", R"({"status":"done"})", true, SuggestionKind::longPause, S::pending, {}},
        SuggestionCase{"unknownKindIsLongPause", R"({"kind":"pause"})", true, SuggestionKind::longPause, S::pending, {}},
        SuggestionCase{"kindIsCaseSensitive", R"({"kind":"FillerWord","status":"Applied"})", true, SuggestionKind::longPause,
                       S::pending, {}},
        SuggestionCase{"knownKindAndStatus", R"({"kind":"suggestedChapter","status":"ignored"})", true,
                       SuggestionKind::suggestedChapter, S::ignored, {}},
        SuggestionCase{"wrongTypesAreLenient", R"({"start":"1","end":[],"title":4,"source":false,"id":7})", true,
                       SuggestionKind::longPause, S::pending, {}},
        SuggestionCase{"notAnObject", R"("longPause")", false, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With every optional set the record writes eleven keys, the eight fixed ones plus three
// optionals, and kind and status are written by name; the round trip goes through bytes, so the
// text form itself must read back equal.
TEST(EditSuggestionCoding, FullRecordRoundTrips) {
    EditSuggestion s;
    s.kind = EditSuggestion::Kind::suggestedChapter;
    s.start = 12.25;
    s.end = 14.5;
    s.title = "Chapter";
    s.detail = "A new topic starts here";
    s.confidence = 0.75;
    s.status = EditSuggestion::Status::applied;
    s.chapterTitle = "Setup";
    s.source = "chapters";
    s.appliedObjectID = QUuid::createUuid();
    const QJsonObject o = s.toJson().toObject();
    EXPECT_EQ(o.size(), 11);
    EXPECT_EQ(o.value("kind").toString(), "suggestedChapter");
    EXPECT_EQ(o.value("status").toString(), "applied");
    EXPECT_EQ(EditSuggestion::fromJson(json::parse(json::toBytes(o))), s);
}

// One analysis-state case: the JSON, whether it decodes, and when it does, whether
// pausesAnalyzedAt is set and how many dismissed banners survive.
struct AnalysisCase {
    const char* name;
    const char* json;
    bool ok;
    bool hasPausesDate;
    size_t banners;
};

class AnalysisStateReading : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(AnalysisStateReading, DatesStrictBannersLenient) {
    const AnalysisCase& c = GetParam();
    // Any date key holding something that is not date text, or a top level that is not an object,
    // makes the whole state fail.
    if (!c.ok) {
        EXPECT_THROW(AnalysisState::fromJson(parseValue(c.json)), DecodingError);
        return;
    }
    const AnalysisState s = AnalysisState::fromJson(parseValue(c.json));
    EXPECT_EQ(s.pausesAnalyzedAt.has_value(), c.hasPausesDate);
    EXPECT_EQ(s.dismissedBanners.size(), c.banners);
    // Re-encoding and decoding must give the same state, so a date read with or without fractional
    // seconds must be written back in a form fromJson accepts.
    EXPECT_EQ(AnalysisState::fromJson(s.toJson()), s);
}

// Banners are lenient but all-or-nothing: one non-text element empties the whole list instead of
// dropping just that element, and a list given as text reads as empty. Dates are strict: text that
// is not a date, or a number, fails the decode.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisStateReading,
    ::testing::Values(
        AnalysisCase{"empty", "{}", true, false, 0},
        AnalysisCase{"full", R"({"pausesAnalyzedAt":"2025-03-01T09:30:00.250Z","dismissedBanners":["longPause","fillerWord"]})",
                     true, true, 2},
        AnalysisCase{"dateWithoutFraction", R"({"pausesAnalyzedAt":"2025-03-01T09:30:00Z"})", true, true, 0},
        AnalysisCase{"pausesDateNotADate", R"({"pausesAnalyzedAt":"yesterday","dismissedBanners":["longPause"]})",
                     false, false, 0},
        AnalysisCase{"transcriptDateAsNumber", R"({"transcriptAnalyzedAt":5})", false, false, 0},
        AnalysisCase{"bannerNumberEmptiesList", R"({"pausesAnalyzedAt":"2025-03-01T09:30:00Z","dismissedBanners":["longPause",3]})",
                     true, true, 0},
        AnalysisCase{"bannersAsText", R"({"dismissedBanners":"longPause"})", true, false, 0},
        AnalysisCase{"notAnObject", "[]", false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Unset dates are left out, but dismissedBanners is written even when empty.
TEST(AnalysisStateCoding, EmptyStateWritesOnlyBanners) {
    EXPECT_EQ(AnalysisState{}.toJson().toObject().keys(), QStringList{"dismissedBanners"});
}

// Expected values use aggregate order enabled, minimumSilenceDuration, speechPadding, sensitivity;
// the empty case shows the defaults true, 1.5, 0.3 and 0.5.
struct PauseCase {
    const char* name;
    const char* json;
    PauseDetectionSettings expected;
};

class PauseDetectionReading : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseDetectionReading, EveryKeyLenient) {
    const PauseCase& c = GetParam();
    const PauseDetectionSettings s = PauseDetectionSettings::fromJson(parseValue(c.json));
    EXPECT_EQ(s, c.expected);
    EXPECT_EQ(PauseDetectionSettings::fromJson(s.toJson()), s);
    // All four keys are written whatever the values.
    EXPECT_EQ(s.toJson().toObject().size(), 4);
}

// Each wrong-typed key falls back alone: text sensitivity gives 0.5 while the numeric
// speechPadding 0.1 is kept, the number 0 for enabled gives true rather than false, and -3 and 7
// pass through unclamped.
INSTANTIATE_TEST_SUITE_P(
    Cases, PauseDetectionReading,
    ::testing::Values(PauseCase{"empty", "{}", {true, 1.5, 0.3, 0.5}},
                      PauseCase{"sensitivityAsText", R"({"sensitivity":"0.9","speechPadding":0.1})", {true, 1.5, 0.1, 0.5}},
                      PauseCase{"nothingClamped", R"({"enabled":false,"minimumSilenceDuration":-3,"sensitivity":7})",
                                {false, -3, 0.3, 7}},
                      PauseCase{"enabledAsNumber", R"({"enabled":0,"speechPadding":null})", {true, 1.5, 0.3, 0.5}}),
    [](const auto& info) { return std::string(info.param.name); });

// Although every key is lenient, a value that is not an object still throws.
TEST(PauseDetectionReading, NotAnObjectFails) {
    EXPECT_THROW(PauseDetectionSettings::fromJson(QJsonValue(3)), DecodingError);
}
