// Building game-object trees from .rdf descriptions and the binary geometry, animation and
// part-animation files the mesh tool writes: modes, entries, material blocks (against a recording
// material library), geometry layouts (physics through the object's CPPhysicData), and the
// checks on malformed files.
#include "Render/PRenderObjectLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPartAnimation.h"
#include "Core/GameObject/PPhysicData.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PAnimatedObject.h"
#include "Render/PAnimation.h"
#include "Render/PLight.h"
#include "Render/PParticleSystem.h"
#include "Render/PRenderObject.h"
#include "Render/PSprite.h"
#include "Render/PVertexModifier.h"
#include "RenderObjectTestSupport.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptManager.h"

namespace {

using ObjectRef = CPRef<CPGameObject>;
using meshfixtures::Bytes;
using meshfixtures::IntAt;
using meshfixtures::PutInt;

// A plain mesh: one quad node "crate" (four vertices, two triangles, one box) with a child "lid".
const char* const CRATE = R"(format plain
vc ff102030 11223344
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
node crate
  f 1 2 3 4
  box 0.5 0.5 0 0.5 0.5 0.01
  node lid
    f 1 2 3
  end
end
)";

// Two top nodes.
const char* const PAIR = R"(format plain
v 0 0 0
v 1 0 0
v 0 1 0
node left
  f 1 2 3
end
node right
  f 1 2 3
end
)";

// A two-level animated mesh: root "body" with a child "arm", two frames each.
std::string Animated(const char* firstFace, const char* childName = "arm") {
    // Each caller chooses the face of the body's second frame. For example, "1 2 4" draws on the
    // fourth vertex (0, 2, 0), which no other face uses. The childName argument renames the child
    // node.
    return std::string(R"(format animated
v 0 0 0
v 1 0 0
v 0 1 0
v 0 2 0
node body
  time 240
  frame
    f 1 2 3
  frame
    f )") + firstFace + R"(
  node )" + childName + R"(
    time 240
    frame
      f 1 2 3
  end
end
)";
}

// A null entry becomes "(none)", so a missing object shows up in a compared list instead of being
// dereferenced.
std::vector<std::string> Names(const std::vector<ObjectRef>& objects) {
    std::vector<std::string> names;
    for (const ObjectRef& object : objects)
        names.push_back(object ? object->GetName() : "(none)");
    return names;
}

// A null root gives an empty list, so a failed load compares equal to an expected empty tree. The
// order is whatever CollectObjects produces.
std::vector<std::string> TreeNames(const ObjectRef& root) {
    std::vector<ObjectRef> objects;
    if (root)
        root->CollectObjects(objects);
    return Names(objects);
}

// The dynamic_cast yields null when the representation is not a CPRenderObject. Callers
// dereference the result straight away, so they may only pass mesh-mode objects.
CPRenderObject* Mesh(const ObjectRef& object) { return dynamic_cast<CPRenderObject*>(object->GetRepresentation()); }

class PRenderObjectLibraryTest : public ::testing::Test {
protected:
    // An assertion in SetUp stops the test before its body runs if the bed failed to start.
    void SetUp() override { ASSERT_TRUE(m_bed.IsStarted()); }

    // The request behind a drawable's material.
    const CRecordingMaterialLibrary::SRequest* RequestOf(const CPRef<CPMaterial>& material) {
        // The lookup goes by the material's raw pointer. Callers check the result against nullptr,
        // so it can come back empty, for example for a null material or one the recording library
        // never handed out.
        return m_bed.Materials().RequestOf(material.Get());
    }

    // gtest builds a new fixture for each test, so every test starts with its own files, recorded
    // materials, library settings and diagnostic lines.
    CRenderObjectTestBed m_bed;
};

// The key before "=" is not checked, but the value is case-sensitive: "Empty" is a mesh file name,
// while only "empty" selects group mode. The "anim" prefix must be exact, and an animated entry
// whose file is missing is skipped while later entries still load.
TEST_F(PRenderObjectLibraryTest, TheGeometryLineChoosesTheMode) {
    m_bed.PutMesh("crate.bin", CRATE);
    m_bed.PutMesh("Empty", CRATE);
    m_bed.PutMesh("flag.anm", Animated("1 2 4"));
    const struct {
        const char* text;
        const char* root;   // null: no tree
        // Compared only when a root is expected.
        int kind;
    } cases[] = {
        {"geometry=crate.bin", "crate", CPGameObject::REPRESENTATION_RENDER_OBJECT},
        {"anything at all = crate.bin\n[crate]\ntype=1", "crate", CPGameObject::REPRESENTATION_RENDER_OBJECT},
        {"g=Empty", "crate", CPGameObject::REPRESENTATION_RENDER_OBJECT},   // not lower-cased: mesh mode
        {"g=empty", "empty", CPGameObject::REPRESENTATION_NONE},
        {"g=anim;walk,flag.anm", "body", CPGameObject::REPRESENTATION_ANIMATED_OBJECT},
        {"g=anim;walk,missing.anm;run,flag.anm", "body", CPGameObject::REPRESENTATION_ANIMATED_OBJECT},
        {"g=ANIM;walk,flag.anm", nullptr, 0},       // mesh mode: no file of that name
        {"g=animated;walk,flag.anm", nullptr, 0},
        {"g=anim", nullptr, 0},                     // animated mode without files
        {"crate.bin", nullptr, 0},                  // no "=": empty geometry name
        {"", nullptr, 0},
    };
    // Every case rewrites the same d.rdf, so each Load must read the description afresh for the
    // cases to differ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_bed.Put("Data/Meshes/d.rdf", c.text);
        ObjectRef root = m_bed.Load("d.rdf");
        // A null root is the expected outcome; the case has nothing else to check.
        if (!c.root) {
            EXPECT_FALSE(root);
            continue;
        }
        ASSERT_TRUE(root);
        EXPECT_EQ(root->GetName(), c.root);
        EXPECT_EQ(root->GetRepresentationKind(), c.kind);
    }

    // Every load builds a new tree.
    m_bed.Put("Data/Meshes/d.rdf", "g=crate.bin");
    ObjectRef first = m_bed.Load("d.rdf");
    // The upper-case name still finds d.rdf, and the load builds a second tree rather than
    // returning the first.
    ObjectRef second = m_bed.Load("D.RDF");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.Get(), second.Get());
    // The children differ as well, so the whole tree is built anew, not just the root.
    EXPECT_NE(first->GetChildren()[0].Get(), second->GetChildren()[0].Get());
}

// With neither the named file nor wrong.rdf present, the load gives null. Loading wrong.rdf itself
// must not fall back to itself.
TEST_F(PRenderObjectLibraryTest, AnUnreadableDescriptionGetsWrongRdfOnce) {
    EXPECT_FALSE(m_bed.Load("missing.rdf")) << "no wrong.rdf either: empty, and no endless fallback";
    EXPECT_FALSE(m_bed.Load("wrong.rdf"));

    m_bed.PutMesh("wrong.bin", CRATE);
    m_bed.Put("Data/Meshes/wrong.rdf", "g=wrong.bin\n[crate]\ntexturefile1=error.tga");
    m_bed.Materials().Forget();
    // The arguments are the layer base 17 and the alternate flag on. The fallback tree keeps the
    // layer base, as the next expectation shows, but reads with the alternate flag off.
    ObjectRef root = m_bed.Load("missing.rdf", 17, true);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), "crate");
    EXPECT_EQ(RequestOf(Mesh(root)->GetMaterial())->layerKey, 17) << "same layer base";
    EXPECT_FALSE(root->GetAlternateMaterial()) << "read with the alternate flag off";

    // A fallback whose own geometry is missing gives nothing.
    m_bed.Put("Data/Meshes/wrong.rdf", "g=gone.bin");
    EXPECT_FALSE(m_bed.Load("missing.rdf"));
    EXPECT_FALSE(m_bed.Lines().empty());
}

