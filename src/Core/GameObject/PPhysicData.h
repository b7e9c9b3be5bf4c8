#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Platform/Math/D3DXTypes.h"
#include "Platform/Physics/PControllerCallback.h"

class CPGameObject;
class CPPhysicData;
class CPhysBody;
class CPhysController;
class CPhysGeometry;

// The physics manager as the descriptions reach it. The manager (CPPhysics) stands above the
// game object with the vehicles, so it implements this and installs itself for its lifetime
// (CPPhysicData::SetBodyManager); while none is installed, descriptions get no body.
class CPBodyManager {
public:
    // Makes the body of the object's description (active as CPPhysics::AddObject takes it).
    virtual void AddObject(CPGameObject* object, int active, int material) = 0;
    // Parks the description's body and frees it a few frames later; the description forgets it.
    virtual void RemoveObject(CPPhysicData* data) = 0;
    // The description is going away while it has a body.
    virtual void OnDataDestroyed(CPPhysicData* data) = 0;

protected:
    ~CPBodyManager() = default;
};

// The physics description of one game object, held in its physics data, and the object's body
// in the simulation once it has one.
//
// The description (a body shape with sizes and mass, and the collision geometries of the body
// in order of adding) is filled by the readers of the mesh files or copied from another object.
// Masses are divided by the setting weight_div as they are stored. The body is made from it by
// the physics manager (CPPhysics::AddObject, or AddToPhysics here) and given its mass, inertia
// and pose by BuildBody; a negative mass makes an animated body that only the game moves.
//
// The body handles belong to the simulator: RemoveFromPhysics hands the body back to the
// physics manager, which frees it a few frames later, and the manager clears the handles of
// every description when it destroys the simulator. Destroying a description that still has a
// body hands the body back the same way.
class CPPhysicData : public CPObject, public CPControllerCallback {
public:
    enum EShape { SHAPE_BOX = 0, SHAPE_CYLINDER = 1 };

    // Room of the terrain query's answer for this body: at most CANDIDATE_ROOM - 1 indices.
    static constexpr int CANDIDATE_ROOM = 1000;

    // One collision shape of the body, in body space.
    struct SPGeometry {
        int kind = SHAPE_BOX;
        // The simulation's geometry made from this record, null while there is no body.
        CPhysGeometry* kitGeometry = nullptr;
        D3DXVECTOR3 position;
        D3DXQUATERNION rotation;
        // A box: its three sizes a, b, c and 0. A cylinder: 5.0, its height, 5.0, its diameter.
        float sizes[4] = {};
        float mass = 0.0f;
    };

    // owner: the game object, not counted.
    explicit CPPhysicData(CPGameObject* owner);
    ~CPPhysicData() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPPhysicData"; }

    // --- Description
    // A box body of sizes a, b and c (kept in the order b, a, c) and the mass.
    void SetBoxBody(float a, float b, float c, float mass);
    void AddBoxGeometry(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation, float a, float b, float c,
                        float mass);
    void AddCylinderGeometry(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation, float diameter,
                             float height, float mass);
    // Takes the source's body description and geometries; no body comes with them.
    void CopyFrom(const CPPhysicData& source);

    CPGameObject* GetOwner() const { return m_owner; }
    int GetShape() const { return m_shape; }
    void SetShape(int shape) { m_shape = shape; }
    // In stored order: b, a, c of SetBoxBody.
    const float* GetBoxSizes() const { return m_boxSizes; }
    float GetCylinderDiameter() const { return m_cylinderDiameter; }
    void SetCylinderDiameter(float diameter) { m_cylinderDiameter = diameter; }
    // Already divided by weight_div.
    float GetMass() const { return m_mass; }
    const std::vector<SPGeometry>& GetGeometries() const { return m_geometries; }
    std::vector<SPGeometry>& GetGeometries() { return m_geometries; }

    // The manager that makes and frees bodies (not owned); null removes it.
    static void SetBodyManager(CPBodyManager* manager) { s_bodyManager = manager; }
    static CPBodyManager* GetBodyManager() { return s_bodyManager; }

