/*
 * Builds an explosion from a stack of fireball sprites, one glow sprite added as the last child,
 * and a point light. Launch places the explosion, emits the particle bursts, fires the debris
 * weapons, blasts nearby objects with an impulse and damage, emits a glow particle, and then runs
 * the base launch. Update fades the glow and the light for GLOW_TIME, turns the stack toward the
 * camera, and advances the atlas frame by elapsed time times animation speed; it returns false
 * once the frame passes the last one. CopyExplosionFrom finds a clone's sprites by child order, so
 * that order must match the one ReadParameters creates.
 */
#include "Weapons/PSExplosionShot.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PAxisBox.h"
#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PMaterial.h"
#include "Render/PParticleEmission.h"
#include "Render/PSprite.h"
#include "Vehicles/PPlayerCar.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr int FIREBALL_LAYER = 133;
constexpr int GLOW_LAYER = 134;
constexpr float GLOW_SIZE = 7.0f;      // times R
constexpr float GLOW_HEIGHT = 10.0f;
constexpr float BLAST_REACH = 1.5f;    // times R

void ShowFrame(CPSprite& sprite, const CPAtlasFrame& frame) {
    sprite.SetTextureRect(frame[0], frame[1], frame[2], frame[3]);
}

// A new child named "explosion" holding a sprite of that size and material.
CPRef<CPSprite> AddSpriteChild(CPGameObject& parent, float size, const CPRef<CPMaterial>& material,
                               const D3DXVECTOR3& position, CPRef<CPGameObject>* holderOut = nullptr) {
    // The sprite is parented to the holder and is also the holder's representation, which is how
    // CopyExplosionFrom finds it again.
    CPRef<CPGameObject> holder = new CPGameObject("explosion");
    CPRef<CPSprite> sprite = new CPSprite(size);
    sprite->SetParent(holder);
    sprite->SetMaterial(material);
    holder->SetRepresentation(CPGameObject::REPRESENTATION_SPRITE, CPRef<CPObject>(sprite.Get()));
    holder->SetPosition(position);
    parent.AddChild(holder);
    if (holderOut)
        *holderOut = holder;
    return sprite;
}

}  // namespace

bool CPSExplosionShot::ReadParameters(const CPShotParameters& parameters, std::size_t first) {
    // The lambdas offset every index by first, so the same reading works when the explosion
    // parameters start later in the list.
    auto text = [&](std::size_t i) -> const std::string& { return Parameter(parameters, first + i); };
    auto number = [&](std::size_t i) { return FloatParameter(parameters, first + i); };
    auto integer = [&](std::size_t i) { return IntParameter(parameters, first + i); };

    const CPRef<CPMaterial> fireballMaterial = GetMaterial(FIREBALL_LAYER, "light_nofog.fx", {text(0)});
    // The debris weapon names come as one comma-separated parameter.
    m_debrisWeapons = CPTokenizer::Split(text(1), ",", true);
    m_text = text(2);
    m_debrisSpeed = number(3);
    m_impulseFactor = number(4);
    m_damageFactor = number(5);
    const int columns = integer(6);
    const int rows = integer(7);
    m_animationSpeed = number(8);
    m_radius = number(9);
    m_fireballCount = integer(10);
    m_sizeStep = number(11);
    m_heightStep = number(12);
    const std::vector<std::string> colour = CPTokenizer::Split(text(13), ",", true);
    // Missing channels read as 0: "1,0.5" gives blue 0.
    auto channel = [&](std::size_t i) { return i < colour.size() ? FloatParameter(colour, i) : 0.0f; };
    m_burstAType = text(14);
    m_burstACount = integer(15);
    m_burstBType = text(16);
    m_burstBCount = integer(17);
    m_glowType = text(18);

    // Checked before the atlas is made: a huge one would cost its memory before being refused.
    if (static_cast<long long>(std::max(columns, 0)) * std::max(rows, 0) > MAX_PARTS || m_fireballCount > MAX_PARTS ||
        m_burstACount > MAX_PARTS || m_burstBCount > MAX_PARTS)
        return Reject("more than %d sprites, atlas frames or burst particles", MAX_PARTS);
    m_frames = MakeAtlasFrames(columns, rows);
    // The speed is only checked when there are frames; with none, Update ends on its first call
    // anyway. The negated test rejects NaN, and isfinite rejects infinity.
    if (!m_frames.empty() && !(m_animationSpeed > 0.0f && std::isfinite(m_animationSpeed)))
        return Reject("animation speed %s is not a number above 0: the explosion would never end", text(8).c_str());

    m_baseColour = D3DXCOLOR(channel(0), channel(1), channel(2), 1.0f);
    m_light = D3DLIGHT9{};
    m_light.Type = D3DLIGHT_POINT;
    m_light.Diffuse = m_baseColour;
    m_light.Specular = m_baseColour;
    // A radius of 2 gives a range of 6 and a linear attenuation of 1/6; a radius of 0 gives
    // attenuation 0 instead of a division by zero.
    m_light.Range = 3.0f * m_radius;
    m_light.Attenuation1 = m_radius != 0.0f ? 1.0f / (3.0f * m_radius) : 0.0f;
    m_currentFrame = 0;

    SetRepresentation(REPRESENTATION_NONE, nullptr);
    // Fireball i has size R - i·sizeStep at height i·heightStep. For example, R 4, a step of 0.5
    // and 3 fireballs give sizes 4, 3.5 and 3 at heights 0, h and 2h.
    for (int i = 0; i < m_fireballCount; ++i) {
        CPRef<CPSprite> sprite =
            AddSpriteChild(*this, m_radius - static_cast<float>(i) * m_sizeStep, fireballMaterial,
                           D3DXVECTOR3(0.0f, 0.0f, static_cast<float>(i) * m_heightStep));
        sprite->SetRotation(Random() * TWO_PI);
        if (!m_frames.empty())
            ShowFrame(*sprite, m_frames[0]);
        m_fireballs.push_back(sprite);
    }
    // The glow is added after every fireball, so it is the last child; CopyExplosionFrom relies on
    // this.
    m_glow = AddSpriteChild(*this, GLOW_SIZE * m_radius, GetMaterial(GLOW_LAYER, "particle_light.fx", {"glow_shot.tga"}),
                            D3DXVECTOR3(0.0f, 0.0f, GLOW_HEIGHT), &m_glowObject);
    UpdateTransforms();
    return true;
}