// A "null" entry keeps its distance with no object. An unreadable entry gets the wrong.rdf tree,
// which here is group mode and therefore named "empty".
TEST_F(PRenderObjectLibraryTest, LevelsOfDetailKeepTheirOrderAndNestAtMostSixteenDeep) {
    m_bed.PutMesh("crate.bin", CRATE);
    m_bed.Put("Data/Meshes/far.rdf", "g=crate.bin");
    m_bed.Put("Data/Meshes/near.rdf", "g=crate.bin\nlod=null,50\nlod=far.rdf,200\nlod=absent.rdf,300");
    m_bed.Put("Data/Meshes/wrong.rdf", "g=empty");
    ObjectRef root = m_bed.Load("near.rdf");
    ASSERT_TRUE(root);
    const auto& levels = root->GetLevelsOfDetail();
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_FALSE(levels[0].object);
    EXPECT_EQ(levels[0].distance, 50);
    ASSERT_TRUE(levels[1].object);
    EXPECT_EQ(levels[1].object->GetName(), "crate");
    EXPECT_EQ(levels[1].distance, 200);
    ASSERT_TRUE(levels[2].object) << "an unreadable lod gets the wrong.rdf tree";
    EXPECT_EQ(levels[2].object->GetName(), "empty");

    // A description that names itself: 16 nested loads, then none, with a diagnostic line.
    m_bed.Put("Data/Meshes/loop.rdf", "g=crate.bin\nlod=loop.rdf,10");
    // Cleared so that the count below sees only this load's lines.
    m_bed.Lines().clear();
    root = m_bed.Load("loop.rdf");
    ASSERT_TRUE(root);
    int depth = 0;
    // Walks the chain of single entries from the root. The deepest level still has its one entry,
    // but with a null object, which ends the loop; depth therefore counts the root plus every
    // nested level.
    for (ObjectRef level = root; level; ++depth) {
        ASSERT_EQ(level->GetLevelsOfDetail().size(), 1u);
        level = level->GetLevelsOfDetail()[0].object;
    }
    EXPECT_EQ(depth, 1 + CPRenderObjectLibrary::MAX_LOD_NESTING);
    // The cut-off is reported once, not once for each level it stops.
    EXPECT_EQ(m_bed.Lines().size(), 1u);

    // Naming itself twice: the loads of one call are counted too, so it ends after 256.
    m_bed.Put("Data/Meshes/twice.rdf", "g=crate.bin\nlod=twice.rdf,10\nlod=twice.rdf,20");
    root = m_bed.Load("twice.rdf");
    ASSERT_TRUE(root);
    int loaded = 0;
    // Depth-first walk with an explicit stack. It counts every non-null level object below the
    // root, but not the root itself.
    std::vector<ObjectRef> pending{root};
    while (!pending.empty()) {
        ObjectRef level = pending.back();
        pending.pop_back();
        for (const SPLevelOfDetail& entry : level->GetLevelsOfDetail()) {
            if (entry.object) {
                ++loaded;
                pending.push_back(entry.object);
            }
        }
    }
    EXPECT_EQ(loaded, CPRenderObjectLibrary::MAX_LOD_LOADS);
    // Drops the last reference and runs CollectGarbage, so the large tree does not stay around for
    // the next load.
    root = nullptr;
    CollectGarbage();

    // The counts start again with the next load.
    m_bed.Put("Data/Meshes/once.rdf", "g=crate.bin\nlod=far.rdf,10");
    // A small lod load succeeds right after a capped one, which shows the nesting and load counts
    // belong to one top-level Load.
    root = m_bed.Load("once.rdf");
    ASSERT_TRUE(root && root->GetLevelsOfDetail()[0].object);
}

// In every case the layer key equals the layer base plus the block's "type". For example, base 17
// with type=3 gives 20, while "type=junk" adds nothing. The effect name is lower-cased
// ("Simple.FX" becomes "simple.fx"), and a "type" key before any section is ignored.
TEST_F(PRenderObjectLibraryTest, MaterialBlocksAskForTheirMaterials) {
    m_bed.PutMesh("box.bin", "format plain\nv 0 0 0\nv 1 0 0\nv 0 1 0\nnode box\nf 1 2 3\nend\n");
    const struct {
        const char* block;
        int layerBase;
        int key;
        const char* effect;
        std::vector<std::string> textures;
        bool isHoleyShadow;
    } cases[] = {
        {"", 20, 20, "", {""}, false},
        {"[box]\ntype=3\neffectfile=Simple.FX\ntexturefile1=a.tga\ntexturefile2=b.tga", 17, 20, "simple.fx",
         {"a.tga", "b.tga"}, false},
        {"[box]\ntexturefile3=c.tga\ntexturefile4=d.tga", 0, 0, "", {"", "c.tga", "d.tga"}, false},
        {"[box]\ntype=junk\neffectfile=holey.fx\ntexturefile1=fence.tga", 19, 19, "holey.fx", {"fence.tga"}, true},
        {"type=5\n[box]\neffectfile=x.fx", 0, 0, "x.fx", {""}, false},   // a key before any section
        {"[box]\neffectfile=a.fx\n[other]\neffectfile=b.fx\n[box]\ntype=2", 0, 2, "a.fx", {""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        m_bed.Put("Data/Meshes/d.rdf", std::string("g=box.bin\n") + c.block);
        // Called before each load, so every case starts from an empty record of requests.
        m_bed.Materials().Forget();
        ObjectRef root = m_bed.Load("d.rdf", c.layerBase);
        ASSERT_TRUE(root);
        const auto* request = RequestOf(Mesh(root)->GetMaterial());
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->layerKey, c.key);
        EXPECT_EQ(request->effect, c.effect);
        EXPECT_EQ(request->textures, c.textures);
        // Only the holey effect gets a shadow material of its own: layer 16, holey_shadow.fx and
        // the same textures. Any other block shares the renderer's shadow material.
        const auto* shadow = RequestOf(root->GetShadowMaterial());
        if (c.isHoleyShadow) {
            ASSERT_NE(shadow, nullptr);
            EXPECT_EQ(shadow->layerKey, 16);
            EXPECT_EQ(shadow->effect, "holey_shadow.fx");
            EXPECT_EQ(shadow->textures, c.textures);
        } else {
            EXPECT_EQ(root->GetShadowMaterial().Get(), m_bed.Render()->GetShadowMaterial());
        }
    }
}

// The script manager must be alive and its list loaded during the load, so that "script=door"
// resolves to the manager's own script object.
TEST_F(PRenderObjectLibraryTest, BlocksSetFlagsParametersAndScripts) {
    m_bed.Put("Data/Scripts/list.dat", "door 1");
    m_bed.Put("Data/Scripts/door.lua", "x = 1");
    CPScriptManager scripts;
    ASSERT_TRUE(scripts.LoadList());
    m_bed.PutMesh("box.bin", "format plain\nv 0 0 0\nv 1 0 0\nv 0 1 0\nnode box\nf 1 2 3\nend\n");

    m_bed.Put("Data/Meshes/d.rdf", "g=box.bin\n[box]\nshadow=0\nvisible=0\ncollision=0\nparam=Heavy_Crate\n"
                                   "flametype=2\nscript=door");
    ObjectRef root = m_bed.Load("d.rdf");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->GetShadowMaterial()) << "chosen before \"shadow\" was read";
    EXPECT_FALSE(root->IsShadowCaster());
    EXPECT_FALSE(root->IsVisible());
    EXPECT_FALSE(root->IsCollisionEnabled());
    // The parameter value is stored lower-cased.
    EXPECT_EQ(root->GetParameterText(), "heavy_crate");
    EXPECT_EQ(root->GetFlameIndex(), 2);
    EXPECT_EQ(root->GetScript().Get(), scripts.GetScript("door").Get());

    // Any non-zero "visible" counts as visible. An unknown script name leaves no script, and
    // without "flametype" the flame index stays -1.
    m_bed.Put("Data/Meshes/d.rdf", "g=box.bin\n[box]\nvisible=7\nscript=nobody");
    root = m_bed.Load("d.rdf");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->IsVisible());
    EXPECT_TRUE(root->IsShadowCaster());
    EXPECT_FALSE(root->GetScript());
    EXPECT_EQ(root->GetFlameIndex(), -1);
    // Releases the tree and collects garbage while the script manager is still in scope, before it
    // is destroyed at the end of the test.
    root = nullptr;
    CollectGarbage();
}

