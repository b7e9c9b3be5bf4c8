/*
 * Tests how CPEffectManager turns a specifier into cached CPEffect objects; a specifier is a file
 * name under Data/Effects followed by comma-separated flags. Each test starts a render harness and
 * writes the effect files into its data folder. GetEffect returns the same object for a specifier
 * for as long as that object is referenced, and CollectGarbage frees it once it is not. The shared
 * flag puts an effect into a pool, and one live shared effect supplies the handles for the five
 * per-frame parameters. A missing file falls back to simple.fx, and a file that fails falls back
 * to error.fx.
 */
#include "Render/PEffectManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render/PEffect.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"
#include "Render/PTextureManager.h"
#include "RenderTestSupport.h"

namespace {

// Declares the five shared per-frame parameters; one fixed-function pass.
const char* const SHARED_FX = R"(
shared float4x4 g_mViewInv;
shared float4 g_vLight;
shared float4 g_vLightColor;
shared float4 g_vAmbient;
shared float4 g_vCameraPos;
technique T { pass P0 { ZEnable = false; } }
)";

// Declares texture slots 0, 1 and 3, leaving slot 2 out, and the pass binds only the first two.
const char* const TEXTURES_FX = R"(
texture tex0;
texture tex1;
texture tex3;
technique T { pass P0 { Texture[0] = <tex0>; Texture[1] = <tex1>; } }
)";

class PEffectManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_harness.Start());
        // The engine's simple.fx and error.fx are copied in because the manager loads them as
        // fallbacks.
        for (const char* name : {"simple.fx", "error.fx"})
            Put(name, ReadEngineEffect(name));
        Put("shared.fx", SHARED_FX);
        Put("shared2.fx", SHARED_FX);
        Put("textures.fx", TEXTURES_FX);
        // The empty value and the unclosed braces make this effect fail to compile.
        Put("broken.fx", "technique T { pass P0 { ZEnable = ; } ");
        m_harness.Data().Put("Data/Textures/t.tga", MakeTga(1, 1, 0, 0, 0));
    }
    void Put(const std::string& name, const std::string& text) { m_harness.Data().Put("Data/Effects/" + name, text); }
    CPEffectManager* Manager() const { return CPEffectManager::GetInstance(); }

    CRenderHarness m_harness;
};

// The flag is matched after spaces are trimmed and wherever it appears in the list, but case
// matters: "Shared" is not the flag.
TEST_F(PEffectManagerTest, TheSharedFlagMakesAnotherEffectInThePool) {
    const struct {
        const char* specifier;
        bool isShared;
    } cases[] = {
        {"shared.fx", false},
        {"shared.fx,shared", true},
        {"shared.fx,nomip,shared", true},
        {"shared.fx, shared ", true},
        {"shared.fx,Shared", false},
    };
    std::vector<CPRef<CPEffect>> effects;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.specifier);
        CPRef<CPEffect> effect = Manager()->GetEffect(c.specifier);
        ASSERT_NE(effect->GetEffect(), nullptr);
        EXPECT_EQ(effect->IsShared(), c.isShared);
        EXPECT_EQ(effect->IsInPool(), c.isShared);
        EXPECT_EQ(effect->GetClassName(), std::string("CPEffect - ") + c.specifier);
        // Every specifier gets its own object, even for the same file, as the class names holding
        // the full specifier show.
        for (const auto& other : effects)
            EXPECT_NE(other, effect);
        EXPECT_EQ(Manager()->GetEffect(c.specifier), effect);
        effects.push_back(effect);
    }
}

TEST_F(PEffectManagerTest, TheFirstSharedEffectSuppliesTheSharedHandlesWhileItLives) {
    using P = CPEffectManager::ESharedParam;
    EXPECT_EQ(Manager()->GetSharedEffect(), nullptr);
    CPRef<CPEffect> first = Manager()->GetEffect("shared.fx,shared");
    CPRef<CPEffect> second = Manager()->GetEffect("shared2.fx,shared");
    // The supplier is the first shared effect created, not the latest.
    EXPECT_EQ(Manager()->GetSharedEffect(), first->GetEffect());
    for (P param : {P::VIEW_INVERSE, P::LIGHT, P::LIGHT_COLOUR, P::AMBIENT, P::CAMERA_POSITION})
        EXPECT_NE(Manager()->GetSharedHandle(param), nullptr);

    // A value set through the supplier reaches every effect of the pool.
    const D3DXVECTOR4 light(1, 2, 3, 1);
    ASSERT_EQ(Manager()->GetSharedEffect()->SetVector(Manager()->GetSharedHandle(P::LIGHT), &light), S_OK);
    D3DXVECTOR4 seen;
    ASSERT_EQ(second->GetEffect()->GetVector("g_vLight", &seen), S_OK);
    EXPECT_FLOAT_EQ(seen.y, 2.0f);

    // When the supplier goes, another live shared effect takes its place; then none.
    first = nullptr;
    CollectGarbage();
    EXPECT_EQ(Manager()->GetSharedEffect(), second->GetEffect());
    EXPECT_NE(Manager()->GetSharedHandle(P::AMBIENT), nullptr);
    second = nullptr;
    CollectGarbage();
    EXPECT_EQ(Manager()->GetSharedEffect(), nullptr);
    EXPECT_EQ(Manager()->GetSharedHandle(P::AMBIENT), nullptr);
}

