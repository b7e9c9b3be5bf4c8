/*
 * Builds CPGameObject trees from text descriptions under Data\Meshes. The geometry line picks one
 * of three modes: "anim" reads a list of animated binary files, "empty" makes a bare group, and
 * anything else names one binary mesh file, which uses the physics layout when it ends in "p3d".
 * Binary nodes are read recursively. Each count is checked against the bytes left before anything
 * is allocated, and a malformed node drops the whole tree. Each node gets its material section
 * through ReadMaterialBlock after its children are in place; sprites, lights, lods and particle
 * systems follow. Load sets the member state that ReadMaterialBlock and the node readers read
 * later: the shadow-texture settings, the alternate flag, the geometry name and the current file
 * name.
 */
#include "Render/PRenderObjectLibrary.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "Core/Base/PFileFinder.h"
#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PStringHelpers.h"
#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPartAnimation.h"
#include "Core/GameObject/PPhysicData.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PAnimatedObject.h"
#include "Render/PAnimation.h"
#include "Render/PAnimationCache.h"
#include "Render/PLight.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticleSystemObject.h"
#include "Render/PRender.h"
#include "Render/PRenderObject.h"
#include "Render/PSprite.h"
#include "Render/PVertexModifier.h"
#include "Script/Host/PScriptManager.h"

// ReadVertices and ReadIndices copy file bytes straight into CPVertex and uint16_t arrays with no
// conversion, so stored little-endian values would come out byte-swapped on any other target.
static_assert(std::endian::native == std::endian::little, "vertices and indices are read as they lie in memory");

// The constructor sets this and the destructor clears it, and GetInstance hands it out; it is null
// until a library exists.
CPRenderObjectLibrary* g_renderObjectLibrary = nullptr;

