#pragma once
#include <string>

#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"
#include "Script/Host/PLuaScript.h"

class CPGameObject;
class CPObject;

// What a script asks of an animated representation (CPGameObject::StartAnimation).
struct SPAnimationRequest {
    std::string name;
    // Factor on elapsed time.
    float speed = 1.0f;
    // Loops before the animation stops; 0 or less: endless.
    int loopCount = 0;
    // Receives "animation_stopped" and "animation_report"; may be null.
    CPRef<CPLuaScript> reportTarget;
    // The frame whose reaching is reported; negative: none.
    int reportFrame = -1;
    // Seconds added to the total time at the start.
    float startOffset = 0.0f;
};

// What a game object asks of its representation. The representations (the renderer's mesh
// render object, animated object, light, sprite and particle system) stand above the game
// object, so each implements this for its kind. The game object calls a representation only
// while its own representation kind names the class's kind, and leaves any other alone.
class CPRepresentation {
public:
    // The kind the class stands for (CPGameObject::ERepresentation).
    virtual int GetRepresentationKind() const = 0;
    // The representation's copy for a copy of its object (CPGameObject::CopyFrom), already
    // bound to that object; null when there is nothing to copy.
    virtual CPRef<CPObject> CopyForOwner(CPGameObject* owner) = 0;
    // The game object that this representation shows (not counted).
    virtual void SetOwner(CPGameObject* owner) = 0;
    // The owner's world matrix after each transform update of the owner.
    virtual void OnOwnerTransformed(const D3DXMATRIX& /*world*/) {}
    // The owner's StartAnimation: plays the named animation when it has one and, unless forced,
    // is not playing it already.
    virtual void StartOwnerAnimation(const SPAnimationRequest& /*request*/, bool /*force*/) {}
    // The owner's alternate-material swap: puts the material (one of the renderer's materials)
    // in place and returns the one it replaced; null and nothing changed without materials.
    virtual CPRef<CPObject> SwapMaterial(const CPRef<CPObject>& /*material*/) { return nullptr; }

protected:
    ~CPRepresentation() = default;
};
