// BuildText of a 1,000-glyph text (ten lines of 100 bytes, "!" to "]") in a font
// the build made, rebuilding the same text object each time as scripts do every frame. The
// baseline writes the same 4,000 vertices and 6,000 indices into the same kind of mesh with
// no font: BuildText's cost over it is the glyph lookups and the pen arithmetic.
// Reports microseconds per call and the ratio to the baseline, both measured in this process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "BenchBaseline.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Interface/PFontManager.h"
#include "Platform/System/PathResolver.h"
#include "Render/PRenderObject.h"

namespace {

constexpr int GLYPHS = 1000;

std::string Text() {
    std::string text;
    for (int line = 0; line < 10; ++line) {
        if (line > 0)
            text += '^';
        for (int i = 0; i < GLYPHS / 10; ++i)
            text += static_cast<char>(33 + (line * 7 + i) % 61);   // "!" to "]": no caret
    }
    return text;
}

CPRef<CPGameObject> TextObject() {
    CPRef<CPGameObject> object = new CPGameObject("text");
    CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
    object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh.Get()));
    return object;
}

void BM_BuildText1000Glyphs(benchmark::State& state) {
    SetPathRoot(std::string(QUELLRUN_BINARY_DIR) + "/data");
    CPFontManager fonts;
    fonts.LoadFonts();
    if (!fonts.FindFont("sans")) {
        state.SkipWithError("the build's font \"sans\" did not load");
        return;
    }
    const std::string text = Text();
    CPRef<CPGameObject> object = TextObject();
    auto* mesh = static_cast<CPRenderObject*>(object->GetRepresentation());

    auto build = [&] { benchmark::DoNotOptimize(fonts.BuildText(object, 10.5f, 20.5f, "sans", text)); };
    auto baseline = [&] {
        auto& vertices = mesh->GetVertices();
        auto& indices = mesh->GetIndices();
        vertices.clear();
        indices.clear();
        vertices.resize(size_t(GLYPHS) * 4);
        indices.resize(size_t(GLYPHS) * 6);
        for (int k = 0; k < GLYPHS; ++k) {
            for (int corner = 0; corner < 4; ++corner)
                vertices[size_t(k) * 4 + corner].position.x = static_cast<float>(k + corner);
            int i = 0;
            for (const int offset : {0, 1, 2, 0, 2, 3})
                indices[size_t(k) * 6 + i++] = static_cast<uint16_t>(k * 4 + offset);
        }
        mesh->GetWorldVertices() = vertices;
        benchmark::DoNotOptimize(mesh->GetWorldVertices().data());
    };
    build();
    if (mesh->GetVertices().size() != size_t(GLYPHS) * 4) {
        state.SkipWithError("the text did not give 1,000 quads");
        return;
    }

    for (auto _ : state)
        build();

    ReportAgainstBaseline(state, "us_per_call", build, baseline);
    object = nullptr;
    CollectGarbage();
}
BENCHMARK(BM_BuildText1000Glyphs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
