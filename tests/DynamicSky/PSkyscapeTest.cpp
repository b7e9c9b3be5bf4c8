// The sky on the recording device: loading the sky files, the dome and its colour bands, the
// per-frame results (fog, ambient, sun), the static state, keyframes, cloud types and sets,
// and the broken files it must survive.
#include "DynamicSky/PSkyscape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Core/Base/PLog.h"
#include "DynamicSky/PCloud.h"
#include "DynamicSky/PCloudSet.h"
#include "DynamicSky/PSkyQuad.h"
#include "Platform/Math/D3DXMath.h"
#include "SkyTestSupport.h"

namespace {

using skytest::KeyframeSource;
using skytest::QuadSource;
using skytest::SkySource;
using skytest::TypeSource;
using skytest::TypesText;

using PSkyscapeTest = skytest::SkyTest;

// The diffuse colour of a dome ring (its first vertex) without its alpha.
DWORD RingColour(const CPSkyscape& sky, int ring) {
    return sky.GetBaseVertices()[static_cast<std::size_t>(ring * (sky.GetDomeSegments() + 1))].diffuse & 0xffffffu;
}

DWORD Rgb(int r, int g, int b) { return (DWORD(r) << 16) | (DWORD(g) << 8) | DWORD(b); }

TEST_F(PSkyscapeTest, TheFixtureLoadsInItsFixedOrder) {
    PutSkyEffects();
    auto sky = Load();
    ASSERT_TRUE(sky->IsUsable());
    EXPECT_FLOAT_EQ(sky->GetSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(sky->GetDomeRadius(), 500.0f);
    EXPECT_FLOAT_EQ(sky->GetDomeVerticalScale(), 0.5f);
    EXPECT_EQ(sky->GetDomeSegments(), 16);
    EXPECT_EQ(sky->GetDomeCentre(), D3DXVECTOR3(0.0f, 0.0f, -10.0f));
    EXPECT_EQ(sky->GetStopCount(), 2);
    EXPECT_EQ(sky->GetRingsPerBand(), 4);
    EXPECT_NE(sky->GetTexture(), nullptr);
    EXPECT_NE(sky->GetFirstEffect(), nullptr);
    EXPECT_NE(sky->GetSecondEffect(), nullptr) << "data/effects/skyscape_light.fx";
    EXPECT_NE(sky->GetVolumeCloud().GetFirstEffect(), nullptr) << "data\\effects\\volume_cloud.fx";

    ASSERT_EQ(sky->GetKeyframes().size(), 1u);
    const SkyKeyframe& k = sky->GetKeyframes()[0];
    EXPECT_FLOAT_EQ(k.duration, 120.0f);
    EXPECT_FLOAT_EQ(k.domeAlpha, 200.0f);
    EXPECT_FLOAT_EQ(k.skyAngle, 90.0f * 0.017453292f);
    EXPECT_EQ(k.overcastChannel, 2) << "channel 3 is blue";
    ASSERT_EQ(k.gradient.size(), 2u);
    EXPECT_EQ(k.gradient[0], D3DXVECTOR3(200, 100, 50)) << "gradient stops are not doubled";
    EXPECT_EQ(k.gradient[1], D3DXVECTOR3(20, 60, 180));
    EXPECT_EQ(k.sunColour, D3DXVECTOR3(200, 100, 0)) << "doubled";
    EXPECT_EQ(k.ambientColour, D3DXVECTOR3(120, 140, 160)) << "doubled";
    EXPECT_EQ(k.fogColour, D3DXVECTOR3(90, 100, 110)) << "not doubled";
    EXPECT_EQ(k.spareColourB, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(k.spareColourA, D3DXVECTOR3(4, 5, 6));
    EXPECT_FLOAT_EQ(k.fogStart, 50.0f);
    EXPECT_FLOAT_EQ(k.fogEnd, 700.0f);
    EXPECT_FLOAT_EQ(k.spareValue, 7.0f);
    EXPECT_EQ(k.colourDoubling, 1);
    EXPECT_EQ(k.bodyAngles, std::vector<float>{0.0f});
    EXPECT_EQ(k.bodyEffects, std::vector<int>{0});
    EXPECT_EQ(k.bodyScales, std::vector<float>{1.5f});
    EXPECT_EQ(k.bodyNextTexture, std::vector<int>{0});

    ASSERT_EQ(sky->GetSkyQuads().size(), 1u);
    const CPSkyQuad& sun = *sky->GetSkyQuads()[0];
    EXPECT_EQ(sun.GetTextureNames().size(), 3u);
    EXPECT_EQ(sun.GetEffectIndex(), 0) << "the start keyframe selected effect 0";
    EXPECT_NE(sun.GetTexture(), nullptr);

    ASSERT_EQ(sky->GetCloudTypes().GetTypes().size(), 2u);
    EXPECT_EQ(sky->GetCloudTypeIndex(), 0);
    EXPECT_EQ(sky->GetCloudType().setName, "set.txt");
    CPCloudSet* set = sky->FindCloudSet("set.txt");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(sky->GetSetQueue(), std::vector<CPCloudSet*>{set});
    EXPECT_FALSE(set->IsShown()) << "the first set is current but not shown";
    EXPECT_GE(sky->GetCloudDuration(), 30.0f);
    EXPECT_LE(sky->GetCloudDuration(), 89.95f);
    EXPECT_EQ(sky->GetFade(), 0.0f);
    EXPECT_TRUE(sky->IsFadingIn());
}

TEST_F(PSkyscapeTest, KeysAreNotExaminedAndTheStartKeyframeIsUsedOnlyBelowTheCount) {
    SkySource source;
    source.keyframes.resize(3);
    for (int i = 0; i < 3; ++i)
        source.keyframes[i].fog = D3DXVECTOR3(10.0f * float(i + 1), 0, 0);
    const struct {
        int start;
        int want;
    } cases[] = {{0, 0}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        source.start = c.start;
        source.label = c.start == 2 ? "x" : "";
        PutSky(source);
        auto sky = Load();
        ASSERT_TRUE(sky->IsUsable());
        EXPECT_EQ(sky->GetKeyframeIndex(), c.want);
        EXPECT_FLOAT_EQ(sky->GetCurrent().fogColour.x, 10.0f * float(c.want + 1));
    }
}

TEST_F(PSkyscapeTest, DomeRingsVerticesAndTriangles) {
    CPSkyscape sky;
    sky.BuildDome(100.0f, 64, 1.0f, 2.0f, 3.0f, 0.5f);
    const std::vector<CPVertex>& v = sky.GetBaseVertices();
    ASSERT_EQ(v.size(), 65u * 17u);
    ASSERT_EQ(sky.GetIndices().size(), 6144u);
    // Ring 0 lies on the horizon, the last ring is the zenith, every vertex of it in one place.
    EXPECT_NEAR(v[0].position.x, 101.0f, 1e-3f);
    EXPECT_NEAR(v[0].position.y, 2.0f, 1e-3f);
    EXPECT_NEAR(v[0].position.z, 3.0f, 1e-3f);
    EXPECT_NEAR(v[64].position.x, v[0].position.x, 1e-3f) << "the last vertex of a ring repeats the first";
    for (int i = 0; i <= 64; ++i) {
        const CPVertex& top = v[16 * 65 + i];
        EXPECT_NEAR(top.position.x, 1.0f, 1e-3f);
        EXPECT_NEAR(top.position.y, 2.0f, 1e-3f);
        EXPECT_NEAR(top.position.z, 53.0f, 1e-3f);
    }
    // Normals: the negated position, centre included, normalised; white at half alpha.
    for (std::size_t i : {std::size_t(0), std::size_t(65 * 5 + 7), v.size() - 1}) {
        D3DXVECTOR3 want = -v[i].position;
        D3DXVec3Normalize(&want, &want);
        EXPECT_NEAR(v[i].normal.x, want.x, 1e-5f);
        EXPECT_NEAR(v[i].normal.z, want.z, 1e-5f);
        EXPECT_EQ(v[i].diffuse, 0x80ffffffu);
    }
    EXPECT_FLOAT_EQ(v[65 * 3 + 16].u, 2.0f * 16.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[65 * 3 + 16].v, 1.5f * 3.0f / 17.0f);
    const std::vector<std::uint16_t> first(sky.GetIndices().begin(), sky.GetIndices().begin() + 6);
    EXPECT_EQ(first, (std::vector<std::uint16_t>{0, 65, 66, 0, 66, 1}));

    // No segments, or more than the buffers hold (201 and up, to the largest int), give no
    // dome; 200 fit.
    const struct {
        int segments;
        std::size_t vertices;
    } cases[] = {{0, 0}, {-4, 0}, {200, 51u * 201u}, {201, 0}, {1 << 30, 0}, {std::numeric_limits<int>::max(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segments);
        CPSkyscape other;
        other.BuildDome(100.0f, c.segments, 0, 0, 0, 1.0f);
        EXPECT_EQ(other.GetBaseVertices().size(), c.vertices);
    }
}

TEST_F(PSkyscapeTest, GradientBandsColourTheRingsFromTheHorizonUp) {
    const struct {
        int segments;
        std::vector<D3DXVECTOR3> stops;
        int ringsPerBand;
        // ring -> colour
        std::vector<std::pair<int, DWORD>> rings;
    } cases[] = {
        // 17 rings, 8 per band; band 1 colours rings 8 to 16 (one more); the horizon is stop 0
        // plus one increment.
        {64, {{0, 0, 0}, {80, 160, 240}, {0, 0, 0}}, 8,
         {{0, Rgb(10, 20, 30)}, {7, Rgb(80, 160, 240)}, {8, Rgb(70, 140, 210)}, {15, Rgb(0, 0, 0)}, {16, Rgb(0, 0, 0)}}},
        // 16 rings: 5 + 5 + 6.
        {60, {{0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {150, 150, 150}}, 5,
         {{0, Rgb(10, 10, 10)}, {4, Rgb(50, 50, 50)}, {9, Rgb(100, 100, 100)}, {14, Rgb(150, 150, 150)},
          {15, Rgb(160, 160, 160)}}},
        // 17 rings, bands colour 16: ring 16 keeps its colour.
        {64, {{0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {150, 150, 150}}, 5,
         {{14, Rgb(150, 150, 150)}, {15, Rgb(160, 160, 160)}, {16, Rgb(255, 255, 255)}}},
        // Increments are clamped as they add up.
        {8, {{250, 0, 0}, {350, -100, 0}}, 2, {{0, Rgb(255, 0, 0)}, {2, Rgb(255, 0, 0)}}},
        // No ring per band (4 / 8): the dome keeps its colours.
        {4, {{10, 10, 10}, {20, 20, 20}, {30, 30, 30}}, 0, {{0, Rgb(255, 255, 255)}, {1, Rgb(255, 255, 255)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segments << " segments, " << c.stops.size() << " stops");
        SkySource source;
        source.segments = c.segments;
        source.stops = static_cast<int>(c.stops.size());
        source.keyframes[0].gradient = c.stops;
        source.keyframes[0].domeAlpha = 99.0f;
        PutSky(source);
        auto sky = Load();
        ASSERT_TRUE(sky->IsUsable());
        EXPECT_EQ(sky->GetRingsPerBand(), c.ringsPerBand);
        sky->Render(0.01f);
        for (const auto& [ring, colour] : c.rings) {
            SCOPED_TRACE(testing::Message() << "ring " << ring);
            EXPECT_EQ(RingColour(*sky, ring), colour);
        }
        const DWORD alpha = sky->GetBaseVertices()[0].diffuse >> 24;
        EXPECT_EQ(alpha, c.ringsPerBand > 0 ? 99u : 0x80u);
    }
}

TEST_F(PSkyscapeTest, TheDomeGlowsTowardsTheSun) {
    SkySource source;
    source.segments = 16;
    source.keyframes[0].gradient = {{100, 100, 100}, {100, 100, 100}};
    PutSky(source);
    auto sky = Load();
    const struct {
        D3DXVECTOR3 sun;
        DWORD towards;   // vertex 0, at +x on the horizon
        DWORD away;      // vertex 8, at -x
    } cases[] = {{{500, 0, 0}, Rgb(156, 156, 156), Rgb(100, 100, 100)},
                 {{-3, 0, 0}, Rgb(100, 100, 100), Rgb(156, 156, 156)},
                 {{0, 0, 0}, Rgb(100, 100, 100), Rgb(100, 100, 100)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(skytest::Vector(c.sun));
        g_sunPosition = c.sun;
        sky->Render(0.01f);
        EXPECT_EQ(sky->GetBaseVertices()[0].diffuse & 0xffffffu, c.towards);
        EXPECT_EQ(sky->GetBaseVertices()[8].diffuse & 0xffffffu, c.away);
    }
}

TEST_F(PSkyscapeTest, EachFrameSetsFogAmbientAndTheSunFromTheCurrentKeyframe) {
    auto sky = Load();
    Device()->ClearRecord();
    sky->Render(0.01f);
    EXPECT_EQ(Render()->GetFogColour(), 0xff5a646eu);
    DWORD state = 0;
    Device()->GetRenderState(D3DRS_FOGCOLOR, &state);
    EXPECT_EQ(state, 0xff5a646eu);
    EXPECT_EQ(Render()->GetAmbient(), Rgb(120, 140, 160));
    // The sun had not been placed before this frame: no direction yet, and no sun position.
    EXPECT_EQ(g_sunPosition, D3DXVECTOR3(0, 0, 0));
    EXPECT_FLOAT_EQ(Level().GetLight().Diffuse.r, 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(Level().GetLight().Diffuse.g, 100.0f / 256.0f);
    EXPECT_EQ(Level().GetLight().Diffuse.b, 0.0f);
    // Dome, then the quad, then the depth clear.
    ASSERT_EQ(Device()->GetDraws().size(), 2u);
    EXPECT_EQ(Device()->GetDraws()[0].stream, sky->GetVertexBuffer());
    EXPECT_EQ(Device()->GetDraws()[1].stream, sky->GetSkyQuads()[0]->GetVertexBuffer());
    EXPECT_EQ(Device()->GetCalls().back().name, "Clear");

    // The next frame places the sun where the quad stood after the first: (0, 0, 100).
    sky->Render(0.01f);
    EXPECT_NEAR(g_sunPosition.z, 10000.0f, 0.1f);
    EXPECT_NEAR(Level().GetLight().Direction.z, -1.0f, 1e-5f);
    EXPECT_NEAR(Render()->GetDirectionalLight().Direction.z, -1.0f, 1e-5f);
}

TEST_F(PSkyscapeTest, AfterThePrewarmOneFullFrameThenOnlyFogQuadsDepthAndTheLogic) {
    auto sky = Load();
    Prewarm(*sky);
    EXPECT_TRUE(sky->IsStaticSky());
    EXPECT_FALSE(sky->IsStaticDone());
    sky->Render(0.01f);
    EXPECT_TRUE(sky->IsStaticDone());
    const D3DXVECTOR3 sunPosition = g_sunPosition;

    // A script changes the level's light and the ambient colour: the sky leaves them alone now.
    Level().GetLight().Diffuse = {0.1f, 0.2f, 0.3f, 0.0f};
    Render()->SetAmbient(0x00010203, 0.0f, 0.0f, 0.0f);
    Render()->SetFogColour(0);
    std::vector<CPVertex> dome = sky->GetBaseVertices();
    Device()->ClearRecord();
    sky->Render(5.0f);
    EXPECT_FLOAT_EQ(Level().GetLight().Diffuse.g, 0.2f);
    EXPECT_EQ(Render()->GetAmbient(), 0x00010203u);
    EXPECT_EQ(g_sunPosition, sunPosition);
    EXPECT_EQ(Render()->GetFogColour(), 0xff5a646eu) << "fog is set in every frame";
    EXPECT_EQ(std::memcmp(dome.data(), sky->GetBaseVertices().data(), dome.size() * sizeof(CPVertex)), 0);
    // The dome is drawn but not uploaded; the quad is uploaded (4 vertices) and drawn.
    const auto unlocks = Device()->FindCalls("UnlockBuffer");
    ASSERT_EQ(unlocks.size(), 2u);
    EXPECT_EQ(unlocks[1].args, "0, 192, 0x0");
    EXPECT_EQ(Device()->GetDraws().size(), 2u);
    EXPECT_EQ(Device()->FindCalls("Clear").size(), 1u);
    EXPECT_NEAR(sky->GetCloudTimer(), 0.01f * 2.0f * 11.0f + 5.0f * 2.0f, 1e-4f) << "the cloud timer runs on";
}

TEST_F(PSkyscapeTest, KeyframeRatesAndTheTwoPiWrap) {
    const struct {
        const char* name;
        std::vector<float> durations;
        std::vector<float> angles;   // degrees, one body per keyframe
        int start;
        float wantRate;
    } cases[] = {
        {"one keyframe: next is itself", {4.0f}, {0.0f}, 0, 6.2831855f / 4.0f},
        {"middle keyframe", {2.0f, 4.0f, 8.0f}, {0.0f, 90.0f, 180.0f}, 1, (180.0f - 90.0f) * 0.017453292f / 4.0f},
        {"last keyframe wraps to 0", {2.0f, 4.0f, 8.0f}, {0.0f, 90.0f, 180.0f}, 2,
         (0.0f - (180.0f * 0.017453292f - 6.2831855f)) / 8.0f},
        {"zero duration", {0.0f, 1.0f}, {0.0f, 90.0f}, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkySource source;
        source.start = c.start;
        source.quads.resize(1);
        source.keyframes.clear();
        for (std::size_t i = 0; i < c.durations.size(); ++i) {
            KeyframeSource k;
            k.duration = c.durations[i];
            k.bodies = {{c.angles[i], 0, 1.0f, 0}};
            k.gradient = {{float(i), 0, 0}, {0, 0, 0}};
            source.keyframes.push_back(k);
        }
        PutSky(source);
        auto sky = Load();
        ASSERT_TRUE(sky->IsUsable());
        EXPECT_NEAR(sky->GetRates().bodyAngles[0], c.wantRate, 1e-5f);
        EXPECT_TRUE(std::isfinite(sky->GetRates().gradient[0].x));
        EXPECT_FLOAT_EQ(sky->GetCurrent().gradient[0].x, float(c.start)) << "the start keyframe shows";
        // The step of 0 keeps every value.
        sky->Render(100.0f);
        EXPECT_FLOAT_EQ(sky->GetCurrent().bodyAngles[0], c.angles[c.start] * 0.017453292f);
    }
}

TEST_F(PSkyscapeTest, KeyframeStartsSelectEffectsAndStepTexturesAtLoad) {
    SkySource source;
    source.quads.resize(2);
    source.quads[0].textures = {"Data\\Textures\\sun0.tga", "Data\\Textures\\sun1.tga"};
    source.quads[1].textures = {"Data\\Textures\\sun0.tga", "Data\\Textures\\sun1.tga"};
    source.keyframes[0].bodies = {{0.0f, 1, 1.0f, 1}, {0.0f, 0, 1.0f, 0}};
    PutSky(source);
    auto sky = Load();
    EXPECT_EQ(sky->GetSkyQuads()[0]->GetTextureIndex(), 1);
    EXPECT_EQ(sky->GetSkyQuads()[0]->GetEffectIndex(), 1);
    EXPECT_EQ(sky->GetSkyQuads()[1]->GetTextureIndex(), 0);
    EXPECT_EQ(sky->GetSkyQuads()[1]->GetEffectIndex(), 0);
    // A negative duration is left at the end of every frame: each frame starts the keyframe again.
    source.keyframes[0].duration = -1.0f;
    PutSky(source);
    sky = Load();
    sky->Render(0.01f);
    EXPECT_EQ(sky->GetSkyQuads()[0]->GetTextureIndex(), 0);
    sky->Render(0.01f);
    EXPECT_EQ(sky->GetSkyQuads()[0]->GetTextureIndex(), 1);
}

TEST_F(PSkyscapeTest, CloudDurationsAndTypeChanges) {
    // Two types of mean 60 and spread 0.5: durations 30.0 to 89.9 in steps of 0.1; a change
    // never picks the current type again (with two types the types alternate).
    Put("Data/Clouds/types.txt", TypesText({TypeSource(), TypeSource()}));
    auto sky = Load();
    std::set<int> tenths;
    int previous = sky->GetCloudTypeIndex();
    for (int i = 0; i < 400; ++i) {
        const float duration = sky->GetCloudDuration();
        const float tenthsAbove = (duration - 30.0f) * 10.0f;
        EXPECT_NEAR(tenthsAbove, std::round(tenthsAbove), 1e-3f);
        tenths.insert(static_cast<int>(std::lround(tenthsAbove)));
        // Equal times do not switch: strictly greater.
        sky->Render(duration / 2.0f - sky->GetCloudTimer() / 2.0f);
        EXPECT_EQ(sky->GetCloudTypeIndex(), previous);
        sky->Render(0.001f);
        EXPECT_NE(sky->GetCloudTypeIndex(), previous);
        previous = sky->GetCloudTypeIndex();
        EXPECT_EQ(sky->GetCloudTimer(), 0.0f);
    }
    EXPECT_GE(*tenths.begin(), 0);
    EXPECT_LE(*tenths.begin(), 50);
    EXPECT_LE(*tenths.rbegin(), 599);
    EXPECT_GE(*tenths.rbegin(), 550);

    // Without a step (mean x spread x 20 below 1) a type lasts its mean duration.
    TypeSource still;
    still.durationSpread = 0.0f;
    Put("Data/Clouds/types.txt", TypesText({still, still}));
    EXPECT_FLOAT_EQ(Load()->GetCloudDuration(), 60.0f);
}

// A speed that is not a finite number from 0 up would keep the cloud-type timer from ever
// reaching the type's end (not a number stays not a number, an infinity times a frame of no
// time is not a number, a negative speed runs it backwards). It is refused with one line naming
// the file, and the sky runs at the default speed: the clouds change as ever.
TEST_F(PSkyscapeTest, ASpeedThatIsNotAFiniteNumberFromZeroUpIsRefusedAtRead) {
    std::vector<std::string> speedLines;
    // Put back however the test leaves, before the lines it writes into are gone.
    struct SinkRestore {
        CPLog::Sink previous;
        ~SinkRestore() { GetLog()->SetSink(previous); }
    } restore{GetLog()->SetSink([&](int, const std::string& line) {
        if (line.find("speed") != std::string::npos)
            speedLines.push_back(line);
    })};
    const std::string text = SkySource().Text();
    ASSERT_EQ(text.rfind("speed 2\n", 0), 0u);
    for (const char* speed : {"nan", "-nan", "inf", "-inf", "1e39", "-1", "-0.001"}) {
        SCOPED_TRACE(speed);
        Put("Data/Clouds/skyscape1.txt", std::string("speed ") + speed + "\n" + text.substr(8));
        speedLines.clear();
        auto sky = Load();
        ASSERT_TRUE(sky->IsUsable());
        EXPECT_EQ(sky->GetSpeed(), CPSkyscape::DEFAULT_SPEED);
        EXPECT_EQ(speedLines.size(), 1u);
        if (!speedLines.empty()) {
            EXPECT_NE(speedLines[0].find("skyscape1.txt"), std::string::npos) << speedLines[0];
        }
        // A frame of no time (a cleared timer) first, then a quarter of the duration and a bit
        // at the default speed of 4 ends the type.
        const int first = sky->GetCloudTypeIndex();
        sky->Render(0.0f);
        sky->Render(sky->GetCloudDuration() / CPSkyscape::DEFAULT_SPEED + 0.01f);
        EXPECT_NE(sky->GetCloudTypeIndex(), first);
    }
}

TEST_F(PSkyscapeTest, RandomTypeChangesAcceptOnlyWhatTheirProbabilityAllows) {
    const struct {
        const char* name;
        std::vector<float> probabilities;
        std::set<int> reachable;   // the types seen over many changes, the start type 0 included
    } cases[] = {
        {"a type below 0 is never picked", {1.0f, -1.0f, 1.0f}, {0, 2}},
        {"one type never changes", {1.0f}, {0}},
        {"no other acceptable type: never changes", {1.0f, -0.5f}, {0}},
        {"at 0 only a draw of 0 accepts", {1.0f, 0.0f}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TypeSource> types(c.probabilities.size());
        for (std::size_t i = 0; i < types.size(); ++i)
            types[i].probability = c.probabilities[i];
        Put("Data/Clouds/types.txt", TypesText(types));
        auto sky = Load();
        std::set<int> seen{sky->GetCloudTypeIndex()};
        for (int i = 0; i < 60; ++i) {
            const int before = sky->GetCloudTypeIndex();
            sky->Render(1000.0f);
            seen.insert(sky->GetCloudTypeIndex());
            if (c.reachable.size() > 1) {
                EXPECT_NE(sky->GetCloudTypeIndex(), before);
            }
        }
        EXPECT_EQ(seen, c.reachable);
    }
}

TEST_F(PSkyscapeTest, CloudSetQueueHidesThePreviousSetAndShowsTheNext) {
    Put("Data/Clouds/a.txt", "p 1 1 1\nv 0\nv 0\nv 0 0 0\nv 0\nclouds 1\nc cloud.txt\np 5 0 0\ns 1\nr 0\ne 0\n");
    Put("Data/Clouds/b.txt", "p 2 2 2\nv 0\nv 0\nv 0 0 0\nv 0\nclouds 1\nc cloud.txt\np 0 5 0\ns 1\nr 0\ne 0\n");
    SkySource source;
    source.sets = {"a.txt", "b.txt"};

    // Two types on two sets alternate: each change hides the old set and shows the new one.
    TypeSource onA;
    onA.setName = "a.txt";
    TypeSource onB;
    onB.setName = "b.txt";
    PutSky(source);
    Put("Data/Clouds/types.txt", TypesText({onA, onB}));
    auto sky = Load();
    CPCloudSet* a = sky->FindCloudSet("a.txt");
    CPCloudSet* b = sky->FindCloudSet("b.txt");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(sky->GetSetQueue(), std::vector<CPCloudSet*>{a});
    sky->Render(1000.0f);
    EXPECT_EQ(sky->GetSetQueue(), (std::vector<CPCloudSet*>{a, b}));
    EXPECT_TRUE(a->IsHidden());
    EXPECT_TRUE(b->IsShown());
    EXPECT_EQ(b->GetClouds()[0]->worldPosition, D3DXVECTOR3(2, 7, 2));
    EXPECT_EQ(b->GetClouds()[0]->fadeFrom, 255.0f);
    EXPECT_TRUE(a->GetClouds()[0]->hiding);
    sky->Render(1000.0f);
    EXPECT_EQ(sky->GetSetQueue(), (std::vector<CPCloudSet*>{b, a}));
    EXPECT_TRUE(b->IsHidden());
    EXPECT_TRUE(a->IsShown());

    // A change to a type on the set already current, while the queue holds two, keeps that set
    // as the queue's only entry; the next change still finds it.
    TypeSource startOnA = onA;
    TypeSource secondOnB = onB;
    startOnA.probability = -1.0f;   // never drawn again: the changes go between the two b types
    Put("Data/Clouds/types.txt", TypesText({startOnA, onB, secondOnB}));
    sky = Load();
    a = sky->FindCloudSet("a.txt");
    b = sky->FindCloudSet("b.txt");
    sky->Render(1000.0f);
    EXPECT_EQ(sky->GetSetQueue(), (std::vector<CPCloudSet*>{a, b}));
    for (int i = 0; i < 3; ++i) {
        sky->Render(1000.0f);
        EXPECT_EQ(sky->GetSetQueue(), std::vector<CPCloudSet*>{b});
        EXPECT_TRUE(b->IsShown());
        EXPECT_TRUE(a->IsHidden());
    }

    // A type naming no listed set shows and hides nothing for it.
    TypeSource unlisted = onB;
    unlisted.setName = "nowhere.txt";
    Put("Data/Clouds/types.txt", TypesText({onA, unlisted}));
    sky = Load();
    a = sky->FindCloudSet("a.txt");
    sky->Render(1000.0f);
    EXPECT_EQ(sky->GetSetQueue(), (std::vector<CPCloudSet*>{a, nullptr}));
    EXPECT_TRUE(a->IsHidden());
    sky->Render(1000.0f);
    EXPECT_EQ(sky->GetSetQueue(), (std::vector<CPCloudSet*>{nullptr, a}));
    EXPECT_TRUE(a->IsShown());
}

TEST_F(PSkyscapeTest, OvercastBlendsTowardsTheChannelWithTheFadeAtZero) {
    TypeSource overcast;
    overcast.overcast = 1;
    Put("Data/Clouds/types.txt", TypesText({overcast, TypeSource()}));
    SkySource source;
    source.quads.resize(2);
    source.keyframes[0].overcastChannel = 1;
    source.keyframes[0].gradient = {{10, 0, 0}, {100, 200, 30}};
    source.keyframes[0].fog = {90, 100, 110};
    PutSky(source);
    auto sky = Load();
    sky->GetSkyQuads()[0]->SetAlpha(7);
    sky->GetSkyQuads()[1]->SetAlpha(7);
    sky->Render(0.01f);
    // The overcast variant of a colour: (max(c[k] - 20, 0), the same, c[k]) with k red here.
    EXPECT_EQ(sky->GetOvercast().gradient[0], D3DXVECTOR3(0, 0, 10));
    EXPECT_EQ(sky->GetOvercast().gradient[1], D3DXVECTOR3(80, 80, 100));
    EXPECT_EQ(sky->GetOvercast().fogColour, D3DXVECTOR3(70, 70, 90));
    // The fade is 0: every blend gives the current colour, and the quads get alpha 255.
    EXPECT_EQ(Render()->GetFogColour(), 0xff5a646eu);
    for (const auto& quad : sky->GetSkyQuads())
        EXPECT_EQ(quad->GetUploadVertices()[0].diffuse, 0xff000014u);

    // A type without a fade time blends nothing rather than dividing by zero.
    overcast.fadeTime = 0.0f;
    Put("Data/Clouds/types.txt", TypesText({overcast, TypeSource()}));
    sky = Load();
    sky->Render(0.01f);
    EXPECT_EQ(Render()->GetFogColour(), 0xff5a646eu);
    EXPECT_EQ(sky->GetSkyQuads()[1]->GetUploadVertices()[0].diffuse, 0xff000014u);
}

TEST_F(PSkyscapeTest, BrokenSkiesDrawNothingAndLeaveFogAmbientAndLightAlone) {
    SkySource oneStop;
    oneStop.stops = 1;
    oneStop.keyframes[0].gradient = {{1, 2, 3}};
    SkySource noKeyframe;
    noKeyframe.keyframes.clear();
    SkySource noTypes;
    noTypes.types = "missing.txt";
    SkySource shortFile;
    shortFile.keyframeCount = 100000;   // more keyframes than the file has lines
    shortFile.quadCount = 1000000000;
    const struct {
        const char* name;
        std::string text;
        bool isUsable;
    } cases[] = {
        {"unreadable", "", false},
        {"one gradient stop", oneStop.Text(), false},
        {"no keyframe", noKeyframe.Text(), false},
        {"no cloud type", noTypes.Text(), false},
        {"counts beyond the file", shortFile.Text(), true},
        {"only the speed", "speed 3\n", false},
    };
    // Only the second effect: it is loaded whatever the sky file holds.
    PutEngineEffects(m_harness.Data(), {"skyscape_light.fx"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("Data/Clouds/skyscape1.txt", c.text);
        auto sky = std::make_unique<CPSkyscape>();
        EXPECT_EQ(sky->Load(c.text.empty() ? "nothing.txt" : "skyscape1.txt"), c.isUsable);
        EXPECT_NE(sky->GetSecondEffect(), nullptr);
        if (c.isUsable)
            continue;
        Render()->SetFogColour(0x12345678);
        Render()->SetAmbient(0x00010203, 0.0f, 0.0f, 0.0f);
        Level().GetLight().Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
        Device()->ClearRecord();
        sky->Render(0.01f);
        Prewarm(*sky);
        sky->Render(100.0f);
        EXPECT_TRUE(Device()->GetCalls().empty());
        EXPECT_EQ(Render()->GetFogColour(), 0x12345678u);
        EXPECT_EQ(Render()->GetAmbient(), 0x00010203u);
        EXPECT_FLOAT_EQ(Level().GetLight().Diffuse.r, 0.5f);
    }
}

TEST_F(PSkyscapeTest, TheFactoryMakesTheRenderersSkies) {
    CPSkyscape::InstallFactory();
    Render()->CreateSky(1);
    auto* sky = dynamic_cast<CPSkyscape*>(Render()->GetSky());
    ASSERT_NE(sky, nullptr);
    EXPECT_TRUE(sky->IsUsable()) << "skyscape1.txt";
    Render()->PrewarmSky();
    EXPECT_TRUE(sky->IsStaticSky());
    EXPECT_FALSE(sky->IsStaticDone());
    Render()->SetSky(nullptr);
    CPSkyBase::s_factory = nullptr;
}

}  // namespace
