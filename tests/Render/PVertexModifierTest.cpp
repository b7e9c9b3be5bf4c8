// The vertex modifiers and their factory.
#include "Render/PVertexModifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Platform/System/Rand.h"
#include "Render/PAnimModifier.h"
#include "Render/PEnvironmentModifier.h"
#include "Render/PFadeModifier.h"
#include "Render/PFlickModifier.h"
#include "Render/PMovingTexModifier.h"

namespace {

using ModifierPtr = std::unique_ptr<CPVertexModifier>;

ModifierPtr Make(const std::string& keyword, const std::vector<std::string>& arguments) {
    return ModifierPtr(CreateVertexModifier(keyword, arguments));
}

CPVertex Vertex(D3DCOLOR diffuse = 0xff000000, float u = 1.0f, float v = 1.0f) {
    CPVertex vertex;
    vertex.position = D3DXVECTOR3(2, 4, 6);
    vertex.normal = D3DXVECTOR3(1, -1, 0);
    vertex.diffuse = diffuse;
    vertex.specular = 0x12345678;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// Applies the modifier once with the frame delta dt and returns the written vertex.
CPVertex ApplyOnce(CPVertexModifier& modifier, float dt, const CPVertex& input = Vertex()) {
    g_deltaTime = dt;
    CPVertex output;
    modifier.Apply(&output, &input, 1);
    g_deltaTime = 0.0f;
    return output;
}

TEST(PVertexModifier, FactoryChecksKeywordArgumentsAndAtlasSize) {
    const struct {
        const char* keyword;
        std::vector<std::string> arguments;
        bool isMade;
    } cases[] = {
        {"fade", {"50"}, true},
        {"FADE", {"50"}, true},
        {"Fade", {"-10"}, true},
        {"fades", {"50"}, false},
        {"", {}, false},
        {"environment", {"1", "2"}, false},
        {"environment", {""}, true},   // an empty text passes the number check and reads as 0
        {"movingtex", {"1"}, false},
        {"movingtex", {"0.5", "-0.25"}, true},
        {"flick", {"3", "0", "255"}, true},
        {"flick", {"3", "0", "1e3"}, false},
        {"anim", {"4", "4", "12.5"}, true},
        {"anim", {"4", "4", "0"}, true},
        {"anim", {"4", "4", "x"}, false},
        {"anim", {"0", "4", "10"}, false},
        {"anim", {"4", "0", "10"}, false},
        {"anim", {"-2", "4", "10"}, false},
        {"anim", {"4", "4", "-1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyword << " with " << c.arguments.size() << " arguments");
        EXPECT_EQ(Make(c.keyword, c.arguments) != nullptr, c.isMade);
    }

    EXPECT_NE(dynamic_cast<CPFadeModifier*>(Make("fAdE", {"1"}).get()), nullptr);
    EXPECT_NE(dynamic_cast<CPEnvironmentModifier*>(Make("environment", {"1"}).get()), nullptr);
    EXPECT_NE(dynamic_cast<CPMovingTexModifier*>(Make("movingtex", {"1", "1"}).get()), nullptr);
    EXPECT_NE(dynamic_cast<CPFlickModifier*>(Make("flick", {"1", "1", "1"}).get()), nullptr);
    EXPECT_NE(dynamic_cast<CPAnimModifier*>(Make("anim", {"1", "1", "1"}).get()), nullptr);

    // A refused atlas says why; an unknown keyword is no fault.
    std::vector<std::string> lines;
    CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    Make("anim", {"0", "4", "10"});
    Make("sparkle", {"1"});
    GetLog()->SetSink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("anim \"0,4,10\""), std::string::npos) << lines[0];
}

TEST(PVertexModifier, FadeRunsDownWithEachApplicationAndResets) {
    CPFadeModifier fade(50.0f);
    // 5.1 s of applied frames take 255 to 0, and it stays there.
    CPVertex written;
    for (int frame = 0; frame < 50; ++frame)
        written = ApplyOnce(fade, 0.1f, Vertex(0x80112233));
    EXPECT_EQ(written.diffuse, 0x05ffffffu);
    EXPECT_EQ(written.specular, 0x12345678u);   // the rest of the vertex is copied
    EXPECT_EQ(ApplyOnce(fade, 0.1f).diffuse, 0x00ffffffu);
    EXPECT_EQ(ApplyOnce(fade, 1.0f).diffuse, 0x00ffffffu);
    EXPECT_EQ(fade.GetAlpha(), 0.0f);

    // A clone goes on from where its source stands; Reset starts again at 255.
    ModifierPtr copy(fade.Clone());
    fade.Reset();
    EXPECT_EQ(ApplyOnce(fade, 0.0f).diffuse, 0xffffffffu);
    EXPECT_EQ(ApplyOnce(*copy, 0.0f).diffuse, 0x00ffffffu);

    // A negative rate grows without bound; the colour takes the low byte of the truncation.
    CPFadeModifier grow(-10.0f);
    for (int frame = 0; frame < 10; ++frame)
        written = ApplyOnce(grow, 1.0f);
    EXPECT_EQ(written.diffuse, 0x63ffffffu);   // 355 & 0xff
    grow.Update(1e30f);
    EXPECT_EQ(ApplyOnce(grow, 0.0f).diffuse, 0x00ffffffu);
}

TEST(PVertexModifier, MovingTextureWrapsInConstantTime) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float offset;
        float want;
    } cases[] = {
        {2.0f, 1.0f},   {1.0f, 1.0f},  {1.5f, 0.5f},  {0.0f, 0.0f},   {0.25f, 0.25f}, {-0.25f, 0.75f},
        {-1.0f, 0.0f},  {-3.5f, 0.5f}, {3e7f, 1.0f},  {1e30f, 1.0f},  {-1e30f, 0.0f}, {infinity, 0.0f},
        {nan, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(CPMovingTexModifier::Wrap(c.offset), c.want);
    }

    // The offsets start at one draw of the shared sequence (41 after seeding with 1) times the
    // speeds, and every application moves and wraps them.
    QrSrand(1);
    CPMovingTexModifier moving(0.25f, -0.5f);
    EXPECT_EQ(moving.GetOffsetU(), 10.25f);
    EXPECT_EQ(moving.GetOffsetV(), -20.5f);
    const CPVertex written = ApplyOnce(moving, 1.0f, Vertex(0xff000000, 0.125f, 0.0f));
    EXPECT_EQ(moving.GetOffsetU(), 0.5f);
    EXPECT_EQ(moving.GetOffsetV(), 0.0f);
    EXPECT_EQ(written.u, 0.625f);
    EXPECT_EQ(written.v, 0.0f);
}

TEST(PVertexModifier, FlickSwingsBetweenLowAndHigh) {
    const float quarterTurn = 1.5707964f;   // radians per second: sin is 1 after 1 s, -1 after 3 s
    CPFlickModifier flick(quarterTurn, 0, 255);
    flick.Update(0.0f);
    EXPECT_EQ(flick.GetFactor(), 127);   // the middle
    EXPECT_EQ(ApplyOnce(flick, 0.0f, Vertex(0xff000000)).diffuse, 0x7fffffffu);
    flick.Update(1.0f);
    EXPECT_EQ(flick.GetFactor(), 254);   // 127.5 + 127, truncated
    EXPECT_EQ(ApplyOnce(flick, 0.0f, Vertex(0x80000000)).diffuse, 0x7fffffffu);   // 128 x 254 / 255
    flick.Update(2.0f);
    EXPECT_EQ(flick.GetFactor(), 0);     // -127.5 + 127, truncated toward zero

    // Low above high swings the other way around its middle.
    CPFlickModifier reversed(quarterTurn, 200, 100);
    reversed.Update(0.0f);
    EXPECT_EQ(reversed.GetFactor(), 150);
    reversed.Update(1.0f);
    EXPECT_EQ(reversed.GetFactor(), 100);
}

TEST(PVertexModifier, AnimPlaysTheAtlasRowByRowAndClonesRunAlone) {
    ModifierPtr atlas = Make("anim", {"4", "2", "10"});
    const struct {
        float dt;
        long long frame;
        float u;
        float v;
    } steps[] = {
        {0.35f, 3, 1.0f, 0.5f},    // last cell of the first row: (0.75, 0) + (1, 1) / (4, 2)
        {0.1f, 4, 0.25f, 1.0f},    // first cell of the second row
        {0.4f, 0, 0.25f, 0.5f},    // eight frames wrap to the first cell
    };
    CPAnimModifier& anim = dynamic_cast<CPAnimModifier&>(*atlas);
    ModifierPtr copy;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.frame);
        const CPVertex written = ApplyOnce(anim, step.dt);
        EXPECT_EQ(anim.GetFrame(), step.frame);
        EXPECT_EQ(written.u, step.u);
        EXPECT_EQ(written.v, step.v);
        if (!copy)
            copy.reset(anim.Clone());
    }
    // The copy was taken at frame 3 and has not moved since.
    CPAnimModifier& clone = dynamic_cast<CPAnimModifier&>(*copy);
    EXPECT_EQ(clone.GetFrame(), 3);
    clone.Update(0.1f);
    EXPECT_EQ(clone.GetFrame(), 4);
    EXPECT_EQ(anim.GetFrame(), 0);

    // A clock far beyond int's range still names a cell.
    anim.Update(1e12f);
    EXPECT_GE(anim.GetFrame(), 0);
    EXPECT_LT(anim.GetFrame(), 8);
}

TEST(PVertexModifier, EnvironmentDerivesTheSecondPairAndHasNoClock) {
    CPEnvironmentModifier environment(4.0f);
    CPVertex vertices[2] = {Vertex(), Vertex()};
    vertices[1].position.x = -8.0f;
    g_deltaTime = 1.0f;
    environment.Apply(vertices, vertices, 2);   // in place
    g_deltaTime = 0.0f;
    EXPECT_EQ(vertices[0].u2, 2.0f / 4.0f + 0.5f);
    EXPECT_EQ(vertices[0].v2, 4.0f / 4.0f - 0.5f);
    EXPECT_EQ(vertices[1].u2, -8.0f / 4.0f + 0.5f);
    EXPECT_EQ(vertices[0].u, 1.0f);
}

}
