#include "Platform/System/AtomicFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qr-atomic-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Contents(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int EntryCount() const { return static_cast<int>(std::distance(fs::directory_iterator(m_dir), {})); }

    std::string m_dir;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndKeepsItsMode) {
    std::string path = m_dir + "/config.cfg";
    std::ofstream(path) << "a much longer old content than the new one";
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(WriteFileAtomic(path, "new", 3));
    EXPECT_EQ(Contents(path), "new");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(EntryCount(), 1);   // no temporary file left behind

    ASSERT_TRUE(WriteFileAtomic(path, "", 0));
    EXPECT_EQ(Contents(path), "");
}

TEST_F(AtomicFileTest, FailureLeavesTheOldStateAndNoTemporaryFile) {
    // A non-empty folder in the target's place cannot be replaced by a file.
    fs::create_directory(m_dir + "/taken");
    std::ofstream(m_dir + "/taken/inner") << "keep";
    EXPECT_FALSE(WriteFileAtomic(m_dir + "/taken", "x", 1));
    EXPECT_EQ(Contents(m_dir + "/taken/inner"), "keep");

    EXPECT_FALSE(WriteFileAtomic(m_dir + "/missing/file", "x", 1));
    EXPECT_FALSE(WriteFileAtomic("", "x", 1));
    EXPECT_EQ(EntryCount(), 1);
}

}
