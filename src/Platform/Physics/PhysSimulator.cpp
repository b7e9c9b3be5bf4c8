/*
 * Owns the bodies and runs each step in one order: terrain queries for active non-animated bodies,
 * sensor casts, controller callbacks, integration, contact collection and dispatch to the handler,
 * then removal of bodies freed during the step. Bodies, geometries, sensors and controllers are
 * counted against the sizes given at construction, and a body's counts are given back when it
 * leaves. Retiring, integration, contact collection and impulses go through hooks that the
 * recording simulator overrides while keeping this step order. Freeing inside a step only marks
 * the body; it leaves after the step.
 */
#include "Platform/Physics/PhysSimulator.h"

#include <algorithm>
#include <cmath>

#include "Platform/Physics/PControllerCallback.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysMath.h"

namespace {

// Friction and restitution must be finite and not negative; NaN fails the first comparison.
bool IsUsableMaterialValue(float value) {
    return value >= 0.0f && std::isfinite(value);
}

// The response table is indexed by id + 1, so only ids in this range may reach it.
bool IsCollisionId(int id) {
    return id >= PHYS_TERRAIN_COLLISION_ID && id <= PHYS_MAX_COLLISION_ID;
}

}

CPhysSimulator::CPhysSimulator(const SPhysSizes& sizes, const D3DXVECTOR3& gravity)
    : m_sizes(sizes), m_gravity(PhysIsFinite(gravity) ? gravity : D3DXVECTOR3()) {
    // Every pair of ids starts with the IMPULSE response.
    for (auto& row : m_responses)
        std::fill(std::begin(row), std::end(row), EPhysResponse::IMPULSE);
    // At least 16 entries are reserved for the contact list, so early steps do not reallocate it.
    m_contacts.reserve(size_t(std::max(sizes.overlappedPairs, 16)));
}

CPhysSimulator::~CPhysSimulator() {
    FreeAllBodies();
}

void CPhysSimulator::SetGravity(const D3DXVECTOR3& gravity) {
    // Gravity that is not finite is ignored and the old value kept, whereas the constructor falls
    // back to zero.
    if (PhysIsFinite(gravity))
        m_gravity = gravity;
}

bool CPhysSimulator::SetMaterial(int index, float friction, float restitution) {
    if (index < 0 || index >= PHYS_MATERIAL_COUNT || !IsUsableMaterialValue(friction) ||
        !IsUsableMaterialValue(restitution))
        return false;
    m_materials[index] = {friction, restitution};
    return true;
}

void CPhysSimulator::GetMaterial(int index, float* friction, float* restitution) const {
    LookUpMaterial(index, friction, restitution);
}

void CPhysSimulator::LookUpMaterial(int index, float* friction, float* restitution) const {
    // An index out of range reads a default SMaterial, so such a lookup still fills both outputs.
    const SMaterial material = index >= 0 && index < PHYS_MATERIAL_COUNT ? m_materials[index] : SMaterial();
    *friction = material.friction;
    *restitution = material.restitution;
}

bool CPhysSimulator::SetCollisionResponse(int idA, int idB, EPhysResponse response) {
    const int value = int(response);
    // Only the numeric values 0 to 3 of the enum are accepted.
    if (!IsCollisionId(idA) || !IsCollisionId(idB) || value < 0 || value > 3)
        return false;
    // Stored both ways, so the table stays symmetric and a lookup need not order the ids.
    m_responses[idA + 1][idB + 1] = response;
    m_responses[idB + 1][idA + 1] = response;
    return true;
}

EPhysResponse CPhysSimulator::GetCollisionResponse(int idA, int idB) const {
    // Invalid ids give IGNORE instead of reading outside the table.
    if (!IsCollisionId(idA) || !IsCollisionId(idB))
        return EPhysResponse::IGNORE;
    return m_responses[idA + 1][idB + 1];
}

CPhysBody* CPhysSimulator::CreateRigidBody() {
    return Create(EPhysBodyKind::RIGID);
}

