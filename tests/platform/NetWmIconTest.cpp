// Choosing a window's icon from its _NET_WM_ICON values: the size nearest
// the row's, and nothing (without reading past the end or allocating what
// the list claims) when the list is malformed.

#include "platform/NetWmIcon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

using namespace rendivo;

namespace {

// One picture of `width` × `height` pixels, every pixel `argb`.
std::vector<uint32_t> picture(uint32_t width, uint32_t height, uint32_t argb) {
    // _NET_WM_ICON lays out each picture as its width, its height, then width × height ARGB values
    // in rows. The size_t cast keeps the product from overflowing 32 bits.
    std::vector<uint32_t> values{width, height};
    values.insert(values.end(), size_t(width) * height, argb);
    return values;
}

// Concatenates pictures into one property value, as several sizes arrive in a single list.
std::vector<uint32_t> joined(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> values;
    for (const auto& part : parts)
        values.insert(values.end(), part.begin(), part.end());
    return values;
}

// Three square sizes, each a single colour, for the nearest-size cases.
const std::vector<uint32_t> kThreeSizes =
    joined({picture(16, 16, 0xff0000ff), picture(32, 32, 0xff00ff00), picture(64, 64, 0xffff0000)});

struct Case {
    std::string_view name;
    std::vector<uint32_t> values;
    int side;
    // A default QSize is invalid, which marks the cases where nearest must return a null image.
    QSize expected;  // invalid: no icon
};

// At side 48, both 32 and 64 are 16 away, and the larger wins. For 40×10 (larger side 40) against
// 12×24 (larger side 24), side 20 is nearer 24. A zero width or a {0, 0} header ends reading, even
// before a valid picture. A header claiming 64×64 with three values is dropped while the complete
// 16×16 before it is kept.
const Case kCases[] = {
    {"SmallRowTakesSixteen", kThreeSizes, 18, QSize(16, 16)},
    {"NearThirtyTwo", kThreeSizes, 30, QSize(32, 32)},
    {"TieTakesTheLarger", kThreeSizes, 48, QSize(64, 64)},
    {"LargerThanAllTakesTheLargest", kThreeSizes, 512, QSize(64, 64)},
    {"NonSquareByItsLargerSide", joined({picture(40, 10, 1), picture(12, 24, 2)}), 20, QSize(12, 24)},
    {"Empty", {}, 18, QSize()},
    {"OnlyAWidth", {16}, 18, QSize()},
    {"ZeroWidth", joined({picture(0, 16, 1), picture(16, 16, 1)}), 18, QSize()},
    {"HugeClaimWithFewPixels", {0xffffffffu, 0xffffffffu, 1, 2, 3}, 18, QSize()},
    {"SideBeyondTheBound", joined({picture(2000, 1, 1)}), 18, QSize()},
    {"CutShortKeepsTheCompleteOnes",
     joined({picture(16, 16, 1), std::vector<uint32_t>{64, 64, 5, 5, 5}}), 64, QSize(16, 16)},
    {"MalformedAfterAGoodOneStopsThere", joined({picture(16, 16, 1), {0, 0}, picture(32, 32, 1)}), 32, QSize(16, 16)},
};

class NetWmIconCases : public testing::TestWithParam<Case> {};

TEST_P(NetWmIconCases, ChoosesTheNearestCompletePicture) {
    const Case& c = GetParam();
    // nearest takes a raw pointer and a value count, so it has to bound every read by the count
    // itself.
    const QImage icon = NetWmIcon::nearest(c.values.data(), c.values.size(), c.side);
    if (!c.expected.isValid()) {
        EXPECT_TRUE(icon.isNull());
        return;
    }
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, NetWmIconCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(NetWmIcon, PixelsAreUnpremultipliedArgbInRows) {
    // Values run in rows: top left, top right, bottom left, bottom right. 0x80ff0000 is expected
    // as QColor(255, 0, 0, 128), so colours come back unpremultiplied.
    std::vector<uint32_t> values{2, 2, 0x80ff0000, 0xff00ff00, 0x000000ff, 0xffffffff};
    const QImage icon = NetWmIcon::nearest(values.data(), values.size(), 2);
    ASSERT_EQ(icon.size(), QSize(2, 2));
    EXPECT_EQ(icon.pixelColor(0, 0), QColor(255, 0, 0, 128));
    EXPECT_EQ(icon.pixelColor(1, 0), QColor(0, 255, 0));
    // Only the alpha of the transparent pixel is checked, not its colour.
    EXPECT_EQ(icon.pixelColor(0, 1).alpha(), 0);
    EXPECT_EQ(icon.pixelColor(1, 1), QColor(255, 255, 255));
}

}  // namespace
