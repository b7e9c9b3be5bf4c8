// The physics description: stored sizes and masses, the weight divisor, copies without a body.
#include <gtest/gtest.h>

#include <vector>

#include "Core/PSettings.h"
#include "Vehicles/PPhysicData.h"

namespace {

TEST(PPhysicData, MassesAreDividedByAUsableWeightDivisor) {
    const int saved = g_weightDiv;
    // A divisor below 1 (the settings file may leave it 0) divides by 1 and stays as it was.
    const struct {
        int weightDiv;
        float wantMass;
    } cases[] = {{0, 12.0f}, {-3, 12.0f}, {1, 12.0f}, {4, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weightDiv);
        g_weightDiv = c.weightDiv;
        CPRef<CPPhysicData> data = new CPPhysicData(nullptr);
        data->SetBoxBody(1, 2, 3, 12);
        data->AddBoxGeometry(D3DXVECTOR3(), D3DXQUATERNION(0, 0, 0, 1), 1, 1, 1, 12);
        data->AddCylinderGeometry(D3DXVECTOR3(), D3DXQUATERNION(0, 0, 0, 1), 1, 1, 12);
        EXPECT_EQ(data->GetMass(), c.wantMass);
        EXPECT_EQ(data->GetGeometries()[0].mass, c.wantMass);
        EXPECT_EQ(data->GetGeometries()[1].mass, c.wantMass);
        EXPECT_EQ(g_weightDiv, c.weightDiv);
    }
    g_weightDiv = saved;
}

TEST(PPhysicData, RecordsKeepTheirOrderAndCopiesTakeThemWithoutABody) {
    CPRef<CPPhysicData> data = new CPPhysicData(nullptr);
    data->SetBoxBody(1, 2, 3, -1);
    const D3DXQUATERNION turned(0, 0, 0.5f, 0.8660254f);
    data->AddBoxGeometry(D3DXVECTOR3(1, 0, 0), turned, 4, 5, 6, 2);
    data->AddCylinderGeometry(D3DXVECTOR3(0, 2, 0), turned, 0.5f, 3, 1);
    data->SetPosition(D3DXVECTOR3(9, 9, 9));   // no body yet: nothing to move
    data->SetRotation(turned);

    EXPECT_EQ(data->GetShape(), CPPhysicData::SHAPE_BOX);
    const float* sizes = data->GetBoxSizes();
    EXPECT_EQ((std::vector<float>{sizes[0], sizes[1], sizes[2]}), (std::vector<float>{2, 1, 3}));
    ASSERT_EQ(data->GetGeometries().size(), 2u);
    const CPPhysicData::SPGeometry& box = data->GetGeometries()[0];
    const CPPhysicData::SPGeometry& cylinder = data->GetGeometries()[1];
    EXPECT_EQ(box.kind, CPPhysicData::SHAPE_BOX);
    EXPECT_EQ((std::vector<float>(box.sizes, box.sizes + 4)), (std::vector<float>{4, 5, 6, 0}));
    EXPECT_EQ(box.position, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(cylinder.kind, CPPhysicData::SHAPE_CYLINDER);
    EXPECT_EQ((std::vector<float>(cylinder.sizes, cylinder.sizes + 4)), (std::vector<float>{5, 3, 5, 0.5f}));
    EXPECT_EQ(cylinder.rotation.z, 0.5f);

    CPRef<CPPhysicData> copy = new CPPhysicData(nullptr);
    copy->CopyFrom(*data);
    EXPECT_FALSE(copy->HasBody());
    EXPECT_EQ(copy->GetMass(), -1.0f);
    EXPECT_EQ(copy->GetBoxSizes()[0], 2.0f);
    ASSERT_EQ(copy->GetGeometries().size(), 2u);
    EXPECT_EQ(copy->GetGeometries()[1].sizes[3], 0.5f);
}

}  // namespace
