// Clouds read from the fixture cloud file and small variants.
#include "DynamicSky/PCloud.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SkyTestSupport.h"

namespace {

using PCloudTest = skytest::CloudFilesTest;

TEST_F(PCloudTest, PuffsAreScaledAndTheExtentsReachAroundThem) {
    CPCloud cloud;
    cloud.Load("cloud.txt", 2.0f, 0.0f);
    ASSERT_EQ(cloud.GetPuffs().size(), 2u);
    const CloudPuff& puff = cloud.GetPuffs()[0];
    EXPECT_EQ(puff.position, D3DXVECTOR3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(puff.direction, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(puff.width, 3.0f);
    EXPECT_FLOAT_EQ(puff.height, 4.0f);
    EXPECT_EQ(puff.value1, 1);
    EXPECT_EQ(puff.value2, 2);
    EXPECT_FLOAT_EQ(puff.value3, 0.5f);
    EXPECT_EQ(puff.owner, &cloud);
    // The first puff reaches r = 5 around (2, 0, 0): x from -3 to 7; on z it reaches 5 either way.
    EXPECT_FLOAT_EQ(cloud.GetRadius(), 7.0f);
    EXPECT_FLOAT_EQ(cloud.GetHalfHeight(), 2.5f);
    EXPECT_FLOAT_EQ(cloud.GetValueB(), 21.0f);
    EXPECT_FLOAT_EQ(cloud.GetValueA(), 22.0f);
    EXPECT_FLOAT_EQ(cloud.GetValues()[5], 6.0f);
    EXPECT_FLOAT_EQ(cloud.GetScale(), 2.0f);

    // A quarter turn about z takes the puff from x to y.
    CPCloud turned;
    turned.Load("cloud.txt", 1.0f, 1.5707964f);
    EXPECT_NEAR(turned.GetPuffs()[0].position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.GetPuffs()[0].position.y, 1.0f, 1e-6f);
}

TEST_F(PCloudTest, CloudsWithoutPuffsOrFileAndPuffsWithABadAnchor) {
    m_data.Put("Data/Clouds/empty.txt", "anchors 0\npuffs 0\nb 1\na 2\nv 3\nv 4\nv 5\nv 6\nv 7\nv 8\n");
    m_data.Put("Data/Clouds/bad.txt", "anchors 1\nanchor 0 0 0\npuffs 2\np 1 0 0\ni 0 0\nf 0\nanchor 1\ns 3 4\n"
                                      "p 0 2 0\ni 0 0\nf 0\nanchor -1\ns 1 1\n");
    CPCloud empty;
    empty.Load("empty.txt", 3.0f, 0.0f);
    EXPECT_TRUE(empty.GetPuffs().empty());
    EXPECT_EQ(empty.GetHalfHeight(), 0.0f);
    EXPECT_EQ(empty.GetRadius(), 0.0f);
    EXPECT_FLOAT_EQ(empty.GetValues()[5], 8.0f);

    CPCloud missing;
    missing.Load("missing.txt", 3.0f, 0.0f);
    EXPECT_TRUE(missing.GetPuffs().empty());
    EXPECT_FLOAT_EQ(missing.GetValueA(), 20.0f);
    EXPECT_FLOAT_EQ(missing.GetValueB(), 20.0f);
    EXPECT_FLOAT_EQ(missing.GetValues()[0], 128.0f);
    EXPECT_FLOAT_EQ(missing.GetScale(), 3.0f);

    // Anchor indices outside the list skip their puff; the rest of the file is still read.
    CPCloud bad;
    bad.Load("bad.txt", 1.0f, 0.0f);
    EXPECT_TRUE(bad.GetPuffs().empty());
    EXPECT_EQ(bad.GetRadius(), 0.0f);
}

}  // namespace
