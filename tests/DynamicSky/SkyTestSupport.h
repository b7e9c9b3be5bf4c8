#pragma once
// What the sky tests share: the hand-written fixture files of tests/DynamicSky/fixtures, a
// writer of skyscape and cloud-type files for the variants the fixtures do not cover, and a
// fixture class with a started renderer over a recording device, a level (for the sun light)
// and a data folder holding the fixtures, small textures and, on request, the sky's effects.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DynamicSky/PSkyscape.h"
#include "Level/Race/PLevel.h"
#include "Platform/System/Rand.h"
#include "Render/PSkyBase.h"
#include "Render/RenderTestSupport.h"

namespace skytest {

// The text of a fixture file.
inline std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(QUELLRUN_SOURCE_DIR) + "/tests/DynamicSky/fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::string Vector(const D3DXVECTOR3& v) {
    std::ostringstream text;
    text << v.x << ' ' << v.y << ' ' << v.z;
    return text.str();
}

struct KeyframeSource {
    struct Body {
        float angleDegrees = 0.0f;
        int effect = 0;
        float scale = 1.0f;
        int nextTexture = 0;
    };
    float duration = 120.0f;
    float domeAlpha = 255.0f;
    float skyAngleDegrees = 0.0f;
    int overcastChannel = 3;
    std::vector<D3DXVECTOR3> gradient{{200, 100, 50}, {20, 60, 180}};
    D3DXVECTOR3 sun{255, 255, 255};
    D3DXVECTOR3 ambient{60, 70, 80};
    D3DXVECTOR3 spareB{0, 0, 0};
    D3DXVECTOR3 spareA{0, 0, 0};
    D3DXVECTOR3 fog{90, 100, 110};
    float fogStart = 50.0f;
    float fogEnd = 700.0f;
    float spareValue = 0.0f;
    int doubling = 0;
    std::vector<Body> bodies;   // one per sky quad
};

struct QuadSource {
    D3DXVECTOR3 axis{1, 0, 0};
    float halfSize = 10.0f;
    float orbitRadius = 100.0f;
    float angleOffsetDegrees = 0.0f;
    std::vector<std::string> textures{"Data\\Textures\\sun0.tga"};
};

// A skyscape file. The counts written are those of the lists unless given; label, when not
// empty, is the first word of every line.
struct SkySource {
    float speed = 2.0f;
    int start = 0;
    float radius = 500.0f;
    float verticalScale = 0.5f;
    int segments = 16;
    D3DXVECTOR3 centre{0, 0, 0};
    std::string texture = "Data\\Textures\\dome.tga";
    std::string effect = "Data\\Effects\\skydome.fx";
    int stops = 2;
    std::vector<KeyframeSource> keyframes{KeyframeSource()};
    std::vector<QuadSource> quads;
    std::string quadEffect0 = "Data\\Effects\\skybody.fx";
    std::string quadEffect1 = "Data\\Effects\\skybody_glow.fx";
    std::vector<std::string> sets{"set.txt"};
    std::string types = "types.txt";
    int keyframeCount = -1;
    int quadCount = -1;
    std::string label;

    std::string Text() const {
        std::ostringstream out;
        auto line = [&](const char* name, const std::string& value) {
            out << (label.empty() ? name : label.c_str()) << ' ' << value << '\n';
        };
        auto number = [](float value) {
            std::ostringstream text;
            text << value;
            return text.str();
        };
        const int quadTotal = quadCount >= 0 ? quadCount : static_cast<int>(quads.size());
        line("speed", number(speed));
        line("start", std::to_string(start));
        line("radius", number(radius));
        line("vertical_scale", number(verticalScale));
        line("segments", std::to_string(segments));
        line("centre", Vector(centre));
        line("texture", texture);
        line("effect", effect);
        line("stops", std::to_string(stops));
        line("keyframes", std::to_string(keyframeCount >= 0 ? keyframeCount : static_cast<int>(keyframes.size())));
        line("quads", std::to_string(quadTotal));
        line("quad_effect0", quadEffect0);
        line("quad_effect1", quadEffect1);
        line("sets", std::to_string(sets.size()));
        line("types", types);
        for (const KeyframeSource& k : keyframes) {
            line("duration", number(k.duration));
            line("dome_alpha", number(k.domeAlpha));
            line("sky_angle", number(k.skyAngleDegrees));
            line("overcast_channel", std::to_string(k.overcastChannel));
            for (const D3DXVECTOR3& stop : k.gradient)
                line("stop", Vector(stop));
            line("sun", Vector(k.sun));
            line("ambient", Vector(k.ambient));
            line("spare_b", Vector(k.spareB));
            line("spare_a", Vector(k.spareA));
            line("fog", Vector(k.fog));
            line("fog_start", number(k.fogStart));
            line("fog_end", number(k.fogEnd));
            line("spare", number(k.spareValue));
            line("doubling", std::to_string(k.doubling));
            // Body groups for the quads listed, whatever count is declared.
            for (std::size_t i = 0; i < quads.size(); ++i) {
                const KeyframeSource::Body body = i < k.bodies.size() ? k.bodies[i] : KeyframeSource::Body();
                line("body_angle", number(body.angleDegrees));
                line("body_effect", std::to_string(body.effect));
                line("body_scale", number(body.scale));
                line("body_next", std::to_string(body.nextTexture));
            }
        }
        for (const QuadSource& q : quads) {
            line("axis", Vector(q.axis));
            line("half_size", number(q.halfSize));
            line("orbit", number(q.orbitRadius));
            line("offset", number(q.angleOffsetDegrees));
            line("textures", std::to_string(q.textures.size()));
            for (const std::string& name : q.textures)
                line("texture", name);
        }
        for (const std::string& set : sets)
            line("set", set);
        return out.str();
    }
};

