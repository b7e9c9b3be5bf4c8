#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"
#include "Render/PRdfDescription.h"

class CPAnimation;
class CPGameObject;
class CPInputFile;
class CPPartAnimation;
class CPRenderObject;

// Reads render-object descriptions (.rdf files in "Data\Meshes") and builds from each a new
// tree of game objects with their meshes, animated meshes, sprites, lights and material blocks.
// Nothing is cached here: every load reads the description again and builds an independent
// tree; materials, effects, textures, vertex animations and static meshes are shared further
// down by their own caches.
//
// The singleton: the constructor stores it in g_renderObjectLibrary, the destructor clears it.
// Main thread only. Every singleton it uses (material library, renderer, animation cache,
// script manager) may be absent; what it would give is then left out.
//
// Outside data is checked: a malformed geometry or animation file gives one diagnostic line and
// no tree (never a half-read one), and "lod" entries nest at most MAX_LOD_NESTING deep and load
// at most MAX_LOD_LOADS descriptions in one call.
class CPRenderObjectLibrary {
public:
    // Nested "lod" loads below the caller's; an entry past this depth loads as none.
    static constexpr int MAX_LOD_NESTING = 16;
    // "lod" loads within one call of LoadRenderObject, all depths together; entries past this
    // load as none. The depth alone would let a description naming itself twice load 2^16 times.
    static constexpr int MAX_LOD_LOADS = 256;
    // Node trees of geometry files deeper than this are refused.
    static constexpr int MAX_NODE_DEPTH = 256;

    CPRenderObjectLibrary();
    virtual ~CPRenderObjectLibrary();
    CPRenderObjectLibrary(const CPRenderObjectLibrary&) = delete;
    CPRenderObjectLibrary& operator=(const CPRenderObjectLibrary&) = delete;

    static CPRenderObjectLibrary* GetInstance();

    // The root of a new tree built from "Data\Meshes\<name>" (extension included), or null.
    // layerBase is added to the "type" of every material block; alternate asks for the
    // "...rust.jpg" alternate materials. An unreadable description is replaced by "wrong.rdf"
    // (read with alternate off); when that cannot be read either, the result is null. The tree
    // is not activated.
    CPRef<CPGameObject> LoadRenderObject(const std::string& name, int layerBase, bool alternate);

    // A new particle-system object named "psystem" over the emitter names with the emission
    // interval (see MakeParticleSystemObject); not placed and not activated: the shot that asks
    // makes it one of its children.
    CPRef<CPGameObject> CreateParticleSystemObject(const std::vector<std::string>& emitterNames, float interval);
    // A particle-system object from a parameter line "name, x, y, z, interval, emitter names...",
    // placed and activated at priority 200 (see MakeParticleSystemFromParams).
    CPRef<CPGameObject> CreateParticleSystemFromParams(const std::string& params);

    // The diffuse colour every vertex read from a geometry or animation file gets (A8R8G8B8).
    // White until the level loader sets it.
    D3DCOLOR GetVertexColour() const { return m_vertexColour; }
    void SetVertexColour(D3DCOLOR colour) { m_vertexColour = colour; }
    // The lower-cased name of the last geometry file a mesh-mode load opened.
    const std::string& GetGeometryName() const { return m_geometryName; }
    void SetShadowTexturesOn(bool isOn) { m_areShadowTexturesOn = isOn; }
    bool AreShadowTexturesOn() const { return m_areShadowTexturesOn; }
    const std::string& GetShadowTextureFolder() const { return m_shadowFolder; }
    const std::string& GetShadowTextureSuffix() const { return m_shadowSuffix; }
    const std::string& GetShadowEffectSuffix() const { return m_shadowEffectSuffix; }

    // Applies one material block to an object whose representation is already set: material,
    // shadow and alternate material, flags, parameter text, flame index, script, vertex
    // modifiers, the static mesh, and the part animations of the object and its descendants.
    void ReadMaterialBlock(const CPRef<CPGameObject>& object, const SPMaterialBlock& block, int layerBase);
    // Reads "Data\Animations\<fileName>" into the table (a track replaces an earlier one of the
    // same name). A track or key count of 0 or less reads as none: no tracks, or a track
    // without keys, and reading goes on. False, with the table untouched, when the file cannot
    // be read or is malformed (a diagnostic line then).
    bool LoadPartAnimations(const std::string& fileName,
                            std::unordered_map<std::string, CPRef<CPPartAnimation>>& tracks);

