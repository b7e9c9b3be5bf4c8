#pragma once
#include <memory>
#include <string>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"
#include "Render/PParticleEmission.h"
#include "Render/PParticleRenderObject.h"
#include "Render/PParticlesManager.h"
#include "Render/PPerspectiveCamera.h"

// Shared helpers of the particle tests: the frame delta and the current camera set for a test
// and put back after it, a particles manager with hand-made types, and particle records.

// Sets g_deltaTime for the test; puts the old value back.
class CFrameDelta {
public:
    explicit CFrameDelta(float dt) : m_old(g_deltaTime) { g_deltaTime = dt; }
    ~CFrameDelta() { g_deltaTime = m_old; }
    void Set(float dt) { g_deltaTime = dt; }

private:
    float m_old;
};

// A camera made current (g_camera) for the test: eye, look point, up z, 60 degrees, near 1,
// far 1000.
class CCurrentCamera {
public:
    CCurrentCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt) {
        m_camera = new CPPerspectiveCamera();
        Place(eye, lookAt);
        g_camera = m_camera.Get();
    }
    ~CCurrentCamera() { g_camera = nullptr; }
    void Place(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt) {
        m_camera->SetEye(eye);
        m_camera->SetLookAt(lookAt);
        m_camera->SetUp(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        m_camera->SetFieldOfView(1.0471976f);
        m_camera->SetNear(1.0f);
        m_camera->SetFar(1000.0f);
        m_camera->SetViewDirty();
        m_camera->SetProjectionDirty();
        m_camera->Update();
    }
    CPPerspectiveCamera& Camera() const { return *m_camera; }

private:
    CPRef<CPPerspectiveCamera> m_camera;
};

// A particles manager that is the singleton while it lives; its types are added by the test.
class CTestParticles {
public:
    CTestParticles() { m_manager = new CPParticlesManager(); }
    ~CTestParticles() {
        m_manager = nullptr;
        CollectGarbage();
    }
    CPParticlesManager& Manager() const { return *m_manager; }

    // A plain particle type under the name, with the table line's atlas and keys.
    CPParticleRenderObject* AddType(const std::string& name, int columns = 1, int rows = 1) {
        SPParticleTypeDesc desc;
        desc.name = name;
        desc.columns = columns;
        desc.rows = rows;
        CPRef<CPParticleRenderObject> type = new CPParticleRenderObject();
        type->SetType(desc);
        m_manager->AddType(name, type);
        return type.Get();
    }
    // Stages of particle systems, as lines of particlesystems.dat.
    void AddStages(const std::string& text) { m_manager->GetTables().ReadSystems(text.data(), text.size()); }

private:
    CPRef<CPParticlesManager> m_manager;
};

// A request of the type, at the position, with the lifetime and velocity; size 1.
inline std::unique_ptr<CPParticleEmission> Request(const std::string& type, const D3DXVECTOR3& position,
                                                   float lifetime,
                                                   const D3DXVECTOR3& velocity = D3DXVECTOR3(0, 0, 0)) {
    auto request = std::make_unique<CPParticleEmission>();
    request->typeName = type;
    request->position = position;
    request->velocity = velocity;
    request->lifetime = lifetime;
    request->startSize = 1.0f;
    return request;
}

// A record at the position with the lifetime and age; size 1, nothing else.
inline SPParticle Particle(const D3DXVECTOR3& position, float lifetime, float age = 0.0f) {
    SPParticle particle;
    particle.position = position;
    particle.lifetime = lifetime;
    particle.age = age;
    particle.size = 1.0f;
    return particle;
}
