/*
 * Tests Composition's track bookkeeping: ids, inserting file ranges and empty ranges, removing a
 * time range across all tracks, and refusing invalid ranges. Each track holds pieces that map
 * composition time to a file and a time in it. s converts seconds into MediaTime in
 * Composition::kTimescale, tenSeconds gives a probed 0–10 s track in a 90 kHz stream, and
 * fileTimeAt looks a time up, returning the file time in seconds (and optionally the file) or
 * nullopt where no piece covers it.
 */
#include "render/Composition.h"

#include "model/Error.h"

#include <gtest/gtest.h>

namespace rendivo {
namespace {

MediaTime s(double seconds) { return MediaTime::fromSeconds(seconds, Composition::kTimescale); }

// A probed track of 0–10 s in a 90 kHz stream.
ProbedTrack tenSeconds() {
    ProbedTrack track;
    track.streamIndex = 0;
    track.start = MediaTime{0, 90000};
    // 900000 / 90000 = 10 s.
    track.duration = MediaTime{900000, 90000};
    return track;
}

// nullopt before a track's start, in a gap or at its exclusive end; the file is written only when
// a location is found.
std::optional<double> fileTimeAt(const Composition& composition, std::int32_t track, double seconds,
                                 QString* file = nullptr) {
    const auto location = composition.lookup(track, s(seconds));
    if (!location)
        return std::nullopt;
    if (file)
        *file = location->file;
    return location->fileTime.seconds();
}

TEST(Composition, TracksTakeTheirPreferredIdWhenFree) {
    Composition composition;
    EXPECT_EQ(composition.addTrack(Composition::MediaKind::video, 1), 1);
    EXPECT_EQ(composition.addTrack(Composition::MediaKind::video, 2), 2);
    // Id 1 is taken by the video track, so this one gets 3, and the next gets 4.
    EXPECT_EQ(composition.addTrack(Composition::MediaKind::audio, 1), 3);
    EXPECT_EQ(composition.addTrack(Composition::MediaKind::audio, 0), 4);
    EXPECT_TRUE(composition.removeTrack(2));
    // A second removal of the same id reports false.
    EXPECT_FALSE(composition.removeTrack(2));
    EXPECT_EQ(composition.addTrack(Composition::MediaKind::video, 2), 2);
}

TEST(Composition, InsertingMovesLaterMaterialAndGapsReadEmpty) {
    Composition composition;
    const auto id = composition.addTrack(Composition::MediaKind::video, 1);
    // Arguments: track, file, probe, file start, file end, composition position; a.mov 1–3 s lands
    // at 1–3 s.
    composition.insertSourceRange(id, "a.mov", tenSeconds(), s(1), s(3), s(1));
    // b.mov 5–6 s lands at 4–5 s, so the track spans 1–5 s with a gap at 3–4 s.
    composition.insertSourceRange(id, "b.mov", tenSeconds(), s(5), s(6), s(4));
    EXPECT_EQ(composition.timeRange(id), (Composition::Range{s(1), s(5)}));
    EXPECT_EQ(fileTimeAt(composition, id, 0.5), std::nullopt);  // before the first piece
    EXPECT_EQ(fileTimeAt(composition, id, 3.5), std::nullopt);  // the gap 3–4
    EXPECT_EQ(fileTimeAt(composition, id, 5), std::nullopt);    // the end is exclusive

    // An empty second inside a.mov splits it and moves the rest later.
    composition.insertEmptyRange(id, s(2), s(1));
    QString file;
    EXPECT_EQ(fileTimeAt(composition, id, 1.5, &file), 1.5);
    EXPECT_EQ(file, "a.mov");
    EXPECT_EQ(fileTimeAt(composition, id, 2.5), std::nullopt);
    // 3.5 s lies in a.mov's moved half: file 2.5 s.
    EXPECT_EQ(fileTimeAt(composition, id, 3.5, &file), 2.5);
    EXPECT_EQ(fileTimeAt(composition, id, 5.5, &file), 5.5);
    EXPECT_EQ(file, "b.mov");
    EXPECT_EQ(composition.duration(), s(6));
}

TEST(Composition, RemovingARangeCutsEveryTrackAndMovesLaterMaterialEarlier) {
    Composition composition;
    const auto screen = composition.addTrack(Composition::MediaKind::video, 1);
    const auto audio = composition.addTrack(Composition::MediaKind::audio, 3);
    composition.insertSourceRange(screen, "screen.mov", tenSeconds(), s(0), s(4), s(0));
    composition.insertSourceRange(screen, "screen-02.mov", tenSeconds(), s(4), s(10), s(4));
    composition.insertSourceRange(audio, "mic.mov", tenSeconds(), s(0), s(8), s(0));

    // Removes 3–5 s: screen.mov keeps 0–3 s, screen-02.mov loses its file 4–5 s and starts at 3 s
    // with file 5 s.
    composition.removeTimeRange(s(3), s(2));  // across the join of the two segments
    // 10 − 2 = 8 s.
    EXPECT_EQ(composition.duration(), s(8));
    EXPECT_EQ(composition.timeRange(audio), (Composition::Range{s(0), s(6)}));
    QString file;
    EXPECT_EQ(fileTimeAt(composition, screen, 2.9, &file), 2.9);
    EXPECT_EQ(file, "screen.mov");
    EXPECT_EQ(fileTimeAt(composition, screen, 3, &file), 5);
    EXPECT_EQ(file, "screen-02.mov");
    // Audio 0–8 s becomes 0–6 s; at 5.5 s it reads file 5.5 + 2 = 7.5 s.
    EXPECT_EQ(fileTimeAt(composition, audio, 5.5), 7.5);
    ASSERT_EQ(composition.track(screen)->pieces.size(), 2u);

    // A range past the end removes nothing; one over everything empties the tracks.
    composition.removeTimeRange(s(20), s(5));
    EXPECT_EQ(composition.duration(), s(8));
    // The whole span removed: every track is empty and timeRange yields nothing.
    composition.removeTimeRange(s(0), s(100));
    EXPECT_EQ(composition.duration(), s(0));
    EXPECT_FALSE(composition.timeRange(screen));
}

TEST(Composition, RangesOutsideTheProbedTrackAreRefusedWithoutChange) {
    Composition composition;
    const auto id = composition.addTrack(Composition::MediaKind::video, 1);
    struct Case {
        const char* name;
        double start;
        double end;
        double at;
    };
    const Case cases[] = {
        {"before the track", -1, 2, 0},
        {"after the track", 9, 11, 9},
        {"empty", 4, 4, 4},
        {"reversed", 5, 4, 4},
        {"negative position", 1, 2, -1},
    };
    for (const Case& c : cases)
        EXPECT_THROW(composition.insertSourceRange(id, "a.mov", tenSeconds(), s(c.start), s(c.end), s(c.at)), Error)
            << c.name;
    EXPECT_THROW(composition.insertSourceRange(9, "a.mov", tenSeconds(), s(0), s(1), s(0)), Error) << "no track 9";
    EXPECT_TRUE(composition.track(id)->pieces.empty());
    // A probed range that is not on the 1/600 s grid still takes its own rounded ends.
    ProbedTrack audio;
    audio.start = MediaTime{18144, 48000};     // 0.378 s
    audio.duration = MediaTime{241024, 48000};
    composition.insertSourceRange(id, "mic.mov", audio, audio.start, audio.end(), audio.start);
    // 18144 / 48000 = 0.378 s, × 600 = 226.8, rounded to 227/600.
    EXPECT_EQ(composition.timeRange(id)->start, MediaTime(MediaTime{227, 600}));
}

}  // namespace
}  // namespace rendivo
