#pragma once
#include "Core/Base/PObject.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;

// The creature controller as a game object calls it (CPEnemyController, the computer
// opponents' enemy-unit controller, is the one the game has): the object hands it the end of an
// animation, a step when the animation reaches its report frame, the damage it takes and its
// bleeding. The object holds the controller; the hooks do nothing while it has none.
class CPEnemyControllerBase : public CPObject {
public:
    // The current animation has played out its loop count.
    virtual void OnAnimationEnd() = 0;
    // The running animation has reached its report frame: the moment of a strike or a shot.
    virtual void Think() = 0;
    // Every damage the object takes, as CPGameObject::Damage got it; source may be null.
    virtual void Damage(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float amount,
                        CPGameObject* source, bool isSilent) = 0;
    virtual void SetBleeding(bool isBleeding) = 0;
};
