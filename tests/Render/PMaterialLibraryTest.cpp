/*
 * Tests of the material library singleton, reached through GetInstance. GetMaterial hands back one
 * cached material per layer key, effect name and ordered texture list. Materials with the same
 * effect or the same texture list share those parts. A collected material leaves the library's
 * list, and asking again builds a new one. A material's queue of renderables lasts one frame,
 * while its registration with a render layer persists. A material may also outlive the library.
 * SetUp puts every data file in place before Start is called.
 */
#include "Render/PMaterialLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Render/PEffect.h"
#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PMaterial.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"
#include "RenderTestSupport.h"

namespace {

class PMaterialLibraryTest : public ::testing::Test {
protected:
    // The same effect text goes in under two names, so "simple.fx" and "other.fx" are different
    // lookup keys with identical content. The two textures differ only in their pixel data.
    void SetUp() override {
        std::ifstream file(std::string(QUELLRUN_SOURCE_DIR) + "/data/Data/Effects/simple.fx", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        m_harness.Data().Put("Data/Effects/simple.fx", text.str());
        m_harness.Data().Put("Data/Effects/other.fx", text.str());
        m_harness.Data().Put("Data/Textures/a.tga", MakeTga(1, 1, 1, 1, 1));
        m_harness.Data().Put("Data/Textures/b.tga", MakeTga(1, 1, 2, 2, 2));
        // A fatal failure here skips the test body, so no test runs against a harness that did not
        // start.
        ASSERT_TRUE(m_harness.Start());
    }
    // Reads the singleton on each call, so after DeleteLibrary this returns whatever GetInstance
    // then gives.
    CPMaterialLibrary* Library() const { return CPMaterialLibrary::GetInstance(); }
    // Compares pointers only and never dereferences the argument, so it may be given the address
    // of a material that has already been collected.
    bool IsListed(const CPMaterial* material) const {
        const auto& list = Library()->GetMaterials();
        return std::find(list.begin(), list.end(), material) != list.end();
    }

    CRenderHarness m_harness;
};

TEST_F(PMaterialLibraryTest, MaterialsAreFoundByKeyEffectAndTextureBlock) {
    CPRef<CPMaterial> ab = Library()->GetMaterial(20, "simple.fx", {"a.tga", "b.tga"});
    EXPECT_EQ(Library()->GetMaterial(20, "simple.fx", {"a.tga", "b.tga"}), ab);
    EXPECT_EQ(ab->GetLayerKey(), 20);
    EXPECT_EQ(ab->GetClassName(), "CPMaterial - simple.fx");
    EXPECT_EQ(ab->GetTextureBlock()->GetTextureCount(), 2);

    CPRef<CPMaterial> ba = Library()->GetMaterial(20, "simple.fx", {"b.tga", "a.tga"});
    // The texture list is ordered: {"b.tga", "a.tga"} makes a different material and a different
    // texture block from {"a.tga", "b.tga"}.
    EXPECT_NE(ba, ab);
    EXPECT_NE(ba->GetTextureBlock(), ab->GetTextureBlock());

    CPRef<CPMaterial> otherKey = Library()->GetMaterial(21, "simple.fx", {"a.tga", "b.tga"});
    EXPECT_NE(otherKey, ab);
    // A new layer key gives a new material, but the effect and the texture block are shared with
    // the one of key 20.
    EXPECT_EQ(otherKey->GetEffect(), ab->GetEffect());
    EXPECT_EQ(otherKey->GetTextureBlock(), ab->GetTextureBlock());

    CPRef<CPMaterial> otherEffect = Library()->GetMaterial(20, "other.fx", {"a.tga", "b.tga"});
    EXPECT_NE(otherEffect, ab);
    EXPECT_EQ(otherEffect->GetTextureBlock(), ab->GetTextureBlock());

    // An empty texture list still yields a texture block with zero textures, and it is cached like
    // any other material.
    CPRef<CPMaterial> bare = Library()->GetMaterial(16, "simple.fx", {});
    EXPECT_EQ(bare->GetTextureBlock()->GetTextureCount(), 0);
    EXPECT_EQ(Library()->GetMaterial(16, "simple.fx", {}), bare);
}

TEST_F(PMaterialLibraryTest, ACollectedMaterialLeavesTheListAndIsMadeAnew) {
    CPMaterial* first;
    {
        CPRef<CPMaterial> material = Library()->GetMaterial(30, "simple.fx", {"a.tga"});
        // The raw address is kept so the material can be looked up in the list after the last
        // reference is gone.
        first = material.Get();
        EXPECT_TRUE(IsListed(first));
    }
    CollectGarbage();
    EXPECT_FALSE(IsListed(first));
    // The allocator may reuse the old address, so the check on the new material proves only that
    // it is listed, not that it differs from the old one.
    CPRef<CPMaterial> again = Library()->GetMaterial(30, "simple.fx", {"a.tga"});
    EXPECT_TRUE(IsListed(again.Get()));
    EXPECT_EQ(again->GetTextureBlock()->GetTexture(0)->GetSpec(), "a.tga");
}

TEST_F(PMaterialLibraryTest, QueuedBlocksRegisterTheMaterialWithItsLayerOnce) {
    CPRef<CPMaterial> material = Library()->GetMaterial(40, "simple.fx", {"a.tga"});
    CPRef<CPIVBlock> empty = new CPIVBlock(nullptr);
    CPRef<CPIVBlock> filled = new CPIVBlock(nullptr);
    // Only a block with non-zero counts is queued; the default-constructed block above is ignored
    // and does not create layer 40.
    filled->SetCounts(6, 4);

    material->AddRenderable(empty.Get());
    EXPECT_TRUE(material->GetRenderables().empty());
    EXPECT_FALSE(material->IsRegistered());
    EXPECT_EQ(m_harness.Render()->FindLayer(40), nullptr);

    material->AddRenderable(filled.Get());
    // The queue keeps duplicates, giving a size of 2, but the material registers with its layer
    // once, so useCount stays 1.
    material->AddRenderable(filled.Get());
    EXPECT_EQ(material->GetRenderables().size(), 2u);
    EXPECT_TRUE(material->IsRegistered());
    const CPRenderLayer* layer = m_harness.Render()->FindLayer(40);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->useCount, 1);
    ASSERT_EQ(layer->effects.size(), 1u);
    const CPRenderLayerEffect& entry = layer->effects.begin()->second;
    EXPECT_EQ(entry.effect.Get(), material->GetEffect());
    ASSERT_EQ(entry.batches.size(), 1u);
    EXPECT_EQ(entry.batches.begin()->second.material.Get(), material.Get());

    // The queue is one frame's; the registration stays.
    Library()->ClearAllRenderables();
    EXPECT_TRUE(material->GetRenderables().empty());
    EXPECT_TRUE(material->IsRegistered());
    material->AddRenderable(filled.Get());
    EXPECT_EQ(layer->useCount, 1);
    // Empties the queue before `filled` and `empty` are released at the end of the test.
    material->ClearRenderables();
}

TEST_F(PMaterialLibraryTest, MaterialsMayOutliveTheLibrary) {
    CPRef<CPMaterial> material = Library()->GetMaterial(50, "simple.fx", {"a.tga"});
    // The material still holds a reference after the library is deleted. Releasing it and
    // collecting garbage must run with GetInstance returning nullptr.
    m_harness.DeleteLibrary();
    EXPECT_EQ(CPMaterialLibrary::GetInstance(), nullptr);
    material = nullptr;
    CollectGarbage();
}

}  // namespace
