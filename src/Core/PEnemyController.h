#pragma once
#include "Core/PObject.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;

// The controller of an enemy creature carried by a game object: the object hands it the end of
// an animation, a step when the animation reaches its report frame, the damage it takes and
// its bleeding. The game has no creatures, so no controller is ever made and these hooks stay
// silent; the interface is kept for the objects that call it.
class CPEnemyController : public CPObject {
public:
    // The current animation has played out its loop count.
    virtual void UpdateAnimation() = 0;
    // One step, when the animation reaches its report frame.
    virtual void Think() = 0;
    // source may be null.
    virtual void Damage(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float amount,
                        CPGameObject* source, bool isSilent) = 0;
    virtual void SetBleeding(bool isBleeding) = 0;
};