// A node named "car" stays static but keeps its vertices, and "road" is never static. A vertex
// effect makes the mesh non-static even when no modifier is recognised. Only real modifiers (two
// here, separated by ";") clear the owner's static flag.
TEST_F(PRenderObjectLibraryTest, MeshesBecomeSharedStaticMeshesExceptRoadAndVertexEffects) {
    const struct {
        const char* node;
        const char* block;
        bool isStatic;
        bool keepsVertices;
        size_t modifiers;
    } cases[] = {
        {"box", "", true, false, 0},
        {"car", "", true, true, 0},
        {"road", "", false, true, 0},
        {"box", "vertexeffect=movingtex 0.5,0;fade 1", false, true, 2},
        {"box", "vertexeffect=nosuchthing 1", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.block);
        m_bed.PutMesh("m.bin", std::string("format plain\nv 0 0 0\nv 1 0 0\nv 0 1 0\nnode ") + c.node +
                                   "\nf 1 2 3\nend\n");
        // "M.bin" is written in upper case, so the static mesh name below shows the geometry name
        // lower-cased before the node name is appended: "m.bin" + "box".
        m_bed.Put("Data/Meshes/d.rdf", std::string("g=M.bin\n[") + c.node + "]\n" + c.block);
        ObjectRef root = m_bed.Load("d.rdf");
        ASSERT_TRUE(root);
        CPRenderObject* mesh = Mesh(root);
        EXPECT_EQ(mesh->IsStatic(), c.isStatic);
        EXPECT_EQ(mesh->GetVertexCount(), c.keepsVertices ? 3 : 0);
        EXPECT_EQ(mesh->GetIndexCount(), c.keepsVertices ? 3 : 0);
        EXPECT_EQ(root->IsStatic(), c.modifiers == 0) << "a modifier clears the owner's static flag";
        if (c.isStatic) {
            EXPECT_EQ(mesh->GetStaticMeshName(), std::string("m.bin") + c.node);
            ASSERT_NE(mesh->GetStaticMesh(), nullptr);
            EXPECT_EQ(mesh->GetStaticMesh()->vertexCount, 3);
        }
    }
    // Shared by geometry and object name: a second tree draws from the same record.
    m_bed.Put("Data/Meshes/d.rdf", "g=m.bin");
    ObjectRef first = m_bed.Load("d.rdf");
    ObjectRef second = m_bed.Load("d.rdf");
    EXPECT_EQ(Mesh(first)->GetStaticMesh(), Mesh(second)->GetStaticMesh());
}

// The shadowtextures value gives a folder and two suffixes. The texture is looked up as the node
// name plus the first suffix in that folder ("lm/box_lm.jpg"). The effect is the effect's stem
// plus the second suffix ("simple_lm.fx"). The material changes only if both files exist.
TEST_F(PRenderObjectLibraryTest, ShadowAndAlternateTexturesComeFromLooseFilesOnly) {
    m_bed.PutMesh("box.bin", "format plain\nv 0 0 0\nv 1 0 0\nv 0 1 0\nnode box\nf 1 2 3\nend\n");
    const char* const rdf = "g=box.bin\nshadowtextures=lm,_lm.jpg,_lm.fx\n[box]\neffectfile=simple.fx\n"
                            "texturefile1=wall.dds";
    m_bed.Put("Data/Meshes/d.rdf", rdf);

    // Nothing on disk: unchanged, no alternate.
    ObjectRef root = m_bed.Load("d.rdf", 0, true);
    ASSERT_TRUE(root);
    const auto* request = RequestOf(Mesh(root)->GetMaterial());
    EXPECT_EQ(request->effect, "simple.fx");
    EXPECT_EQ(request->textures, std::vector<std::string>{"wall.dds"});
    EXPECT_FALSE(root->GetAlternateMaterial());
    // Shadow textures are switched on only for the duration of one load.
    EXPECT_FALSE(m_bed.Library().AreShadowTexturesOn()) << "off again after the load";

    // The shadow texture alone is not enough: its effect must exist too.
    m_bed.Put("Data/Textures/lm/box_lm.jpg", "x");
    // Loaded with the alternate flag off.
    root = m_bed.Load("d.rdf");
    EXPECT_EQ(RequestOf(Mesh(root)->GetMaterial())->effect, "simple.fx");

    m_bed.Put("Data/Effects/simple_lm.fx", "x");
    // The alternate texture is the stem of texturefile1 followed by "rust.jpg". It is applied only
    // when the file exists and the load's alternate flag is on.
    m_bed.Put("Data/Textures/wallrust.jpg", "x");
    root = m_bed.Load("d.rdf", 0, true);
    request = RequestOf(Mesh(root)->GetMaterial());
    EXPECT_EQ(request->effect, "simple_lm.fx");
    EXPECT_EQ(request->textures, (std::vector<std::string>{"wall.dds", "lm\\box_lm.jpg"}));
    const auto* alternate = RequestOf(root->GetAlternateMaterial());
    ASSERT_NE(alternate, nullptr);
    // With layer base 0 the alternate material sits on layer 20 with holey.fx, whatever the
    // block's own effect.
    EXPECT_EQ(alternate->layerKey, 20);
    EXPECT_EQ(alternate->effect, "holey.fx");
    EXPECT_EQ(alternate->textures, std::vector<std::string>{"wallrust.jpg"});

    // Without "texturefile1" the alternate texture is rust.jpg.
    m_bed.Put("Data/Meshes/d.rdf", "g=box.bin");
    root = m_bed.Load("d.rdf", 0, true);
    EXPECT_FALSE(root->GetAlternateMaterial());
    m_bed.Put("Data/Textures/rust.jpg", "x");
    root = m_bed.Load("d.rdf", 0, true);
    ASSERT_TRUE(root->GetAlternateMaterial());
    EXPECT_EQ(RequestOf(root->GetAlternateMaterial())->textures, std::vector<std::string>{"rust.jpg"});
}

