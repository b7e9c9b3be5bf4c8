#pragma once
#include <string>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/GameObject/PRepresentation.h"
#include "Platform/Math/D3DXTypes.h"
#include "Render/PRenderable.h"

class CPGameObject;
class CPVertexModifier;
struct CPStaticMesh;

// A mesh: vertices in its owner's local space, 16-bit indices and a material, drawn through
// the shared buffers from a world-space copy that follows the owner, or (static) from a named
// static mesh with the owner's world matrix.
//
// Whoever fills the vertex list fills the world-vertex list with the same vertices; the fill
// afterwards recomputes only positions, normals and diffuse colours into the world copy.
class CPRenderObject : public CPRenderable, public CPRepresentation {
public:
    // owner places the mesh; not counted, may be null (interface quads, particle types).
    explicit CPRenderObject(CPGameObject* owner = nullptr);
    // Deletes the modifiers and releases the material; the static mesh belongs to the renderer.
    ~CPRenderObject() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPRenderObject"; }

    bool IsStatic() const override { return m_isStatic; }
    void SetStatic(bool isStatic) override { m_isStatic = isStatic; }
    int GetVertexCount() const override { return static_cast<int>(m_vertices.size()); }
    int GetIndexCount() const override { return static_cast<int>(m_indices.size()); }
    // Nothing for a static mesh or an empty world copy. When the owner's world changed, the
    // world copy is recomputed once (positions with translation, normals without and not
    // renormalised) and the owner's flag cleared. Modifiers work on the written copy, never on
    // the stored world vertices.
    void FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int unused) override;
    void FillIndices(uint16_t* indices, int unused, int* firstIndex, int* lastIndex) override;
    CPRef<CPMaterial> GetMaterial() const override;

    void SetMaterial(const CPRef<CPMaterial>& material);
    // Copies a template: geometry, owner, shared material, static state and clones of the
    // modifiers (this object's list must be empty).
    void CopyFrom(const CPRef<CPRenderObject>& source);
    // Bakes a placement into the local vertices; the world copy follows at the next recompute.
    void Transform(const D3DXMATRIX& matrix);

    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) override { m_owner = owner; }
    std::vector<CPVertex>& GetVertices() { return m_vertices; }
    std::vector<uint16_t>& GetIndices() { return m_indices; }
    std::vector<CPVertex>& GetWorldVertices() { return m_worldVertices; }
    // Takes ownership of the modifier.
    void AddModifier(CPVertexModifier* modifier);
    void SetModifiersEnabled(bool isEnabled) { m_areModifiersEnabled = isEnabled; }

    // The owner's world matrix as of its last transform update; a static mesh is drawn with it.
    const D3DXMATRIX& GetWorldMatrix() const { return m_worldMatrix; }
    void SetWorldMatrix(const D3DXMATRIX& world) { m_worldMatrix = world; }
    const std::string& GetStaticMeshName() const { return m_staticMeshName; }
    CPStaticMesh* GetStaticMesh() const { return m_staticMesh; }
    // Names the static mesh record the object draws from (owned by the renderer's table).
    void SetStaticMesh(const std::string& name, CPStaticMesh* mesh);

    // As the representation (kind 0) of its owner: a copy is a plain render object made by
    // CopyFrom; the world matrix follows the owner's transform updates.
    int GetRepresentationKind() const override { return 0; }
    CPRef<CPObject> CopyForOwner(CPGameObject* owner) override;
    void OnOwnerTransformed(const D3DXMATRIX& world) override { SetWorldMatrix(world); }
    CPRef<CPObject> SwapMaterial(const CPRef<CPObject>& material) override;

private:
    void RecomputeWorldVertices();

    CPGameObject* m_owner;
    bool m_areModifiersEnabled = false;
    std::vector<CPVertexModifier*> m_modifiers;   // owned
    std::vector<CPVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<CPVertex> m_worldVertices;
    CPRef<CPMaterial> m_material;
    bool m_isStatic = false;
    D3DXMATRIX m_worldMatrix;
    std::string m_staticMeshName;
    CPStaticMesh* m_staticMesh = nullptr;
};
