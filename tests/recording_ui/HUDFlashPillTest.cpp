// The flash pill's coming and going (offscreen): it slides and fades in,
// keeps its place when the text changes, and is hidden only once it has
// left. The checks wait for end states, never for a time.

#include "recording_ui/HUDFlashPill.h"

#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace rendivo;

namespace {

bool waitFor(const std::function<bool()>& condition) {
    return test::processEventsUntil(condition, std::chrono::seconds(10));
}

TEST(HUDFlashPill, ComesInLeavesAndHidesAtTheEnd) {
    QWidget window;
    window.resize(300, 80);
    auto* pill = new HUDFlashPill(&window);
    window.show();
    EXPECT_TRUE(pill->isHidden());

    pill->present(QStringLiteral("Chapter 1 added"));
    EXPECT_FALSE(pill->isHidden());
    EXPECT_EQ(pill->text(), QStringLiteral("Chapter 1 added"));
    EXPECT_LT(pill->presence(), 1.0);
    ASSERT_TRUE(waitFor([&] { return pill->presence() == 1.0; }));

    // Another text replaces the shown one in place.
    pill->present(QStringLiteral("Retake marked"));
    EXPECT_EQ(pill->presence(), 1.0);
    EXPECT_EQ(pill->text(), QStringLiteral("Retake marked"));

    pill->present(std::nullopt);
    EXPECT_FALSE(pill->isHidden()) << "the pill leaves before it hides";
    ASSERT_TRUE(waitFor([&] { return pill->isHidden(); }));
    EXPECT_EQ(pill->presence(), 0.0);

    // A message that comes back while the pill leaves turns it around.
    pill->present(QStringLiteral("Chapter 2 added"));
    ASSERT_TRUE(waitFor([&] { return pill->presence() == 1.0; }));
    pill->present(std::nullopt);
    pill->present(QStringLiteral("Chapter 3 added"));
    ASSERT_TRUE(waitFor([&] { return pill->presence() == 1.0; }));
    EXPECT_FALSE(pill->isHidden());
    EXPECT_EQ(pill->text(), QStringLiteral("Chapter 3 added"));
}

}  // namespace
