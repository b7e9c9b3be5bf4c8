// Playing vertex animations: frame choice on the total time, loops, the freeze, reports to the
// script, the written geometry and its counts.
#include "Render/PAnimatedObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PInputFile.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "mesh/MeshWriter.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/PathResolver.h"
#include "Render/PAnimation.h"
#include "Render/PVertexModifier.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/Host/PScriptManager.h"
#include "Support/TempDir.h"

namespace {

// Adds 1 to the first texture coordinate of every vertex it passes.
class CShiftModifier : public CPVertexModifier {
public:
    void Update(float) override {}
    void Apply(CPVertex* output, const CPVertex* input, int count) override {
        for (int i = 0; i < count; ++i) {
            output[i] = input[i];
            output[i].u += 1.0f;
        }
    }
    CPVertexModifier* Clone() const override { return new CShiftModifier(); }
};

class PAnimatedObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_dir.Path());
        g_totalTime = 0.0;
    }
    void TearDown() override {
        g_totalTime = 0.0;
        m_owner = nullptr;
        m_object = nullptr;
        CollectGarbage();
        SetPathRoot("");
    }

    // frameCount frames of timeValue / 2400 seconds; frame k has k + 3 vertices at x = k (the
    // first one's normal (0, 0, 1)) and k + 1 triangles (0, 1, 2).
    void Load(CPAnimation& animation, int frameCount, float timeValue) {
        SMeshNode node;
        node.timeValue = timeValue;
        for (int k = 0; k < frameCount; ++k) {
            SMeshFrame frame;
            frame.vertices.resize(static_cast<size_t>(k + 3));
            for (SMeshVertex& vertex : frame.vertices)
                vertex.position[0] = static_cast<float>(k);
            frame.vertices[0].normal[2] = 1.0f;
            for (int t = 0; t <= k; ++t)
                frame.indices.insert(frame.indices.end(), {0, 1, 2});
            node.frames.push_back(frame);
        }
        std::vector<std::uint8_t> bytes;
        CMeshWriter::AppendAnimationBlock(node, &bytes);
        m_dir.Write("a.bin", std::string(bytes.begin(), bytes.end()));
        CPInputFile file("a.bin");
        ASSERT_EQ(file.Load(), S_OK);
        ASSERT_TRUE(animation.Load(file, 0xffffffff));
    }

    static SPAnimationRequest Request(int loops = 0, int reportFrame = -1, float speed = 1.0f) {
        SPAnimationRequest request;
        request.name = "walk";
        request.loopCount = loops;
        request.reportFrame = reportFrame;
        request.speed = speed;
        return request;
    }

    // An object on its own game object, playing "walk" of frameCount one-second frames.
    // The start is at the total time startTime.
    void Make(int frameCount, float timeValue = 2400, const SPAnimationRequest& request = Request(),
              double startTime = 0.0) {
        g_totalTime = startTime;
        m_animation = new CPAnimation("walk");
        Load(*m_animation, frameCount, timeValue);
        m_owner = new CPGameObject("owner");
        m_object = new CPAnimatedObject();
        m_object->SetOwner(m_owner.Get());
        m_owner->SetRepresentation(CPGameObject::REPRESENTATION_ANIMATED_OBJECT, m_object);
        m_object->AddAnimation("walk", m_animation);
        m_object->StartAnimation(request);
        m_owner->UpdateTransforms();
    }
    // Draws at the total time: the frame written (known by its vertex count), -1 when nothing
    // was written. Checks that exactly the counted vertices and indices were written.
    int DrawAt(double time, uint16_t base = 0) {
        g_totalTime = time;
        const int vertexCount = m_object->GetVertexCount();
        const int indexCount = m_object->GetIndexCount();
        CPVertex unwritten;
        unwritten.normal.z = -7.0f;
        m_vertices.assign(static_cast<size_t>(vertexCount) + 1, unwritten);
        m_indices.assign(static_cast<size_t>(indexCount) + 1, 0xbeef);
        m_object->FillVertices(m_vertices.data(), m_indices.data(), base, 0);
        EXPECT_EQ(m_vertices.back().normal.z, -7.0f) << "wrote past its count";
        EXPECT_EQ(m_indices.back(), 0xbeef) << "wrote past its count";
        if (vertexCount == 0) {
            EXPECT_EQ(indexCount, 0);
            return -1;
        }
        EXPECT_NE(m_vertices[static_cast<size_t>(vertexCount) - 1].normal.z, -7.0f) << "wrote fewer than its count";
        EXPECT_NE(m_indices[static_cast<size_t>(indexCount) - 1], 0xbeef) << "wrote fewer than its count";
        const int frame = vertexCount - 3;
        EXPECT_EQ(indexCount, 3 * (frame + 1));
        return frame;
    }

    CTempDir m_dir{"quellrun-animated"};
    CPRef<CPAnimation> m_animation;
    CPRef<CPGameObject> m_owner;
    CPRef<CPAnimatedObject> m_object;
    std::vector<CPVertex> m_vertices;
    std::vector<uint16_t> m_indices;
};

