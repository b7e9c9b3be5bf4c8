/*
 * Tests the save file writer and reader against byte images built by the fixture helpers.
 * HandBuilt is the shared expected image: WriteSaveFile's output from a filled CPGameData must
 * match it byte for byte, and ReadSaveFile must parse it back field by field. The reader is then
 * fed every truncated prefix of that image and hand-made headers with impossible counts, and each
 * must be refused with an error message.
 */
#include "Level/Race/PSaveFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/POutputFile.h"
#include "Level/Data/PGameData.h"
#include "Support/SaveFixtures.h"

namespace {

using namespace savefixtures;

// Each row is position x, y, z, then orientation x, y, z, w, then time, the order Sample reads
// them in; SAMPLE_A's orientation has unit length.
const std::vector<float> SAMPLE_A = {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.7071068f, 0.7071068f, 0.25f};
const std::vector<float> SAMPLE_B = {-4.5f, 5.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f};

// Indexes v with no size check, so every row must hold at least eight floats.
CPRecordSample Sample(const std::vector<float>& v) {
    CPRecordSample sample;
    sample.position = D3DXVECTOR3(v[0], v[1], v[2]);
    sample.orientation = D3DXQUATERNION(v[3], v[4], v[5], v[6]);
    sample.time = v[7];
    return sample;
}

// Level 1 with a record run of two samples, level 2 with a time but no samples.
std::string HandBuilt() {
    // The stamp must match the one passed at 355, and ReadsWhatWasWritten expects second 10 and
    // millisecond 250 from it; each Level's first argument reads back as that level's medal (0,
    // then 2).
    return Save("Ann", "uaz", At(10, 5, 10, 250), 3, 250,
                {Level(0, 61.5f, 7, "uaz", {SAMPLE_A, SAMPLE_B}), Level(2, 75.25f, 4)});
}

TEST(PSaveFile, WritesTheFieldsInFileOrder) {
    CPGameData data;
    data.SetProfileName("Ann");
    data.SetPlayerName("uaz");
    data.SetRacesPassed(3);
    data.SetPoints(250);
    data.SetLevelMedal(1, 0);
    *data.GetLevelRecord(1) = CPLevelRecord{61.5f, 7, "uaz", {Sample(SAMPLE_A), Sample(SAMPLE_B)}};
    data.SetLevelMedal(2, 2);
    data.GetLevelRecord(2)->bestTime = 75.25f;
    // A car name without samples is not stored: the block has no room for it.
    data.GetLevelRecord(2)->carName = "bmw";

    // Only the in-memory buffer is compared; the name plays no part in this test.
    CPOutputFile file("unused");
    WriteSaveFile(file, data, At(10, 5, 10, 250));
    const std::string expected = HandBuilt();
    EXPECT_EQ(std::string(file.GetBuffer().begin(), file.GetBuffer().end()), expected);
    EXPECT_EQ(Level(2, 75.25f, 4).size(), 16u) << "a level without samples is 16 bytes";
}

TEST(PSaveFile, ReadsWhatWasWritten) {
    const std::string bytes = HandBuilt();
    CPSaveFile save;
    std::string error;
    ASSERT_TRUE(ReadSaveFile(bytes.data(), bytes.size(), save, &error)) << error;
    EXPECT_EQ(save.profileName, "Ann");
    EXPECT_EQ(save.playerName, "uaz");
    EXPECT_EQ(save.stamp.wYear, 2026);
    EXPECT_EQ(save.stamp.wMonth, 12);
    EXPECT_EQ(save.stamp.wDayOfWeek, 1);
    EXPECT_EQ(save.stamp.wSecond, 10);
    EXPECT_EQ(save.stamp.wMilliseconds, 250);
    EXPECT_EQ(save.racesPassed, 3);
    EXPECT_EQ(save.points, 250);
    const CPSavedLevel& first = save.levels[0];
    EXPECT_EQ(first.medal, 0);
    EXPECT_EQ(first.bestTime, 61.5f);
    EXPECT_EQ(first.secondValue, 7);
    EXPECT_EQ(first.carName, "uaz");
    ASSERT_EQ(first.path.size(), 2u);
    EXPECT_EQ(first.path[1].position, D3DXVECTOR3(-4.5f, 5.0f, 0.5f));
    EXPECT_EQ(first.path[0].orientation, D3DXQUATERNION(0.0f, 0.0f, 0.7071068f, 0.7071068f));
    EXPECT_EQ(first.path[1].time, 0.5f);
    EXPECT_EQ(save.levels[1].medal, 2);
    EXPECT_TRUE(save.levels[1].carName.empty());
    EXPECT_TRUE(save.levels[1].path.empty());
    // Level 18 is not in the file, yet it reads back with medal 4, not 0.
    EXPECT_EQ(save.levels[17].medal, 4);
}

// Cut anywhere, the file is refused: every field has its bounds checked.
TEST(PSaveFile, RefusesAFileCutAtAnyByte) {
    const std::string bytes = HandBuilt();
    // Every prefix, from zero bytes up to one byte short of the full image, must fail and leave a
    // message, so no field may be read past the given size.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        CPSaveFile save;
        std::string error;
        EXPECT_FALSE(ReadSaveFile(bytes.data(), size, save, &error)) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
    CPSaveFile save;
    const std::string longer = bytes + "trailing";
    // A null error pointer is accepted here, and bytes after the last level block are ignored.
    EXPECT_TRUE(ReadSaveFile(longer.data(), longer.size(), save, nullptr)) << "bytes after the last block";
}

TEST(PSaveFile, RefusesCountsThatCannotBeTrue) {
    // The header after the profile length: profile text, stamp and two zero integers; the first
    // two cases put a bad length in front of it.
    const std::string tail = Text("p") + Stamp(At(1, 2, 3)) + I32(0) + I32(0);
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"negative profile length", I32(-1) + tail, "profile name has a negative length"},
        {"profile longer than the file", I32(1000) + tail, "profile name is longer than the bytes left"},
        {"negative sample count",
         Save("a", "b", At(1, 2, 3), 0, 0, {I32(4) + F32(0.0f) + I32(4) + I32(-1)}), "negative sample count"},
        {"samples beyond the file",
         Save("a", "b", At(1, 2, 3), 0, 0, {I32(4) + F32(0.0f) + I32(4) + I32(0x7FFFFFFF) + Text("car")}),
         "need more bytes than are left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPSaveFile save;
        std::string error;
        EXPECT_FALSE(ReadSaveFile(c.bytes.data(), c.bytes.size(), save, &error));
        // Only part of the message is matched, so the words around it may change.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}
