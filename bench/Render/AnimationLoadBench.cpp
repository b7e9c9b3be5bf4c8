// Loading vertex animations: a 16 MB block of 800 frames of 400 vertices and 600 indices, written
// by the mesh tool's library, read through the animation cache. Each iteration loads the file
// (the baseline: reading the bytes into memory) and then the animation from it, and reports both
// rates and the animation's time over the file's, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PObject.h"
#include "mesh/MeshWriter.h"
#include "Platform/System/PathResolver.h"
#include "Render/PAnimation.h"
#include "Render/PAnimationCache.h"
#include "RenderBenchSupport.h"

namespace {

constexpr int FRAMES = 800;
constexpr int VERTICES = 400;
constexpr int INDICES = 600;

// Builds one animation node of FRAMES frames in memory, serialises it with the mesh writer and
// writes it to a temporary folder, returning the file's path.
std::string WriteFixture() {
    SMeshNode node;
    node.timeValue = 80;   // 30 frames a second
    node.frames.resize(FRAMES);
    for (int f = 0; f < FRAMES; ++f) {
        SMeshFrame& frame = node.frames[static_cast<std::size_t>(f)];
        frame.vertices.resize(VERTICES);
        for (int v = 0; v < VERTICES; ++v) {
            SMeshVertex& vertex = frame.vertices[static_cast<std::size_t>(v)];
            // The vertices lie on a grid 20 wide. For example, v = 45 gives x = 5 and y = 2.
            vertex.position[0] = static_cast<float>(v % 20);
            vertex.position[1] = static_cast<float>(v / 20);
            // Each frame lifts every vertex by 0.01, so frame 799 sits at z = 7.99.
            vertex.position[2] = static_cast<float>(f) * 0.01f;
            vertex.normal[2] = 1.0f;
        }
        for (int i = 0; i < INDICES; ++i)
            frame.indices.push_back(static_cast<std::uint16_t>((i * 7) % VERTICES));
    }
    std::vector<std::uint8_t> bytes;
    CMeshWriter::AppendAnimationBlock(node, &bytes);
    std::error_code error;
    const std::string folder = (std::filesystem::temp_directory_path(error) / "quellrun-animationbench").string();
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + "/flag.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A missing file or a short write stops the process, since every later measurement would read
    // a wrong fixture.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
    return path;
}

void BM_LoadAnimation(benchmark::State& state) {
    // Being static, the fixture is written once per process and reused by every run of the
    // benchmark.
    static const std::string path = WriteFixture();
    // The cache is made once for all iterations, so whatever it keeps from one call stays for the
    // next.
    CPAnimationCache cache;
    double fileSeconds = 0.0;
    double animationSeconds = 0.0;
    double bytes = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CPInputFile file(path);
        if (file.Load() != S_OK) {
            state.SkipWithError("cannot load the fixture");
            break;
        }
        // The file time covers both constructing the input file and loading its bytes.
        fileSeconds += TimeSince<>(start);
        start = std::chrono::steady_clock::now();
        CPRef<CPAnimation> animation = cache.GetAnimation("flag&flag.bin", file, 0xffffffff);
        animationSeconds += TimeSince<>(start);
        // A frame count other than FRAMES means the block was only partly read.
        if (!animation || animation->GetFrameCount() != FRAMES) {
            state.SkipWithError("the fixture did not load");
            break;
        }
        benchmark::DoNotOptimize(animation->GetBoundingBox());
        // Bytes are summed only for completed iterations. For example, 10 loads of 16 MB in 0.1 s
        // of file time give a file_MBps of 1600.
        bytes += file.GetSize();
    }
    CollectGarbage();
    state.counters["file_MBps"] = bytes / 1e6 / fileSeconds;
    state.counters["animation_MBps"] = bytes / 1e6 / animationSeconds;
    state.counters["animation_vs_file"] = animationSeconds / fileSeconds;
}
BENCHMARK(BM_LoadAnimation)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}

BENCHMARK_MAIN();
