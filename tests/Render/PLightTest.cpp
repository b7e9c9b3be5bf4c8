// A light reports where its owner is.
#include "Render/PLight.h"

#include <gtest/gtest.h>

#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"

TEST(PLight, TheRecordTakesTheOwnersWorldPosition) {
    CPRef<CPGameObject> root = new CPGameObject("root");
    CPRef<CPGameObject> lamp = new CPGameObject("lamp");
    root->AddChild(lamp);
    root->SetPosition(D3DXVECTOR3(10, 0, 0));
    lamp->SetPosition(D3DXVECTOR3(1, 2, 3));
    // Transforms are updated after positioning, so the lamp's world position is (10,0,0) + (1,2,3)
    // = (11,2,3).
    root->UpdateTransforms();
    CPRef<CPLight> light = new CPLight();
    D3DLIGHT9 record{};
    record.Position = D3DXVECTOR3(-5, -5, -5);
    record.Range = 9.0f;
    light->SetLight(record);
    EXPECT_EQ(light->GetLight().Position, D3DXVECTOR3(-5, -5, -5)) << "no owner: as stored";

    light->SetOwner(lamp.Get());
    EXPECT_EQ(light->GetLight().Position, D3DXVECTOR3(11, 2, 3));
    EXPECT_EQ(light->GetLight().Range, 9.0f);
    root->SetPosition(D3DXVECTOR3(0, 0, 0));
    root->UpdateTransforms();
    // The root moved without SetLight being called again, so GetLight reads the owner's position
    // at the time of the call.
    EXPECT_EQ(light->GetLight().Position, D3DXVECTOR3(1, 2, 3));
    // Every reference is dropped before collecting, so nothing is left for later tests.
    light = nullptr;
    lamp = nullptr;
    root = nullptr;
    CollectGarbage();
}
