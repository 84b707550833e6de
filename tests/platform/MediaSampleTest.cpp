/*
 * Tests MediaTime's exact comparison across timescales and the rounding of its conversions, then
 * the allocation of VideoFrame and AudioBlock. The parameterized suite calls compare in both
 * argument orders, so each case also checks that swapping the arguments flips the sign. The other
 * tests check plane layout, pixel sharing between copies, and the sizes that allocation refuses.
 */
#include "platform/MediaSample.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace rendivo;

namespace {

// expected is compare(a, b) and must be -1, 0 or 1, since the test negates it for the swapped
// call.
struct CompareCase {
    std::string_view name;
    MediaTime a;
    MediaTime b;
    int expected;
};

class MediaTimeCompare : public ::testing::TestWithParam<CompareCase> {};

// Times of different timescales compare exactly, without rounding through
// floating point.
TEST_P(MediaTimeCompare, IsExactAcrossTimescales) {
    const auto& c = GetParam();
    EXPECT_EQ(MediaTime::compare(c.a, c.b), c.expected);
    EXPECT_EQ(MediaTime::compare(c.b, c.a), -c.expected);
}

// One tick of 600 is 1,666,666.67 ns, so it is below 1,666,667 ns and above 1,666,666 ns. For
// hugeValues, cross-multiplying gives 1,892,160,000,000 × 1e9, about 1.9e21, which is past the
// int64 limit of about 9.2e18.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaTimeCompare,
    ::testing::Values(CompareCase{"twoSecondsBothWays", {1200, 600}, MediaTime::fromNanoseconds(2'000'000'000), 0},
                      CompareCase{"oneTickOf600", {1, 600}, MediaTime::fromNanoseconds(1'666'667), -1},
                      CompareCase{"oneTickOf600Below", {1, 600}, MediaTime::fromNanoseconds(1'666'666), 1},
                      CompareCase{"negative", {-600, 600}, MediaTime::fromNanoseconds(-999'999'999), -1},
                      // Products beyond 64 bits: a century in nanoseconds against 600ths.
                      CompareCase{"hugeValues", {1'892'160'000'000LL, 600},
                                  MediaTime::fromNanoseconds(3'153'600'000'000'000'000LL), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// nanoseconds() floors toward minus infinity, so -1/600 s gives -1,666,667. convertedTo(600) of
// 2,500,000 ns is 1.5 ticks, which becomes 2.
TEST(MediaTime, ConvertsWithStatedRounding) {
    EXPECT_EQ(MediaTime::fromSeconds(1.25).nanoseconds(), 1'250'000'000);
    EXPECT_EQ(MediaTime::fromSeconds(2.0, 600), (MediaTime{1200, 600}));
    EXPECT_EQ((MediaTime{1, 600}).nanoseconds(), 1'666'666);     // floor
    EXPECT_EQ((MediaTime{-1, 600}).nanoseconds(), -1'666'667);   // floor, below zero too
    EXPECT_EQ(MediaTime::fromNanoseconds(2'500'000).convertedTo(600).value, 2);  // 1.5 ticks rounds away
    EXPECT_THROW(MediaTime::fromSeconds(std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_THROW(MediaTime::fromSeconds(1.0, 0), std::invalid_argument);
}

TEST(MediaSamples, AllocationGivesValidPlanesAndRefusesBadSizes) {
    // The odd 641 × 361 size checks padding. 641 columns need 321 interleaved chroma pairs of two
    // bytes each, 642 bytes, hence the chroma stride bound. The last argument becomes
    // presentationTimeNs.
    const VideoFrame nv12 = VideoFrame::allocate(PixelFormat::NV12, 641, 361, 5);
    EXPECT_TRUE(nv12.isValid());
    EXPECT_EQ(nv12.planeCount(), 2);
    EXPECT_EQ(nv12.planes[0].stride % 64, 0);
    EXPECT_GE(nv12.planes[1].stride, 642);
    EXPECT_EQ(nv12.planes[1].data[0], 128);  // neutral chroma: a black picture, not a green one
    EXPECT_EQ(nv12.presentationTimeNs, 5);

    VideoFrame shared = nv12;  // copies share the pixels
    EXPECT_EQ(shared.planes[0].data, nv12.planes[0].data);

    // Both a zero width and a 20000 width are refused.
    EXPECT_THROW(VideoFrame::allocate(PixelFormat::BGRA, 0, 10), std::invalid_argument);
    EXPECT_THROW(VideoFrame::allocate(PixelFormat::BGRA, 20000, 10), std::invalid_argument);
    EXPECT_FALSE(VideoFrame{}.isValid());

    const AudioBlock block = AudioBlock::allocate(SampleFormat::Int16, 48000, 2, 480);
    EXPECT_TRUE(block.isValid());
    // 480 frames × 2 channels × 2 bytes per Int16 sample is 1920 bytes, and 480 / 48000 s is 10
    // ms.
    EXPECT_EQ(block.byteCount(), 480u * 2 * 2);
    EXPECT_EQ(block.durationNs(), 10'000'000);
    EXPECT_THROW(AudioBlock::allocate(SampleFormat::Float32, 0, 2, 10), std::invalid_argument);
    EXPECT_FALSE(AudioBlock{}.hasFormat());
}

}  // namespace