CPhysBody* CPhysSimulator::CreateRigidParticle() {
    return Create(EPhysBodyKind::PARTICLE);
}

CPhysBody* CPhysSimulator::CreateAnimatedBody() {
    return Create(EPhysBodyKind::ANIMATED);
}

CPhysBody* CPhysSimulator::Create(EPhysBodyKind kind) {
    int* count = nullptr;
    int room = 0;
    switch (kind) {
    case EPhysBodyKind::RIGID:
        // Each case picks both the counter and the limit for the kind, through the comma operator.
        count = &m_rigidCount, room = m_sizes.rigidBodies;
        break;
    case EPhysBodyKind::PARTICLE:
        count = &m_particleCount, room = m_sizes.rigidParticles;
        break;
    case EPhysBodyKind::ANIMATED:
        count = &m_animatedCount, room = m_sizes.animatedBodies;
        break;
    }
    // A kind at its limit gives null without using a serial. Serials advance only on success, so
    // they are not reused after frees.
    if (*count >= room)
        return nullptr;
    std::unique_ptr<CPhysBody> body = NewBody(kind, m_nextSerial++);
    ++*count;
    m_bodies.push_back(std::move(body));
    return m_bodies.back().get();
}

std::unique_ptr<CPhysBody> CPhysSimulator::NewBody(EPhysBodyKind kind, int serial) {
    return std::unique_ptr<CPhysBody>(new CPhysBody(this, kind, serial));
}

// The base deletes a retired body at once; the recording simulator keeps it instead.
void CPhysSimulator::RetireBody(std::unique_ptr<CPhysBody> body) {
    body.reset();
}

void CPhysSimulator::OnImpulse(CPhysBody* body, const D3DXVECTOR3& impulse, const D3DXVECTOR3& point) {
    (void)body, (void)impulse, (void)point;
}

// Counts one more geometry, sensor or controller against its limit. At the limit it returns false
// and leaves the count unchanged. ReturnRoom later subtracts a body's totals in one go.
bool CPhysSimulator::TakeRoom(ERoom room) {
    int* count = nullptr;
    int limit = 0;
    switch (room) {
    case ERoom::GEOMETRY:
        count = &m_geometryCount, limit = m_sizes.geometries;
        break;
    case ERoom::SENSOR:
        count = &m_sensorCount, limit = m_sizes.sensors;
        break;
    case ERoom::CONTROLLER:
        count = &m_controllerCount, limit = m_sizes.controllers;
        break;
    }
    if (*count >= limit)
        return false;
    ++*count;
    return true;
}

// Gives back the body's slot of its kind and all of its geometries, sensors and controllers. The
// body's counts must therefore still match what TakeRoom counted for it.
void CPhysSimulator::ReturnRoom(const CPhysBody& body) {
    switch (body.GetKind()) {
    case EPhysBodyKind::RIGID:
        --m_rigidCount;
        break;
    case EPhysBodyKind::PARTICLE:
        --m_particleCount;
        break;
    case EPhysBodyKind::ANIMATED:
        --m_animatedCount;
        break;
    }
    m_geometryCount -= body.GetGeometryCount();
    m_sensorCount -= body.GetSensorCount();
    m_controllerCount -= body.GetControllerCount();
}

bool CPhysSimulator::FreeBody(CPhysBody* body) {
    // Null, a body of another simulator, or one already marked or retired (both set m_freePending)
    // is refused.
    if (!body || body->m_simulator != this || body->m_freePending)
        return false;
    if (m_insideStep) {
        // Callbacks of this step may still hold the body: it only leaves the simulation now.
        body->m_freePending = true;
        // This flag lets DeletePendingFrees skip its scan after steps in which nothing was freed.
        m_freesPending = true;
        return true;
    }
    Unlink(body);
    return true;
}

