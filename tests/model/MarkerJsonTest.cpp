/*
 * Checks that chapters and zoom markers decode strictly. Each case's text has a valid id put in
 * place of %1, is parsed, and must either throw DecodingError or read to the expected value and
 * write back. Chapters need an id, time and title. Zoom markers need an id, time and centre; a
 * null scale reads as absent, and scale and hold duration are written only when present.
 */
#include "model/Chapter.h"
#include "model/Json.h"
#include "model/ZoomMarker.h"

#include "FixedId.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;

namespace {

using rendivo::test::kId;

// The name labels the generated test, and decodes says whether reading must succeed.
struct MarkerCase {
    std::string_view name;
    QString json;  // "%1" stands for a valid id
    bool decodes;
};

// arg puts kId in place of %1; cases with a literal id have no %1, and the text is parsed
// unchanged.
QJsonValue parseCase(const QString& text) { return json::parse(text.arg(kId).toUtf8()); }

// A lower-case id still reads. A missing title, a null time or a non-UUID id each fail.
const MarkerCase kChapterCases[] = {
    {"complete", R"({"id":"%1","time":1.5,"title":"Intro","other":1})", true},
    {"lowerCaseId", R"({"id":"3f2504e0-4f89-41d3-9a0c-0305e82c3301","time":1.5,"title":"Intro"})", true},
    {"missingTitle", R"({"id":"%1","time":1.5})", false},
    {"nullTime", R"({"id":"%1","time":null,"title":"Intro"})", false},
    {"badId", R"({"id":"chapter-1","time":1.5,"title":"Intro"})", false},
};

class ChapterJson : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(ChapterJson, EveryKeyRequired) {
    const MarkerCase& c = GetParam();
    const QJsonValue v = parseCase(c.json);
    if (!c.decodes) {
        EXPECT_THROW(Chapter::fromJson(v), DecodingError);
        return;
    }
    const Chapter chapter = Chapter::fromJson(v);
    // The lower-case case must equal the same chapter, since both ids read to the same UUID.
    EXPECT_EQ(chapter, (Chapter{QUuid::fromString(QString(kId)), 1.5, "Intro"}));
    // Whatever case the id came in, it is written back in kId's form.
    EXPECT_EQ(chapter.toJson().toObject().value("id").toString(), kId);
    EXPECT_EQ(Chapter::fromJson(chapter.toJson()), chapter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChapterJson, ::testing::ValuesIn(kChapterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A wrongly typed optional value fails the marker rather than being skipped. A centre missing y,
// or no centre at all, fails too.
const MarkerCase kZoomCases[] = {
    {"withoutOptionals", R"({"id":"%1","time":2,"center":{"x":0.25,"y":0.75}})", true},
    {"nullScaleStaysWithoutScale", R"({"id":"%1","time":2,"center":{"x":0.25,"y":0.75},"scale":null})", true},
    {"stringScaleDrops", R"({"id":"%1","time":2,"center":{"x":0.25,"y":0.75},"scale":"2"})", false},
    {"stringHoldDrops", R"({"id":"%1","time":2,"center":{"x":0.25,"y":0.75},"holdDuration":"1"})", false},
    {"centerMissingY", R"({"id":"%1","time":2,"center":{"x":0.25}})", false},
    {"missingCenter", R"({"id":"%1","time":2})", false},
};

class ZoomMarkerJson : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(ZoomMarkerJson, StrictKeys) {
    const MarkerCase& c = GetParam();
    const QJsonValue v = parseCase(c.json);
    if (!c.decodes) {
        EXPECT_THROW(ZoomMarker::fromJson(v), DecodingError);
        return;
    }
    const ZoomMarker marker = ZoomMarker::fromJson(v);
    EXPECT_EQ(marker.time, 2);
    EXPECT_EQ(marker.center, (NormalizedPoint{0.25, 0.75}));
    EXPECT_FALSE(marker.scale);
    EXPECT_FALSE(marker.holdDuration);
    // Without scale or hold duration only the three required keys are written.
    EXPECT_EQ(marker.toJson().toObject().keys(), (QStringList{"center", "id", "time"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomMarkerJson, ::testing::ValuesIn(kZoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With both optionals set, both are written and the marker reads back equal.
TEST(ZoomMarkerJsonRoundTrip, OptionalsWrittenWhenPresent) {
    const ZoomMarker marker{QUuid::createUuid(), 3.5, {0.1, 0.2}, 2.0, 1.25};
    const QJsonObject o = marker.toJson().toObject();
    EXPECT_EQ(o.value("scale").toDouble(), 2.0);
    EXPECT_EQ(o.value("holdDuration").toDouble(), 1.25);
    EXPECT_EQ(ZoomMarker::fromJson(o), marker);
}

}  // namespace
