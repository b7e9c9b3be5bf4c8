/*
 * Keeps a mesh's local vertices beside a world-space copy and writes them into shared buffers for
 * drawing. FillVertices refreshes the world copy from the owner's matrix only when the owner
 * reports a change, then either copies it or runs the modifiers into the output. It also writes
 * indices shifted by the caller's base vertex, while FillIndices writes them unshifted.
 * CopyForOwner and CopyFrom clone a template, sharing its material and cloning its modifiers, and
 * Transform bakes a matrix into the local vertices.
 */
#include "Render/PRenderObject.h"

#include <algorithm>
#include <cstring>

#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PMaterial.h"
#include "Render/PVertexModifier.h"

// The world matrix stays identity until the owner's first transform update sets it.
CPRenderObject::CPRenderObject(CPGameObject* owner) : m_owner(owner) { D3DXMatrixIdentity(&m_worldMatrix); }

CPRenderObject::~CPRenderObject() {
    for (CPVertexModifier* modifier : m_modifiers)
        delete modifier;
}

CPRef<CPMaterial> CPRenderObject::GetMaterial() const { return m_material; }

void CPRenderObject::SetMaterial(const CPRef<CPMaterial>& material) { m_material = material; }

CPRef<CPObject> CPRenderObject::CopyForOwner(CPGameObject* owner) {
    CPRef<CPRenderObject> copy = new CPRenderObject(owner);
    // CopyFrom takes the source's owner, so SetOwner must follow it to bind the copy to the new
    // owner.
    copy->CopyFrom(this);
    copy->SetOwner(owner);
    return copy;
}

CPRef<CPObject> CPRenderObject::SwapMaterial(const CPRef<CPObject>& material) {
    CPRef<CPObject> previous = GetMaterial();
    // A non-material object casts to null and clears the material; the previous one is still
    // returned.
    SetMaterial(dynamic_cast<CPMaterial*>(material.Get()));
    return previous;
}

void CPRenderObject::AddModifier(CPVertexModifier* modifier) {
    if (modifier)
        m_modifiers.push_back(modifier);
}

void CPRenderObject::SetStaticMesh(const std::string& name, CPStaticMesh* mesh) {
    m_staticMeshName = name;
    m_staticMesh = mesh;
}

void CPRenderObject::RecomputeWorldVertices() {
    const D3DXMATRIX& w = m_owner->GetWorldMatrix();
    // The world copy may be shorter than the local list only when a maker broke the rule that
    // both are filled alike; never read past either.
    const size_t count = std::min(m_vertices.size(), m_worldVertices.size());
    for (size_t i = 0; i < count; ++i) {
        const CPVertex& local = m_vertices[i];
        CPVertex& world = m_worldVertices[i];
        const D3DXVECTOR3& p = local.position;
        const D3DXVECTOR3& n = local.normal;
        // Row-vector convention: the translation row applies to positions, e.g. (1,0,0) under a
        // translation of (5,0,0) gives (6,0,0).
        world.position = D3DXVECTOR3(p.x * w._11 + p.y * w._21 + p.z * w._31 + w._41,
                                     p.x * w._12 + p.y * w._22 + p.z * w._32 + w._42,
                                     p.x * w._13 + p.y * w._23 + p.z * w._33 + w._43);
        world.normal = D3DXVECTOR3(n.x * w._11 + n.y * w._21 + n.z * w._31, n.x * w._12 + n.y * w._22 + n.z * w._32,
                                   n.x * w._13 + n.y * w._23 + n.z * w._33);
        world.diffuse = local.diffuse;
    }
    // Later fills reuse this copy until the owner reports another change.
    m_owner->SetWorldChanged(false);
}

void CPRenderObject::FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int) {
    if (m_isStatic || m_worldVertices.empty())
        return;
    if (m_owner && m_owner->IsWorldChanged())
        RecomputeWorldVertices();

    // The caller reserved GetVertexCount vertices: write exactly that many.
    const size_t count = m_vertices.size();
    const size_t available = std::min(count, m_worldVertices.size());
    // Only the first modifier reads the stored world copy; each later one works in place on the
    // output, so the stored copy stays untouched.
    if (m_areModifiersEnabled && !m_modifiers.empty()) {
        m_modifiers[0]->Apply(vertices, m_worldVertices.data(), static_cast<int>(available));
        for (size_t i = 1; i < m_modifiers.size(); ++i)
            m_modifiers[i]->Apply(vertices, vertices, static_cast<int>(available));
    } else {
        std::memcpy(vertices, m_worldVertices.data(), available * sizeof(CPVertex));
    }
    // Zeroes the reserved slots the world copy cannot fill, e.g. 10 local and 8 world vertices
    // zero the last 2.
    if (available < count)
        std::memset(static_cast<void*>(vertices + available), 0, (count - available) * sizeof(CPVertex));

    // Each index is shifted into the shared buffer, e.g. base 100 turns index 3 into 103; the sum
    // wraps at 16 bits.
    for (size_t i = 0; i < m_indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(m_indices[i] + baseVertex);
}

void CPRenderObject::FillIndices(uint16_t* indices, int, int* firstIndex, int* lastIndex) {
    // An empty list leaves firstIndex and lastIndex unwritten.
    if (m_indices.empty())
        return;
    std::copy(m_indices.begin(), m_indices.end(), indices);
    *firstIndex = m_indices.front();
    *lastIndex = m_indices.back();
}

void CPRenderObject::CopyFrom(const CPRef<CPRenderObject>& source) {
    const CPRenderObject& s = *source;
    m_owner = s.m_owner;
    m_vertices = s.m_vertices;
    m_worldVertices = s.m_worldVertices;
    m_indices = s.m_indices;
    m_material = s.m_material;
    SetStatic(s.IsStatic());
    // A non-static copy keeps its own static mesh name and pointer.
    if (IsStatic()) {
        m_staticMeshName = s.m_staticMeshName;
        m_staticMesh = s.m_staticMesh;
    }
    m_areModifiersEnabled = s.m_areModifiersEnabled;
    // Modifiers already held are deleted before the clones replace them, so each object owns its
    // own.
    for (CPVertexModifier* modifier : m_modifiers)
        delete modifier;
    m_modifiers.clear();
    for (const CPVertexModifier* modifier : s.m_modifiers)
        if (modifier)
            m_modifiers.push_back(modifier->Clone());
}

void CPRenderObject::Transform(const D3DXMATRIX& matrix) {
    for (CPVertex& vertex : m_vertices) {
        D3DXVECTOR4 p;
        D3DXVec3Transform(&p, &vertex.position, &matrix);
        // The w component is dropped, not divided in.
        vertex.position = D3DXVECTOR3(p.x, p.y, p.z);
        D3DXVec3TransformNormal(&vertex.normal, &vertex.normal, &matrix);
    }
}
