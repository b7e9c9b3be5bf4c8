// Clouds, cloud sets and the cloud-type list, read from the fixtures and small variants.
#include "DynamicSky/PCloud.h"

#include <gtest/gtest.h>

#include <cmath>

#include "DynamicSky/PCloudSet.h"
#include "DynamicSky/PCloudTypeList.h"
#include "SkyTestSupport.h"

namespace {

class PCloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"types.txt", "set.txt", "cloud.txt"})
            m_data.Put(std::string("Data/Clouds/") + name, skytest::Fixture(name));
    }
    CTempDataFolder m_data;
};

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

TEST_F(PCloudTest, SetPlacesItsCloudsAndShowsAndHidesThem) {
    CPCloudSet set;
    set.Load("set.txt");
    EXPECT_EQ(set.GetPosition(), D3DXVECTOR3(10.0f, 20.0f, 30.0f));
    EXPECT_FLOAT_EQ(set.GetValue1(), 1.5f);
    EXPECT_EQ(set.GetValue2(), 2);
    EXPECT_EQ(set.GetVector1(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(set.GetValue3(), 4.5f);
    ASSERT_EQ(set.GetClouds().size(), 1u);
    CPCloud& cloud = *set.GetClouds()[0];
    EXPECT_EQ(cloud.localPosition, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(cloud.worldPosition, D3DXVECTOR3(11.0f, 22.0f, 33.0f));
    EXPECT_FLOAT_EQ(cloud.GetScale(), 2.0f);
    EXPECT_FLOAT_EQ(set.GetEntryValue(0), 9.0f);
    EXPECT_FALSE(set.IsShown());
    EXPECT_FALSE(set.IsHidden());

    // Without resetting the fades only the flags change.
    set.Show(true, false);
    EXPECT_TRUE(set.IsShown());
    EXPECT_FALSE(set.IsHidden());
    EXPECT_TRUE(cloud.showing);
    EXPECT_FALSE(cloud.hiding);
    EXPECT_TRUE(cloud.changed && cloud.changed2);
    EXPECT_EQ(cloud.fadeFrom, 0.0f);
    EXPECT_EQ(cloud.fadeTo, 255.0f);

    const struct {
        bool show;
        float from, to;
    } cases[] = {{true, 255.0f, 0.0f}, {false, 0.0f, 255.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        cloud.changed = cloud.changed2 = false;
        set.Show(c.show, true);
        EXPECT_EQ(set.IsShown(), c.show);
        EXPECT_EQ(cloud.showing, c.show);
        EXPECT_EQ(cloud.hiding, !c.show);
        EXPECT_EQ(cloud.fadeFrom, c.from);
        EXPECT_EQ(cloud.fadeTo, c.to);
        EXPECT_TRUE(cloud.changed && cloud.changed2);
    }

    set.Show(true, true);
    cloud.changed = false;
    set.Hide();
    EXPECT_TRUE(set.IsHidden());
    EXPECT_FALSE(set.IsShown());
    EXPECT_TRUE(cloud.hiding);
    EXPECT_FALSE(cloud.showing);
    EXPECT_TRUE(cloud.changed);
    EXPECT_EQ(cloud.fadeFrom, 255.0f) << "hiding leaves the fades";

    CPCloudSet missing;
    missing.Load("missing.txt");
    EXPECT_TRUE(missing.GetClouds().empty());
}

TEST_F(PCloudTest, TypesAreFifteenLinesEachInFileOrder) {
    CPCloudTypeList list;
    list.Load("types.txt");
    ASSERT_EQ(list.GetTypes().size(), 2u);
    const CloudType& clear = list.GetTypes()[0];
    EXPECT_FLOAT_EQ(clear.fadeTime, 10.0f);
    EXPECT_FLOAT_EQ(clear.meanDuration, 60.0f);
    EXPECT_FLOAT_EQ(clear.durationSpread, 0.5f);
    EXPECT_EQ(clear.setName, "set.txt");
    EXPECT_EQ(clear.spareInt1, 1);
    EXPECT_FLOAT_EQ(clear.spareFloat3, 6.5f);
    EXPECT_EQ(clear.spareInt5, 8);
    EXPECT_EQ(clear.overcast, 0);
    EXPECT_FLOAT_EQ(clear.probability, 1.0f);
    EXPECT_EQ(clear.spareInt6, 9);
    EXPECT_EQ(list.GetTypes()[1].overcast, 1);
    EXPECT_FLOAT_EQ(list.GetTypes()[1].probability, 0.5f);

    // Loading again appends; an unreadable file appends nothing.
    list.Load("types.txt");
    list.Load("missing.txt");
    EXPECT_EQ(list.GetTypes().size(), 4u);
}

}  // namespace