namespace {

// Fixed width of every stored node name; the text ends at the first zero byte inside it.
constexpr int NAME_FIELD_BYTES = 260;
// ReadVertices reads count times this many bytes into the CPVertex array, so each CPVertex must
// take exactly this many bytes.
constexpr int VERTEX_BYTES = 48;
// 24 floats per box: words 0 to 2 and 4 to 6 become the collision box's two vectors, and the
// remaining words are read and dropped.
constexpr int BOX_RECORD_BYTES = 96;
// A 4-byte type followed by 12 floats, as ReadGeometryRecords reads it.
constexpr int GEOMETRY_RECORD_BYTES = 52;
// A 4-byte time followed by 12 matrix floats, as LoadPartAnimations reads it.
constexpr int PART_KEY_BYTES = 52;
// The least a node takes with every count 0, children included.
constexpr std::int64_t PLAIN_NODE_BYTES = 4 + NAME_FIELD_BYTES + 4 * 4;
// Id, name, 7 placement floats, 13 body floats, then the vertex, index, geometry and child counts:
// 360 bytes.
constexpr std::int64_t PHYSICS_NODE_BYTES = 4 + NAME_FIELD_BYTES + 7 * 4 + 13 * 4 + 4 * 4;
// Name without an id, 28 skipped bytes, 13 body and 13 box floats, then 8 more bytes and two
// 4-byte counts: 408 bytes as the least an animated node can take.
constexpr std::int64_t ANIMATED_NODE_BYTES = NAME_FIELD_BYTES + 28 + 13 * 4 + 13 * 4 + 8 + 2 * 4;
// Placement, body and box of an animated node, which later animated files skip.
constexpr int ANIMATED_SKIPPED_BYTES = 28 + 13 * 4 + 13 * 4;

// Used when an object has no section, so ReadMaterialBlock still runs with defaults; for plain
// meshes that includes the static-mesh step.
const SPMaterialBlock& EmptyBlock() {
    static const SPMaterialBlock empty;
    return empty;
}

// Signed and 64-bit, so it can be compared with products such as count times 408 without wrapping.
std::int64_t BytesLeft(const CPInputFile& file) {
    return static_cast<std::int64_t>(file.GetSize()) - static_cast<std::int64_t>(file.GetPosition());
}

// Returns false so that callers can write "return Fail(...)"; the log names the file and the
// position where reading stopped.
bool Fail(const CPInputFile& file, const char* what) {
    LogWarning("Render", "%s: %s at byte %u", QuoteForLog(file.GetPath()).c_str(), what,
               static_cast<unsigned>(file.GetPosition()));
    return false;
}

// At least bytes left to read.
bool Need(const CPInputFile& file, std::int64_t bytes) { return bytes <= BytesLeft(file); }

// A count whose items (each at least itemBytes) and the trailing bytes after them fit into what
// is left, so nothing is allocated for data the file does not hold.
bool ReadCount(CPInputFile& file, std::int64_t itemBytes, std::int64_t trailingBytes, std::int32_t* count) {
    *count = file.ReadInt();
    // Example: count 1000 with 48-byte items and 12 trailing bytes needs 48012 bytes left. A
    // negative count fails, and the 64-bit product cannot overflow for any int32 count.
    return *count >= 0 && static_cast<std::int64_t>(*count) * itemBytes + trailingBytes <= BytesLeft(file);
}

// A count where 0 or less means none (read as 0); a positive one must fit as ReadCount's does.
bool ReadCountOrNone(CPInputFile& file, std::int64_t itemBytes, std::int32_t* count) {
    *count = std::max(file.ReadInt(), std::int32_t{0});
    // Example: a stored -5 becomes 0 and always fits; a stored 10 with 52-byte items needs 520
    // bytes left.
    return static_cast<std::int64_t>(*count) * itemBytes <= BytesLeft(file);
}

void ReadFloats(CPInputFile& file, float* values, int count) {
    for (int i = 0; i < count; ++i)
        values[i] = file.ReadFloat();
}

void SkipBytes(CPInputFile& file, std::int64_t count) {
    // Reads into a throwaway buffer; every caller has first checked that the bytes are there.
    std::vector<BYTE> skipped(static_cast<size_t>(count));
    file.Read(skipped.data(), static_cast<DWORD>(count));
}

// The 260-byte name field: the lower-cased text before its first zero byte. False when the field
// holds no zero byte.
bool ReadNameField(CPInputFile& file, std::string* name) {
    char field[NAME_FIELD_BYTES];
    file.Read(field, NAME_FIELD_BYTES);
    size_t length = 0;
    // The scan never leaves the field, so a name of 260 non-zero bytes is refused rather than run
    // past.
    while (length < NAME_FIELD_BYTES && field[length] != '\0')
        ++length;
    if (length == NAME_FIELD_BYTES)
        return false;
    name->assign(field, length);
    StringToLower(*name);
    return true;
}

// The start of a geometry node: its name, after an id when the layout has one. False (with the
// reason logged) when nested too deep, cut short, or the name has no end.
bool ReadNodeStart(CPInputFile& file, std::int64_t nodeBytes, bool hasId, int depth, std::string* name) {
    // Every child read recurses, so this cap bounds the stack depth whatever the file claims.
    if (depth >= CPRenderObjectLibrary::MAX_NODE_DEPTH)
        return Fail(file, "nodes nested too deep");
    // Checking the whole minimal node up front lets the fixed fields after the name be read
    // without checking each one.
    if (!Need(file, nodeBytes))
        return Fail(file, "node cut short");
    // The id is read only to step over it.
    if (hasId)
        file.ReadInt();
    if (!ReadNameField(file, name))
        return Fail(file, "node name without an end");
    return true;
}

// A node's children: their count (each at least childBytes), then each read by readChild and
// added to parent. False when the count does not fit or a child is malformed.
template <typename ReadChild>
bool ReadChildNodes(CPInputFile& file, std::int64_t childBytes, CPGameObject& parent, ReadChild readChild) {
    std::int32_t count = 0;
    // Each child must fit at least a minimal node, so a huge count is refused before any child is
    // read.
    if (!ReadCount(file, childBytes, 0, &count))
        return Fail(file, "child count beyond the data");
    for (std::int32_t i = 0; i < count; ++i) {
        CPRef<CPGameObject> child = readChild();
        // A null child aborts the whole read; the partly built parent is dropped by its own caller
        // returning null.
        if (!child)
            return false;
        parent.AddChild(child);
    }
    return true;
}

// A stored string of at most 260 bytes, lower-cased; false for a longer, negative or cut one.
bool ReadBoundedString(CPInputFile& file, std::string* text) {
    const std::int32_t length = file.ReadInt();
    // The length is checked against the bytes left as well as the 260 limit, so the buffer never
    // holds more than the file has.
    if (length < 0 || length > NAME_FIELD_BYTES || length > BytesLeft(file))
        return false;
    std::string bytes(static_cast<size_t>(length), '\0');
    file.Read(bytes.data(), static_cast<DWORD>(length));
    // Assigning from c_str cuts the text at its first zero byte: stored bytes "ab\0cd" give "ab".
    text->assign(bytes.c_str());
    StringToLower(*text);
    return true;
}

bool ReadVertices(CPInputFile& file, std::int32_t count, std::vector<CPVertex>* vertices) {
    vertices->resize(static_cast<size_t>(count));
    // Any result other than S_OK counts as failure.
    return file.Read(vertices->data(), static_cast<DWORD>(count) * VERTEX_BYTES) == S_OK;
}

// Reads the indices and refuses one at or beyond the vertex count.
bool ReadIndices(CPInputFile& file, std::int32_t count, std::int32_t vertexCount, std::vector<uint16_t>* indices) {
    // The indices are read first and checked afterwards, so a bad file still allocates count times
    // 2 bytes, which ReadCount has already bounded.
    indices->resize(static_cast<size_t>(count));
    if (file.Read(indices->data(), static_cast<DWORD>(count) * 2) != S_OK)
        return false;
    for (uint16_t index : *indices) {
        // With 3 vertices, index 3 is refused and 0 to 2 are accepted; this keeps every index
        // usable as a vertex position.
        if (index >= vertexCount)
            return false;
    }
    return true;
}

bool ExistsOnDisk(const std::string& path) {
    CPFileFinder finder(path);
    // Only a match that is not a folder counts.
    return finder.FindFirst() == S_OK && !finder.IsFolder();
}

const std::string* FindValue(const SPMaterialBlock& block, const char* key) {
    const auto found = block.find(key);
    // The pointer points into block and stays valid only as long as block does.
    return found == block.end() ? nullptr : &found->second;
}

// atof gives 0 for empty or non-numeric text, so missing numeric fields read as 0.
float ToFloat(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

// Box space to object space: the rotation of the quaternion, then the translation.
D3DXMATRIX BoxOffset(const D3DXQUATERNION& rotation, const D3DXVECTOR3& translation) {
    D3DXMATRIX r;
    D3DXMATRIX t;
    D3DXMATRIX offset;
    D3DXMatrixRotationQuaternion(&r, &rotation);
    D3DXMatrixTranslation(&t, translation.x, translation.y, translation.z);
    // D3DX multiplies row vectors, so r times t rotates first and then translates.
    D3DXMatrixMultiply(&offset, &r, &t);
    return offset;
}

// The box of a 13-word record: sizes in words 1 to 3 (word 2 along z), position in words 4 to 6,
// the quaternion in words 7 to 10, raised by half its z size and turned by the negated quaternion.
CPBoundingBox RecordBox(const float* g) {
    // Example: words 1 to 3 of 2, 4 and 6 give half sizes (1, 3, 2), and the centre is lifted by 2
    // along z.
    CPBoundingBox box(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(g[0] * 0.5f, g[2] * 0.5f, g[1] * 0.5f));
    box.SetOffset(BoxOffset(D3DXQUATERNION(-g[6], -g[7], -g[8], g[9]), D3DXVECTOR3(g[3], g[4], g[5] + g[1] * 0.5f)));
    return box;
}

}

// A later instance takes over the global from an earlier one.
CPRenderObjectLibrary::CPRenderObjectLibrary() { g_renderObjectLibrary = this; }

CPRenderObjectLibrary::~CPRenderObjectLibrary() {
    // Only clears the global if it still points here, so destroying a replaced instance leaves the
    // newer one registered.
    if (g_renderObjectLibrary == this)
        g_renderObjectLibrary = nullptr;
}

CPRenderObjectLibrary* CPRenderObjectLibrary::GetInstance() { return g_renderObjectLibrary; }

// ---- Descriptions

CPRef<CPGameObject> CPRenderObjectLibrary::LoadRenderObject(const std::string& name, int layerBase, bool alternate) {
    // Nested loads go through Load directly: this is always the outermost one.
    m_lodNesting = 0;
    // The load budget spans every lod load under this outermost call; unlike m_lodNesting it is
    // never counted back down.
    m_lodLoadCount = 0;
    return Load(name, layerBase, alternate, true);
}

CPRef<CPGameObject> CPRenderObjectLibrary::Load(const std::string& name, int layerBase, bool alternate,
                                                bool mayFallBack) {
    // Stays in effect for every ReadMaterialBlock until the next Load sets it; nested lod loads
    // set it to false.
    m_isAlternate = alternate;
    CPInputFile file("Data\\Meshes\\" + name, false);
    if (file.Load() != S_OK) {
        // Shadow textures are turned off on every exit, including this one, so a failed load
        // leaves no settings for the next.
        m_areShadowTexturesOn = false;
        // The fallback is loaded without a fallback of its own, so a missing "wrong.rdf" ends here.
        if (!mayFallBack) {
            LogWarning("Render", "%s cannot be read either: no object", QuoteForLog("Data\\Meshes\\" + name).c_str());
            return nullptr;
        }
        LogWarning("Render", "%s cannot be read: wrong.rdf in its place",
                   QuoteForLog("Data\\Meshes\\" + name).c_str());
        // The fallback is loaded with alternate false.
        return Load("wrong.rdf", layerBase, false, false);
    }

    SPRdfDescription description;
    description.Parse(file.GetText(), file.GetSize());
    if (!description.shadowTextures.empty()) {
        // Three fields: the shadow texture folder, the suffix added to object names, and the
        // suffix that replaces an effect's last three characters, as ReadMaterialBlock uses them.
        const std::vector<std::string> fields = SPRdfDescription::SplitFields(description.shadowTextures, 3);
        m_shadowFolder = fields[0];
        m_shadowSuffix = fields[1];
        m_shadowEffectSuffix = fields[2];
        m_areShadowTexturesOn = true;
    }

    // "anim" and "empty" are compared in the geometry line's own letter case.
    CPRef<CPGameObject> root;
    // Only the first ";" field is tested for "anim"; the other fields list the animation files.
    const std::vector<std::string> modeFields = SPRdfDescription::SplitFields(description.geometry, 1, ";");
    if (modeFields[0] == "anim")
        root = BuildAnimatedMode(description, layerBase);
    else if (description.geometry == "empty")
        root = BuildGroupMode(description, layerBase);
    else
        root = BuildMeshMode(name, description, layerBase);

    if (root && !description.descriptionName.empty()) {
        // Set after the tree is built, so the description applies to the finished root.
        root->SetDescriptionName(description.descriptionName);
        root->LoadDescription();
    }
    m_areShadowTexturesOn = false;
    return root;
}

CPRef<CPGameObject> CPRenderObjectLibrary::BuildMeshMode(const std::string& name, const SPRdfDescription& description,
                                                         int layerBase) {
    // Lower-cased once here: the "p3d" test relies on it, and ReadMaterialBlock uses it as the
    // prefix of static mesh names.
    m_geometryName = description.geometry;
    StringToLower(m_geometryName);
    CPInputFile file("Data\\Meshes\\" + description.geometry, false);
    if (file.Load() != S_OK) {
        LogWarning("Render", "%s: geometry file %s cannot be read", QuoteForLog(name).c_str(),
                   QuoteForLog(description.geometry).c_str());
        return nullptr;
    }
    // Example: "car.p3d" selects the physics node layout; anything else uses the plain layout.
    const bool isPhysics = m_geometryName.size() >= 3 && m_geometryName.compare(m_geometryName.size() - 3, 3, "p3d") == 0;
    // A null tree means the file was malformed, and nothing further is attached.
    CPRef<CPGameObject> root = ReadMeshFile(file, name, description, layerBase, isPhysics);
    if (!root)
        return nullptr;
    // The mesh tree is built first because sprite and light entries look up their parent node by
    // name inside it.
    for (const std::string& entry : description.sprites)
        BuildSprite(root, entry, description, layerBase, true);
    for (const std::string& entry : description.lights)
        BuildLight(root, entry);
    for (const std::string& entry : description.lods)
        BuildLevelOfDetail(root, entry, layerBase);
    for (const std::string& entry : description.particleSystems)
        BuildParticleSystem(root, entry);
    return root;
}

CPRef<CPGameObject> CPRenderObjectLibrary::BuildAnimatedMode(const SPRdfDescription& description, int layerBase) {
    const std::vector<std::string> files = SPRdfDescription::SplitFields(description.geometry, 1, ";");
    CPRef<CPGameObject> root;
    // Starts at 1 to step past the "anim" field; each later field names an animation and its file.
    for (size_t i = 1; i < files.size(); ++i) {
        const std::vector<std::string> fields = SPRdfDescription::SplitFields(files[i], 2);
        const std::string& animationName = fields[0];
        // Kept in the member because ReadNodeAnimation builds its cache key from it.
        m_currentFileName = fields[1];
        CPInputFile file("Data\\Meshes\\" + m_currentFileName, false);
        if (file.Load() != S_OK) {
            LogWarning("Render", "animation file %s cannot be read", QuoteForLog(m_currentFileName).c_str());
            continue;
        }
        if (!Need(file, 8)) {
            Fail(file, "header cut short");
            continue;
        }
        // The two header words are read only to step over them.
        file.ReadInt();
        file.ReadInt();
        if (!root) {
            // A malformed first file counts as unreadable: the next readable one gives the root.
            root = ReadAnimatedNode(file, description, layerBase, animationName);
        } else if (!Need(file, NAME_FIELD_BYTES)) {
            Fail(file, "root name cut short");
        } else {
            // Later files repeat the same tree, so the root's name is skipped and its animations
            // go straight onto the existing root.
            SkipBytes(file, NAME_FIELD_BYTES);
            // A malformed later file adds what it held before the fault; the tree stays whole.
            ReadNodeAnimations(root, file, animationName);
        }
        // Run after each file so transforms reflect what has been added so far.
        if (root)
            root->UpdateTransforms();
    }
    if (!root)
        return nullptr;
    // In this mode lods come before the sprites, and animated sprites then attach by name to the
    // finished tree.
    for (const std::string& entry : description.lods)
        BuildLevelOfDetail(root, entry, layerBase);
    for (const std::string& entry : description.sprites)
        BuildAnimatedSprite(root, entry, description, layerBase);
    return root;
}

CPRef<CPGameObject> CPRenderObjectLibrary::BuildGroupMode(const SPRdfDescription& description, int layerBase) {
    // A group has no geometry: only sprites, each hung under this root.
    CPRef<CPGameObject> root = new CPGameObject("empty");
    for (const std::string& entry : description.sprites)
        BuildSprite(root, entry, description, layerBase, false);
    return root;
}

// ---- Entries

void CPRenderObjectLibrary::BuildSprite(const CPRef<CPGameObject>& root, const std::string& entry,
                                        const SPRdfDescription& description, int layerBase, bool isMeshMode) {
    // Fields: 0 name, 1 to 3 position, 4 size, 5 parent name, 6 to 8 direction, 9 a value that
    // goes with the direction.
    const std::vector<std::string> f = SPRdfDescription::SplitFields(entry, 10);
    CPRef<CPGameObject> object = new CPGameObject(f[0]);
    if (isMeshMode)
        object->SetFlagRecursive(false);
    const float size = ToFloat(f[4]);
    // Mesh-mode sprites keep the box they were made with.
    if (!isMeshMode)
        object->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(size, size, size)));
    CPRef<CPSprite> sprite = new CPSprite(size);
    // The direction is used only when field 9 is present.
    if (!f[9].empty())
        sprite->SetDirection(D3DXVECTOR3(ToFloat(f[6]), ToFloat(f[7]), ToFloat(f[8])), ToFloat(f[9]));
    sprite->SetParent(object);
    object->SetRepresentation(CPGameObject::REPRESENTATION_SPRITE, sprite);
    object->SetShadowCaster(false);
    object->SetPosition(D3DXVECTOR3(ToFloat(f[1]), ToFloat(f[2]), ToFloat(f[3])));
    const auto section = description.sections.find(f[0]);
    // The sprite's own name selects its material section.
    ReadMaterialBlock(object, section == description.sections.end() ? EmptyBlock() : section->second, layerBase);

    CPRef<CPGameObject> parent;
    if (!f[5].empty())
        parent = root->FindObject(f[5]);
    (parent ? parent : root)->AddChild(object);
}