    // The divisor of every mass: weight_div, or 1 while the setting is below 1 (the settings
    // file may leave it 0, which would make every mass infinite).
    static float MassDivisor();

    // --- Flags
    // Made as a rigid particle (never turns) instead of a rigid body.
    bool IsParticle() const { return m_isParticle; }
    void SetParticle(bool isParticle) { m_isParticle = isParticle; }
    // BuildBody adds a controller that runs OnPhysicsStep every step.
    bool HasControllerFlag() const { return m_hasController; }
    void SetControllerFlag(bool hasController) { m_hasController = hasController; }
    // While set, the controller holds the body at the stored velocity and angular momentum.
    bool IsForced() const { return m_isForced; }
    void SetForced(bool isForced) { m_isForced = isForced; }
    void SetStoredVelocity(const D3DXVECTOR3& velocity) { m_storedVelocity = velocity; }
    void SetStoredAngularMomentum(const D3DXVECTOR3& momentum) { m_storedAngularMomentum = momentum; }
    // Kept by the physics manager: the body takes part in the game.
    bool IsActive() const { return m_isActive; }
    void SetActive(bool isActive) { m_isActive = isActive; }

    // --- Body
    CPhysBody* GetRigidBody() const { return m_rigidBody; }
    CPhysBody* GetAnimatedBody() const { return m_animatedBody; }
    CPhysController* GetController() const { return m_controller; }
    bool HasBody() const { return m_rigidBody || m_animatedBody; }
    // Brings the object into the simulation with the material, once: CPPhysics::AddObject and
    // BuildBody. Nothing when it has a body already or no physics manager exists.
    void AddToPhysics(int material);
    // Hands the body to the physics manager, which parks it and frees it later; the data
    // forgets it at once. Nothing without a body. Returns 0.
    int RemoveFromPhysics();
    // Gives the rigid body its inertia (mass above 0), mass, the owner's pose and, with the
    // controller flag, a controller; then refreshes its bounds. Nothing without a rigid body.
    void BuildBody();
    // Move or turn the body (the animated one when there is one); nothing without a body.
    void SetPosition(const D3DXVECTOR3& position);
    void SetRotation(const D3DXQUATERNION& orientation);
    // The controller's step: with the forced flag, the stored angular momentum and velocity.
    void OnPhysicsStep(CPhysController* controller, float timeStep) override;

    // --- Terrain answer
    // The terrain triangles found under the body by the last terrain query.
    int32_t* GetCandidateBuffer() { return m_candidates; }
    const int32_t* GetCandidateBuffer() const { return m_candidates; }
    int GetCandidateCount() const { return m_candidateCount; }
    // Each terrain query stores its count here, which also marks the body as queried.
    void SetCandidateCount(int count) {
        m_candidateCount = count;
        m_isTerrainQueried = true;
    }
    // Whether a terrain query has answered since the bodies were attached: until then a count
    // of 0 says nothing about the ground (a race's first frame takes no physics step).
    bool IsTerrainQueried() const { return m_isTerrainQueried; }

    // --- For the physics manager
    // The bodies it made for this data (either may be null) and the controller.
    void AttachBodies(CPhysBody* rigidBody, CPhysBody* animatedBody);
    // Forgets the bodies, the controller and the geometries' simulation handles (they were
    // freed with their simulator or handed back to it).
    void ForgetBodies();

private:
    static CPBodyManager* s_bodyManager;

    CPhysController* m_controller = nullptr;
    CPhysBody* m_animatedBody = nullptr;
    std::vector<SPGeometry> m_geometries;
    CPGameObject* m_owner;
    bool m_hasController = false;
    D3DXVECTOR3 m_storedAngularMomentum;
    D3DXVECTOR3 m_storedVelocity;
    bool m_isForced = false;
    bool m_isActive = false;
    int32_t m_candidates[CANDIDATE_ROOM] = {};
    int m_candidateCount = 0;
    bool m_isTerrainQueried = false;
    CPhysBody* m_rigidBody = nullptr;
    int m_shape = SHAPE_BOX;
    float m_boxSizes[3] = {};
    float m_cylinderDiameter = 0.0f;
    float m_mass = 0.0f;
    bool m_isParticle = false;
};
