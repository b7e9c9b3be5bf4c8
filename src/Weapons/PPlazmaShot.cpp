/*
 * Builds a swarm of sprite children scattered on a sphere around the shot, then shrinks the sphere
 * and fades the sprites in while riding on the object that launched it. Init creates one holder
 * and one sprite per count and keeps the sprites in m_sprites. Index i of m_sprites pairs with
 * child i, so every loop stops at the shorter of the two lists. Launch stores the owner and
 * scatters the holders again. Update animates the atlas frames, scales each holder toward the
 * centre by the remaining time, follows the owner's world matrix, and fires the end weapon when
 * the time is up.
 */
#include "Weapons/PPlazmaShot.h"

#include <algorithm>

#include "Platform/Math/D3DXMath.h"
#include "Render/PMaterial.h"
#include "Render/PSprite.h"

namespace {

constexpr int LAYER_OFFSET = 20;

// The four atlas values are passed in order as the sprite's texture rectangle.
void ShowFrame(CPSprite& sprite, const CPAtlasFrame& frame) {
    sprite.SetTextureRect(frame[0], frame[1], frame[2], frame[3]);
}

}  // namespace

CPRef<CPShot> CPPlazmaShot::Clone() {
    CPRef<CPPlazmaShot> copy = new CPPlazmaShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->m_lifetime = m_lifetime;
    copy->m_radius = m_radius;
    copy->m_spriteCount = m_spriteCount;
    copy->m_spriteSize = m_spriteSize;
    copy->m_frameTime = m_frameTime;
    copy->m_endWeapon = m_endWeapon;
    copy->m_frames = m_frames;
    // Collects, in child order, the sprite of each of the copy's children that holds one, so the
    // copy's m_sprites lines up with its own holders and not with the template's.
    for (const CPRef<CPGameObject>& child : copy->GetChildren())
        if (auto* sprite = dynamic_cast<CPSprite*>(child->GetRepresentation()))
            copy->m_sprites.push_back(sprite);
    return copy;
}

bool CPPlazmaShot::Init(const CPShotParameters& parameters) {
    // The shot itself draws nothing; only its children do.
    SetRepresentation(REPRESENTATION_NONE, nullptr);
    m_lifetime = FloatParameter(parameters, 0);
    m_radius = FloatParameter(parameters, 1);
    m_spriteCount = IntParameter(parameters, 2);
    const int layerBase = IntParameter(parameters, 3);
    const std::string& texture = Parameter(parameters, 4);
    const std::string& effect = Parameter(parameters, 5);
    m_spriteSize = FloatParameter(parameters, 6);
    const int columns = IntParameter(parameters, 7);
    const int rows = IntParameter(parameters, 8);
    m_frameTime = FloatParameter(parameters, 9);
    m_endWeapon = Parameter(parameters, 10);
    // The frame is taken modulo the frame count and the fade divides by the lifetime.
    if (columns < 1 || rows < 1)
        return Reject("animation atlas %d x %d has no frames", columns, rows);
    // The product is taken in long long so that large atlas sizes cannot overflow int before the
    // check.
    if (static_cast<long long>(columns) * rows > MAX_PARTS || m_spriteCount > MAX_PARTS)
        return Reject("more than %d sprites or atlas frames", MAX_PARTS);
    // The negated comparisons also reject NaN, which would pass a plain "<= 0" test.
    if (!(m_lifetime > 0.0f) || !(m_frameTime > 0.0f))
        return Reject("lifetime %s or frame time %s is not above 0", Parameter(parameters, 0).c_str(),
                      Parameter(parameters, 9).c_str());
    m_frames = MakeAtlasFrames(columns, rows);

    // For example, a layer base of 5 gives the layer key 25.
    const CPRef<CPMaterial> material = GetMaterial(layerBase + LAYER_OFFSET, effect, {texture});
    for (int i = 0; i < m_spriteCount; ++i) {
        CPRef<CPGameObject> holder = new CPGameObject("plazma");
        CPRef<CPSprite> sprite = new CPSprite(m_spriteSize);
        sprite->SetParent(holder);
        sprite->SetMaterial(material);
        holder->SetRepresentation(REPRESENTATION_SPRITE, CPRef<CPObject>(sprite.Get()));
        // Each holder starts at distance m_radius from the shot's origin, in a random direction.
        holder->SetPosition(RandomSpherePoint());
        holder->UpdateTransforms();
        AddChild(holder);
        ShowFrame(*sprite, m_frames[0]);
        m_sprites.push_back(sprite);
    }
    return CPShot::Init(parameters);
}