void CPhysSimulator::Unlink(CPhysBody* body) {
    const auto it = std::find_if(m_bodies.begin(), m_bodies.end(),
                                 [body](const std::unique_ptr<CPhysBody>& b) { return b.get() == body; });
    // A body not in the list is ignored.
    if (it == m_bodies.end())
        return;
    std::unique_ptr<CPhysBody> owned = std::move(*it);
    m_bodies.erase(it);
    // The room is given back before retiring, so the next Create can use it. The flag makes a
    // later FreeBody refuse the pointer while the body still exists.
    ReturnRoom(*owned);
    owned->m_freePending = true;
    RetireBody(std::move(owned));
}

void CPhysSimulator::FreeAllBodies() {
    // Popping from the back makes each removal cheap and retires bodies in reverse order of
    // creation.
    while (!m_bodies.empty()) {
        std::unique_ptr<CPhysBody> owned = std::move(m_bodies.back());
        m_bodies.pop_back();
        ReturnRoom(*owned);
        owned->m_freePending = true;
        RetireBody(std::move(owned));
    }
}

void CPhysSimulator::DeletePendingFrees() {
    if (!m_freesPending)
        return;
    m_freesPending = false;
    // The index advances only when the body stays, because Unlink erases the current element and
    // shifts the rest down.
    for (size_t i = 0; i < m_bodies.size();) {
        CPhysBody* body = m_bodies[i].get();
        if (body->m_freePending)
            Unlink(body);
        else
            ++i;
    }
}

bool CPhysSimulator::Advance(float seconds) {
    // Refuses a nested call from inside a step, and any time that is not positive and finite; NaN
    // fails the comparison.
    if (m_insideStep || !(seconds > 0.0f) || !std::isfinite(seconds))
        return false;
    m_insideStep = true;
    // The count drives controller periods. The first step is number 1, so a period of 3 runs on
    // steps 3, 6, 9 and so on.
    ++m_stepCount;

    // Bodies made by a callback join in the next step: every pass walks the bodies that were
    // there when it began, by index, since a creation may move the list.
    const size_t count = m_bodies.size();
    for (size_t i = 0; i < count; ++i) {
        CPhysBody* body = m_bodies[i].get();
        // Bodies already freed by this step get no query.
        if (body->IsActive() && !body->IsAnimated() && !body->m_freePending)
            QueryTerrain(body);
    }
    CastSensors();
    RunControllers(seconds);
    Integrate(seconds);
    // The contact list is reused with its capacity and refilled by the hook.
    m_contacts.clear();
    CollectContacts(&m_contacts);
    DispatchContacts();

    m_insideStep = false;
    // Bodies freed by this step's callbacks leave only here, after every pass that could still
    // hold them.
    DeletePendingFrees();
    return true;
}

namespace {

// Corners are compared exactly, so any change in a vertex counts as a different triangle.
bool IsSameTriangle(const CPhysBody::STerrainTriangle& a, const CPhysBody::STerrainTriangle& b) {
    return a.index == b.index && a.material == b.material && a.corners[0] == b.corners[0] &&
           a.corners[1] == b.corners[1] && a.corners[2] == b.corners[2];
}

}

