#include "platform/MovieFragmentRule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace rendivo;

namespace {

constexpr MediaTime kTwoSeconds{1200, MediaTime::kMovieTimescale};
constexpr MediaTime kShortInterval{240, MediaTime::kMovieTimescale};  // 0.4 s
constexpr AVRational kSoundTimeBase{1, 48000};

enum class Track { FrameRate, Sparse, Sound };

// A screen at 30 frames a second, or a board that sends a frame at least
// every two seconds.
MovieFragmentRule ruleFor(Track track, MediaTime interval) {
    MovieWriter::VideoTrack video{1280, 720, 30, VideoCodec::HEVC, 2'000'000, 60};
    switch (track) {
    case Track::FrameRate:
        return MovieFragmentRule(interval, video);
    case Track::Sparse:
        video.longestFrameGapSeconds = 2;
        return MovieFragmentRule(interval, video);
    case Track::Sound:
        break;
    }
    return MovieFragmentRule(interval);
}

auto nameOf = [](const auto& info) { return std::string(info.param.name); };

struct LengthCase {
    std::string_view name;
    Track track;
    MediaTime interval;
    AVRational timeBase;
    std::int64_t earlyCut;  // in ticks of timeBase
    std::int64_t muxerFragmentUs;
};

class MovieFragmentRuleLengths : public ::testing::TestWithParam<LengthCase> {};

// The first fragment reaches half a second, or the interval when shorter;
// later fragments of steady samples are cut at half the interval, those of
// a sparse track at the first cut's length.
TEST_P(MovieFragmentRuleLengths, CutsTheFirstFragmentEarlyAndTheOthersByLength) {
    const LengthCase& c = GetParam();
    const MovieFragmentRule rule = ruleFor(c.track, c.interval);
    EXPECT_EQ(rule.earlyCut(c.timeBase), c.earlyCut);
    EXPECT_EQ(rule.muxerFragmentUs(), c.muxerFragmentUs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovieFragmentRuleLengths,
    ::testing::Values(
        LengthCase{"frameRate", Track::FrameRate, kTwoSeconds, MovieFragmentRule::kVideoTimeBase, 45000, 1'000'000},
        LengthCase{"sound", Track::Sound, kTwoSeconds, kSoundTimeBase, 24000, 1'000'000},
        LengthCase{"sparse", Track::Sparse, kTwoSeconds, MovieFragmentRule::kVideoTimeBase, 45000, 500'000},
        LengthCase{"frameRateShortInterval", Track::FrameRate, kShortInterval, MovieFragmentRule::kVideoTimeBase,
                   36000, 200'000},
        LengthCase{"sparseShortInterval", Track::Sparse, kShortInterval, MovieFragmentRule::kVideoTimeBase, 36000,
                   400'000},
        LengthCase{"thirdOfASecond", Track::FrameRate, MediaTime{200, MediaTime::kMovieTimescale},
                   MovieFragmentRule::kVideoTimeBase, 30000, 166'666}),
    nameOf);

struct FirstCutCase {
    std::string_view name;
    Track track;
    MediaTime interval;
    // The track's samples: `count` of them, `step` apart from `first`, in
    // ticks of the track's time base (video ticks, or 1/48000 for sound).
    std::int64_t first;
    std::int64_t step;
    int count;
    // At the frame rate: the first frame past the cut, before which the
    // first fragment ends. Sound and sparse: the packet that ends it.
    std::optional<int> deciding;
};

class MovieFragmentRuleFirstCut : public ::testing::TestWithParam<FirstCutCase> {};

// The first fragment holds more than half a second, never the first whole
// interval, measured from the track's first sample (not from 0); a sparse
// track's holds its first frame alone.
TEST_P(MovieFragmentRuleFirstCut, EndsTheFirstFragmentJustPastTheEarlyCut) {
    const FirstCutCase& c = GetParam();
    const MovieFragmentRule rule = ruleFor(c.track, c.interval);
    std::optional<int> deciding;
    for (int i = 0; i < c.count && !deciding; ++i) {
        const std::int64_t pts = c.first + i * c.step;
        const bool decides = c.track == Track::FrameRate
            ? rule.isPastFirstCut(c.first, pts)
            : rule.endsFirstFragment(c.first, pts,
                                     c.track == Track::Sound ? kSoundTimeBase : MovieFragmentRule::kVideoTimeBase);
        if (decides)
            deciding = i;
    }
    EXPECT_EQ(deciding, c.deciding);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovieFragmentRuleFirstCut,
    ::testing::Values(
        // The frame exactly half a second in is still inside.
        FirstCutCase{"thirtyFramesASecond", Track::FrameRate, kTwoSeconds, 0, 3000, 30, 16},
        FirstCutCase{"twentyFiveFromOneAndAQuarterSeconds", Track::FrameRate, kTwoSeconds, 112500, 3600, 30, 13},
        FirstCutCase{"shortInterval", Track::FrameRate, kShortInterval, 0, 1500, 60, 25},
        FirstCutCase{"takeShorterThanTheCut", Track::FrameRate, kTwoSeconds, 0, 3000, 16, std::nullopt},
        // 1024-sample packets: the first past 24000 samples.
        FirstCutCase{"sound", Track::Sound, kTwoSeconds, 19200, 1024, 40, 24},
        FirstCutCase{"sparse", Track::Sparse, kTwoSeconds, 45000, 90000, 5, 0}),
    nameOf);

struct KeyFrameCase {
    std::string_view name;
    Track track;
    double longestFrameGapSeconds;  // at the frame rate: the owner's own gap
    std::vector<std::int64_t> frames;  // video ticks
    std::vector<int> keyFrames;
};

std::vector<std::int64_t> everyThirtiethOfASecond(int count) {
    std::vector<std::int64_t> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(i * 3000);
    return frames;
}

class MovieFragmentRuleKeyFrames : public ::testing::TestWithParam<KeyFrameCase> {};

// At the frame rate a key frame comes when the fragment would outgrow the
// two-second interval if the next frame came as late as it may; a sparse
// track's first frame at or past the interval is one.
TEST_P(MovieFragmentRuleKeyFrames, OpensAFragmentAtLeastEveryInterval) {
    const KeyFrameCase& c = GetParam();
    MovieWriter::VideoTrack video{1280, 720, 30, VideoCodec::H264, 2'000'000, 60};
    video.longestFrameGapSeconds = c.longestFrameGapSeconds;
    const MovieFragmentRule rule(kTwoSeconds, video);
    ASSERT_EQ(rule.isSparse(), c.track == Track::Sparse);
    std::vector<int> keyFrames;
    std::optional<std::int64_t> lastKey;
    for (int i = 0; i < static_cast<int>(c.frames.size()); ++i) {
        if (rule.isKeyFrame(lastKey, c.frames[i])) {
            keyFrames.push_back(i);
            lastKey = c.frames[i];
        }
    }
    EXPECT_EQ(keyFrames, c.keyFrames);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovieFragmentRuleKeyFrames,
    ::testing::Values(
        KeyFrameCase{"frameRate", Track::FrameRate, 0, everyThirtiethOfASecond(130), {0, 60, 120}},
        // The owner may let a frame's time pass between two frames.
        KeyFrameCase{"frameRateWithTheOwnersGap", Track::FrameRate, 1.0 / 30, everyThirtiethOfASecond(130),
                     {0, 59, 118}},
        KeyFrameCase{"sparse", Track::Sparse, 2, {0, 135000, 180000, 351000, 360000, 630000}, {0, 2, 4, 5}}),
    nameOf);

struct LeftOutCase {
    std::string_view name;
    std::int64_t mediaTicks;  // from the first frame to the one past the cut
    double wallSeconds;
    int queued;
    bool firstFrameTaken;  // the encoder has the track's first frame
    int leftOut;
};

class MovieFragmentRuleBehindTheClock : public ::testing::TestWithParam<LeftOutCase> {};

// An encoder whose frames come in at least half real time is on time and
// keeps them all; one behind leaves out what is queued, but never the
// track's first frame.
TEST_P(MovieFragmentRuleBehindTheClock, LeavesOutWhatIsQueuedWhenBehind) {
    const LeftOutCase& c = GetParam();
    EXPECT_EQ(MovieFragmentRule::framesLeftOutAtFirstCut(c.mediaTicks, c.wallSeconds, c.queued, c.firstFrameTaken),
              c.leftOut);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieFragmentRuleBehindTheClock,
                         ::testing::Values(LeftOutCase{"onTime", 54000, 0.2, 14, true, 0},
                                           LeftOutCase{"justWithinHalfRealTime", 54000, 0.299, 14, true, 0},
                                           LeftOutCase{"atHalfRealTime", 54000, 0.3, 14, true, 14},
                                           LeftOutCase{"firstFrameNotTaken", 54000, 1.2, 16, false, 15},
                                           LeftOutCase{"onlyTheFirstQueued", 54000, 1.2, 1, false, 0},
                                           LeftOutCase{"nothingQueued", 54000, 1.2, 0, false, 0}),
                         nameOf);

}  // namespace