bool CPSExplosionShot::Init(const CPShotParameters& parameters) {
    if (!ReadParameters(parameters, 0))
        return false;
    return CPShot::Init(parameters);
}

void CPSExplosionShot::CopyExplosionFrom(const CPSExplosionShot& source) {
    m_debrisWeapons = source.m_debrisWeapons;
    m_text = source.m_text;
    m_debrisSpeed = source.m_debrisSpeed;
    m_impulseFactor = source.m_impulseFactor;
    m_damageFactor = source.m_damageFactor;
    m_animationSpeed = source.m_animationSpeed;
    m_radius = source.m_radius;
    m_fireballCount = source.m_fireballCount;
    m_sizeStep = source.m_sizeStep;
    m_heightStep = source.m_heightStep;
    m_burstAType = source.m_burstAType;
    m_burstACount = source.m_burstACount;
    m_burstBType = source.m_burstBType;
    m_burstBCount = source.m_burstBCount;
    m_glowType = source.m_glowType;
    m_frames = source.m_frames;
    m_light = source.m_light;
    m_baseColour = source.m_baseColour;
    // The fireballs and the glow are the last children of the copied node, in the template's
    // order (a g_explosion's debris models come before them).
    const std::vector<CPRef<CPGameObject>>& children = GetChildren();
    // Counts the fireballs plus the glow.
    const std::size_t count = source.m_fireballs.size() + 1;
    // With too few children, the copy keeps no sprite references: no fireballs are animated and no
    // glow is faded.
    if (children.size() < count)
        return;
    // With 5 children and 3 fireballs, count is 4: children 1 to 3 are read as fireballs and child
    // 4 is the glow.
    for (std::size_t i = children.size() - count; i + 1 < children.size(); ++i)
        if (auto* sprite = dynamic_cast<CPSprite*>(children[i]->GetRepresentation()))
            m_fireballs.push_back(sprite);
    m_glowObject = children.back();
    m_glow = dynamic_cast<CPSprite*>(m_glowObject->GetRepresentation());
}

CPRef<CPShot> CPSExplosionShot::Clone() {
    CPRef<CPSExplosionShot> copy = new CPSExplosionShot(GetWeaponName(), m_isQuiet);
    copy->CopyShotFrom(*this);
    copy->CopyExplosionFrom(*this);
    return copy;
}

void CPSExplosionShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                              CPRef<CPGameObject>, void* target) {
    SetPosition(position);
    UpdateTransforms();
    m_currentFrame = 0;
    m_elapsed = 0.0f;
    // The light sits half the direction vector back from the centre.
    const D3DXVECTOR3 lightPosition = position - direction * 0.5f;
    m_light.Position = lightPosition;
    m_light.Diffuse = m_baseColour;
    // Shown again because a previous flight's Update hid it after GLOW_TIME.
    if (m_glowObject)
        m_glowObject->SetVisible(true);

    EmitBursts(position);
    for (const std::string& debris : m_debrisWeapons) {
        // Each debris weapon is thrown in its own random direction at a speed scaled from
        // m_debrisSpeed, starting 0.5 above the centre.
        const D3DXVECTOR3 throwUp(0.0f, 0.0f, (0.8f + 0.4f * Random()) * m_debrisSpeed);
        const D3DXMATRIX rotation = RandomRotation();
        D3DXVECTOR3 throwDirection;
        D3DXVec3TransformCoord(&throwDirection, &throwUp, &rotation);
        FireWeapon(debris, D3DXVECTOR3(position.x, position.y, position.z + 0.5f), throwDirection, -1.0f);
    }
    // The blast runs after the bursts and the debris, and before the glow particle and the base
    // launch.
    Blast(position);

    CPParticleEmission glow;
    glow.typeName = m_glowType;
    glow.position = position;
    glow.velocity = D3DXVECTOR3(0.0f, 0.0f, Random() * TWO_PI);
    glow.startSize = 2.0f * m_radius;
    glow.growth = 0.4f + 1.8f * Random();
    glow.lifetime = 30.0f;
    glow.isFading = true;
    EmitParticle(glow);

    // The base launch runs last, with no owner.
    CPShot::Launch(position, direction, value, CPRef<CPGameObject>(), target);
}

void CPSExplosionShot::EmitBursts(const D3DXVECTOR3& centre) {
    CPParticleEmission request;
    request.typeName = m_burstAType;
    for (int i = 0; i < m_burstACount; ++i) {
        // A point on the sphere of 0.9 R about the centre.
        const D3DXMATRIX rotation = RandomRotation();
        const D3DXVECTOR3 above(0.0f, 0.0f, 0.9f * m_radius);
        D3DXVECTOR3 offset;
        D3DXVec3TransformCoord(&offset, &above, &rotation);
        request.position = centre + offset;
        // The draws in the order they are written: x, y, z of the velocity, then growth and life.
        const float vx = -0.2f + 0.4f * Random();
        const float vy = -0.2f + 0.4f * Random();
        const float vz = 0.5f + 2.5f * Random();
        request.velocity = D3DXVECTOR3(vx, vy, vz);
        request.startSize = 0.7f;
        request.growth = 5.4f + 1.8f * Random();
        request.lifetime = 0.5f + 0.4f * Random();
        EmitParticle(request);
    }
    request.typeName = m_burstBType;
    // Only burst B gets the downward acceleration: burst A was emitted from the same request
    // before it was set.
    request.acceleration = D3DXVECTOR3(0.0f, 0.0f, -2.0f);
    for (int i = 0; i < m_burstBCount; ++i) {
        const float half = m_radius * 0.5f;
        const float quarter = m_radius * 0.25f;
        // Each offset is Random() · R/2 - R/4, so a draw of 0.5 gives 0 on that axis.
        const float px = Random() * half - quarter;
        const float py = Random() * half - quarter;
        const float pz = Random() * half - quarter;
        request.position = centre + D3DXVECTOR3(px, py, pz);
        const float vx = -0.4f + 0.8f * Random();
        const float vy = -0.4f + 0.8f * Random();
        const float vz = 4.5f + 0.5f * Random();
        request.velocity = D3DXVECTOR3(vx, vy, vz);
        request.startSize = 2.7f;
        request.growth = 0.4f + 1.8f * Random();
        request.lifetime = 2.2f + 2.0f * Random();
        EmitParticle(request);
    }
}

