// The bounding box every picture and measure of a linkage takes its size from.
#include "model/bounding_box.h"

#include <gtest/gtest.h>

#include <limits>

TEST(BoundingBox, HoldsTheFinitePointsAddedAndIsZeroWithoutAny)
{
    BoundingBox box;
    EXPECT_FALSE(box.any);
    EXPECT_EQ(box.span(), 0);
    EXPECT_EQ(box.diagonal(), 0);
    // Points that are not finite leave an empty box empty: a picture of nothing stands at the origin.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    box.add(nan, 1);
    box.add(1, inf);
    EXPECT_FALSE(box.any);
    EXPECT_EQ(box.minX, 0);

    box.add(2, -1);
    box.add(nan, nan);
    box.add(-1, 3);
    box.add(-inf, 0);
    EXPECT_TRUE(box.any);
    EXPECT_EQ(box.minX, -1);
    EXPECT_EQ(box.maxX, 2);
    EXPECT_EQ(box.minY, -1);
    EXPECT_EQ(box.maxY, 3);
    EXPECT_EQ(box.span(), 4);
    EXPECT_EQ(box.diagonal(), 5);
}
