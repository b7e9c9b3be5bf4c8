// The cloud-type list read from the fixture.
#include "DynamicSky/PCloudTypeList.h"

#include <gtest/gtest.h>

#include "SkyTestSupport.h"

namespace {

using PCloudTypeListTest = skytest::CloudFilesTest;

// The fixture holds two types. The first type's fields, spare ones included, are checked against
// it and the second only for overcast and probability.
TEST_F(PCloudTypeListTest, TypesAreFifteenLinesEachInFileOrder) {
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
    // Two loads of types.txt give 2 + 2 = 4, and the missing file adds none.
    list.Load("missing.txt");
    EXPECT_EQ(list.GetTypes().size(), 4u);
}

}  // namespace
