/*
 * Tests how a render object writes its vertices and indices into caller buffers. A mesh keeps
 * local vertices, a world copy and 16-bit indices. FillVertices writes the world copy, passed
 * through the modifier chain when that is enabled, and adds a base to every index. The world copy
 * is rebuilt from the local vertices only when the owning game object reports a new world matrix,
 * and the fill clears that report. The helpers pre-fill the output buffers with sentinel values,
 * so a fill that writes nothing leaves them unchanged.
 */
#include "Render/PRenderObject.h"

#include <gtest/gtest.h>

#include <vector>

#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PVertexModifier.h"

namespace {

// Moves x by a step; the step shows which modifier ran in which order.
class CShiftModifier : public CPVertexModifier {
public:
    explicit CShiftModifier(float step, float scale = 1.0f) : m_step(step), m_scale(scale) {}
    void Update(float) override {}
    // Each output vertex is a copy of its input with x replaced by x * scale + step. Two chained
    // instances give a different x for each order, so the result shows which one ran first.
    void Apply(CPVertex* output, const CPVertex* input, int count) override {
        for (int i = 0; i < count; ++i) {
            output[i] = input[i];
            output[i].position.x = input[i].position.x * m_scale + m_step;
        }
    }
    // The clone keeps both step and scale, so a copied render object's chain gives the same
    // numbers as the source.
    CPVertexModifier* Clone() const override { return new CShiftModifier(m_step, m_scale); }

private:
    float m_step;
    float m_scale;
};

// Fixed normal, colour and u let the tests check that fills and transforms leave these fields as
// they should.
CPVertex Vertex(float x, float y, float z) {
    CPVertex v;
    v.position = D3DXVECTOR3(x, y, z);
    v.normal = D3DXVECTOR3(0, 0, 1);
    v.diffuse = 0xff102030;
    v.u = 0.25f;
    return v;
}

// A triangle with its world copy filled alike.
CPRef<CPRenderObject> Triangle(CPGameObject* owner) {
    CPRef<CPRenderObject> mesh = new CPRenderObject(owner);
    mesh->GetVertices() = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
    // With no owner there is no world matrix, so the world copy is set by hand to match the local
    // vertices.
    mesh->GetWorldVertices() = mesh->GetVertices();
    mesh->GetIndices() = {0, 1, 2};
    return mesh;
}

struct SFill {
    // Sentinels: a position x of -9 or an index of 0xbeef still present after a fill means that
    // slot was not written.
    std::vector<CPVertex> vertices = std::vector<CPVertex>(3, Vertex(-9, -9, -9));
    std::vector<uint16_t> indices = std::vector<uint16_t>(3, 0xbeef);
};

SFill Fill(CPRenderObject& mesh, uint16_t base = 0) {
    SFill out;
    // The base is added to every index as it is written.
    mesh.FillVertices(out.vertices.data(), out.indices.data(), base, 0);
    return out;
}

}  // namespace

TEST(PRenderObject, WritesNothingWhenStaticOrWithoutWorldCopy) {
    CPRef<CPRenderObject> mesh = Triangle(nullptr);
    mesh->SetStatic(true);
    EXPECT_EQ(mesh->GetVertexCount(), 3);   // counts still reported
    EXPECT_EQ(mesh->GetIndexCount(), 3);
    SFill out = Fill(*mesh);
    EXPECT_EQ(out.vertices[0].position.x, -9.0f);
    EXPECT_EQ(out.indices[0], 0xbeef);

    // This mesh has local vertices but an empty world copy, and the fill still writes nothing.
    CPRef<CPRenderObject> empty = new CPRenderObject(nullptr);
    empty->GetVertices() = {Vertex(1, 1, 1)};
    out = Fill(*empty);
    EXPECT_EQ(out.vertices[0].position.x, -9.0f);
}

TEST(PRenderObject, IndicesAreOffsetWithSixteenBitWrap) {
    CPRef<CPRenderObject> mesh = Triangle(nullptr);
    mesh->GetIndices() = {0, 10, 2};
    // The sum wraps modulo 65536: 65530 + 0 = 65530, 65530 + 10 = 65540 wraps to 4, and 65530 + 2
    // = 65532.
    const SFill out = Fill(*mesh, 65530);
    EXPECT_EQ(out.indices[0], 65530);
    EXPECT_EQ(out.indices[1], 4);
    EXPECT_EQ(out.indices[2], 65532);
}