void CPRenderObjectLibrary::BuildAnimatedSprite(const CPRef<CPGameObject>& root, const std::string& entry,
                                                const SPRdfDescription& description, int layerBase) {
    // Fields: 0 name, 1 to 3 position, 4 size, 5 parent name.
    const std::vector<std::string> f = SPRdfDescription::SplitFields(entry, 6);
    CPRef<CPGameObject> object = new CPGameObject(f[0]);
    const float size = ToFloat(f[4]);
    CPRef<CPSprite> sprite = new CPSprite(size);
    sprite->SetParent(object);
    object->SetRepresentation(CPGameObject::REPRESENTATION_SPRITE, sprite);
    object->SetShadowCaster(false);
    object->SetStatic(false);
    object->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(size, size, size)));
    object->SetPosition(D3DXVECTOR3(ToFloat(f[1]), ToFloat(f[2]), ToFloat(f[3])));
    const auto section = description.sections.find(f[0]);
    ReadMaterialBlock(object, section == description.sections.end() ? EmptyBlock() : section->second, layerBase);

    // Unlike BuildSprite, a named parent that is not in the tree leaves the sprite out entirely.
    if (f[5].empty() || f[5] == root->GetName()) {
        root->AddChild(object);
    } else if (CPRef<CPGameObject> parent = root->FindObject(f[5])) {
        parent->AddChild(object);
    }
}