// Refreshes the body's copy of nearby terrain from the query's answer. The old copy is left
// untouched when the answer has the same arrays, the same candidates and the same terrain
// generation, and the body's box, widened by half the reach, still lies inside the box recorded
// last time. Otherwise the candidates are filtered against the body's box widened by the full
// reach and copied, and the version moves only if the copy differs.
void CPhysSimulator::QueryTerrain(CPhysBody* body) {
    std::vector<CPhysBody::STerrainTriangle>& kept = body->m_terrain;
    // Room for a typical answer from the first query on, so that steps do not allocate; a
    // larger answer grows it once.
    if (kept.capacity() == 0)
        kept.reserve(256);
    D3DXVECTOR3 min, max;
    body->GetBounds(&min, &max);
    SPhysTerrainCandidates answer;
    if (m_terrainQuery)
        m_terrainQuery(min, max, body, &answer);

    // A query that is unset, or that leaves any array null, counts as no answer: the loop copies
    // nothing and the body ends with no triangles.
    const bool hasAnswer = answer.candidates && answer.triangles && answer.vertices;
    CPhysBody::STerrainAnswer& last = body->m_lastAnswer;
    // The kept box is the old box widened by the full reach, so the body may drift up to half the
    // reach before a new filter. With a reach of 2, a box moved by 0.8 passes and one moved by 1.2
    // does not.
    const float half = TERRAIN_REACH * 0.5f;
    if (hasAnswer && answer.triangles == last.triangles && answer.triangleCount == last.triangleCount &&
        answer.vertices == last.vertices && answer.vertexCount == last.vertexCount &&
        last.terrainGeneration == m_terrainGeneration && answer.candidateCount == int(last.candidates.size()) &&
        min.x - half >= last.keptMin.x && min.y - half >= last.keptMin.y && min.z - half >= last.keptMin.z &&
        max.x + half <= last.keptMax.x && max.y + half <= last.keptMax.y && max.z + half <= last.keptMax.z &&
        std::equal(last.candidates.begin(), last.candidates.end(), answer.candidates))
        return;

    // Only triangles near the body's box are kept: the others cannot touch the body or its
    // sensors in this step. The same triangles as before leave the body's terrain as it was.
    const D3DXVECTOR3 reach(TERRAIN_REACH, TERRAIN_REACH, TERRAIN_REACH);
    const D3DXVECTOR3 low = min - reach, high = max + reach;
    last.candidates.clear();
    // The generation stays -1 unless a non-empty answer is recorded below, so an empty answer is
    // not kept as a record to match.
    last.terrainGeneration = -1;
    if (hasAnswer && answer.candidateCount > 0) {
        if (last.candidates.capacity() == 0)
            last.candidates.reserve(1000);
        last.candidates.assign(answer.candidates, answer.candidates + answer.candidateCount);
        last.triangles = answer.triangles;
        last.triangleCount = answer.triangleCount;
        last.vertices = answer.vertices;
        last.vertexCount = answer.vertexCount;
        last.terrainGeneration = m_terrainGeneration;
        last.keptMin = low;
        last.keptMax = high;
    }
    size_t count = 0;
    bool isSame = true;
    D3DXVECTOR3 terrainMin, terrainMax;
    for (int k = 0; hasAnswer && k < answer.candidateCount; ++k) {
        const int32_t index = answer.candidates[k];
        // Candidate indices and corner indices outside the answer's arrays are skipped instead of
        // read.
        if (index < 0 || index >= answer.triangleCount)
            continue;
        const SPhysTriangle& triangle = answer.triangles[index];
        const int32_t* corner = triangle.indices;
        if (corner[0] < 0 || corner[0] >= answer.vertexCount || corner[1] < 0 || corner[1] >= answer.vertexCount ||
            corner[2] < 0 || corner[2] >= answer.vertexCount)
            continue;
        const D3DXVECTOR3& a = answer.vertices[corner[0]];
        const D3DXVECTOR3& b = answer.vertices[corner[1]];
        const D3DXVECTOR3& c = answer.vertices[corner[2]];
        const D3DXVECTOR3 triangleMin(std::min(a.x, std::min(b.x, c.x)), std::min(a.y, std::min(b.y, c.y)),
                                      std::min(a.z, std::min(b.z, c.z)));
        const D3DXVECTOR3 triangleMax(std::max(a.x, std::max(b.x, c.x)), std::max(a.y, std::max(b.y, c.y)),
                                      std::max(a.z, std::max(b.z, c.z)));
        // Most candidates end here; the rest are checked further.
        if (triangleMax.x < low.x || triangleMin.x > high.x || triangleMax.y < low.y || triangleMin.y > high.y ||
            triangleMax.z < low.z || triangleMin.z > high.z)
            continue;
        // NaN fails every comparison in the box test above, so non-finite corners get this far and
        // are dropped here.
        if (!PhysIsFinite(a) || !PhysIsFinite(b) || !PhysIsFinite(c))
            continue;
        CPhysBody::STerrainTriangle copy;
        copy.corners[0] = a;
        copy.corners[1] = b;
        copy.corners[2] = c;
        copy.index = index;
        copy.material = triangle.materialIndex;
        // The first kept triangle starts the terrain box; later ones widen it.
        if (count == 0) {
            terrainMin = triangleMin;
            terrainMax = triangleMax;
        } else {
            terrainMin = {std::min(terrainMin.x, triangleMin.x), std::min(terrainMin.y, triangleMin.y),
                          std::min(terrainMin.z, triangleMin.z)};
            terrainMax = {std::max(terrainMax.x, triangleMax.x), std::max(terrainMax.y, triangleMax.y),
                          std::max(terrainMax.z, triangleMax.z)};
        }
        // Overwrites in place and compares with what was there, so an unchanged set allocates
        // nothing and keeps the version.
        if (count < kept.size()) {
            isSame = isSame && IsSameTriangle(kept[count], copy);
            kept[count] = copy;
        } else {
            isSame = false;
            kept.push_back(copy);
        }
        ++count;
    }
    // A list shorter or longer than before is also a change.
    if (count != kept.size()) {
        isSame = false;
        kept.resize(count);
    }
    // Only a change moves the body's terrain version and rewrites its bounds.
    if (!isSame) {
        ++body->m_terrainVersion;
        body->m_terrainMin = terrainMin;
        body->m_terrainMax = terrainMax;
    }
}