// A sprite block is used because animated mode reads its lod entries before its sprites. Once a
// nested lod load has run, the sprites loaded after it get neither a shadow-texture effect nor an
// alternate material.
TEST_F(PRenderObjectLibraryTest, ANestedLodLeavesAlternateAndShadowTexturesOffForTheRestOfTheLoad) {
    // Animated mode builds its lod entries before its sprites.
    m_bed.PutMesh("flag.anm", Animated("1 2 4"));
    m_bed.PutMesh("crate.bin", CRATE);
    m_bed.Put("Data/Meshes/far.rdf", "g=crate.bin");
    m_bed.Put("Data/Textures/glowrust.jpg", "x");
    m_bed.Put("Data/Textures/lm/glow_lm.jpg", "x");
    m_bed.Put("Data/Effects/s_lm.fx", "x");
    // The sprite fields are name, x, y, z and size, followed by an empty parent field.
    const std::string sprite = "sprite=glow,0,0,0,1,\n[glow]\neffectfile=s.fx\ntexturefile1=glow.tga\n";
    const std::string head = "g=anim;idle,flag.anm\nshadowtextures=lm,_lm.jpg,_lm.fx\n";
    for (bool hasLod : {false, true}) {
        SCOPED_TRACE(hasLod);
        m_bed.Put("Data/Meshes/d.rdf", head + (hasLod ? "lod=far.rdf,100\n" : "") + sprite);
        ObjectRef root = m_bed.Load("d.rdf", 0, true);
        ASSERT_TRUE(root);
        ObjectRef glow = root->FindObject("glow");
        ASSERT_TRUE(glow);
        EXPECT_EQ(static_cast<bool>(glow->GetAlternateMaterial()), !hasLod);
        const auto* request = RequestOf(dynamic_cast<CPSprite*>(glow->GetRepresentation())->GetMaterial());
        EXPECT_EQ(request->effect, hasLod ? "s.fx" : "s_lm.fx");
    }
}

// Track names match nodes without regard to case, so "LID" and "lid" both reach the lid, and the
// later track wins. A track naming no node is ignored, and an entry whose file is missing adds no
// animation.
TEST_F(PRenderObjectLibraryTest, PartAnimationsReachTheObjectAndItsDescendants) {
    m_bed.PutMesh("crate.bin", CRATE);
    // Keys row by row in the source; the file stores them column by column.
    m_bed.Folder().Put("Data/Animations/open.prt", Bytes(R"(format parts
track LID
  key 0.5 1 2 3
  key 0.25 1 0 0  0 1 0  0 0 1  4 5 6
  key 1 0 0 0
track lid
  key 1 7 8 9
  key 1 0 0 0
  key 1 0 0 0
track crate
  key 1 0 0 0
track nobody
  key 1 0 0 0
)"));
    // Two entries read the same file under different names, and a third names a file that does not
    // exist.
    m_bed.Put("Data/Meshes/d.rdf", "g=crate.bin\n[crate]\nanimation=open,open.prt;shut,open.prt;idle,missing.prt");
    ObjectRef root = m_bed.Load("d.rdf");
    ASSERT_TRUE(root);
    ObjectRef lid = root->FindObject("lid");
    ASSERT_TRUE(lid);
    ASSERT_EQ(lid->GetAnimations().size(), 2u);
    const CPRef<CPPartAnimation> open = lid->GetAnimations().at("open");
    const CPRef<CPPartAnimation> shut = lid->GetAnimations().at("shut");
    EXPECT_NE(open.Get(), shut.Get()) << "each entry reads the file anew";
    EXPECT_EQ(open->GetTarget(), lid.Get());
    ASSERT_EQ(open->GetKeys().size(), 3u) << "the second track of a name replaces the first";
    // A key with three numbers after the duration is a translation with an identity rotation:
    // _41/_42 come from 7 and 8, and the diagonal stays 1.
    EXPECT_EQ(open->GetKeys()[0]._41, 7.0f);
    EXPECT_EQ(open->GetKeys()[0]._42, 8.0f);
    EXPECT_EQ(open->GetKeys()[0]._11, 1.0f);
    EXPECT_EQ(open->GetKeys()[0]._44, 1.0f);
    // Having part animations makes the node non-static.
    EXPECT_FALSE(lid->IsStatic());
    EXPECT_EQ(root->GetAnimations().size(), 2u);
    EXPECT_EQ(root->GetAnimations().at("open")->GetTarget(), root.Get());

    // Played, the track moves the lid: halfway from (7, 8, 9) to the origin.
    g_deltaTime = 0.5f;
    open->Update();
    g_deltaTime = 0.0f;
    const D3DXMATRIX& world = lid->GetWorldMatrix();
    EXPECT_NEAR(world._41, 3.5f, 1e-5f);
    EXPECT_NEAR(world._42, 4.0f, 1e-5f);
    EXPECT_NEAR(world._43, 4.5f, 1e-5f);
}

// A full key holds a duration and then twelve numbers, written into the matrix three per row; the
// fourth column becomes 0, 0, 0, 1. The durations are kept separately, in key order.
TEST_F(PRenderObjectLibraryTest, PartAnimationFilesKeepKeysInColumnOrderAndRefuseMalformedOnes) {
    const std::string good = Bytes(R"(format parts
track door
  key 0.5 1 2 3  4 5 6  7 8 9  10 11 12
  key 2 0 0 0
)");
    m_bed.Folder().Put("Data/Animations/good.prt", good);
    std::unordered_map<std::string, CPRef<CPPartAnimation>> tracks;
    ASSERT_TRUE(m_bed.Library().LoadPartAnimations("good.prt", tracks));
    ASSERT_EQ(tracks.size(), 1u);
    const D3DXMATRIX& m = tracks.at("door")->GetKeys()[0];
    const float want[4][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[r][c], want[r][c]) << r << "," << c;
    }
    EXPECT_EQ(tracks.at("door")->GetDurations(), (std::vector<float>{0.5f, 2.0f}));

    // A count of 0 or less is none: a negative key count leaves its track without keys and the
    // tracks after it are read; a negative track count gives no tracks. Neither is a fault.
    std::string keyless = Bytes(R"(format parts
track lid
track door
  key 0.5 1 2 3  4 5 6  7 8 9  10 11 12
)");
    // The lid track has no keys in the source, so its count of 0 becomes -3.
    PutInt(keyless, 11, -3);   // after the track count, the name's length and "lid"
    std::string noTracks = good;
    // Offset 0 holds the track count.
    PutInt(noTracks, 0, -1);
    const struct {
        const char* name;
        const std::string& bytes;
        std::vector<std::pair<std::string, size_t>> keys;   // track name, key count
    } counts[] = {
        {"negative key count", keyless, {{"door", 1}, {"lid", 0}}},
        {"negative track count", noTracks, {}},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.name);
        m_bed.Folder().Put("Data/Animations/counts.prt", c.bytes);
        tracks.clear();
        m_bed.Lines().clear();
        // Non-positive counts load successfully and log nothing.
        EXPECT_TRUE(m_bed.Library().LoadPartAnimations("counts.prt", tracks));
        std::vector<std::pair<std::string, size_t>> read;
        for (const auto& [name, track] : tracks)
            read.emplace_back(name, track->GetKeys().size());
        // Sorted because the unordered map gives no fixed order.
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, c.keys);
        EXPECT_TRUE(m_bed.Lines().empty());
    }

    // Cut anywhere, or forged: no tracks at all, a diagnostic line.
    std::string longName = good;
    // The length field says 261, and 257 extra bytes are inserted after the name "door", so the
    // file stays consistent. It is refused for the length alone.
    PutInt(longName, 4, 261);
    longName.insert(8, std::string(261 - 4, 'x'));
    std::string hugeKeys = good;
    // Offset 12 is the key count, after the track count, the name length and the 4 bytes of
    // "door".
    PutInt(hugeKeys, 12, 0x7fffffff);
    std::vector<std::string> bad = {longName, hugeKeys};
    // Every truncation from 1 byte up to one byte short. The empty file is not part of this list.
    for (size_t cut = 1; cut < good.size(); ++cut)
        bad.push_back(good.substr(0, cut));
    for (const std::string& bytes : bad) {
        SCOPED_TRACE(bytes.size());
        m_bed.Folder().Put("Data/Animations/bad.prt", bytes);
        tracks.clear();
        m_bed.Lines().clear();
        // A failure returns false and leaves the map empty, with no partly read tracks and exactly
        // one diagnostic line.
        EXPECT_FALSE(m_bed.Library().LoadPartAnimations("bad.prt", tracks));
        EXPECT_TRUE(tracks.empty());
        EXPECT_EQ(m_bed.Lines().size(), 1u);
    }
}

