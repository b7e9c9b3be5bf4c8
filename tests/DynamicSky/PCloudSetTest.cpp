// A cloud set read from the fixtures: its clouds' places, showing and hiding.
#include "DynamicSky/PCloudSet.h"

#include <gtest/gtest.h>

#include "DynamicSky/PCloud.h"
#include "SkyTestSupport.h"

namespace {

using PCloudSetTest = skytest::CloudFilesTest;

TEST_F(PCloudSetTest, SetPlacesItsCloudsAndShowsAndHidesThem) {
    CPCloudSet set;
    set.Load("set.txt");
    // The set's position and values come from the fixture set.txt.
    EXPECT_EQ(set.GetPosition(), D3DXVECTOR3(10.0f, 20.0f, 30.0f));
    EXPECT_FLOAT_EQ(set.GetValue1(), 1.5f);
    EXPECT_EQ(set.GetValue2(), 2);
    EXPECT_EQ(set.GetVector1(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(set.GetValue3(), 4.5f);
    ASSERT_EQ(set.GetClouds().size(), 1u);
    CPCloud& cloud = *set.GetClouds()[0];
    EXPECT_EQ(cloud.localPosition, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    // A cloud's world position is the set's position plus its local one: (10+1, 20+2, 30+3).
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

    // With the fades reset, showing runs fadeFrom 255 to fadeTo 0 and Show(false) runs 0 to 255;
    // Show(false) also flips the cloud to hiding.
    const struct {
        bool show;
        float from, to;
    } cases[] = {{true, 255.0f, 0.0f}, {false, 0.0f, 255.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        // The change flags are cleared first, so each pass proves Show sets both again.
        cloud.changed = cloud.changed2 = false;
        set.Show(c.show, true);
        EXPECT_EQ(set.IsShown(), c.show);
        EXPECT_EQ(cloud.showing, c.show);
        EXPECT_EQ(cloud.hiding, !c.show);
        EXPECT_EQ(cloud.fadeFrom, c.from);
        EXPECT_EQ(cloud.fadeTo, c.to);
        EXPECT_TRUE(cloud.changed && cloud.changed2);
    }

    // This leaves fadeFrom at 255, so the check after Hide can tell whether Hide touched the
    // fades.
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
    // A file that cannot be read gives a set with no clouds rather than a failure.
    missing.Load("missing.txt");
    EXPECT_TRUE(missing.GetClouds().empty());
}

}  // namespace