    // Geometry-node readers on an open file positioned at a node; each leaves the file after
    // the node's subtree. Null (and the file to be abandoned) when the node or anything below
    // it is malformed; depth counts the node's ancestors.
    CPRef<CPGameObject> ReadMeshNode(CPInputFile& file, const SPRdfDescription& description, int layerBase,
                                     int depth = 0);
    CPRef<CPGameObject> ReadPhysicsMeshNode(CPInputFile& file, const SPRdfDescription& description,
                                            int layerBase, int depth = 0);
    CPRef<CPGameObject> ReadAnimatedNode(CPInputFile& file, const SPRdfDescription& description, int layerBase,
                                         const std::string& animationName, int depth = 0);
    // Adds the vertex animations of a later animated file to the tree, node by node; a node
    // whose name matches no child (or a null object) is read past. False when the file is
    // malformed.
    bool ReadNodeAnimations(const CPRef<CPGameObject>& object, CPInputFile& file, const std::string& animationName,
                            int depth = 0);

    // The material section a geometry node takes: its name, else the name without its
    // trailing digits, else without its trailing run of digits and underscores; null if none.
    static const SPMaterialBlock* FindNodeSection(const SPRdfDescription& description, const std::string& nodeName);

private:
    CPRef<CPGameObject> Load(const std::string& name, int layerBase, bool alternate, bool mayFallBack);
    CPRef<CPGameObject> BuildMeshMode(const std::string& name, const SPRdfDescription& description, int layerBase);
    CPRef<CPGameObject> BuildAnimatedMode(const SPRdfDescription& description, int layerBase);
    CPRef<CPGameObject> BuildGroupMode(const SPRdfDescription& description, int layerBase);
    CPRef<CPGameObject> ReadMeshFile(CPInputFile& file, const std::string& name, const SPRdfDescription& description,
                                     int layerBase, bool isPhysics);
    void BuildSprite(const CPRef<CPGameObject>& root, const std::string& entry, const SPRdfDescription& description,
                     int layerBase, bool isMeshMode);
    void BuildAnimatedSprite(const CPRef<CPGameObject>& root, const std::string& entry,
                             const SPRdfDescription& description, int layerBase);
    void BuildLight(const CPRef<CPGameObject>& root, const std::string& entry);
    void BuildLevelOfDetail(const CPRef<CPGameObject>& root, const std::string& entry, int layerBase);
    // A "psystem" entry: a particle-system object under the root or one of its direct children
    // (see AddParticleSystemEntry).
    void BuildParticleSystem(const CPRef<CPGameObject>& root, const std::string& entry);
    // A node's vertices (in the library's vertex colour) and its indices; false when either
    // count does not fit the data or an index points past the vertices.
    bool ReadMeshData(CPInputFile& file, CPRenderObject& mesh);
    bool ReadGeometryRecords(CPInputFile& file, CPGameObject& object);
    // The vertex animation of the node at the file's position, through the animation cache when
    // there is one; null when malformed (the animation reports why).
    CPRef<CPAnimation> ReadNodeAnimation(CPInputFile& file, const std::string& nodeName);
    void ApplyNodeSection(const CPRef<CPGameObject>& object, const SPRdfDescription& description, int layerBase);

    D3DCOLOR m_vertexColour = 0xffffffff;
    std::string m_geometryName;
    std::string m_shadowFolder;
    std::string m_shadowSuffix;
    std::string m_shadowEffectSuffix;
    bool m_areShadowTexturesOn = false;
    // The load in progress: the animation file being read (it names the vertex animations) and
    // the alternate flag of the latest LoadRenderObject call, which a nested "lod" load leaves
    // false for the rest of the outer load.
    std::string m_currentFileName;
    bool m_isAlternate = false;
    int m_lodNesting = 0;
    int m_lodLoadCount = 0;
};

extern CPRenderObjectLibrary* g_renderObjectLibrary;
