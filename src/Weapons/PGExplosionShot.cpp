/*
 * Runs an explosion with debris pieces. Init loads each named model as a child with a piece of its
 * own, then leaves the remaining parameters to CPSExplosionShot's reader, starting at index 1.
 * Clone gives the copy one resting piece for each child of the template. Update emits a "gib1"
 * particle for every piece each interval, moves the pieces, and leaves ending the shot to the base
 * Update.
 */
#include "Weapons/PGExplosionShot.h"

#include "Core/Base/PTokenizer.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PParticleEmission.h"
#include "Render/PSprite.h"

bool CPGExplosionShot::Init(const CPShotParameters& parameters) {
    m_pieces.clear();
    for (const std::string& name : CPTokenizer::Split(Parameter(parameters, 0), ",", true)) {
        // A name whose model does not load adds neither a child nor a piece.
        if (const CPRef<CPGameObject> model = LoadModelObject(name + ".rdf")) {
            AddChild(model);
            m_pieces.emplace_back();
        }
    }
    if (!ReadParameters(parameters, 1))
        return false;
    return CPShot::Init(parameters);
}

CPRef<CPShot> CPGExplosionShot::Clone() {
    CPRef<CPGExplosionShot> copy = new CPGExplosionShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->CopyExplosionFrom(*this);
    // One piece per child of the template, all at rest.
    copy->m_pieces.assign(GetChildren().size(), SPiece());
    return copy;
}

bool CPGExplosionShot::Update(float seconds) {
    m_particleTimer += seconds;
    // The timer resets to 0 instead of subtracting the interval, so leftover time is dropped: with
    // 0.03-second frames, a particle comes every 0.06 seconds.
    if (m_particleTimer > PARTICLE_INTERVAL) {
        m_particleTimer = 0.0f;
        CPParticleEmission request;
        request.typeName = "gib1";
        request.startSize = 0.15f;
        request.lifetime = 0.3f;
        request.isFading = true;
        for (const SPiece& piece : m_pieces) {
            // Pieces are kept in the shot's local space and moved into world space for emission.
            D3DXVec3TransformCoord(&request.position, &piece.position, &GetWorldMatrix());
            EmitParticle(request);
        }
    }
    for (SPiece& piece : m_pieces) {
        piece.position += piece.velocity * seconds;
        piece.angles += piece.spin * seconds;
    }
    return CPSExplosionShot::Update(seconds);
}
