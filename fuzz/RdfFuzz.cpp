// The .rdf reader on any text: parsed and built into a tree over small tool-made geometry,
// animation and part-animation files, every entry kind, "lod" loops and the wrong.rdf fallback.
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Render/PAnimationCache.h"
#include "Render/PRenderObjectLibrary.h"
#include "RenderFuzzSupport.h"

namespace {

// Writes the tool-made fixtures once per process: a plain mesh with nested nodes, a physics mesh
// with a body and geoms, a two-frame animated mesh, and part tracks for lid and flag.
void MakeFixtures() {
    renderfuzz::Put("Data/Meshes/crate.bin", renderfuzz::MeshBytes(
        "format plain\nv 0 0 0\nv 1 0 0\nv 0 1 0\nnode crate\nf 1 2 3\nbox 0 0 0 1 1 1\nnode lid\nf 1 2 3\nend\nend\n"
        "node wheel2\nf 1 2 3\nend\ntransforms\n"));
    renderfuzz::Put("Data/Meshes/crate.p3d", renderfuzz::MeshBytes(
        "format physics\nv 0 0 0\nv 1 0 0\nv 0 1 0\nnode hull\nplace 0 0 1 0 0 0 1\nbody 1 1 1 5\nf 1 2 3\n"
        "geom box 1 1 1 0 0 0 0 0 0 1 1\ngeom cylinder 1 1 0 0 0 0 0 0 1 1\nend\n"));
    renderfuzz::Put("Data/Meshes/flag.anm", renderfuzz::MeshBytes(
        "format animated\nv 0 0 0\nv 1 0 0\nv 0 1 0\nnode flag\ntime 240\nframe\nf 1 2 3\nframe\nf 1 3 2\n"
        "node pole\nframe\nf 1 2 3\nend\nend\n"));
    renderfuzz::Put("Data/Animations/open.prt", renderfuzz::MeshBytes(
        "format parts\ntrack lid\nkey 1 0 0 0\nkey 1 0 0 1\nkey 1 0 0 0\ntrack flag\nkey 1 0 0 0\n"));
    // The fallback chain runs wrong.rdf to crate.rdf by its lod entry; crate.rdf's own lod names
    // null.
    renderfuzz::Put("Data/Meshes/wrong.rdf", std::string("geometry=crate.bin\nlod=crate.rdf,5"));
    renderfuzz::Put("Data/Meshes/crate.rdf", std::string("geometry=crate.p3d\nlod=null,5"));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CPAnimationCache cache;
    static CPRenderObjectLibrary library;
    // The comma expression runs MakeFixtures only on the first input, after the static cache and
    // library exist.
    static const bool isReady = (MakeFixtures(), true);
    (void)isReady;
    // If the input cannot be written as fuzz.rdf, the input is skipped.
    if (!renderfuzz::Put("Data/Meshes/fuzz.rdf", data, size))
        return 0;
    // Each input loads twice, at layer base 0 and at 20, with the third argument true only for 20.
    for (int layerBase : {0, 20}) {
        CPRef<CPGameObject> root = library.LoadRenderObject("fuzz.rdf", layerBase, layerBase != 0);
        if (root) {
            root->UpdateTransforms();
            std::vector<CPRef<CPGameObject>> objects;
            root->CollectObjects(objects);
        }
    }
    // A description that cannot be read goes to wrong.rdf.
    CPRef<CPGameObject> fallback = library.LoadRenderObject("missing.rdf", 0, false);
    // None of these loads may leave shadow textures on; if one does, the trap stops the run as a
    // fault.
    if (library.AreShadowTexturesOn())
        __builtin_trap();
    // Dropping the last reference first lets CollectGarbage free the fallback tree.
    fallback = nullptr;
    CollectGarbage();
    return 0;
}