TEST(PRenderObject, WorldCopyFollowsTheOwnerOnlyWhenItMoves) {
    CPRef<CPGameObject> owner = new CPGameObject("owner");
    CPRef<CPRenderObject> mesh = Triangle(owner.Get());
    D3DXMATRIX scale, move, world;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixTranslation(&move, 10, 0, 0);
    // Scale first, then translate. Local (1,0,0) becomes (2,0,0) and then (12,0,0). The normal
    // (0,0,1) picks up only the scale and becomes (0,0,2).
    D3DXMatrixMultiply(&world, &scale, &move);
    owner->SetWorldMatrix(world);

    SFill out = Fill(*mesh);
    // Rebuilding the world copy clears the owner's changed flag, so the next fill reuses the
    // stored copy.
    EXPECT_FALSE(owner->IsWorldChanged());
    EXPECT_EQ(out.vertices[1].position, D3DXVECTOR3(12, 0, 0));
    EXPECT_EQ(out.vertices[1].normal, D3DXVECTOR3(0, 0, 2));   // scaled, not renormalised
    EXPECT_EQ(out.vertices[1].diffuse, 0xff102030u);
    EXPECT_EQ(out.vertices[1].u, 0.25f);

    // Without a new move, the stored world copy is used as it is.
    mesh->GetVertices()[1].position.x = 100;
    out = Fill(*mesh);
    EXPECT_EQ(out.vertices[1].position.x, 12.0f);
    // Setting the same matrix again still marks the owner as moved, so the fill rebuilds from
    // local x = 100: 100 * 2 + 10 = 210.
    owner->SetWorldMatrix(world);
    out = Fill(*mesh);
    EXPECT_EQ(out.vertices[1].position.x, 210.0f);
}

TEST(PRenderObject, ModifiersChainOnTheWrittenCopyOnly) {
    CPRef<CPRenderObject> mesh = Triangle(nullptr);
    mesh->AddModifier(new CShiftModifier(1.0f, 10.0f));   // x * 10 + 1
    mesh->AddModifier(new CShiftModifier(0.5f, 2.0f));    // then * 2 + 0.5
    SFill out = Fill(*mesh);
    EXPECT_EQ(out.vertices[1].position.x, 1.0f);   // modifiers not enabled yet
    mesh->SetModifiersEnabled(true);
    out = Fill(*mesh);
    // First-added runs first: (1 * 10 + 1) * 2 + 0.5 = 22.5. The reverse order would give (1 * 2 +
    // 0.5) * 10 + 1 = 26.
    EXPECT_EQ(out.vertices[1].position.x, (1.0f * 10 + 1) * 2 + 0.5f);
    // Modifiers act only on the written output; the stored world copy keeps x = 1.
    EXPECT_EQ(mesh->GetWorldVertices()[1].position.x, 1.0f);

    // A copy shares the material, clones the modifiers and keeps working after the source goes.
    CPRef<CPRenderObject> copy = new CPRenderObject(nullptr);
    copy->CopyFrom(mesh);
    mesh = nullptr;
    out = Fill(*copy);
    // The enabled flag and both cloned modifiers came across with the copy. Without them this fill
    // would give 1 instead of 22.5.
    EXPECT_EQ(out.vertices[1].position.x, 22.5f);
}

TEST(PRenderObject, TransformBakesIntoLocalVertices) {
    CPRef<CPRenderObject> mesh = Triangle(nullptr);
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 0, 0, 5);
    // Transform changes the local vertices only. The translation leaves the normal alone, and the
    // world copy stays at z = 0 until the next rebuild.
    mesh->Transform(move);
    EXPECT_EQ(mesh->GetVertices()[1].position, D3DXVECTOR3(1, 0, 5));
    EXPECT_EQ(mesh->GetVertices()[1].normal, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(mesh->GetWorldVertices()[1].position, D3DXVECTOR3(1, 0, 0));
}
