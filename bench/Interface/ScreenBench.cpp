// One frame of interface work on a 100-control screen (50 windows, 50 buttons): RebuildQuads
// (what a script's UpdateInterfaceBuffers costs) plus one mouse move that leaves one button
// for another, so the hover tracking sends its mouse-out and mouse-over and rebuilds the quads
// again. No script manager: the commands go nowhere. The baseline copies the same 400 vertices
// and 600 indices into the same kind of mesh twice with no screen logic.
// Reports microseconds per frame and the ratio to the baseline, both measured in this process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "BenchBaseline.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Interface/PInterface.h"
#include "Render/PRenderObject.h"

namespace {

constexpr int ROWS = 10;
constexpr int COLUMNS = 10;

// A grid of 10 x 10 controls of 90 x 30 pixels, windows and buttons alternating, and a cursor.
std::string ScreenText() {
    std::string text = "none\nmenu.tga,256,256\nlight,off\n";
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            char line[96];
            std::snprintf(line, sizeof(line), "c%d_%d %d,%d,90,30,0,0,16,16\n", row, column, column * 100, row * 40);
            const bool isWindow = (row + column) % 2 == 0;
            text.append(isWindow ? "window\n" : "button\n");
            for (int look = 0; look < (isWindow ? 1 : 3); ++look)
                text.append(line);
        }
    }
    text.append("window\ncursor 0,0,8,8,0,0,8,8\n");
    return text;
}

void BM_RebuildQuadsAndMouseMove100Controls(benchmark::State& state) {
    g_screenWidth = 1024;
    g_screenHeight = 768;
    const std::string text = ScreenText();
    CPRef<CPInterface> screen = new CPInterface();
    screen->LoadFromMemory("bench", 0, text.data(), text.size());
    screen->SilentActivate(450);
    if (screen->GetControls().size() != size_t(ROWS * COLUMNS) || !screen->GetCurrentCursor()) {
        state.SkipWithError("the screen did not load its 100 controls and cursor");
        return;
    }
    // Buttons c0_1 and c1_0: each move leaves one for the other.
    bool isFirst = true;
    auto frame = [&] {
        screen->RebuildQuads();
        BroadcastMouseMove(isFirst ? 150.0f : 50.0f, isFirst ? 10.0f : 50.0f);
        isFirst = !isFirst;
    };
    frame();
    if (!screen->GetHovered()) {
        state.SkipWithError("the mouse hovers no button");
        return;
    }

    CPRef<CPRenderObject> mesh = new CPRenderObject(nullptr);
    const std::vector<CPVertex> vertices = screen->GetQuads()->GetVertices();
    const std::vector<uint16_t> indices = screen->GetQuads()->GetIndices();
    auto baseline = [&] {
        for (int pass = 0; pass < 2; ++pass) {
            mesh->GetVertices() = vertices;
            mesh->GetIndices() = indices;
            mesh->GetWorldVertices() = mesh->GetVertices();
        }
        benchmark::DoNotOptimize(mesh->GetWorldVertices().data());
    };

    for (auto _ : state)
        frame();

    ReportAgainstBaseline(state, "us_per_frame", frame, baseline);
    screen->Deactivate();
    screen = nullptr;
    mesh = nullptr;
    CollectGarbage();
}
BENCHMARK(BM_RebuildQuadsAndMouseMove100Controls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