// The library's vertex colour replaces the file's diffuse colour, while the specular colour comes
// from the file. Several top nodes, or none, give a root named after the description ("d.rdf")
// with no representation of its own. A file with a transform table is not left dirty.
TEST_F(PRenderObjectLibraryTest, PlainMeshFilesGiveNodesBoxesAndTheLibrarysVertexColour) {
    m_bed.PutMesh("crate.bin", CRATE);
    m_bed.PutMesh("pair.bin", PAIR);
    m_bed.PutMesh("none.bin", "format plain\n");
    m_bed.PutMesh("table.bin", std::string(CRATE) + "transforms\n");
    const struct {
        const char* file;
        std::vector<std::string> names;
        bool isDirty;
    } cases[] = {
        {"crate.bin", {"crate", "lid"}, true},
        {"pair.bin", {"d.rdf", "left", "right"}, true},
        {"none.bin", {"d.rdf"}, true},
        {"table.bin", {"crate", "lid"}, false},   // the table's presence updates the transforms
    };
    m_bed.Library().SetVertexColour(0xff00ff00);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        m_bed.Put("Data/Meshes/d.rdf", std::string("g=") + c.file);
        ObjectRef root = m_bed.Load("d.rdf");
        ASSERT_TRUE(root);
        EXPECT_EQ(TreeNames(root), c.names);
        EXPECT_EQ(root->IsDirty(), c.isDirty);
        if (c.names.size() == 3) {
            EXPECT_EQ(root->GetRepresentationKind(), CPGameObject::REPRESENTATION_NONE);
        }
    }

    // The vertex effect keeps the mesh's own vertices so they can be inspected.
    m_bed.Put("Data/Meshes/d.rdf", "g=crate.bin\n[crate]\nvertexeffect=fade 1");
    ObjectRef crate = m_bed.Load("d.rdf");
    CPRenderObject* mesh = Mesh(crate);
    ASSERT_EQ(mesh->GetVertexCount(), 4);
    // The quad "f 1 2 3 4" becomes the fan 0 1 2, 0 2 3: the file's 1-based indices shifted to
    // 0-based.
    EXPECT_EQ(mesh->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh->GetVertices()[1].diffuse, 0xff00ff00u);
    EXPECT_EQ(mesh->GetVertices()[1].specular, 0x11223344u);
    // The crate sits at the origin, so its world vertices equal its local ones.
    EXPECT_EQ(mesh->GetWorldVertices()[1].position, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(mesh->GetOwner(), crate.Get());
    ASSERT_EQ(crate->GetCollisionBoxes().size(), 1u);
    // The box line gives the centre (0.5, 0.5, 0) and then the half size (0.5, 0.5, 0.01).
    EXPECT_EQ(crate->GetCollisionBoxes()[0].GetCentre(), D3DXVECTOR3(0.5f, 0.5f, 0));
    EXPECT_EQ(crate->GetCollisionBoxes()[0].GetHalfSize(), D3DXVECTOR3(0.5f, 0.5f, 0.01f));
    // The mesh's vertices do not set the own box; it stays as a freshly made game object has it.
    EXPECT_EQ(crate->GetOwnBox().GetHalfSize(), CPGameObject("x").GetOwnBox().GetHalfSize()) << "own box as made";
}