D3DXVECTOR3 CPPlazmaShot::RandomSpherePoint() const {
    // Turning the pole (0, 0, m_radius) by a random rotation keeps its length, so every point lies
    // on the sphere.
    const D3DXMATRIX rotation = RandomRotation();
    const D3DXVECTOR3 pole(0.0f, 0.0f, m_radius);
    D3DXVECTOR3 point;
    D3DXVec3TransformCoord(&point, &pole, &rotation);
    return point;
}

void CPPlazmaShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                          CPRef<CPGameObject> owner, void* target) {
    m_attached = owner;
    // The owner is not handed to the base launch; it is kept in m_attached, whose world matrix
    // becomes the shot's parent in Update.
    CPShot::Launch(position, direction, value, CPRef<CPGameObject>(), target);
    SetPosition(position);
    UpdateTransforms();
    m_elapsed = 0.0f;
    // Each launch scatters the holders afresh and shows the first frame, undoing the previous
    // flight's shrinking.
    for (std::size_t i = 0; i < GetChildren().size() && i < m_sprites.size(); ++i) {
        const CPRef<CPGameObject>& holder = GetChildren()[i];
        holder->SetPosition(RandomSpherePoint());
        holder->UpdateTransforms();
        ShowFrame(*m_sprites[i], m_frames[0]);
    }
}

bool CPPlazmaShot::Update(float seconds) {
    // Without an owner the shot ends here, before any drawing and without firing the end weapon.
    if (!m_attached)
        return false;
    const int frameCount = static_cast<int>(m_frames.size());
    // With a frame time of 0.1 and 4 frames, an elapsed time of 0.35 gives frame 3 and 0.45 gives
    // 4 % 4 = 0, so the animation loops.
    const int frame = TruncateToInt(m_elapsed / m_frameTime) % frameCount;
    // Goes from 1 at launch to 0 at the end of the lifetime, because m_elapsed is clamped to
    // m_lifetime.
    const float left = (m_lifetime - m_elapsed) / m_lifetime;
    const float radius = left * m_radius;
    // The alpha is 255 - k: left 1 gives k 255 and alpha 0 (transparent), left 0.5 gives k 127 and
    // alpha 128, and left 0 gives alpha 255 (opaque).
    const int k = TruncateToInt(left * 255.0f) % 256;
    const D3DCOLOR colour = (static_cast<D3DCOLOR>(255 - k) & 0xffu) << 24 | 0x00ffffffu;
    for (std::size_t i = 0; i < GetChildren().size() && i < m_sprites.size(); ++i) {
        const CPRef<CPGameObject>& holder = GetChildren()[i];
        D3DXVECTOR3 towards;
        // Normalising the current position and scaling it by the shrunk radius keeps each holder's
        // direction while pulling it toward the centre.
        D3DXVec3Normalize(&towards, &holder->GetPosition());
        holder->SetPosition(towards * radius);
        // The negative branch maps a negative remainder back into the frame range before indexing.
        ShowFrame(*m_sprites[i], m_frames[static_cast<std::size_t>(frame < 0 ? frame + frameCount : frame)]);
        m_sprites[i]->SetColour(colour);
    }
    // The owner's world matrix is the parent, so the launch position and the swarm move with the
    // owner.
    SetParentWorldMatrix(m_attached->GetWorldMatrix());
    UpdateTransforms();
    if (m_elapsed >= m_lifetime) {
        D3DXVECTOR3 direction;
        D3DXVec3TransformNormal(&direction, &GetDirection(), &m_attached->GetWorldMatrix());
        const D3DXMATRIX& world = GetWorldMatrix();
        // The translation row of the world matrix is the swarm's centre in world space.
        FireWeapon(m_endWeapon, D3DXVECTOR3(world._41, world._42, world._43), direction, -1.0f);
        return false;
    }
    m_elapsed = std::min(m_elapsed + seconds, m_lifetime);
    return true;
}
