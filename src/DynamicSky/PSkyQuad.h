#pragma once
#include <string>
#include <vector>

#include "DynamicSky/VertexObject.h"

// A textured square of the sky (the sun is quad 0, a moon may follow) that orbits the world
// origin at a fixed distance about its own axis and always faces the origin. The keyframes
// choose which of its two effects it draws with and step it through its textures.
//
// Set up by the sky in this order: SetEffectNames, SetAxis, SetOrbitRadius, SetAngleOffset,
// AddTexture for each texture, BuildQuad. Each frame the sky writes the scale and the orbit angle
// and calls Update, which places, uploads and draws the quad.
class CPSkyQuad : public VertexObject {
public:
    CPSkyQuad();
    ~CPSkyQuad() override;

    void SetEffectNames(const std::string& effect0, const std::string& effect1);
    // The orbit axis, normalised; also sets the orientation that turns (0, 0, 1) onto it.
    void SetAxis(const D3DXVECTOR3& axis);
    void SetOrbitRadius(float radius) { m_orbitRadius = radius; }
    // Radians.
    void SetAngleOffset(float radians) { m_angleOffset = radians; }
    void AddTexture(const std::string& path);
    // Four corners at +-halfSize in the x-z plane (normal (1, 1, 1), colour 0xFF000014), uploaded;
    // then the current texture (none without texture names) and effect number 1.
    void BuildQuad(float halfSize);

    // Loads effect number index as the first effect. An index other than 0 or 1 keeps the
    // effect and gives E_FAIL.
    HRESULT SelectEffect(int index);
    // The next texture name, after the last the first; E_FAIL without texture names.
    HRESULT NextTexture();
    // The diffuse colour of the four upload vertices: alpha in the top byte, blue 20; not uploaded.
    void SetAlpha(int alpha);

    void SetScale(float scale) { m_scale = scale; }
    // Radians.
    void SetOrbitAngle(float radians) { m_orbitAngle = radians; }
    // Places the quad on its orbit facing the origin, upright, at its scale; uploads the moved
    // upload vertices with the colours last set and draws. frameTime is not used.
    virtual void Update(float frameTime);

    // Where the last Update put the quad's centre; zero before the first.
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    const D3DXVECTOR3& GetAxis() const { return m_axis; }
    const D3DXMATRIX& GetOrientation() const { return m_orientation; }
    int GetEffectIndex() const { return m_effectIndex; }
    int GetTextureIndex() const { return m_textureIndex; }
    const std::vector<std::string>& GetTextureNames() const { return m_textureNames; }
    // The quad's last world transform (scale, facing, roll, translation).
    const D3DXMATRIX& GetWorld() const { return m_world; }

private:
    D3DXVECTOR3 m_axis{0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f};
    float m_orbitRadius = 0.0f;
    std::string m_effectNames[2];
    int m_effectIndex = 0;
    float m_angleOffset = 0.0f;
    float m_orbitAngle = 0.0f;
    float m_scale = 0.0f;
    std::vector<std::string> m_textureNames;
    int m_textureIndex = 0;
    D3DXMATRIX m_orientation;
    D3DXMATRIX m_world;
};
