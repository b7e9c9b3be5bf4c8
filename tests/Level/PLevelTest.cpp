/*
 * Checks how CPLevel::BuildSplines assigns a level's splines by name to the path, current path,
 * c_path and right references.
 */
#include "Level/PLevel.h"

#include <gtest/gtest.h>

#include "Support/LevelFixtures.h"

TEST(PLevel, FilesSplinesByName) {
    const CPLevelFileData file = levelfixtures::Records(R"(
spline path 0
point 0 0 0
point 100 0 0
spline c_path 0
point 0 0 0
point 0 100 0
spline scenery 0
point 0 0 0
point 10 10 0
spline right 0
point 0 0 0
point -100 0 0
spline path2,5 0
point 0 0 0
point 200 0 0
)");
    CPLevel level;
    // Constructing a level makes it the one GetInstance returns.
    EXPECT_EQ(CPLevel::GetInstance(), &level);
    EXPECT_FALSE(level.GetPathSpline());
    level.BuildSplines(file);
    // The last spline named "path" or beginning with it is the path, and the current path.
    ASSERT_TRUE(level.GetPathSpline());
    // Both "path" and "path2,5" match; the later one wins, and "scenery" is never taken.
    EXPECT_EQ(level.GetPathSpline()->GetSplineName(), "path2,5");
    EXPECT_EQ(level.GetCurrentPathSpline(), level.GetPathSpline());
    // The 400 is twice the 200 between its two points, consistent with the closed ring checked
    // below.
    EXPECT_NEAR(level.GetPathSpline()->GetTotalLength(), 400.0f, 0.01f);
    ASSERT_TRUE(level.GetCPathSpline());
    EXPECT_EQ(level.GetCPathSpline()->GetSplineName(), "c_path");
    ASSERT_TRUE(level.GetRightSpline());
    EXPECT_EQ(level.GetRightSpline()->GetSplineName(), "right");
    EXPECT_TRUE(level.GetPathSpline()->HasRing());
}

TEST(PLevel, NoSplinesLeaveTheReferencesEmpty) {
    CPLevel level;
    // "other" matches none of the names, so all four references stay empty.
    level.BuildSplines(levelfixtures::Records("spline other 0\n"));
    EXPECT_FALSE(level.GetPathSpline());
    EXPECT_FALSE(level.GetCurrentPathSpline());
    EXPECT_FALSE(level.GetCPathSpline());
    EXPECT_FALSE(level.GetRightSpline());
}
