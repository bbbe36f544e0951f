#include <gtest/gtest.h>

#include "tests/unit/fixture.h"

using fixture::HelperFixture;

TEST(Loop, SpaceForcesOnePassThenQEnds)
{
    HelperFixture f(fixture::axesLog(0), "frobnicate\n");
    f.keys().press(" q");
    EXPECT_TRUE(f.cycle());
    EXPECT_EQ(f.takeOutput(), "");
    EXPECT_TRUE(f.cycle());
    EXPECT_EQ(f.takeOutput(), "Main Parse Error.\n");
    EXPECT_FALSE(f.cycle());
    EXPECT_EQ(f.exitStatus(), 2);
    EXPECT_EQ(f.output(), "");
}