// "command params" of every message in the script's queue, oldest first.
std::vector<std::string> Commands(CPLuaScript* script) {
    std::vector<std::string> commands;
    while (script->SetNextCommand()) {
        const CPScriptMessage* message = script->GetCurrentMessage();
        std::string line = message->command;
        for (const std::string& param : message->params)
            line += " " + param;
        commands.push_back(line);
    }
    return commands;
}

TEST_F(PAnimatedObjectTest, FramesFollowTheTotalTimeAndTheSpeed) {
    const struct {
        double time;
        float speed;
        int frame;
    } cases[] = {
        {0.0, 1, 0},   {0.99, 1, 0}, {1.01, 1, 1}, {3.99, 1, 3},
        {4.0, 1, 3},                                    // exactly the length: the last frame
        {4.5, 1, 0},   {1e6 + 2.5, 1, 2},                 // wrapped
        {1.01, 2, 2},  {1.9, 2, 3}, {-5.0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        SCOPED_TRACE(c.speed);
        Make(4, 2400, Request(0, -1, c.speed));
        EXPECT_EQ(DrawAt(c.time), c.frame);
    }

    // The start time is the total time of the start, on the double clock.
    Make(4, 2400, Request(), 1e9);
    EXPECT_EQ(DrawAt(1e9 + 2.5), 2);
}

TEST_F(PAnimatedObjectTest, ALoopLimitFreezesOnTheFrameBeforeTheLastAndReportsOnce) {
    CPScriptManager scripts;
    CPRef<CPLuaScript> target = new CPLuaScript();
    target->Start();   // only running scripts receive
    SPAnimationRequest request = Request(2);
    request.reportTarget = target;
    Make(4, 2400, request);
    const std::string stopped = "animation_stopped " + ScriptAddressText(target.Get());

    const struct {
        double time;
        int frame;
        bool isStopped;
    } steps[] = {{0.0, 0, false}, {3.5, 3, false}, {4.5, 0, false}, {7.5, 3, false},
                 {8.2, 2, true},  {9.0, 2, true},  {20.0, 2, true}};
    int stopCount = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.time);
        EXPECT_EQ(DrawAt(step.time), step.frame);
        EXPECT_EQ(m_object->IsStopped(), step.isStopped);
        for (const std::string& command : Commands(target.Get())) {
            EXPECT_EQ(command, stopped);
            ++stopCount;
        }
    }
    EXPECT_EQ(stopCount, 1);
    EXPECT_EQ(m_object->GetLoops(), 2);
    EXPECT_EQ(m_object->GetAnimationName(), "");

    // A new start plays again.
    m_object->StartAnimation(Request());
    EXPECT_EQ(DrawAt(21.5), 1);
}

TEST_F(PAnimatedObjectTest, AReportFrameIsReportedOncePerLoop) {
    CPScriptManager scripts;
    CPRef<CPLuaScript> target = new CPLuaScript();
    target->Start();
    SPAnimationRequest request = Request(0, 2);
    request.reportTarget = target;
    Make(4, 2400, request);
    const std::string report = "animation_report " + ScriptAddressText(target.Get());
    const struct {
        double time;
        size_t reports;
    } steps[] = {{0.5, 0}, {2.5, 1}, {3.5, 0}, {4.5, 0}, {7.0, 1}, {100.5, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.time);
        DrawAt(step.time);
        const std::vector<std::string> commands = Commands(target.Get());
        EXPECT_EQ(commands, std::vector<std::string>(step.reports, report));
    }
    EXPECT_FALSE(m_object->IsStopped());
}

