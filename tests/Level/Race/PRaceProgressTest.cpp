// Race progress: nearest points and steps, laps of the followed car and of computer cars,
// finisher slots and checkpoints, on a tool-made ring of 30 nodes.
#include "Level/Race/PRaceProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Level/Data/PSpline.h"
#include "Level/LevelTestSupport.h"
#include "Support/LevelFixtures.h"

namespace {

// A rectangle 105 x 52.5, 315 round: 30 nodes of 10.5, nodes 0 to 9 along the bottom edge
// (centres (5.25 + 10.5 k, 0)), 10 to 14 up the right edge, 15 to 24 back along the top, 25 to
// 29 down the left edge.
const char* const RING = "spline path 0\npoint 0 0 0\npoint 105 0 0\npoint 105 52.5 0\npoint 0 52.5 0\n";

// The start posts stand across the bottom edge at x = 52.5, where nodes 4 and 5 meet: the finish
// point is node 5 (the later of the two equally near), the first past the line in the race
// direction, which is the nodes' order.
const D3DXVECTOR3 START_CENTRE(52.5f, 0.0f, 0.0f);
const D3DXVECTOR3 START_LINE(0.0f, 12.0f, 0.0f);

class PRaceProgressTest : public leveltest::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        m_spline = new CPSpline();
        m_spline->Build(levelfixtures::Records(RING).splines.at(0));
        m_player = new CPPlayerCar();
        m_gameData->SetRoundCount(3);
    }
    void TearDown() override {
        m_spline = nullptr;
        m_player = nullptr;
        m_computers.clear();
        LevelFixture::TearDown();
    }

    void Build(bool isReversed = false) {
        m_progress.BuildLineList(m_spline->GetFirstNode(), isReversed, m_player.Get(), START_CENTRE, m_computers);
    }
    // The centre of the ring's node of that index (in link order from the first).
    D3DXVECTOR3 Centre(int node) const {
        const CPLine* line = m_spline->GetFirstNode();
        for (int i = 0; i < node; ++i)
            line = line->next;
        return line->centre;
    }
    // The followed car at the node's centre, and one frame of laps.
    void PlayerAt(const D3DXVECTOR3& position) {
        m_player->SetPosition(position);
        m_progress.UpdateLaps(m_player.Get(), m_computers, START_CENTRE, START_LINE);
    }
    // Round the ring once in the race direction from the finish point, ending back on it at the
    // given point.
    void DriveLap(const D3DXVECTOR3& end) {
        for (int node = 6; node != 5; node = (node + 1) % 30)
            PlayerAt(Centre(node));
        PlayerAt(end);
    }

    CPRef<CPSpline> m_spline;
    CPRef<CPPlayerCar> m_player;
    std::vector<CPRef<CPPlayerCar>> m_computers;
    CPRaceProgress m_progress;
};

TEST_F(PRaceProgressTest, TrackPointsStepsAndNearest) {
    m_player->SetPosition(D3DXVECTOR3(60.0f, 0.0f, 0.0f));
    Build();
    ASSERT_EQ(m_progress.GetPointCount(), 30);
    EXPECT_EQ(m_progress.GetFinishPoint(), 5);
    EXPECT_EQ(m_progress.GetPlayerPreviousPoint(), 5);
    EXPECT_EQ(m_progress.GetPlayerLapProgress(), 0);

    const struct { int previous, next, step; } steps[] = {{9, 10, 1}, {10, 9, -1}, {0, 29, 0}, {29, 0, 0}, {0, 3, 3}, {28, 1, 2}};
    for (const auto& c : steps) {
        SCOPED_TRACE(std::to_string(c.previous) + " to " + std::to_string(c.next));
        EXPECT_EQ(m_progress.GetStep(c.previous, c.next), c.step);
    }

    // Height does not count; beyond about 316 units no point is near.
    EXPECT_EQ(m_progress.FindNearestPoint(Centre(12) + D3DXVECTOR3(0.5f, 0.0f, 50.0f)), 12);
    EXPECT_EQ(m_progress.FindNearestPoint(D3DXVECTOR3(Centre(20).x, 300.0f, 0.0f)), 20);
    EXPECT_EQ(m_progress.FindNearestPoint(D3DXVECTOR3(Centre(20).x, 400.0f, 0.0f)), -1);

    // Reversed, the list runs the other way round from the same first node.
    CPRaceProgress reversed;
    reversed.BuildLineList(m_spline->GetFirstNode(), true, m_player.Get(), START_CENTRE, m_computers);
    ASSERT_EQ(reversed.GetPointCount(), 30);
    EXPECT_EQ(reversed.GetTrackPoints()[1], m_progress.GetTrackPoints()[29]);
}