TEST_F(PEffectManagerTest, AMissingFileDrawsWithSimpleFxOutsideThePool) {
    // The shared flag is kept on the fallback, but the fallback stays out of the pool.
    CPRef<CPEffect> effect = Manager()->GetEffect("nothere.fx,shared");
    ASSERT_NE(effect->GetEffect(), nullptr);
    EXPECT_EQ(effect->GetSpec(), "nothere.fx,shared");
    EXPECT_TRUE(effect->IsShared());
    EXPECT_FALSE(effect->IsInPool());
    // With no shared effect yet, it still supplies the shared handles.
    EXPECT_EQ(Manager()->GetSharedEffect(), effect->GetEffect());
    // One texture handle identifies simple.fx; the test of paths outside the folder relies on the
    // same count.
    EXPECT_EQ(effect->GetTextureHandles().size(), 1u);
}

TEST_F(PEffectManagerTest, NamesLeavingTheEffectFolderAreTakenAsMissing) {
    m_harness.Data().Put("outside.fx", TEXTURES_FX);
    // Both backslash and forward-slash separators must be caught.
    for (const char* specifier : {"..\\..\\outside.fx", "../../outside.fx"}) {
        SCOPED_TRACE(specifier);
        CPRef<CPEffect> effect = Manager()->GetEffect(specifier);
        ASSERT_NE(effect->GetEffect(), nullptr);
        EXPECT_EQ(effect->GetTextureHandles().size(), 1u);   // simple.fx, not the outside file
    }
}

TEST_F(PEffectManagerTest, AnEffectThatFailsGetsErrorFxUnderItsOwnSpec) {
    CPRef<CPEffect> broken = Manager()->GetEffect("broken.fx");
    ASSERT_NE(broken->GetEffect(), nullptr);
    // The effect reports error.fx as its spec, yet it stays cached under "broken.fx", since asking
    // again returns the same object.
    EXPECT_EQ(broken->GetSpec(), "error.fx");
    EXPECT_EQ(Manager()->GetEffect("broken.fx"), broken);
    // Once the object is unreferenced and collected, the cache forgets it and the next request
    // builds a new one.
    CollectGarbage();
    EXPECT_EQ(Manager()->FindEffect("broken.fx"), nullptr);
    EXPECT_NE(Manager()->GetEffect("broken.fx"), broken);

    // With error.fx unreadable the stand-in has no effect but is still handed out.
    std::remove((m_harness.Data().Path() + "/Data/Effects/error.fx").c_str());
    std::remove((m_harness.Data().Path() + "/Data/Effects/simple.fx").c_str());
    CPRef<CPEffect> nothing = Manager()->GetEffect("nothere.fx");
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->GetEffect(), nullptr);
    nothing->SetTextures(nullptr);
    nothing->OnLostDevice();
    nothing->OnResetDevice();
}

TEST_F(PEffectManagerTest, TextureHandlesRunWithoutGapsAndBindAsManyAsBothHave) {
    CPRef<CPEffect> effect = Manager()->GetEffect("textures.fx");
    ASSERT_NE(effect->GetEffect(), nullptr);
    ASSERT_EQ(effect->GetTextureHandles().size(), 2u);   // tex3 follows a gap

    CPRef<CPTextureBlock> three = CPTextureManager::GetInstance()->GetTextureBlock({"t.tga", "t.tga,nomip", "t.tga,cube"});
    effect->SetTextures(three.Get());
    // GetTexture adds a reference, so it is released at once and the pointer is used only for
    // comparison.
    auto bound = [&](const char* name) {
        IDirect3DBaseTexture9* texture = nullptr;
        effect->GetEffect()->GetTexture(name, &texture);
        if (texture)
            texture->Release();
        return texture;
    };
    EXPECT_EQ(bound("tex0"), three->GetTexture(0)->GetBaseTexture());
    EXPECT_EQ(bound("tex1"), three->GetTexture(1)->GetBaseTexture());
    // tex3 has no handle, so no texture is ever bound to it.
    EXPECT_EQ(bound("tex3"), nullptr);

    // A shorter block leaves the later handles as they were.
    CPRef<CPTextureBlock> one = CPTextureManager::GetInstance()->GetTextureBlock({"t.tga,cube"});
    // A one-texture block rebinds tex0 only; tex1 keeps the texture from the three-texture block.
    effect->SetTextures(one.Get());
    EXPECT_EQ(bound("tex0"), one->GetTexture(0)->GetBaseTexture());
    EXPECT_EQ(bound("tex1"), three->GetTexture(1)->GetBaseTexture());
}

TEST_F(PEffectManagerTest, EffectsMayOutliveTheManager) {
    CPRef<CPEffect> shared = Manager()->GetEffect("shared.fx,shared");
    // The manager is deleted while an effect is still held, and releasing that effect afterwards
    // must not reach the manager.
    m_harness.DeleteLibrary();
    EXPECT_EQ(CPEffectManager::GetInstance(), nullptr);
    shared = nullptr;
    CollectGarbage();
}

}  // namespace