void CPSExplosionShot::Blast(const D3DXVECTOR3& centre) {
    const CPRaceState* level = CPRaceState::GetInstance();
    if (!level)
        return;
    // A radius of 4 gives a reach of 6.
    const float reach = BLAST_REACH * m_radius;
    CPGameObjectSet objects;
    level->CollectObjectsInRange(centre, reach, objects);
    const CPGameObject* playerCar = level->GetPlayerCar();
    for (const CPRef<CPGameObject>& object : objects) {
        // Unless quiet, every object in range gets a flame, the player car included.
        if (!m_isQuiet)
            object->AttachFlame();
        // The player car gets neither a push nor damage from the blast.
        if (object.Get() == playerCar)
            continue;
        const CPRef<CPPhysicData> physics = object->GetPhysicData();
        if (!physics || !physics->GetRigidBody())
            continue;
        const D3DXVECTOR3 offset = object->GetPosition() - centre;
        const float distance = D3DXVec3Length(&offset);
        D3DXVECTOR3 outward(0.0f, 0.0f, 0.0f);
        // An object exactly at the centre gets a zero outward vector, so its push is zero.
        if (distance > 0.0f)
            outward = offset / distance;
        CPAxisBox box;
        box.SetFromBoundingBox(object->GetOwnBox());
        const D3DXVECTOR3& e = box.halfExtent;
        // The push point is jittered within about a quarter of the box's half extent on each axis.
        const float jx = Random() * e.x * 0.5f - e.x * 0.25f;
        const float jy = Random() * e.y * 0.5f - e.y * 0.25f;
        const float jz = Random() * e.z * 0.5f - e.z * 0.25f;
        // The push shrinks with distance: with reach 6, distance 2 and factor 10, its size is 40.
        PushBody(object.Get(), outward * ((reach - distance) * m_impulseFactor),
                 object->GetPosition() + D3DXVECTOR3(jx, jy, jz));
        D3DXVECTOR3 across(offset.x, offset.y, 0.0f);
        D3DXVec3Normalize(&across, &across);
        // The clamp keeps an object collected beyond the reach from taking negative damage.
        const float damage = std::max((reach - distance) * m_damageFactor, 0.0f);
        object->Damage(object->GetPosition(), -across, damage, nullptr, m_isQuiet);
    }
}

bool CPSExplosionShot::Update(float seconds) {
    // Ends once the frame index has reached the frame count; with no frames this happens on the
    // first call.
    if (m_currentFrame >= static_cast<int>(m_frames.size()))
        return false;
    if (m_elapsed <= GLOW_TIME) {
        // f falls from 1 at launch: elapsed 0.2 gives f 0.5 and alpha 128, and 0.4 gives 0. At f 1
        // the alpha 256 is capped at 255.
        const float f = 1.0f - 2.5f * m_elapsed;
        const int alpha = std::min(TruncateToInt(256.0f * f), 255);
        if (m_glow)
            m_glow->SetColour(static_cast<D3DCOLOR>(std::max(alpha, 0)) << 24 | 0x00ffffffu);
        m_light.Diffuse = D3DXCOLOR(m_baseColour.r * f, m_baseColour.g * f, m_baseColour.b * f, m_baseColour.a);
        m_light.Specular = D3DXCOLOR(m_baseColour.r * f, m_baseColour.g * f, m_baseColour.b * f, m_light.Specular.a);
        // The light is queued again on every Update of the glow phase, with its colour scaled by
        // f.
        QueueLight(m_light);
    } else if (m_glowObject) {
        m_glowObject->SetVisible(false);
    }

    // The sprite stack lies along the line of sight: the local +Z axis turns to the eye.
    const D3DXVECTOR3 toEye = CameraEye() - GetPosition();
    D3DXVECTOR3 d;
    D3DXVec3Normalize(&d, &toEye);
    const D3DXVECTOR3 axis(d.y, -d.x, 0.0f);
    D3DXQUATERNION orientation;
    D3DXQuaternionRotationAxis(&orientation, &axis, -ClampedAcos(d.z));
    SetRotation(orientation);

    const CPAtlasFrame& frame = m_frames[static_cast<std::size_t>(m_currentFrame)];
    for (const CPRef<CPSprite>& sprite : m_fireballs)
        ShowFrame(*sprite, frame);
    UpdateTransforms();
    m_elapsed += seconds;
    // Compared before truncating: past int's range (a huge speed or frame time) the truncation
    // would give frame 0 again and the explosion would never end.
    const float next = m_elapsed * m_animationSpeed;
    const int frameCount = static_cast<int>(m_frames.size());
    // With a speed of 10 and an elapsed time of 0.35, next is 3.5, giving frame 3. With 16 frames
    // the explosion ends once elapsed reaches 1.6.
    m_currentFrame = next < static_cast<float>(frameCount) ? std::max(TruncateToInt(next), 0) : frameCount;
    return true;
}
