// The render objects' costs per the figures they must meet:
// - loading a 16 MB mesh file through the library (a description over a plain mesh of 40 nodes
//   of 8,000 vertices and 12,000 indices), against reading the same file into memory;
// - one frame's fill of 500 animated objects of 400 vertices (600 indices), against copying the
//   same vertices and indices with memcpy;
// - one frame's fill of 2,000 sprites seen through a cone, against the same memcpy baseline of
//   their 4 vertices and 6 indices each.
// Each baseline runs in the same iteration, so the ratio holds on a noisy machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PInputFile.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "mesh/MeshWriter.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/PathResolver.h"
#include "Render/PAnimatedObject.h"
#include "Render/PAnimation.h"
#include "Render/PAnimationCache.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/PSprite.h"
#include "RenderBenchSupport.h"

namespace {

constexpr int MESH_NODES = 40;
constexpr int MESH_VERTICES = 8000;
constexpr int MESH_INDICES = 12000;
constexpr int ANIMATED_OBJECTS = 500;
constexpr int ANIMATED_VERTICES = 400;
constexpr int ANIMATED_INDICES = 600;
constexpr int SPRITES = 2000;

// The data folder of the run, the path root of every data file.
const std::string& Folder() {
    // The static initializer runs once per process, so the first call to Folder() also makes the
    // folder tree and sets the path root for every later load. Errors go into error instead of
    // being thrown, so a folder that cannot be made only shows up when Write fails to open its
    // file.
    static const std::string folder = [] {
        std::error_code error;
        const std::string path = (std::filesystem::temp_directory_path(error) / "quellrun-renderobjectbench").string();
        std::filesystem::create_directories(path + "/Data/Meshes", error);
        SetPathRoot(path);
        return path;
    }();
    return folder;
}

// Aborts when the file cannot be opened or fewer bytes than requested are written, so no benchmark
// runs on a partial fixture.
void Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen((Folder() + "/" + relative).c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
}

// Vertices lie on a grid 100 wide, with the z given: vertex 250 sits at (50, 2, z). Every normal
// points along +z.
SMeshFrame Grid(int vertexCount, int indexCount, float z) {
    SMeshFrame frame;
    frame.vertices.resize(static_cast<std::size_t>(vertexCount));
    for (int v = 0; v < vertexCount; ++v) {
        SMeshVertex& vertex = frame.vertices[static_cast<std::size_t>(v)];
        vertex.position[0] = static_cast<float>(v % 100);
        vertex.position[1] = static_cast<float>(v / 100);
        vertex.position[2] = z;
        vertex.normal[2] = 1.0f;
    }
    for (int i = 0; i < indexCount; ++i)
        frame.indices.push_back(static_cast<std::uint16_t>((i * 7) % vertexCount));
    return frame;
}

void BM_LoadMeshFile(benchmark::State& state) {
    // The static flag writes the fixture only once per process, so repeated runs reuse the same
    // files. The .rdf description names big.bin as its geometry.
    static const bool isWritten = [] {
        SMeshFile file;
        file.nodes.resize(MESH_NODES);
        for (int n = 0; n < MESH_NODES; ++n) {
            file.nodes[static_cast<std::size_t>(n)].name = "part" + std::to_string(n);
            file.nodes[static_cast<std::size_t>(n)].mesh = Grid(MESH_VERTICES, MESH_INDICES, static_cast<float>(n));
        }
        std::vector<std::uint8_t> bytes;
        CMeshWriter writer;
        if (!writer.Write(file, &bytes))
            std::abort();
        Write("Data/Meshes/big.bin", bytes);
        const std::string rdf = "geometry=big.bin\n";
        Write("Data/Meshes/big.rdf", std::vector<std::uint8_t>(rdf.begin(), rdf.end()));
        return true;
    }();
    (void)isWritten;
    CPRenderObjectLibrary library;
    double fileSeconds = 0.0;
    double loadSeconds = 0.0;
    double bytes = 0.0;
    for (auto _ : state) {
        // The raw file read and the library load are timed apart and summed into separate totals.
        // The ratio load_vs_file is taken from those totals after the loop.
        auto start = std::chrono::steady_clock::now();
        CPInputFile file("Data\\Meshes\\big.bin");
        if (file.Load() != S_OK) {
            state.SkipWithError("cannot load the fixture");
            break;
        }
        fileSeconds += TimeSince<>(start);
        start = std::chrono::steady_clock::now();
        CPRef<CPGameObject> root = library.LoadRenderObject("big.rdf", 0, false);
        loadSeconds += TimeSince<>(start);
        // The loaded root must carry one child per written node, 40 here; anything else stops the
        // run.
        if (!root || root->GetChildren().size() != MESH_NODES) {
            state.SkipWithError("the fixture did not load");
            break;
        }
        // The file size is added once per iteration, so file_MB divides by the iteration count
        // while the MB/s figures divide by the summed seconds. For example, 10 loads of a 16 MB
        // file give bytes = 160e6 and file_MB = 16.
        bytes += file.GetSize();
        // The loaded tree is released and garbage collected inside the loop, so loads do not pile
        // up across iterations.
        root = nullptr;
        CollectGarbage();
    }
    state.counters["file_MB"] = bytes / 1e6 / static_cast<double>(state.iterations());
    state.counters["load_MBps"] = bytes / 1e6 / loadSeconds;
    state.counters["file_MBps"] = bytes / 1e6 / fileSeconds;
    state.counters["load_vs_file"] = loadSeconds / fileSeconds;
}
BENCHMARK(BM_LoadMeshFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FillAnimatedObjects(benchmark::State& state) {
    // The fixture is one animation block of 30 frames, each a 400-vertex grid at z equal to its
    // frame number.
    static const bool isWritten = [] {
        SMeshNode node;
        node.timeValue = 80;
        for (int f = 0; f < 30; ++f)
            node.frames.push_back(Grid(ANIMATED_VERTICES, ANIMATED_INDICES, static_cast<float>(f)));
        std::vector<std::uint8_t> bytes;
        CMeshWriter::AppendAnimationBlock(node, &bytes);
        Write("walk.bin", bytes);
        return true;
    }();
    (void)isWritten;
    CPInputFile file("walk.bin");
    if (file.Load() != S_OK) {
        state.SkipWithError("cannot load the fixture");
        return;
    }
    CPRef<CPAnimation> animation = new CPAnimation("walk");
    animation->Load(file, 0xffffffff);
    std::vector<CPRef<CPGameObject>> owners;
    std::vector<CPRef<CPAnimatedObject>> objects;
    // There are 500 owners one unit apart along x, each with its own animated object, all sharing
    // the single loaded animation. The start offset of i * 0.01 staggers each object's phase:
    // object 100 starts 1.0 in.
    for (int i = 0; i < ANIMATED_OBJECTS; ++i) {
        CPRef<CPGameObject> owner = new CPGameObject("crew");
        owner->SetPosition(D3DXVECTOR3(static_cast<float>(i), 0, 0));
        owner->UpdateTransforms();
        CPRef<CPAnimatedObject> object = new CPAnimatedObject();
        object->SetOwner(owner.Get());
        object->AddAnimation("walk", animation);
        SPAnimationRequest request;
        request.name = "walk";
        request.startOffset = static_cast<float>(i) * 0.01f;
        object->StartAnimation(request);
        owner->SetRepresentation(CPGameObject::REPRESENTATION_ANIMATED_OBJECT, object);
        owners.push_back(owner);
        objects.push_back(object);
    }
    // The buffers are sized for every object at 400 vertices and 600 indices. The fill loop
    // advances by each object's reported counts, so it stays in bounds only while those counts do
    // not exceed the sizes.
    std::vector<CPVertex> vertices(static_cast<std::size_t>(ANIMATED_OBJECTS) * ANIMATED_VERTICES);
    std::vector<uint16_t> indices(static_cast<std::size_t>(ANIMATED_OBJECTS) * ANIMATED_INDICES);
    // Frame 0 of the animation supplies the data for the memcpy baseline.
    const SPAnimationFrame& source = animation->GetFrames()[0];
    double fillSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : state) {
        // The global time moves on 16 ms per iteration so the animations advance between fills. It
        // is put back to 0 after the loop.
        g_totalTime += 0.016;
        auto start = std::chrono::steady_clock::now();
        size_t vertexAt = 0;
        size_t indexAt = 0;
        for (const CPRef<CPAnimatedObject>& object : objects) {
            const int vertexCount = object->GetVertexCount();
            const int indexCount = object->GetIndexCount();
            object->FillVertices(&vertices[vertexAt], &indices[indexAt], 0, 0);
            vertexAt += static_cast<size_t>(vertexCount);
            indexAt += static_cast<size_t>(indexCount);
        }
        fillSeconds += TimeSince<>(start);
        // DoNotOptimize keeps the compiler from dropping the buffer writes of the timed loop.
        benchmark::DoNotOptimize(vertices.data());
        start = std::chrono::steady_clock::now();
        // The baseline copies the same per-object counts into the same buffer positions the fill
        // used.
        for (int i = 0; i < ANIMATED_OBJECTS; ++i) {
            std::memcpy(&vertices[static_cast<size_t>(i) * ANIMATED_VERTICES], source.vertices.data(),
                        ANIMATED_VERTICES * sizeof(CPVertex));
            std::memcpy(&indices[static_cast<size_t>(i) * ANIMATED_INDICES], source.indices.data(),
                        ANIMATED_INDICES * sizeof(uint16_t));
        }
        copySeconds += TimeSince<>(start);
        benchmark::DoNotOptimize(vertices.data());
    }
    g_totalTime = 0.0;
    const double frames = static_cast<double>(state.iterations());
    state.counters["fill_ms"] = fillSeconds * 1e3 / frames;
    state.counters["memcpy_ms"] = copySeconds * 1e3 / frames;
    state.counters["fill_vs_memcpy"] = fillSeconds / copySeconds;
    objects.clear();
    owners.clear();
    animation = nullptr;
    CollectGarbage();
}
BENCHMARK(BM_FillAnimatedObjects)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FillSprites(benchmark::State& state) {
    // The camera sits 50 units back along -y and 5 up, looking at the origin. The view and
    // projection are marked dirty before Update so both matrices get computed.
    CPPerspectiveCamera camera;
    camera.SetEye(D3DXVECTOR3(0, -50, 5));
    camera.SetLookAt(D3DXVECTOR3(0, 0, 0));
    camera.SetUp(D3DXVECTOR3(0, 0, 1));
    camera.SetFieldOfView(1.0f);
    camera.SetNear(0.1f);
    camera.SetFar(1000.0f);
    camera.SetViewDirty();
    camera.SetProjectionDirty();
    camera.Update();
    // The sprites read the global camera; it is cleared before this local camera goes out of
    // scope.
    g_camera = &camera;
    CPRef<CPGameObject> root = new CPGameObject("lamps");
    std::vector<CPRef<CPSprite>> sprites;
    for (int i = 0; i < SPRITES; ++i) {
        CPRef<CPGameObject> owner = new CPGameObject("glow");
        // The 2,000 owners form a grid 50 wide and 40 deep: sprite 137 sits at (37, 2, 0).
        owner->SetPosition(D3DXVECTOR3(static_cast<float>(i % 50), static_cast<float>(i / 50), 0));
        CPRef<CPSprite> sprite = new CPSprite(0.5f);
        sprite->SetParent(owner);
        sprite->SetDirection(D3DXVECTOR3(0, -1, 0), 1.2f);
        owner->SetRepresentation(CPGameObject::REPRESENTATION_SPRITE, sprite);
        root->AddChild(owner);
        sprites.push_back(sprite);
    }
    // Updating transforms once from the root sets every child owner's world transform before any
    // fill.
    root->UpdateTransforms();
    std::vector<CPVertex> vertices(static_cast<std::size_t>(SPRITES) * 4);
    std::vector<uint16_t> indices(static_cast<std::size_t>(SPRITES) * 6);
    const std::vector<CPVertex> quad(4);
    const uint16_t quadIndices[6] = {0, 2, 1, 0, 3, 2};
    double fillSeconds = 0.0;
    double copySeconds = 0.0;
    int drawn = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        size_t vertexAt = 0;
        size_t indexAt = 0;
        for (const CPRef<CPSprite>& sprite : sprites) {
            const int vertexCount = sprite->GetVertexCount();
            const int indexCount = sprite->GetIndexCount();
            // A sprite reporting zero vertices is skipped without moving the offsets, so the drawn
            // sprites stay packed together.
            if (vertexCount == 0)
                continue;
            // The base vertex passed in is vertexAt, so each sprite's indices point at its own
            // four vertices. The largest, 2,000 * 4 = 8,000, fits 16 bits.
            sprite->FillVertices(&vertices[vertexAt], &indices[indexAt], static_cast<uint16_t>(vertexAt), 0);
            vertexAt += static_cast<size_t>(vertexCount);
            indexAt += static_cast<size_t>(indexCount);
        }
        fillSeconds += TimeSince<>(start);
        // drawn counts four vertices per sprite from the last iteration's fill: 4,800 vertices
        // filled gives 1,200 drawn.
        drawn = static_cast<int>(vertexAt / 4);
        benchmark::DoNotOptimize(vertices.data());
        start = std::chrono::steady_clock::now();
        // The baseline copies every sprite's quad whether or not it was drawn.
        for (int i = 0; i < SPRITES; ++i) {
            std::memcpy(&vertices[static_cast<size_t>(i) * 4], quad.data(), 4 * sizeof(CPVertex));
            std::memcpy(&indices[static_cast<size_t>(i) * 6], quadIndices, sizeof quadIndices);
        }
        copySeconds += TimeSince<>(start);
        benchmark::DoNotOptimize(vertices.data());
    }
    g_camera = nullptr;
    const double frames = static_cast<double>(state.iterations());
    state.counters["drawn"] = drawn;
    state.counters["fill_ms"] = fillSeconds * 1e3 / frames;
    state.counters["memcpy_ms"] = copySeconds * 1e3 / frames;
    state.counters["fill_vs_memcpy"] = fillSeconds / copySeconds;
    sprites.clear();
    root = nullptr;
    CollectGarbage();
}
BENCHMARK(BM_FillSprites)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}

BENCHMARK_MAIN();