void CPRenderObjectLibrary::BuildLight(const CPRef<CPGameObject>& root, const std::string& entry) {
    // Fields: 0 name, 1 parent, 3 to 5 position, 6 to 8 colour, 9 linear attenuation, 10 range.
    const std::vector<std::string> f = SPRdfDescription::SplitFields(entry, 11);
    CPRef<CPGameObject> object = new CPGameObject(f[0]);
    CPRef<CPLight> light = new CPLight();
    light->SetOwner(object.Get());
    object->SetRepresentation(CPGameObject::REPRESENTATION_LIGHT, light);
    object->SetShadowCaster(false);

    D3DLIGHT9 record{};
    record.Type = D3DLIGHT_POINT;
    // One colour fills the diffuse, specular and ambient terms, each with alpha 0.
    const D3DCOLORVALUE colour{ToFloat(f[6]), ToFloat(f[7]), ToFloat(f[8]), 0.0f};
    record.Diffuse = colour;
    record.Specular = colour;
    record.Ambient = colour;
    record.Range = ToFloat(f[10]);
    record.Attenuation1 = ToFloat(f[9]);
    light->SetLight(record);
    object->CopyBoundingBox(
        CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(record.Range, record.Range, record.Range)));
    object->SetPosition(D3DXVECTOR3(ToFloat(f[3]), ToFloat(f[4]), ToFloat(f[5])));

    // A light without a parent field, or whose parent is not in the tree, is left out.
    if (f[1].empty())
        return;
    if (f[1] == root->GetName()) {
        root->AddChild(object);
    } else if (CPRef<CPGameObject> parent = root->FindObject(f[1])) {
        parent->AddChild(object);
    }
}

void CPRenderObjectLibrary::BuildLevelOfDetail(const CPRef<CPGameObject>& root, const std::string& entry,
                                               int layerBase) {
    // Field 0 is the description to load, or "null"; field 1 is the level number.
    const std::vector<std::string> f = SPRdfDescription::SplitFields(entry, 2);
    CPRef<CPGameObject> object;
    if (f[0] != "null") {
        // Descriptions that reach themselves again through "lod" would otherwise never end, or
        // (naming themselves more than once) end only after exponentially many loads.
        if (m_lodNesting >= MAX_LOD_NESTING || m_lodLoadCount >= MAX_LOD_LOADS) {
            LogWarning("Render", "lod %s nested deeper than %d or past %d loads: loaded as none",
                       QuoteForLog(f[0]).c_str(),
                       MAX_LOD_NESTING, MAX_LOD_LOADS);
        } else {
            ++m_lodNesting;
            ++m_lodLoadCount;
            object = Load(f[0], layerBase, false, true);
            // Only the nesting depth is undone after the load; the load count keeps growing.
            --m_lodNesting;
        }
    }
    // A level is added even when nothing was loaded, then with a null object; atoi reads a
    // non-numeric level as 0.
    root->AddLevelOfDetail(object, std::atoi(f[1].c_str()));
}

void CPRenderObjectLibrary::BuildParticleSystem(const CPRef<CPGameObject>& root, const std::string& entry) {
    AddParticleSystemEntry(root, entry);
}

