#pragma once
// A car model for the game-side benchmarks' level loaders: a box body of 58 units of mass, four
// wheel parts and a description that keeps it turning in a circle under fixed controls.
#include <string>

#include "Core/Base/PRef.h"
#include "Core/Base/PXmlDocument.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Platform/Math/D3DXMath.h"

inline CPRef<CPGameObject> BenchCarModel(const std::string& file) {
    CPRef<CPGameObject> model = new CPGameObject(file);
    CPRef<CPPhysicData> data = new CPPhysicData(model.Get());
    data->SetBoxBody(2.0f, 1.0f, 4.0f, 58.0f);
    data->AddBoxGeometry(D3DXVECTOR3(), D3DXQUATERNION(0, 0, 0, 1), 2.0f, 1.0f, 4.0f, 58.0f);
    model->SetPhysicData(data);
    for (int w = 0; w < 4; ++w) {
        CPRef<CPGameObject> wheel = new CPGameObject(std::string("w") + char('0' + w));
        wheel->SetPosition(D3DXVECTOR3(w % 2 ? 0.9f : -0.9f, w < 2 ? -1.5f : 1.5f, 0.0f));
        model->AddChild(wheel);
    }
    const std::string description = "<camera distance='6.5' height='2.5' distance_div='4'/>"
                                    "<physics><params><acceleration front='20'/></params></physics>";
    ParseXmlBytes(model->GetDescription(), description.data(), description.size(), TIXML_ENCODING_UNKNOWN);
    return model;
}