TEST(PRaceProgress, EquallyNearPointsGoToTheLaterIndex) {
    // Four nodes round a square with exact centres.
    CPLine nodes[4];
    const D3DXVECTOR3 centres[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    for (int i = 0; i < 4; ++i) {
        nodes[i].centre = centres[i];
        nodes[i].next = &nodes[(i + 1) % 4];
        nodes[i].previous = &nodes[(i + 3) % 4];
    }
    CPRaceProgress progress;
    progress.BuildLineList(&nodes[0], false, nullptr, D3DXVECTOR3(5, 5, 0), {});
    ASSERT_EQ(progress.GetPointCount(), 4);
    EXPECT_EQ(progress.FindNearestPoint(D3DXVECTOR3(5, 0, 0)), 1);
    EXPECT_EQ(progress.FindNearestPoint(D3DXVECTOR3(0, 5, 0)), 3);
    EXPECT_EQ(progress.GetFinishPoint(), 3) << "all four equally near";
    EXPECT_EQ(progress.GetPlayerPreviousPoint(), -1) << "no followed car";
}

TEST_F(PRaceProgressTest, ALapEndsAtTheFinishWithinTwoUnitsOfTheLine) {
    const struct { const char* name; D3DXVECTOR3 end; int round; } cases[] = {
        {"on the line", D3DXVECTOR3(52.5f, 0.0f, 0.0f), 2},
        {"3 units to the side, along the line", D3DXVECTOR3(52.5f, 3.0f, 0.0f), 2},
        {"2 units past the line", D3DXVECTOR3(54.5f, 0.0f, 0.0f), 2},
        {"2.5 units past the line", D3DXVECTOR3(55.0f, 0.0f, 0.0f), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_gameData->GetRoundTimes() = CPRoundTimes();
        m_progress = CPRaceProgress();
        m_player->SetPosition(Centre(5) + D3DXVECTOR3(3.0f, 0.0f, 0.0f));
        m_progress.BuildLineList(m_spline->GetFirstNode(), false, m_player.Get(), START_CENTRE, m_computers);
        DriveLap(c.end);
        const CPRoundTimes& rounds = m_gameData->GetRoundTimes();
        EXPECT_EQ(rounds.roundCounter, c.round);
        // 30 steps round, the one across the list's end counting 0.
        if (c.round == 2) {
            EXPECT_EQ(m_progress.GetPlayerLapProgress(), 0);
            EXPECT_EQ(rounds.progressTotal, 29);
            EXPECT_EQ(rounds.roundTimes.at(1), 0.0f);
        } else {
            EXPECT_EQ(m_progress.GetPlayerLapProgress(), 29);
        }
    }
}

TEST_F(PRaceProgressTest, FourRoundsAnnounceTheLastAndFillASlot) {
    m_gameData->SetRoundCount(4);
    m_player->SetPosition(Centre(5));
    Build();
    Sent("game_interface");
    std::vector<std::string> messages;
    for (int lap = 1; lap <= 4; ++lap) {
        DriveLap(START_CENTRE);
        for (const std::string& message : Sent("game_interface"))
            messages.push_back(message);
        EXPECT_EQ(m_gameData->GetRoundTimes().progressTotal, 29 * lap);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"show_message krug_proiden!", "show_message krug_proiden!",
                                                  "show_message posledniy_krug!"}));
    EXPECT_EQ(m_progress.GetFinisherSlots(), (std::array<int, 3>{CPRaceProgress::PLAYER, -1, -1}));
    // Another lap past the last round takes no second slot.
    DriveLap(START_CENTRE);
    EXPECT_EQ(m_progress.GetFinisherSlots(), (std::array<int, 3>{CPRaceProgress::PLAYER, -1, -1}));
}