CPRef<CPGameObject> CPRenderObjectLibrary::CreateParticleSystemObject(const std::vector<std::string>& emitterNames,
                                                                      float interval) {
    return MakeParticleSystemObject("psystem", emitterNames, interval);
}

CPRef<CPGameObject> CPRenderObjectLibrary::CreateParticleSystemFromParams(const std::string& params) {
    return MakeParticleSystemFromParams(params);
}

// ---- Material blocks

void CPRenderObjectLibrary::ReadMaterialBlock(const CPRef<CPGameObject>& object, const SPMaterialBlock& block,
                                              int layerBase) {
    CPGameObject& o = *object;
    const std::string* value = FindValue(block, "effectfile");
    // Absent keys give an empty string and not a missing entry.
    std::string effect = value ? *value : std::string();
    value = FindValue(block, "texturefile1");
    const std::string firstTexture = value ? *value : std::string();
    // The list always starts with texturefile1, empty if absent, and later keys are appended only
    // when present. Example: with only keys 1 and 3, the list is [texture1, texture3].
    std::vector<std::string> textures{firstTexture};
    for (const char* key : {"texturefile2", "texturefile3", "texturefile4"}) {
        if ((value = FindValue(block, key)))
            textures.push_back(*value);
    }

    // Shadow textures are looked for among the loose files only.
    if (m_areShadowTexturesOn) {
        // Example: folder "sh", object "door" and suffix ".dds" give "sh\door.dds" under
        // Data\Textures.
        const std::string shadowTexture = m_shadowFolder + "\\" + o.GetName() + m_shadowSuffix;
        if (ExistsOnDisk("Data\\Textures\\" + shadowTexture)) {
            // Example: "holey.fx" loses its last three characters to "holey" before the effect
            // suffix is appended. Both files must exist before the shadow texture is added and the
            // effect is swapped.
            std::string shadowEffect = effect.size() >= 3 ? effect.substr(0, effect.size() - 3) : effect;
            shadowEffect += m_shadowEffectSuffix;
            if (ExistsOnDisk("Data\\Effects\\" + shadowEffect)) {
                textures.push_back(shadowTexture);
                effect = shadowEffect;
            }
        }
    }

    value = FindValue(block, "type");
    // A block without "type" uses layerBase on its own.
    const int layerKey = (value ? std::atoi(value->c_str()) : 0) + layerBase;
    CPMaterialLibrary* materials = CPMaterialLibrary::GetInstance();
    CPRef<CPMaterial> material;
    // With no material library the material stays null and is still handed to the representation
    // below.
    if (materials)
        material = materials->GetMaterial(layerKey, effect, textures);

    // Chosen before "shadow" is read: the block's own "shadow" never takes it away.
    if (o.IsShadowCaster()) {
        // When the shadow swap above has replaced the effect, it no longer equals "holey.fx", and
        // the renderer's shared shadow material is used.
        if (effect == "holey.fx") {
            if (materials)
                o.SetShadowMaterial(materials->GetMaterial(16, "holey_shadow.fx", textures));
        } else if (CPRender* render = CPRender::GetInstance()) {
            o.SetShadowMaterial(render->GetShadowMaterial());
        }
    }

    CPObject* representation = o.GetRepresentation();
    // The kind check comes first, so a representation of another kind gives null rather than a
    // wrong cast.
    auto* mesh = o.GetRepresentationKind() == CPGameObject::REPRESENTATION_RENDER_OBJECT
                     ? dynamic_cast<CPRenderObject*>(representation) : nullptr;
    auto* animated = o.GetRepresentationKind() == CPGameObject::REPRESENTATION_ANIMATED_OBJECT
                         ? dynamic_cast<CPAnimatedObject*>(representation) : nullptr;
    auto* sprite = o.GetRepresentationKind() == CPGameObject::REPRESENTATION_SPRITE
                       ? dynamic_cast<CPSprite*>(representation) : nullptr;
    if (mesh)
        mesh->SetMaterial(material);
    else if (animated)
        animated->SetMaterial(material);
    else if (sprite)
        sprite->SetMaterial(material);

    // Each of these flags changes only when its key is present; otherwise the object keeps what it
    // had.
    if ((value = FindValue(block, "visible")))
        o.SetVisible(std::atoi(value->c_str()) != 0);
    if ((value = FindValue(block, "shadow")))
        o.SetShadowCaster(std::atoi(value->c_str()) != 0);
    if ((value = FindValue(block, "collision")))
        o.SetCollisionEnabled(std::atoi(value->c_str()) != 0);
    if ((value = FindValue(block, "param")))
        o.SetParameterText(*value);
    if ((value = FindValue(block, "flametype")))
        o.SetFlameIndex(std::atoi(value->c_str()));

    if (m_isAlternate) {
        // Example: "door.dds" gives "doorrust.jpg". A name without a dot keeps the whole name, and
        // an empty first texture gives "rust.jpg".
        const std::string rust = firstTexture.substr(0, firstTexture.find('.')) + "rust.jpg";
        if (materials && ExistsOnDisk("Data\\Textures\\" + rust))
            o.SetAlternateMaterial(materials->GetMaterial(20, "holey.fx", {rust}));
    }

    if ((value = FindValue(block, "script"))) {
        if (CPScriptManager* scripts = CPScriptManager::GetInstance())
            o.SetScript(scripts->GetScript(*value));
    }

    if ((value = FindValue(block, "vertexeffect"))) {
        // Entries are split at ";", each one splits once at a space into a modifier name and its
        // parameters, and the parameters are split again.
        for (const std::string& entry : SPRdfDescription::SplitFields(*value, 0, ";")) {
            const std::vector<std::string> parts = SPRdfDescription::SplitFields(entry, 2, " ");
            CPVertexModifier* modifier =
                CreateVertexModifier(parts[0], SPRdfDescription::SplitFields(parts[1], 0));
            if (!modifier)
                continue;
            if (mesh) {
                mesh->AddModifier(modifier);
                mesh->SetModifiersEnabled(true);
                o.SetStatic(false);
            } else if (animated) {
                animated->AddModifier(modifier);
                animated->SetModifiersEnabled(true);
                o.SetStatic(false);
            } else if (sprite) {
                sprite->AddModifier(modifier);
                sprite->SetModifiersEnabled(true);
            } else {
                // A modifier goes to whichever representation exists; with none it is deleted
                // here. A sprite keeps its static setting.
                delete modifier;
            }
        }
    } else if (mesh && !mesh->IsStatic() && o.GetName() != "road") {
        // Without a renderer there is no static mesh to draw from: the mesh then stays dynamic
        // rather than becoming one that draws nothing.
        CPRender* render = CPRender::GetInstance();
        // The key joins the geometry file and object names, so objects of the same name from the
        // same geometry file share one static mesh.
        const std::string staticName = m_geometryName + o.GetName();
        CPStaticMesh* staticMesh = render ? render->GetStaticMesh(staticName, mesh->GetVertices().data(),
                                                                  mesh->GetIndices().data(), mesh->GetVertexCount(),
                                                                  mesh->GetIndexCount())
                                          : nullptr;
        if (staticMesh) {
            mesh->SetStaticMesh(staticName, staticMesh);
            mesh->SetStatic(true);
            // Every static mesh except "car" drops its CPU-side vertex and index copies.
            if (o.GetName() != "car") {
                mesh->GetVertices() = std::vector<CPVertex>();
                mesh->GetWorldVertices() = std::vector<CPVertex>();
                mesh->GetIndices() = std::vector<uint16_t>();
            }
        }
    }

    if ((value = FindValue(block, "animation"))) {
        std::vector<CPRef<CPGameObject>> objects;
        // Node sections are applied after the children are read, so the collected objects include
        // the whole subtree.
        o.CollectObjects(objects);
        for (const std::string& entry : SPRdfDescription::SplitFields(*value, 0, ";")) {
            // Each entry holds an animation name and the part-animation file that feeds it.
            const std::vector<std::string> parts = SPRdfDescription::SplitFields(entry, 2);
            std::unordered_map<std::string, CPRef<CPPartAnimation>> tracks;
            LoadPartAnimations(parts[1], tracks);
            for (const CPRef<CPGameObject>& target : objects) {
                // A track reaches an object only when its name matches the object's name;
                // unmatched tracks are dropped.
                const auto track = tracks.find(target->GetName());
                if (track == tracks.end())
                    continue;
                track->second->SetTarget(target.Get());
                target->SetAnimation(parts[0], track->second);
            }
        }
    }
}

