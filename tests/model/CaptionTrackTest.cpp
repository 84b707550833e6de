/*
 * Checks that CaptionTrack::fromJson reads an empty object as defaults and refuses a non-object
 * value with DecodingError. Wrongly typed top-level keys fall back to the same defaults, while
 * malformed segment and word elements are dropped one by one. A track round-trips unchanged
 * through json::encodeDocument and json::decodeDocument.
 */
#include "model/CaptionTrack.h"

#include "model/Json.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;

namespace {

TEST(CaptionTrackJson, EmptyObjectReadsDefaults) {
    const CaptionTrack track = CaptionTrack::fromJson(QJsonObject{});
    EXPECT_EQ(track.localeIdentifier, "en-US");
    EXPECT_EQ(track.engine, "unknown");
    EXPECT_EQ(track.generatedAt, QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_TRUE(track.segments.empty());
    EXPECT_TRUE(track.words.empty());
}

TEST(CaptionTrackJson, NonObjectFails) {
    EXPECT_THROW(CaptionTrack::fromJson(QJsonValue("captions")), DecodingError);
}

// The second segment fails on its id and the third lacks text, so one segment of three survives.
// The second word lacks end and 7 is not an object, so one word of three survives. The wrongly
// typed top-level keys fall back rather than failing the whole track.
TEST(CaptionTrackJson, BadKeysFallBackAndBadElementsAreDropped) {
    const QJsonValue v = json::parse(R"({
        "localeIdentifier": 3, "engine": null, "generatedAt": "soon",
        "segments": [
            {"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","start":0,"end":1,"text":"a"},
            {"id":"not-a-uuid","start":0,"end":1,"text":"b"},
            {"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3302","start":1,"end":2}
        ],
        "words": [{"text":"a","start":0,"end":1}, {"text":"b","start":1}, 7]
    })");
    const CaptionTrack track = CaptionTrack::fromJson(v);
    EXPECT_EQ(track.localeIdentifier, "en-US");
    EXPECT_EQ(track.engine, "unknown");
    EXPECT_EQ(track.generatedAt, CaptionTrack::distantPast());
    ASSERT_EQ(track.segments.size(), 1u);
    EXPECT_EQ(track.segments[0].text, "a");
    ASSERT_EQ(track.words.size(), 1u);
    EXPECT_EQ(track.words[0].text, "a");
}

TEST(CaptionTrackJson, RoundTripsThroughTheSharedCoder) {
    CaptionTrack track;
    track.localeIdentifier = "de-DE";
    // The .125 fraction makes the round trip check that generatedAt keeps its milliseconds.
    track.generatedAt = QDateTime::fromString("2026-03-05T10:00:00.125Z", Qt::ISODateWithMs);
    track.engine = "pocketsphinx";
    track.words = {{"Hallo", 0.1, 0.4}, {"Welt.", 0.5, 0.9}};
    track.segments = TimedWord::captionSegments(track.words);
    const CaptionTrack back = json::decodeDocument<CaptionTrack>(json::encodeDocument(track));
    EXPECT_EQ(back, track);
    // A track of the distant past survives a round trip too.
    const CaptionTrack old;
    EXPECT_EQ(json::decodeDocument<CaptionTrack>(json::encodeDocument(old)), old);
}

}  // namespace