void CPhysSimulator::RunControllers(float seconds) {
    const size_t count = m_bodies.size();
    // Only bodies present at entry are walked, by index, because a callback may create bodies and
    // move the list.
    for (size_t i = 0; i < count; ++i) {
        CPhysBody* body = m_bodies[i].get();
        if (!body->IsActive() || body->IsAnimated())
            continue;
        // The loop stops as soon as a callback frees the body.
        for (int c = 0; c < body->GetControllerCount() && !body->m_freePending; ++c) {
            CPhysController* controller = body->GetController(c);
            const int period = controller->GetPeriod();
            // A period of 1 or less, negative ones included, runs every step; otherwise the
            // callback runs only on steps whose count is a multiple of the period.
            if (controller->GetCallback() && (period <= 1 || m_stepCount % period == 0))
                controller->GetCallback()->OnPhysicsStep(controller, seconds);
        }
    }
}

void CPhysSimulator::SetTerrainQuery(PhysTerrainQuery query) {
    m_terrainQuery = std::move(query);
    TerrainChanged();
}

void CPhysSimulator::SetContactHandler(PhysContactHandler handler) {
    m_contactHandler = std::move(handler);
    // The flag stops a dispatch in progress from putting its own handler back over this one.
    m_handlerReplaced = true;
}

void CPhysSimulator::DispatchContacts() {
    if (!m_contactHandler || m_contacts.empty())
        return;
    // The handler runs from here, so that it may replace or remove itself while it runs; the
    // rest of this step's contacts still go to it.
    PhysContactHandler handler = std::move(m_contactHandler);
    // Cleared explicitly, because a moved-from std::function is left in an unspecified state.
    m_contactHandler = nullptr;
    m_handlerReplaced = false;
    for (const SPhysContact& contact : m_contacts) {
        // Contacts whose first body is null, or whose body was freed during this step, are
        // dropped; a null second body stands for the terrain.
        if (!contact.bodyA || contact.bodyA->m_freePending || (contact.bodyB && contact.bodyB->m_freePending))
            continue;
        const int idB = contact.bodyB ? contact.bodyB->GetCollisionId() : PHYS_TERRAIN_COLLISION_ID;
        const int response = int(GetCollisionResponse(contact.bodyA->GetCollisionId(), idB));
        // Any response value with the CALLBACK bit set calls the handler.
        if (response & int(EPhysResponse::CALLBACK))
            handler(contact);
    }
    // If the handler set or cleared the handler while it ran, that choice stands and the old one
    // is dropped.
    if (!m_handlerReplaced)
        m_contactHandler = std::move(handler);
}