bool CPRenderObjectLibrary::LoadPartAnimations(const std::string& fileName,
                                               std::unordered_map<std::string, CPRef<CPPartAnimation>>& tracks) {
    CPInputFile file("Data\\Animations\\" + fileName, false);
    if (file.Load() != S_OK) {
        LogWarning("Render", "part animations %s cannot be read", QuoteForLog(fileName).c_str());
        return false;
    }
    // Read whole before anything reaches the table: a malformed file gives no tracks at all.
    std::unordered_map<std::string, CPRef<CPPartAnimation>> read;
    // A count of 0 or less stands for nothing: no tracks, or a track without keys.
    std::int32_t trackCount = 0;
    // Each track takes at least 8 bytes: its name length and its key count.
    if (!Need(file, 4) || !ReadCountOrNone(file, 8, &trackCount))
        return Fail(file, "track count beyond the data");
    for (std::int32_t t = 0; t < trackCount; ++t) {
        std::string name;
        if (!Need(file, 8) || !ReadBoundedString(file, &name))
            return Fail(file, "track name longer than 260 bytes or cut short");
        std::int32_t keyCount = 0;
        if (!Need(file, 4) || !ReadCountOrNone(file, PART_KEY_BYTES, &keyCount))
            return Fail(file, "key count beyond the data");
        // The key count is bounded by ReadCountOrNone, so these vectors never outgrow the file.
        std::vector<D3DXMATRIX> keys(static_cast<size_t>(keyCount));
        std::vector<float> times(static_cast<size_t>(keyCount));
        for (std::int32_t k = 0; k < keyCount; ++k) {
            times[static_cast<size_t>(k)] = file.ReadFloat();
            float values[12];
            ReadFloats(file, values, 12);
            D3DXMATRIX& m = keys[static_cast<size_t>(k)];
            // Starting from the identity leaves the fourth column as 0, 0, 0, 1, because the 12
            // values fill only the first three columns.
            D3DXMatrixIdentity(&m);
            // Stored column by column: m11, m21, m31, m41, m12, ...
            for (int column = 0; column < 3; ++column) {
                for (int row = 0; row < 4; ++row)
                    m.m[row][column] = values[column * 4 + row];
            }
        }
        CPRef<CPPartAnimation> animation = new CPPartAnimation();
        animation->SetKeys(keys, times);
        // A repeated track name keeps the last one read.
        read[name] = animation;
    }
    for (auto& [name, animation] : read)
        tracks[name] = animation;
    return true;
}

// ---- Geometry files

const SPMaterialBlock* CPRenderObjectLibrary::FindNodeSection(const SPRdfDescription& description,
                                                              const std::string& nodeName) {
    // Three tries, each from the name left by the one before. Example: "wheel_12" tries
    // "wheel_12", then "wheel_", then "wheel". "a_1_2" tries "a_1_2", then "a_1_", then "a".
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string name = nodeName;
    auto found = description.sections.find(name);
    if (found != description.sections.end())
        return &found->second;
    while (!name.empty() && isDigit(name.back()))
        name.pop_back();
    if ((found = description.sections.find(name)) != description.sections.end())
        return &found->second;
    while (!name.empty() && (isDigit(name.back()) || name.back() == '_'))
        name.pop_back();
    if ((found = description.sections.find(name)) != description.sections.end())
        return &found->second;
    return nullptr;
}

void CPRenderObjectLibrary::ApplyNodeSection(const CPRef<CPGameObject>& object, const SPRdfDescription& description,
                                             int layerBase) {
    // Looked up through FindNodeSection, so numbered copies of a part share their base name's
    // section.
    const SPMaterialBlock* block = FindNodeSection(description, object->GetName());
    ReadMaterialBlock(object, block ? *block : EmptyBlock(), layerBase);
}