struct TypeSource {
    float fadeTime = 10.0f;
    float meanDuration = 60.0f;
    float durationSpread = 0.5f;
    std::string setName = "set.txt";
    int overcast = 0;
    float probability = 1.0f;
};

inline std::string TypesText(const std::vector<TypeSource>& types) {
    std::ostringstream out;
    out << "types " << types.size() << '\n';
    for (const TypeSource& t : types) {
        out << "fade " << t.fadeTime << "\nmean " << t.meanDuration << "\nspread " << t.durationSpread << "\nset "
            << t.setName << "\ni 0\ni 0\nf 0\nf 0\ni 0\nf 0\ni 0\ni 0\novercast " << t.overcast << "\nprobability "
            << t.probability << "\ni 0\n";
    }
    return out.str();
}

// A data folder holding the cloud fixtures (types.txt, set.txt, cloud.txt) in Data\Clouds.
class CloudFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"types.txt", "set.txt", "cloud.txt"})
            m_data.Put(std::string("Data/Clouds/") + file, Fixture(file));
    }
    CTempDataFolder m_data;
};

// A renderer on a recording device, a level, and a data folder with the fixtures of Data\Clouds
// and the textures they name (dome.tga white, sun0/1/2.tga red, green, blue).
class SkyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_harness.Start());
        m_level = std::make_unique<CPLevel>();
        for (const char* name : {"skyscape1.txt", "types.txt", "set.txt", "cloud.txt"})
            Put(std::string("Data/Clouds/") + name, Fixture(name));
        m_harness.Data().Put("Data/Textures/dome.tga", MakeTga(4, 4, 255, 255, 255));
        m_harness.Data().Put("Data/Textures/sun0.tga", MakeTga(4, 4, 0, 0, 255));
        m_harness.Data().Put("Data/Textures/sun1.tga", MakeTga(4, 4, 0, 255, 0));
        m_harness.Data().Put("Data/Textures/sun2.tga", MakeTga(4, 4, 255, 0, 0));
        g_sunPosition = D3DXVECTOR3(0, 0, 0);
        QrSrand(1);
    }
    void TearDown() override {
        m_level.reset();
        g_sunPosition = D3DXVECTOR3(0, 0, 0);
    }

    // The sky's own effects, compiled on the device (slower: only where the test needs them).
    void PutSkyEffects() {
        PutEngineEffects(m_harness.Data(),
                         {"skydome.fx", "skybody.fx", "skybody_glow.fx", "skyscape_light.fx", "volume_cloud.fx"});
    }
    void Put(const std::string& relative, const std::string& text) { m_harness.Data().Put(relative, text); }
    void PutSky(const SkySource& source, const std::string& name = "skyscape1.txt") {
        Put("Data/Clouds/" + name, source.Text());
    }
    std::unique_ptr<CPSkyscape> Load(const std::string& name = "skyscape1.txt") {
        auto sky = std::make_unique<CPSkyscape>();
        sky->Load(name);
        return sky;
    }
    // The renderer's prewarm: ten updates of 0.01 s, then the static flags.
    static void Prewarm(CPSkyscape& sky) {
        for (int i = 0; i < 10; ++i)
            sky.Render(0.01f);
        sky.SetStartFlags(1, 0);
    }

    CPRender* Render() const { return m_harness.Render(); }
    CGfxRecordingDevice* Device() const { return m_harness.Device(); }
    CPLevel& Level() const { return *m_level; }

    CRenderHarness m_harness;
    std::unique_ptr<CPLevel> m_level;
};

}  // namespace skytest
