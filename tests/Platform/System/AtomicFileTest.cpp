/*
 * Checks WriteFileAtomic in a fresh CTempDir folder per test. A write replaces the whole content
 * and keeps the file's permission bits. A failed write reports which stage broke through the
 * optional AtomicWriteFailure and leaves existing files as they were. Both tests list the folder's
 * names to show that no temporary file remains.
 */
#include "Platform/System/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    CTempDir m_temp{"qr-atomic"};
    const std::string m_dir = m_temp.Path();
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndKeepsItsMode) {
    std::string path = m_dir + "/config.cfg";
    // This is longer than the new content, so any tail left after "new" would show the file was
    // not fully replaced.
    std::ofstream(path) << "a much longer old content than the new one";
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(WriteFileAtomic(path, "new", 3));
    EXPECT_EQ(m_temp.Read("config.cfg"), "new");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(m_temp.Names(), std::vector<std::string>{"config.cfg"});   // no temporary file left behind

    // A zero-length write still replaces the file, emptying it.
    ASSERT_TRUE(WriteFileAtomic(path, "", 0));
    EXPECT_EQ(m_temp.Read("config.cfg"), "");
}

TEST_F(AtomicFileTest, FailureLeavesTheOldStateAndNoTemporaryFile) {
    // A non-empty folder in the target's place cannot be replaced by a file.
    fs::create_directory(m_dir + "/taken");
    std::ofstream(m_dir + "/taken/inner") << "keep";
    AtomicWriteFailure failure = AtomicWriteFailure::NONE;
    EXPECT_FALSE(WriteFileAtomic(m_dir + "/taken", "x", 1, &failure));
    EXPECT_EQ(failure, AtomicWriteFailure::CONTENT) << "the folder took the new file; the rename failed";
    EXPECT_EQ(m_temp.Read("taken/inner"), "keep");

    // Each of these fails before any content is written: a missing parent folder, a parent that is
    // a regular file, and the empty path.
    for (const std::string& path : {m_dir + "/missing/file", m_dir + "/taken/inner/file", std::string()}) {
        SCOPED_TRACE(path);
        failure = AtomicWriteFailure::NONE;
        EXPECT_FALSE(WriteFileAtomic(path, "x", 1, &failure));
        EXPECT_EQ(failure, AtomicWriteFailure::FOLDER);
    }
    EXPECT_EQ(m_temp.Names(), std::vector<std::string>{"taken"});
    // A later success sets the out value back to NONE.
    EXPECT_TRUE(WriteFileAtomic(m_dir + "/written", "x", 1, &failure));
    EXPECT_EQ(failure, AtomicWriteFailure::NONE);
}

}