CPRef<CPGameObject> CPRenderObjectLibrary::ReadMeshFile(CPInputFile& file, const std::string& name,
                                                        const SPRdfDescription& description, int layerBase,
                                                        bool isPhysics) {
    const std::int64_t nodeBytes = isPhysics ? PHYSICS_NODE_BYTES : PLAIN_NODE_BYTES;
    if (!Need(file, 8)) {
        Fail(file, "header cut short");
        return nullptr;
    }
    // The first header word is read only to step over it.
    file.ReadInt();
    std::int32_t nodeCount = file.ReadInt();
    // Each node must fit at least a minimal node of the chosen layout before any is read.
    if (static_cast<std::int64_t>(nodeCount) * nodeBytes > BytesLeft(file)) {
        Fail(file, "node count beyond the data");
        return nullptr;
    }
    auto readNode = [&]() {
        return isPhysics ? ReadPhysicsMeshNode(file, description, layerBase)
                         : ReadMeshNode(file, description, layerBase);
    };
    CPRef<CPGameObject> root;
    // A single node becomes the root itself under its own name; otherwise a group named after the
    // description holds every node.
    if (nodeCount == 1) {
        root = readNode();
        if (!root)
            return nullptr;
    } else {
        root = new CPGameObject(name);
        for (std::int32_t i = 0; i < nodeCount; ++i) {
            CPRef<CPGameObject> node = readNode();
            if (!node)
                return nullptr;
            root->AddChild(node);
        }
    }

    // Trailing bytes form a table of named transforms, which is checked entry by entry and
    // discarded.
    if (!file.IsAtEnd()) {
        // The table changes no object: a cut inside it keeps the tree.
        std::int32_t count = 0;
        // Each entry takes at least a 4-byte length and 12 floats.
        bool isWhole = Need(file, 4) && ReadCount(file, 4 + 48, 0, &count);
        for (std::int32_t i = 0; isWhole && i < count; ++i) {
            std::string transformName;
            isWhole = ReadBoundedString(file, &transformName) && Need(file, 48);
            if (isWhole) {
                float values[12];
                ReadFloats(file, values, 12);
            }
        }
        if (!isWhole)
            Fail(file, "named-transform table malformed (the objects are kept)");
        // Only reached when this table is present.
        root->UpdateTransforms();
    }
    return root;
}

bool CPRenderObjectLibrary::ReadMeshData(CPInputFile& file, CPRenderObject& mesh) {
    std::int32_t count = 0;
    // The 12 trailing bytes are the index, box and child counts that must still follow the
    // vertices.
    if (!ReadCount(file, VERTEX_BYTES, 12, &count) || !ReadVertices(file, count, &mesh.GetVertices()))
        return Fail(file, "vertex count beyond the data");
    // Every vertex colour from the file is overwritten with m_vertexColour.
    for (CPVertex& vertex : mesh.GetVertices())
        vertex.diffuse = m_vertexColour;
    // The world copy starts equal to the local vertices.
    mesh.GetWorldVertices() = mesh.GetVertices();
    const std::int32_t vertexCount = count;
    // The 8 trailing bytes are the box and child counts after the indices; each index is checked
    // against this node's vertex count.
    if (!ReadCount(file, 2, 8, &count) || !ReadIndices(file, count, vertexCount, &mesh.GetIndices()))
        return Fail(file, "index count beyond the data, or an index beyond the vertices");
    return true;
}

CPRef<CPGameObject> CPRenderObjectLibrary::ReadMeshNode(CPInputFile& file, const SPRdfDescription& description,
                                                        int layerBase, int depth) {
    std::string name;
    if (!ReadNodeStart(file, PLAIN_NODE_BYTES, true, depth, &name))
        return nullptr;
    CPRef<CPGameObject> object = new CPGameObject(name);
    CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
    object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, mesh);

    if (!ReadMeshData(file, *mesh))
        return nullptr;
    std::int32_t count = 0;
    // The child count still follows the boxes.
    if (!ReadCount(file, BOX_RECORD_BYTES, 4, &count)) {
        Fail(file, "box count beyond the data");
        return nullptr;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        float record[BOX_RECORD_BYTES / 4];
        ReadFloats(file, record, BOX_RECORD_BYTES / 4);
        object->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(record[0], record[1], record[2]),
                                              D3DXVECTOR3(record[4], record[5], record[6])));
    }
    if (!ReadChildNodes(file, PLAIN_NODE_BYTES, *object,
                        [&] { return ReadMeshNode(file, description, layerBase, depth + 1); }))
        return nullptr;
    // Applied after the children, so the section's animation entries can reach them.
    ApplyNodeSection(object, description, layerBase);
    return object;
}

CPRef<CPGameObject> CPRenderObjectLibrary::ReadPhysicsMeshNode(CPInputFile& file, const SPRdfDescription& description,
                                                               int layerBase, int depth) {
    std::string name;
    if (!ReadNodeStart(file, PHYSICS_NODE_BYTES, true, depth, &name))
        return nullptr;
    float placement[7];
    float body[13];
    // Placement words 0 to 2 give the position and words 3 to 6 the quaternion, with x, y and z
    // negated.
    ReadFloats(file, placement, 7);
    ReadFloats(file, body, 13);
    CPRef<CPGameObject> object = new CPGameObject(name);
    CPRef<CPPhysicData> physics = new CPPhysicData(object.Get());
    // Only body words 1 to 3 and 12 are passed to the box body.
    physics->SetBoxBody(body[1], body[2], body[3], body[12]);
    object->SetPhysicData(physics);
    object->SetPosition(D3DXVECTOR3(placement[0], placement[1], placement[2]));
    object->SetRotation(D3DXQUATERNION(-placement[3], -placement[4], -placement[5], placement[6]));
    CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
    object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, mesh);

    if (!ReadMeshData(file, *mesh))
        return nullptr;
    // The starting bounds are kept as they have always been (x and z start their maximum at
    // -500000, y at -5000000), so a mesh without vertices keeps an odd box.
    D3DXVECTOR3 minimum(5000000.0f, 5000000.0f, 5000000.0f);
    D3DXVECTOR3 maximum(-500000.0f, -5000000.0f, -500000.0f);
    for (const CPVertex& vertex : mesh->GetVertices()) {
        D3DXVec3Minimize(&minimum, &minimum, &vertex.position);
        D3DXVec3Maximize(&maximum, &maximum, &vertex.position);
    }
    // The box is centred between the extremes with half their span. Example: x from -2 to 4 gives
    // centre 1 and half size 3.
    object->CopyBoundingBox(CPBoundingBox((maximum + minimum) * 0.5f, (maximum - minimum) * 0.5f));
    // Geometry records come between the mesh data and the child count.
    if (!ReadGeometryRecords(file, *object))
        return nullptr;
    if (!ReadChildNodes(file, PHYSICS_NODE_BYTES, *object,
                        [&] { return ReadPhysicsMeshNode(file, description, layerBase, depth + 1); }))
        return nullptr;
    ApplyNodeSection(object, description, layerBase);
    return object;
}

