#pragma once
#include "Platform/Math/D3DXTypes.h"

class CPhysBody;

// A line sensor of a rigid body: a segment in body space that the simulator casts before each
// step, at the body's pose of that moment, against the other bodies and against the terrain
// triangles the terrain query gave this body. The line never sees its own body. Made by
// CPhysBody::AddSensor (a zero line, nothing detected) and freed with its body.
class CPhysSensor {
public:
    CPhysSensor(const CPhysSensor&) = delete;
    CPhysSensor& operator=(const CPhysSensor&) = delete;

    // The line from position along lineVector (its length is the sensor's length), both in body
    // space. A vector with a component that is not finite is refused (false, no change).
    bool SetLineSensor(const D3DXVECTOR3& position, const D3DXVECTOR3& lineVector);
    const D3DXVECTOR3& GetLinePos() const { return m_position; }
    const D3DXVECTOR3& GetLineVector() const { return m_vector; }
    // The line's direction of unit length, zero for a zero line.
    D3DXVECTOR3 GetLineUnitVector() const;
    float GetLineLength() const;

    // Results of the last cast. The depth is how far the line reaches past the first point it
    // hits: length x (1 - hit fraction), 0 when it hit nothing. The contact point and the
    // normal (unit, facing the line's start) are in world space; the body is the one hit, null
    // for the terrain or for nothing (valid until that body is freed); the material is the hit
    // geometry's or terrain triangle's.
    float GetDetectDepth() const { return m_depth; }
    const D3DXVECTOR3& GetDetectContactPoint() const { return m_point; }
    const D3DXVECTOR3& GetDetectNormal() const { return m_normal; }
    CPhysBody* GetDetectBody() const { return m_hitBody; }
    int GetDetectMaterial() const { return m_material; }

    // For simulators, and for tests that script what a sensor sees: stores a result as the cast
    // would. A depth that is not a positive finite number clears the result.
    void SetDetection(float depth, const D3DXVECTOR3& point, const D3DXVECTOR3& normal,
                      CPhysBody* body = nullptr, int material = 0);
    void ClearDetection();

    CPhysBody* GetBody() const { return m_body; }

private:
    friend class CPhysBody;
    explicit CPhysSensor(CPhysBody* body) : m_body(body) {}

    CPhysBody* m_body;
    D3DXVECTOR3 m_position;
    D3DXVECTOR3 m_vector;
    float m_depth = 0.0f;
    D3DXVECTOR3 m_point;
    D3DXVECTOR3 m_normal;
    CPhysBody* m_hitBody = nullptr;
    int m_material = 0;
};