TEST_F(PRaceProgressTest, TheFollowedCarFinishesBeforeTheComputerCarsOfItsFrame) {
    m_gameData->SetRoundCount(1);
    // Cars 0 and 1 wait away from the line; car 2 sits on the finish point from the start, so it
    // never steps and never gets a record: it completes no round.
    m_computers = {new CPPlayerCar(), new CPPlayerCar(), new CPPlayerCar()};
    m_computers[0]->SetPosition(Centre(20));
    m_computers[1]->SetPosition(Centre(20));
    m_computers[2]->SetPosition(Centre(5));
    m_player->SetPosition(Centre(5));
    Build();
    m_gameData->GetCarRoundTimes("0");
    for (int node = 6; node != 5; node = (node + 1) % 30)
        PlayerAt(Centre(node));
    // All reach the finish point in this frame.
    m_player->SetPosition(START_CENTRE);
    m_computers[0]->SetPosition(Centre(5));
    m_computers[1]->SetPosition(Centre(5));
    m_progress.UpdateLaps(m_player.Get(), m_computers, START_CENTRE, START_LINE);
    EXPECT_EQ(m_progress.GetFinisherSlots(), (std::array<int, 3>{CPRaceProgress::PLAYER, 0, 1}));
    EXPECT_EQ(m_gameData->GetCarRoundTimes("0").roundCounter, 2);
    EXPECT_EQ(m_gameData->GetCarRoundTimes("0").progressTotal, 29);
    EXPECT_EQ(m_gameData->GetAllCarRoundTimes().count("2"), 0u);
    EXPECT_EQ(m_progress.GetComputerLapProgress(2), 0);
}

TEST_F(PRaceProgressTest, ComputerSlotsFollowTheVectorAndSkipTheirMarkedCars) {
    // Car 0 is traffic: it keeps its slot empty at the build, and car 1 takes slot 1. Car 2 is
    // the player's own car (demo mode): its laps are not counted.
    m_computers = {new CPPlayerCar(), new CPPlayerCar(), new CPPlayerCar()};
    m_computers[0]->SetCarKind(CPPlayerCar::KIND_TRAFFIC);
    m_computers[2]->SetCarKind(CPPlayerCar::KIND_PLAYER);
    for (const CPRef<CPPlayerCar>& car : m_computers)
        car->SetPosition(Centre(12));
    m_player->SetPosition(Centre(5));
    Build();
    EXPECT_EQ(m_progress.GetComputerPreviousPoint(0), -1);
    EXPECT_EQ(m_progress.GetComputerPreviousPoint(1), 12);
    EXPECT_EQ(m_progress.GetComputerPreviousPoint(2), 12);
    EXPECT_EQ(m_progress.GetComputerPreviousPoint(4), -1);

    for (const CPRef<CPPlayerCar>& car : m_computers)
        car->SetPosition(Centre(14));
    PlayerAt(Centre(5));
    EXPECT_EQ(m_progress.GetComputerLapProgress(1), 2);
    EXPECT_EQ(m_gameData->GetCarRoundTimes("1").progressTotal, -1 + 2);
    EXPECT_EQ(m_progress.GetComputerLapProgress(2), 0);
    EXPECT_EQ(m_gameData->GetAllCarRoundTimes().count("2"), 0u);
}

TEST_F(PRaceProgressTest, BackingOverTheLineAtTheStartCountsFromZero) {
    m_player->SetPosition(Centre(6));
    Build();
    PlayerAt(Centre(5));
    EXPECT_EQ(m_progress.GetPlayerLapProgress(), -1);
    EXPECT_EQ(m_gameData->GetRoundTimes().progressTotal, 0) << "-2, reset at the finish point";
    PlayerAt(Centre(4));
    EXPECT_EQ(m_progress.GetPlayerLapProgress(), -2);
    EXPECT_EQ(m_gameData->GetRoundTimes().progressTotal, -1);
    PlayerAt(Centre(5));
    EXPECT_EQ(m_gameData->GetRoundTimes().progressTotal, 0);
    // In the second round the finish point no longer resets it.
    m_gameData->GetRoundTimes().roundCounter = 2;
    PlayerAt(Centre(4));
    PlayerAt(Centre(5));
    EXPECT_EQ(m_gameData->GetRoundTimes().progressTotal, 0 - 1 + 1);
    PlayerAt(Centre(4));
    EXPECT_EQ(m_gameData->GetRoundTimes().progressTotal, -1);
}

TEST_F(PRaceProgressTest, WithoutTrackPointsNoLapEnds) {
    // No point is near anything, so no car is ever at "the finish point".
    m_computers = {new CPPlayerCar()};
    m_gameData->GetCarRoundTimes("0");
    m_progress.BuildLineList(nullptr, false, m_player.Get(), START_CENTRE, m_computers);
    EXPECT_EQ(m_progress.GetFinishPoint(), -1);
    for (int frame = 0; frame < 3; ++frame)
        PlayerAt(START_CENTRE);
    EXPECT_EQ(m_gameData->GetRoundTimes().roundCounter, 1);
    EXPECT_EQ(m_gameData->GetCarRoundTimes("0").roundCounter, 1);
    EXPECT_EQ(m_progress.GetFinisherSlots(), (std::array<int, 3>{-1, -1, -1}));
}

