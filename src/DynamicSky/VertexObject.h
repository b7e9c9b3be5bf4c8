#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gfx/GfxDevice.h"
#include "Platform/Gfx/GfxEffect.h"
#include "Platform/Math/D3DXTypes.h"
#include "Render/PDeviceObject.h"
#include "Render/PVertex.h"

// A drawable of the sky: its vertices and indices as arrays in memory, one vertex buffer and one
// index buffer filled from them, one texture and two effects. The sky's pieces draw themselves
// straight on the device while the renderer's frame runs the sky, outside the render queue; the
// caller sets the transforms and every render state (Draw sets none).
//
// Two vertex arrays: the base vertices are the object's own geometry, the upload vertices what
// goes into the vertex buffer (the sky quads move them with TransformVertices and upload them
// with keepUpload). The draw's vertex count is the upload array's size.
//
// Device resources: the buffers (created on the first SetGeometry, never grown) and the texture
// live in the managed pool and survive a device reset; only the effects hear of loss and reset.
// Files are read through CPInputFile without unscrambling, by their path exactly as given.
//
// The device every VertexObject draws with is the renderer's, CPSkyBase::s_device; buffers,
// textures and effects are made on CPRender's device. Main thread only.
class VertexObject : public CPDeviceObject {
public:
    // The fixed buffer sizes: 20000 vertices of 48 bytes and 60000 16-bit indices.
    static constexpr UINT MAX_VERTICES = 20000;
    static constexpr UINT MAX_INDICES = 60000;
    static constexpr UINT VERTEX_BUFFER_BYTES = MAX_VERTICES * sizeof(CPVertex);
    static constexpr UINT INDEX_BUFFER_BYTES = MAX_INDICES * sizeof(std::uint16_t);

    VertexObject();
    ~VertexObject() override;
    VertexObject(const VertexObject&) = delete;
    VertexObject& operator=(const VertexObject&) = delete;

    // Both reach the first and the second effect, each when present.
    void OnLostDevice() override;
    void OnResetDevice() override;

    // Replaces the base vertices (and, unless keepUpload, the upload vertices) and the indices,
    // and writes them into the buffers from their start: the upload array over the length of the
    // new base array, then every index. The buffers are made on the first call. 0; -1 (logged,
    // the object left as it was) for geometry beyond MAX_VERTICES or MAX_INDICES, which the
    // buffers cannot hold. With keepUpload and an upload array shorter than the new base array,
    // the missing upload vertices are taken from the new ones.
    int SetGeometry(const std::vector<CPVertex>& vertices, const std::vector<std::uint16_t>& indices, bool keepUpload);
    // Each upload vertex's position becomes its base vertex's position transformed by m as a
    // point; nothing else changes and nothing is uploaded. 0.
    int TransformVertices(const D3DXMATRIX& m);

    // Replaces the texture by the one made from the file (full mip chain, managed). A file that
    // cannot be read, or a path that leaves the program's folder, keeps the held texture and
    // gives E_FAIL; a file that does not decode leaves no texture and gives the creation result.
    HRESULT LoadTexture(const std::string& path);
    // Empties the first (second) effect's slot, then makes the effect from the file, without a
    // pool, and selects its first valid technique. E_FAIL when the file cannot be read or the path
    // leaves the program's folder; otherwise the creation result. A failure leaves the slot empty.
    HRESULT LoadEffect(const std::string& path);
    HRESULT LoadSecondEffect(const std::string& path);

    // Draws the upload vertices as an indexed triangle list of indices / 3 triangles, through
    // every pass of the effect in use with its "tex0" set to the texture (or null): the second
    // effect while the flag is set (E_FAIL without one), else the first, else no effect at all.
    // The result of the last draw; E_FAIL without a device or when the effect has no pass.
    HRESULT Draw();

    void SetUseSecondEffect(bool isSecond) { m_useSecondEffect = isSecond; }
    bool IsUsingSecondEffect() const { return m_useSecondEffect; }

    const std::vector<CPVertex>& GetUploadVertices() const { return m_uploadVertices; }
    const std::vector<CPVertex>& GetBaseVertices() const { return m_baseVertices; }
    const std::vector<std::uint16_t>& GetIndices() const { return m_indices; }
    IDirect3DTexture9* GetTexture() const { return m_texture; }
    ID3DXEffect* GetFirstEffect() const { return m_firstEffect; }
    ID3DXEffect* GetSecondEffect() const { return m_secondEffect; }
    IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_vertexBuffer; }
    IDirect3DIndexBuffer9* GetIndexBuffer() const { return m_indexBuffer; }

protected:
    std::vector<CPVertex> m_uploadVertices;
    std::vector<CPVertex> m_baseVertices;
    std::vector<std::uint16_t> m_indices;

private:
    HRESULT LoadEffectInto(const std::string& path, ID3DXEffect** slot);
    bool CreateBuffers();
    void Upload();
    HRESULT DrawPrimitives(IDirect3DDevice9* device);

    IDirect3DTexture9* m_texture = nullptr;
    ID3DXEffect* m_firstEffect = nullptr;
    ID3DXEffect* m_secondEffect = nullptr;
    bool m_useSecondEffect = false;
    IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_indexBuffer = nullptr;
};

// The sky's results for the renderer and the level; each does nothing it cannot (no renderer,
// no device, no level).

// r, g, b from 0 to 255: CPRender::SetAmbient with 0x00RRGGBB (each component truncated, its
// low byte kept) and the three components times 1/255.
void SetSkyAmbient(float r, float g, float b);
// The fog colour 0xFFRRGGBB becomes the renderer's, and the device's fog colour, start and end
// are set.
void SetSkyFog(float r, float g, float b, float start, float end);
// The level's light record gets the normalised direction and, as diffuse and specular, each
// colour component (0 to 1) as a byte divided by 256 (so 1.0 gives 255/256), alphas 0; then the
// level queues its light and the renderer applies the lights. Without a level the renderer
// still applies its (empty) list.
void SetSkySunLight(const D3DXVECTOR3& direction, const D3DXCOLOR& colour);
// Clears the whole depth buffer to 1.0, whatever the depth-write state holds.
void ClearSkyDepth();
