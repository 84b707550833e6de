/*
 * Checks that pointer equality is exact: a pointer equals its copy, but a shift of 1e-12 in x
 * alone makes the two compare unequal, so no tolerance applies.
 */
#include "whiteboard/WhiteboardPointer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rendivo {
namespace {

TEST(WhiteboardPointerTest, EqualityIsExact) {
    const WhiteboardPointer pointer{QPointF(1, 2), {QPointF(0, 0), QPointF(1, 2)}, PointerStyle::laser};
    EXPECT_EQ(pointer, pointer);
    WhiteboardPointer moved = pointer;
    moved.point.rx() += 1e-12;
    EXPECT_NE(pointer, moved);
}

}  // namespace
}  // namespace rendivo