// The wrap that freezes clears the loop's report, and the frozen frame (the one before the last)
// lies past the report frame: the freezing fill reports it right after the stop.
TEST_F(PAnimatedObjectTest, TheFreezingFillReportsAfterTheStop) {
    CPScriptManager scripts;
    CPRef<CPLuaScript> target = new CPLuaScript();
    target->Start();
    SPAnimationRequest request = Request(2, 1);
    request.reportTarget = target;
    Make(4, 2400, request);
    const std::string address = ScriptAddressText(target.Get());
    const std::string report = "animation_report " + address;
    const std::string stopped = "animation_stopped " + address;
    const struct {
        double time;
        int frame;
        std::vector<std::string> commands;
    } steps[] = {
        {0.5, 0, {}},       {1.5, 1, {report}}, {3.5, 3, {}},
        {4.5, 0, {}},       {5.5, 1, {report}}, {7.5, 3, {}},
        {8.5, 2, {stopped, report}},   // the second wrap freezes on frame 2
        {9.5, 2, {}},       {30.0, 2, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.time);
        EXPECT_EQ(DrawAt(step.time), step.frame);
        EXPECT_EQ(Commands(target.Get()), step.commands);
    }
    EXPECT_TRUE(m_object->IsStopped());
}

TEST_F(PAnimatedObjectTest, TheOwnersMatrixPlacesTheFrameAndAMirrorTurnsTheTriangles) {
    Make(1);
    const struct {
        float sx, sy;
        bool isSwapped;
    } cases[] = {{1, 1, false}, {-1, 1, true}, {-1, -1, false}, {1, -2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sx);
        SCOPED_TRACE(c.sy);
        D3DXMATRIX scale;
        D3DXMATRIX move;
        D3DXMATRIX world;
        D3DXMatrixScaling(&scale, c.sx, c.sy, 1);
        D3DXMatrixTranslation(&move, 10, 20, 30);
        D3DXMatrixMultiply(&world, &scale, &move);
        m_owner->SetWorldMatrix(world);
        ASSERT_EQ(DrawAt(0.0, 65534), 0);
        EXPECT_EQ(m_vertices[0].position, D3DXVECTOR3(10, 20, 30));
        EXPECT_EQ(m_vertices[0].normal, D3DXVECTOR3(0, 0, 1)) << "normals take no translation";
        // Indices 0, 1, 2 plus 65534, wrapping at 16 bits.
        const std::vector<uint16_t> want = c.isSwapped ? std::vector<uint16_t>{65534, 0, 65535}
                                                       : std::vector<uint16_t>{65534, 65535, 0};
        EXPECT_EQ(std::vector<uint16_t>(m_indices.begin(), m_indices.begin() + 3), want);
    }

    // Enabled modifiers work on the written vertices only.
    m_object->AddModifier(new CShiftModifier());
    m_object->AddModifier(new CShiftModifier());
    DrawAt(0.0);
    EXPECT_EQ(m_vertices[0].u, 0.0f) << "not enabled";
    m_object->SetModifiersEnabled(true);
    DrawAt(0.0);
    EXPECT_EQ(m_vertices[0].u, 2.0f);
    DrawAt(0.0);
    EXPECT_EQ(m_vertices[0].u, 2.0f);
}

TEST_F(PAnimatedObjectTest, DegenerateAnimationsDrawSafely) {
    // No frames: nothing. Zero frame time: frame 0 forever. One frame with a loop limit: it
    // freezes on that frame.
    Make(0);
    EXPECT_EQ(DrawAt(3.0), -1);
    Make(3, 0);
    EXPECT_EQ(DrawAt(1e12), 0);
    EXPECT_EQ(DrawAt(1e12 + 1), 0);
    Make(1, 2400, Request(1));
    EXPECT_EQ(DrawAt(0.5), 0);
    EXPECT_EQ(DrawAt(0.7), 0);
    Make(2, 2400, Request(1));
    EXPECT_EQ(DrawAt(1.5), 1);
    EXPECT_EQ(DrawAt(2.5), 0) << "frozen on frame count - 2";
    EXPECT_TRUE(m_object->IsStopped());

    // The shared animation is reloaded in place with fewer frames: the held frame index no
    // longer exists, and the object draws nothing rather than reading past the frames.
    Make(4, 2400, Request(1));
    DrawAt(3.5);
    EXPECT_EQ(DrawAt(4.5), 2);
    ASSERT_TRUE(m_object->IsStopped());
    Load(*m_animation, 2, 2400);
    EXPECT_EQ(DrawAt(5.0), -1);
    // Not frozen: the next frame is chosen within the new frames.
    Make(4);
    EXPECT_EQ(DrawAt(3.5), 3);
    Load(*m_animation, 2, 2400);
    EXPECT_EQ(DrawAt(3.6), 1);
}

}  // namespace