bool CPRenderObjectLibrary::ReadGeometryRecords(CPInputFile& file, CPGameObject& object) {
    std::int32_t count = 0;
    // The child count follows the records.
    if (!Need(file, 4) || !ReadCount(file, GEOMETRY_RECORD_BYTES, 4, &count))
        return Fail(file, "geometry count beyond the data");
    // Null for animated nodes without a body; their box records still become collision boxes.
    CPPhysicData* physics = object.GetPhysicData().Get();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t type = file.ReadInt();
        float g[12];
        ReadFloats(file, g, 12);
        // Type 0 is a box and type 1 a cylinder; records of any other type are read and ignored.
        if (type == 0) {
            // Boxes are raised by half their z size and keep the stored quaternion for the
            // physics; their collision box turns by the negated one.
            if (physics)
                physics->AddBoxGeometry(D3DXVECTOR3(g[3], g[4], g[5] + g[1] * 0.5f), D3DXQUATERNION(g[6], g[7], g[8], g[9]),
                                        g[0], g[1], g[2], g[11]);
            // Added whether or not a body exists.
            object.AddCollisionBox(RecordBox(g));
        } else if (type == 1) {
            if (physics)
                physics->AddCylinderGeometry(D3DXVECTOR3(g[3], g[4], g[5]), D3DXQUATERNION(-g[6], -g[7], -g[8], g[9]),
                                             g[10], g[1], g[11]);
        }
    }
    return true;
}

CPRef<CPGameObject> CPRenderObjectLibrary::ReadAnimatedNode(CPInputFile& file, const SPRdfDescription& description,
                                                            int layerBase, const std::string& animationName,
                                                            int depth) {
    std::string name;
    // Animated nodes store no id before the name.
    if (!ReadNodeStart(file, ANIMATED_NODE_BYTES, false, depth, &name))
        return nullptr;
    // Skipped as unused; ReadNodeAnimations skips the same 28 bytes in later files.
    SkipBytes(file, 28);
    float body[13];
    float box[13];
    ReadFloats(file, body, 13);
    ReadFloats(file, box, 13);
    CPRef<CPGameObject> object = new CPGameObject(name);
    // A physics body is made only when body word 12 is above 0.
    if (body[12] > 0.0f) {
        CPRef<CPPhysicData> physics = new CPPhysicData(object.Get());
        physics->SetBoxBody(body[1], body[2], body[3], body[12]);
        object->SetPhysicData(physics);
    }
    CPRef<CPAnimatedObject> animated = new CPAnimatedObject();
    animated->SetOwner(object.Get());
    object->SetRepresentation(CPGameObject::REPRESENTATION_ANIMATED_OBJECT, animated);

    // The animation reports its own faults; the file cannot be followed past one.
    CPRef<CPAnimation> animation = ReadNodeAnimation(file, name);
    if (!animation)
        return nullptr;
    animated->AddAnimation(animationName, animation);
    if (box[12] > 0.0f)
        object->CopyBoundingBox(RecordBox(&box[1]));
    else
        object->CopyBoundingBox(animation->GetBoundingBox());

    if (!ReadGeometryRecords(file, *object) ||
        !ReadChildNodes(file, ANIMATED_NODE_BYTES, *object,
                        [&] { return ReadAnimatedNode(file, description, layerBase, animationName, depth + 1); }))
        return nullptr;
    ApplyNodeSection(object, description, layerBase);
    return object;
}

CPRef<CPAnimation> CPRenderObjectLibrary::ReadNodeAnimation(CPInputFile& file, const std::string& nodeName) {
    // Example: node "arm" from "x.bin" gives "arm&x.bin". With a cache, the same node from the
    // same file reuses one animation.
    const std::string animationKey = nodeName + "&" + m_currentFileName;
    if (CPAnimationCache* cache = CPAnimationCache::GetInstance())
        return cache->GetAnimation(animationKey, file, m_vertexColour);
    CPRef<CPAnimation> made = new CPAnimation(animationKey);
    // Without a cache each call loads a fresh animation from the file.
    if (!made->Load(file, m_vertexColour))
        return nullptr;
    return made;
}

bool CPRenderObjectLibrary::ReadNodeAnimations(const CPRef<CPGameObject>& object, CPInputFile& file,
                                               const std::string& animationName, int depth) {
    // This walks a later file alongside the tree built from the first one, matching nodes by name.
    if (depth >= MAX_NODE_DEPTH)
        return Fail(file, "nodes nested too deep");
    // The extra 16 bytes are taken as the least that the animation and the two counts take.
    if (!Need(file, ANIMATED_SKIPPED_BYTES + 16))
        return Fail(file, "node cut short");
    SkipBytes(file, ANIMATED_SKIPPED_BYTES);
    // A null object stands for a node the tree lacks; its data is still read so that reading stays
    // aligned.
    auto* animated = object ? dynamic_cast<CPAnimatedObject*>(object->GetRepresentation()) : nullptr;
    if (animated) {
        CPRef<CPAnimation> animation = ReadNodeAnimation(file, object->GetName());
        if (!animation)
            return false;
        animated->AddAnimation(animationName, animation);
    } else if (!CPAnimation::Skip(file)) {
        return false;
    }
    std::int32_t count = 0;
    // The 8 bytes are the geometry count and, after the records, the child count.
    if (!Need(file, 8) || !ReadCount(file, GEOMETRY_RECORD_BYTES, 4, &count))
        return Fail(file, "geometry count beyond the data");
    // The geometry records were already applied from the first file, so here they are only stepped
    // over.
    SkipBytes(file, static_cast<std::int64_t>(count) * GEOMETRY_RECORD_BYTES);
    // Each child must fit at least a name, the skipped block and the 16 bytes checked at its
    // start.
    if (!ReadCount(file, NAME_FIELD_BYTES + ANIMATED_SKIPPED_BYTES + 16, 0, &count))
        return Fail(file, "child count beyond the data");
    for (std::int32_t i = 0; i < count; ++i) {
        std::string childName;
        if (!ReadNameField(file, &childName))
            return Fail(file, "node name without an end");
        // A child the tree does not have is read past, so the reading stays aligned.
        const CPRef<CPGameObject> child = object ? object->GetChild(childName) : CPRef<CPGameObject>();
        // One failure below stops the walk, while earlier nodes keep the animations already added.
        if (!ReadNodeAnimations(child, file, animationName, depth + 1))
            return false;
    }
    return true;
}