// A hidden checkpoint: a 4-unit cube at the position.
CPRef<CPGameObject> CheckpointAt(const D3DXVECTOR3& position) {
    CPRef<CPGameObject> object = new CPGameObject("checkpoint");
    object->GetOwnBox().SetHalfSize(D3DXVECTOR3(2.0f, 2.0f, 2.0f));
    object->SetPosition(position);
    object->UpdateTransforms();
    object->SetVisible(false);
    return object;
}

TEST_F(PRaceProgressTest, CheckpointsPassOnceAndAddTime) {
    const std::vector<CPCheckpoint> checkpoints = {{CheckpointAt(D3DXVECTOR3(0, 0, 0)), 5.5f},
                                                   {CheckpointAt(D3DXVECTOR3(20, 0, 0)), 3.0f}};
    const D3DXVECTOR3 a(0, 0, 0), b(20, 0, 0), away(10, 0, 0);
    Sent("game_interface");
    for (bool isTimeMode : {false, true}) {
        SCOPED_TRACE(isTimeMode ? "time mode" : "checkpoint mode");
        m_progress = CPRaceProgress();
        m_progress.SetCheckpointTimeLeft(isTimeMode ? 20.0f : 0.0f);
        m_gameData->GetRoundTimes() = CPRoundTimes();
        EXPECT_TRUE(m_progress.TestCheckpoints(a, checkpoints, isTimeMode, false));
        EXPECT_FALSE(m_progress.TestCheckpoints(a, checkpoints, isTimeMode, false)) << "still the current one";
        EXPECT_FALSE(m_progress.TestCheckpoints(away, checkpoints, isTimeMode, false));
        EXPECT_FALSE(m_progress.TestCheckpoints(a, checkpoints, isTimeMode, false)) << "re-entered, still current";
        EXPECT_TRUE(m_progress.TestCheckpoints(b, checkpoints, isTimeMode, false));
        EXPECT_EQ(m_progress.GetCurrentCheckpoint(), 1);
        if (isTimeMode) {
            EXPECT_EQ(Sent("game_interface"), (std::vector<std::string>{"checkpoint checkpoint! 0 20.000000",
                                                                        "checkpoint checkpoint! 1 25.500000"}));
            EXPECT_EQ(m_progress.GetCheckpointTimeLeft(), 28.5f);
        } else {
            EXPECT_EQ(Sent("game_interface"), (std::vector<std::string>{"checkpoint checkpoint! 0 0.000000",
                                                                        "checkpoint checkpoint! 1 0.000000"}));
            EXPECT_EQ(m_progress.GetCheckpointTimeLeft(), 2 * 2.0f + 3.0f + 10.0f);
        }
        // Back to the first: a third pass wraps the count to 1.
        EXPECT_TRUE(m_progress.TestCheckpoints(a, checkpoints, isTimeMode, false));
        EXPECT_EQ(m_progress.GetCheckpointsPassed(), 1);
        Sent("game_interface");
        // After the game is over nothing passes.
        EXPECT_FALSE(m_progress.TestCheckpoints(b, checkpoints, isTimeMode, true));
    }
}

TEST_F(PRaceProgressTest, TheLastRoundsFinalCheckpointSendsAndAddsNothing) {
    const std::vector<CPCheckpoint> checkpoints = {{CheckpointAt(D3DXVECTOR3(0, 0, 0)), 5.0f},
                                                   {CheckpointAt(D3DXVECTOR3(20, 0, 0)), 5.0f}};
    m_gameData->SetRoundCount(1);
    m_progress.SetCheckpointTimeLeft(10.0f);
    Sent("game_interface");
    m_progress.TestCheckpoints(D3DXVECTOR3(0, 0, 0), checkpoints, true, false);
    m_progress.TestCheckpoints(D3DXVECTOR3(20, 0, 0), checkpoints, true, false);
    EXPECT_EQ(Sent("game_interface").size(), 2u);
    EXPECT_EQ(m_progress.GetCheckpointTimeLeft(), 20.0f);
    // The third pass in the last round is the finish's.
    EXPECT_TRUE(m_progress.TestCheckpoints(D3DXVECTOR3(0, 0, 0), checkpoints, true, false));
    EXPECT_TRUE(Sent("game_interface").empty());
    EXPECT_EQ(m_progress.GetCheckpointTimeLeft(), 20.0f);
    EXPECT_EQ(m_progress.GetCheckpointsPassed(), 1);
}

}  // namespace