// An exact section name wins ("pillar_02"). Otherwise trailing digits and underscores are dropped,
// so "wheel_3" reaches [wheel] and "pillar3_" reaches [pillar]. "w22" does not reach [w2], so
// digits are not dropped one at a time. A name made only of digits finds nothing.
TEST_F(PRenderObjectLibraryTest, NodesTakeTheSectionOfTheirNameWithoutTrailingDigits) {
    SPRdfDescription description;
    const char* const text = "g=x\n[pillar_02]\n[pillar_]\n[pillar]\n[wheel]\n[w2]";
    description.Parse(text, std::strlen(text));
    const struct {
        const char* node;
        const char* section;
    } cases[] = {
        {"pillar_02", "pillar_02"}, {"pillar_03", "pillar_"}, {"pillar3_", "pillar"}, {"wheel1", "wheel"},
        {"wheel_3", "wheel"},       {"w2", "w2"},             {"w22", nullptr},     {"12", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const SPMaterialBlock* block = CPRenderObjectLibrary::FindNodeSection(description, c.node);
        if (!c.section) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        EXPECT_EQ(block, &description.sections.at(c.section));
    }
}

// The place quaternion arrives with x, y and z negated. The mass is the body's value divided by
// MassDivisor. The box geometry's rotation is kept as stored, but the cylinder's x is negated. The
// geometry of type 2 is skipped.
TEST_F(PRenderObjectLibraryTest, PhysicsNodesPassTheirQuaternionsAndBoxesAsStored) {
    m_bed.PutMesh("barrel.P3D", R"(format physics
v 1 2 3
node barrel
  place 5 6 7 0.1 0.2 0.3 0.9
  body 1 2 3 40
  vert 1 2 3 0 0 1 ff000000 00000000 0 0 0 0
  geom box 2 4 6 1 1 1 0.5 0 0 0.5 10
  geom 2 1 2 3 4 5 6 7 8 9 10 11 12
  geom cylinder 0.5 2 3 3 3 0.6 0 0 0.8 20
  node empty
  end
end
)");
    // A vertex effect keeps the mesh's own vertices.
    m_bed.Put("Data/Meshes/d.rdf", "g=barrel.P3D\n[barrel]\nvertexeffect=fade 1");
    ObjectRef root = m_bed.Load("d.rdf");
    ASSERT_TRUE(root);
    EXPECT_EQ(TreeNames(root), (std::vector<std::string>{"barrel", "empty"}));

    EXPECT_EQ(root->GetPosition(), D3DXVECTOR3(5, 6, 7));
    const D3DXQUATERNION q = root->GetOrientation();
    EXPECT_EQ(std::vector<float>({q.x, q.y, q.z, q.w}), std::vector<float>({-0.1f, -0.2f, -0.3f, 0.9f}));

    const CPRef<CPPhysicData> physics = root->GetPhysicData();
    ASSERT_TRUE(physics);
    EXPECT_EQ(physics->GetOwner(), root.Get());
    EXPECT_EQ(physics->GetMass(), 40.0f / CPPhysicData::MassDivisor());
    const auto& geometries = physics->GetGeometries();
    ASSERT_EQ(geometries.size(), 2u) << "type 2 is skipped";
    EXPECT_EQ(geometries[0].kind, CPPhysicData::SHAPE_BOX);
    // The box size is stored as 2, 4, 6, with 4 as its z extent (the collision half size below is
    // 1, 3, 2). So the box rises by 4 * 0.5 = 2, from z 1 to 3.
    EXPECT_EQ(geometries[0].position, D3DXVECTOR3(1, 1, 1 + 4 * 0.5f)) << "raised by half its z size";
    EXPECT_EQ(std::vector<float>({geometries[0].rotation.x, geometries[0].rotation.w}), std::vector<float>({0.5f, 0.5f}));
    EXPECT_EQ(geometries[1].kind, CPPhysicData::SHAPE_CYLINDER);
    EXPECT_EQ(geometries[1].position, D3DXVECTOR3(3, 3, 3)) << "cylinders keep their position";
    EXPECT_EQ(std::vector<float>({geometries[1].rotation.x, geometries[1].rotation.w}), std::vector<float>({-0.6f, 0.8f}));

    // One vertex: the box sits on it with no size; the collision box is turned by the negated
    // quaternion and lifted like the physics box.
    EXPECT_EQ(root->GetOwnBox().GetCentre(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(root->GetOwnBox().GetHalfSize(), D3DXVECTOR3(0, 0, 0));
    ASSERT_EQ(root->GetCollisionBoxes().size(), 1u);
    const CPBoundingBox& box = root->GetCollisionBoxes()[0];
    EXPECT_EQ(box.GetHalfSize(), D3DXVECTOR3(1, 3, 2));
    // The expected offset is the negated box quaternion's rotation followed by the translation (1,
    // 1, 3). memcmp demands bit-exact equality, so it must be built in the same multiply order.
    D3DXMATRIX r;
    D3DXMATRIX t;
    D3DXMATRIX want;
    const D3DXQUATERNION negated(-0.5f, 0, 0, 0.5f);
    D3DXMatrixRotationQuaternion(&r, &negated);
    D3DXMatrixTranslation(&t, 1, 1, 3);
    D3DXMatrixMultiply(&want, &r, &t);
    EXPECT_EQ(std::memcmp(&box.GetOffset(), &want, sizeof want), 0);

    // No vertices: the box comes from the starting bounds alone.
    ObjectRef empty = root->FindObject("empty");
    // With no vertex to widen them, the starting bounds stand unchanged, including negative half
    // sizes.
    EXPECT_EQ(empty->GetOwnBox().GetCentre(), D3DXVECTOR3(2250000, 0, 2250000));
    EXPECT_EQ(empty->GetOwnBox().GetHalfSize(), D3DXVECTOR3(-2750000, -5000000, -2750000));
    EXPECT_EQ(Mesh(empty)->GetVertexCount(), 0);
    ASSERT_EQ(Mesh(root)->GetVertexCount(), 1);
    // The file's diffuse ff000000 is replaced by the library's colour, which is left unchanged in
    // this test.
    EXPECT_EQ(Mesh(root)->GetVertices()[0].diffuse, 0xffffffffu) << "the library's colour, not the file's";
}

// Later animation files are matched against the tree node by node. A node the tree lacks is read
// past along with its children and leaves nothing in the animation cache. Animations are filed as
// node name, "&" and file name, and the arm's layer key is 10 + 4 = 14.
TEST_F(PRenderObjectLibraryTest, AnimatedDescriptionsAddLaterFilesNodeByNode) {
    m_bed.PutMesh("walk.anm", Animated("1 2 4"));
    // The second file knows a child the tree does not have: it is read past, and "arm" still
    // gets its animation from the node after it.
    m_bed.PutMesh("run.anm", R"(format animated
v 0 0 0
v 1 0 0
v 0 1 0
node body
  time 120
  frame
    f 1 2 3
  node stranger
    time 120
    frame
      f 1 2 3
    node deeper
      frame
        f 1 2 3
    end
  end
  node arm
    time 120
    frame
      f 1 2 3
  end
end
)");
    // The second entry's file name is upper-case-free, so the cache lookup below uses
    // "arm&run.anm" as is.
    m_bed.Put("Data/Meshes/d.rdf", "g=anim;walk,walk.anm;run,run.anm\n[arm]\ntype=4");
    ObjectRef root = m_bed.Load("d.rdf", 10);
    ASSERT_TRUE(root);
    EXPECT_EQ(TreeNames(root), (std::vector<std::string>{"body", "arm"}));
    EXPECT_FALSE(root->IsDirty());
    ObjectRef arm = root->FindObject("arm");
    auto* animated = dynamic_cast<CPAnimatedObject*>(arm->GetRepresentation());
    ASSERT_NE(animated, nullptr);
    EXPECT_EQ(animated->GetOwner(), arm.Get());
    EXPECT_TRUE(animated->HasAnimation("walk"));
    EXPECT_TRUE(animated->HasAnimation("run"));
    EXPECT_EQ(animated->GetCurrentAnimation()->GetName(), "arm&walk.anm") << "the first one filed plays";
    EXPECT_EQ(RequestOf(animated->GetMaterial())->layerKey, 14);
    EXPECT_FALSE(root->GetPhysicData()) << "no body mass";
    auto* body = dynamic_cast<CPAnimatedObject*>(root->GetRepresentation());
    ASSERT_NE(body, nullptr);
    // No box of its own: the animation's (flat in z, which the transform update widens a little).
    const D3DXVECTOR3 animationBox = body->GetCurrentAnimation()->GetBoundingBox().GetHalfSize();
    // Only x and y are compared, because the transform update widens the flat z extent.
    EXPECT_EQ(root->GetOwnBox().GetHalfSize().x, animationBox.x);
    EXPECT_EQ(root->GetOwnBox().GetHalfSize().y, animationBox.y);
    EXPECT_EQ(animationBox.y, 1.0f);
    EXPECT_NE(CPAnimationCache::GetInstance()->Find("arm&run.anm"), nullptr);
    EXPECT_EQ(CPAnimationCache::GetInstance()->Find("stranger&run.anm"), nullptr) << "skipped without a trace";

    // Body mass and the node's own box.
    m_bed.PutMesh("heavy.anm", R"(format animated
v 0 0 0
node hull
  body 2 4 6 30
  nodebox 2 4 6 1 1 1 0 0 0 1
  geom box 2 2 2 0 0 0 0 0 0 1 5
  frame
    vert 0 0 0 0 0 0 00000000 00000000 0 0 0 0
end
)");
    // nodebox 2 4 6 gives the half size (1, 3, 2) and a z lift of 4 * 0.5, like the physics box
    // above. The body line adds physics data with its one box geometry.
    m_bed.Put("Data/Meshes/d.rdf", "g=anim;idle,heavy.anm");
    root = m_bed.Load("d.rdf");
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->GetPhysicData());
    EXPECT_EQ(root->GetPhysicData()->GetGeometries().size(), 1u);
    EXPECT_EQ(root->GetOwnBox().GetHalfSize(), D3DXVECTOR3(1, 3, 2));
    EXPECT_EQ(root->GetOwnBox().GetOffset()._43, 1 + 4 * 0.5f);
    EXPECT_EQ(root->GetCollisionBoxes().size(), 1u);
}

// Particle entries give a name, a parent, a position and a value, followed by the system names.
// The parent match ignores case ("CRATE"), an unknown parent drops the entry, and snow entries are
// kept only when weather is non-zero.
TEST_F(PRenderObjectLibraryTest, ParticleSystemEntriesJoinMeshModeTrees) {
    m_bed.PutMesh("crate.bin", CRATE);
    // Values are lower-cased; the parent is the root or a direct child; with `weather` at 0 the
    // snow entries are skipped. Only mesh mode reads the entries.
    const struct {
        int weather;
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {1, "g=crate.bin\npsystem=Smoke,CRATE,1,2,3,0.1,Burn\npsystem=steam,lid,0,0,1,0.2\npsystem=x,nobody,0,0,0,1",
         {"crate", "lid", "steam", "smoke"}},
        {0, "g=crate.bin\npsystem=snow2,crate,0,0,0,1\npsystem=rain,crate,0,0,0,1", {"crate", "lid", "rain"}},
        {1, "g=crate.bin\npsystem=snow2,crate,0,0,0,1", {"crate", "lid", "snow2"}},
        {1, "g=empty\npsystem=smoke,empty,0,0,0,1", {"empty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A global, restored to 1 after the loop so later code sees the usual value.
        g_weather = c.weather;
        m_bed.Put("Data/Meshes/d.rdf", c.text);
        EXPECT_EQ(TreeNames(m_bed.Load("d.rdf")), c.names);
    }
    g_weather = 1;

    m_bed.Put("Data/Meshes/d.rdf", "g=crate.bin\npsystem=Smoke,crate,1,2,3,0.1,Burn");
    ObjectRef smoke = m_bed.Load("d.rdf")->GetChild("smoke");
    ASSERT_TRUE(smoke);
    EXPECT_EQ(smoke->GetPosition(), D3DXVECTOR3(1, 2, 3));
    auto* system = dynamic_cast<CPParticleSystem*>(smoke->GetRepresentation());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetNames(), std::vector<std::string>{"burn"});
    // A system built from a description is not started by the load.
    EXPECT_FALSE(system->IsRunning());

    CPRenderObjectLibrary* library = &m_bed.Library();
    // The object made here is always named "psystem" and takes the given emit interval.
    ObjectRef shot = library->CreateParticleSystemObject({"trail"}, 0.02f);
    EXPECT_EQ(shot->GetName(), "psystem");
    EXPECT_FLOAT_EQ(dynamic_cast<CPParticleSystem*>(shot->GetRepresentation())->GetEmitInterval(), 0.02f);
    EXPECT_EQ(library->CreateParticleSystemFromParams("fire,4,5,6,0.1,burn")->GetPosition(), D3DXVECTOR3(4, 5, 6));
}

// Sprite fields are name, x, y, z, half size and parent, optionally followed by a direction and a
// view angle. Light fields are name and parent, then an unexplained third field, a position, an r,
// g, b colour, an attenuation and a range.
TEST_F(PRenderObjectLibraryTest, SpritesAndLightsFindTheirParents) {
    m_bed.PutMesh("crate.bin", CRATE);
    m_bed.PutMesh("flag.anm", Animated("1 2 4"));
    const struct {
        const char* text;
        std::vector<std::string> names;   // the tree in order
    } cases[] = {
        // Mesh mode: a parent that is not found falls back to the root.
        {"g=crate.bin\nsprite=a,0,0,0,1,lid\nsprite=b,0,0,0,1,\nsprite=c,0,0,0,1,nobody", {"crate", "lid", "a", "b", "c"}},
        // Group mode: an earlier sprite can be a parent, a later one not yet.
        {"g=empty\nsprite=a,0,0,0,1,b\nsprite=b,0,0,0,1,\nsprite=c,0,0,0,1,b", {"empty", "a", "b", "c"}},
        // Animated mode: the root by name, a misspelt parent loses the sprite.
        {"g=anim;idle,flag.anm\nsprite=a,0,0,0,1,body\nsprite=b,0,0,0,1,arm\nsprite=c,0,0,0,1,amr", {"body", "arm", "b", "a"}},
        // Lights: the root by name, a descendant, never an empty or unknown parent; none in group mode.
        {"g=crate.bin\nlight=l1,crate\nlight=l2,lid\nlight=l3,\nlight=l4,x", {"crate", "lid", "l2", "l1"}},
        {"g=empty\nlight=l1,empty", {"empty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_bed.Put("Data/Meshes/d.rdf", c.text);
        EXPECT_EQ(TreeNames(m_bed.Load("d.rdf")), c.names);
    }

    // Mesh-mode sprite: six fields leave it always visible, its box as made, not static.
    m_bed.Put("Data/Meshes/d.rdf", "g=crate.bin\nSprite=Glow,1,2,3,0.5,\nsprite=cone,0,0,0,2,,0,1,0,0.4\n"
                                   "light=lamp,crate,x,4,5,6,0.5,0.25,1,0.1,30\n[glow]\ntype=2");
    ObjectRef root = m_bed.Load("d.rdf", 100);
    ObjectRef glow = root->FindObject("glow");
    ASSERT_TRUE(glow);
    auto* sprite = dynamic_cast<CPSprite*>(glow->GetRepresentation());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(glow->GetRepresentationKind(), CPGameObject::REPRESENTATION_SPRITE);
    EXPECT_EQ(sprite->GetOwner(), glow.Get());
    EXPECT_EQ(sprite->GetHalfSize(), 0.5f);
    EXPECT_EQ(sprite->GetViewAngle(), 0.0f);
    EXPECT_EQ(glow->GetPosition(), D3DXVECTOR3(1, 2, 3));
    EXPECT_FALSE(glow->IsStatic());
    EXPECT_FALSE(glow->IsShadowCaster());
    EXPECT_FALSE(glow->GetShadowMaterial()) << "the flag is cleared before the block is read";
    EXPECT_EQ(glow->GetOwnBox().GetHalfSize(), CPGameObject("x").GetOwnBox().GetHalfSize());
    // The layer key is the layer base 100 plus the block's type 2.
    EXPECT_EQ(RequestOf(sprite->GetMaterial())->layerKey, 102);
    auto* cone = dynamic_cast<CPSprite*>(root->FindObject("cone")->GetRepresentation());
    EXPECT_EQ(cone->GetViewAngle(), 0.4f);
    EXPECT_EQ(cone->GetDirection(), D3DXVECTOR3(0, 1, 0));

    ObjectRef lamp = root->FindObject("lamp");
    ASSERT_TRUE(lamp);
    auto* light = dynamic_cast<CPLight*>(lamp->GetRepresentation());
    ASSERT_NE(light, nullptr);
    const D3DLIGHT9& record = light->GetRecord();
    // The same r, g, b values feed the diffuse, ambient and specular colours, with alpha 0.
    EXPECT_EQ(record.Type, D3DLIGHT_POINT);
    EXPECT_EQ(std::vector<float>({record.Diffuse.r, record.Diffuse.g, record.Diffuse.b, record.Diffuse.a}),
              std::vector<float>({0.5f, 0.25f, 1.0f, 0.0f}));
    EXPECT_EQ(record.Ambient.g, 0.25f);
    EXPECT_EQ(record.Specular.b, 1.0f);
    EXPECT_EQ(record.Attenuation1, 0.1f);
    EXPECT_EQ(record.Range, 30.0f);
    // The light's box spans its range in every direction.
    EXPECT_EQ(lamp->GetOwnBox().GetHalfSize(), D3DXVECTOR3(30, 30, 30));
    EXPECT_EQ(lamp->GetPosition(), D3DXVECTOR3(4, 5, 6));
    EXPECT_FALSE(lamp->GetShadowMaterial());

    // Group and animated sprites get a box of their size.
    m_bed.Put("Data/Meshes/d.rdf", "g=empty\nsprite=a,0,0,0,2,");
    // Unlike the mesh-mode sprite above, a group-mode sprite's box takes its half size.
    EXPECT_EQ(m_bed.Load("d.rdf")->FindObject("a")->GetOwnBox().GetHalfSize(), D3DXVECTOR3(2, 2, 2));
}

// The last description line wins and its name is stored lower-cased. The file it names is parsed,
// so the root element is present; the earlier, missing first.xml leaves no trace in the result.
TEST_F(PRenderObjectLibraryTest, DescriptionsLoadTheirObjectDescription) {
    m_bed.PutMesh("crate.bin", CRATE);
    m_bed.Put("Data/Descriptions/second.xml", "<car speed=\"3\"/>");
    m_bed.Put("Data/Meshes/d.rdf", "g=crate.bin\ndescription=first.xml\ndescription=Second.xml");
    ObjectRef root = m_bed.Load("d.rdf");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetDescriptionName(), "second.xml");
    ASSERT_NE(root->GetDescription().RootElement(), nullptr);
}

// Every geometry file cut short, or with a forged count, name, index or depth, gives no tree
// and a diagnostic line; a cut inside the named-transform table keeps the tree.
TEST_F(PRenderObjectLibraryTest, MalformedGeometryFilesGiveNoTree) {
    // The plain file gets a one-entry named-transform table appended after its nodes.
    const std::string plain = Bytes(std::string(CRATE) + "transform door 1 2 3\n");
    const std::string physics = Bytes(R"(format physics
v 0 0 0
v 1 0 0
v 0 1 0
node a
  f 1 2 3
  geom box 1 1 1 0 0 0 0 0 0 1 1
  node b
    f 1 2 3
  end
end
)");
    const std::string animated = Bytes(Animated("1 2 4"));
    // Where the named-transform table of the plain file starts: after the nodes.
    const std::string plainNodes = Bytes(CRATE);
    const size_t tableStart = plainNodes.size();

    struct SFile {
        const char* name;
        std::string bytes;
        size_t keepFrom;   // cuts at or past this keep the tree
    };
    // For the physics and animated files keepFrom equals the file size, so every cut tested fails.
    // For the plain file only cuts inside the table keep the tree.
    const SFile files[] = {
        {"m.bin", plain, tableStart + 1},
        {"m.p3d", physics, physics.size()},
        {"m.anm", animated, animated.size()},
    };
    for (const SFile& file : files) {
        // Animated files load only through an anim entry, so they need a different description
        // line.
        const std::string rdf = std::string(file.name) == "m.anm" ? "g=anim;idle,m.anm" : std::string("g=") + file.name;
        m_bed.Put("Data/Meshes/d.rdf", rdf);
        // Every seventh cut (coprime with the 4-byte fields, so every field is cut at every
        // offset over a file), the first and last bytes, and the end of the nodes.
        for (size_t cut = 0; cut < file.bytes.size(); ++cut) {
            // Runs a cut if it is a multiple of 7, within the first 13 bytes, within the last 8,
            // or exactly at the table start.
            if (cut % 7 != 0 && cut > 12 && cut + 8 < file.bytes.size() && cut != tableStart)
                continue;
            SCOPED_TRACE(std::string(file.name) + " cut at " + std::to_string(cut));
            m_bed.Folder().Put(std::string("Data/Meshes/") + file.name, file.bytes.substr(0, cut));
            m_bed.Lines().clear();
            // A cut exactly at the table start leaves a complete file with no table, which loads
            // without a diagnostic. A cut further into the table keeps the tree but logs one line.
            const bool isKept = cut >= file.keepFrom || (cut == tableStart && file.keepFrom == tableStart + 1);
            EXPECT_EQ(static_cast<bool>(m_bed.Load("d.rdf")), isKept);
            EXPECT_EQ(m_bed.Lines().size(), cut == tableStart && isKept ? 0u : 1u);
        }
    }

    // Forged values in the plain file: its node starts at byte 8 (tag), name at 12, V at 272.
    const size_t vertexCount = 272;
    // The index count follows the 4-byte vertex count and four vertex records of 48 bytes each.
    const size_t indexCount = vertexCount + 4 + 4 * 48;
    auto patched = [&](size_t offset, std::int32_t value) {
        std::string bytes = plainNodes;
        PutInt(bytes, offset, value);
        return bytes;
    };
    std::string unterminated = plainNodes;
    // Fills the whole 260-byte name field so that no terminating zero is left.
    std::memset(unterminated.data() + 12, 'n', 260);
    std::string badIndex = plainNodes;
    // The indices are 16-bit, following their 4-byte count, so offset +2 is the first byte of the
    // second index.
    badIndex[indexCount + 4 + 2] = 4;   // the second index names vertex 4 of 4
    // 300 nested empty nodes, deeper than the tool writes: header, count, then per node a tag,
    // the name "n", no vertices, indices or boxes, and one child (none for the last).
    std::string deep(8, '\0');
    PutInt(deep, 4, 1);
    for (int i = 0; i < 300; ++i) {
        std::string node(280, '\0');
        node[4] = 'n';
        PutInt(node, 276, i + 1 < 300 ? 1 : 0);
        deep += node;
    }
    const struct {
        const char* what;
        std::string bytes;
    } forged[] = {
        {"node count", patched(4, 0x7fffffff)},
        {"negative vertex count", patched(vertexCount, -1)},
        {"huge vertex count", patched(vertexCount, 0x10000000)},
        {"index count", patched(indexCount, 0x7fffffff)},
        {"unterminated name", unterminated},
        {"index beyond the vertices", badIndex},
        {"300 levels", deep},
    };
    m_bed.Put("Data/Meshes/d.rdf", "g=m.bin");
    for (const auto& f : forged) {
        SCOPED_TRACE(f.what);
        // Confirms that the patched offset really holds the file's vertex count of 4, so each
        // forgery hits the field it names.
        ASSERT_EQ(IntAt(plainNodes, vertexCount), 4);
        m_bed.Folder().Put("Data/Meshes/m.bin", f.bytes);
        m_bed.Lines().clear();
        EXPECT_FALSE(m_bed.Load("d.rdf"));
        EXPECT_EQ(m_bed.Lines().size(), 1u);
    }
}

}  // namespace
