#include "Platform/System/DataFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/System/PlatformLog.h"
#include "Support/FileFaults.h"
#include "Support/TempDir.h"

namespace {

using namespace filefaults;

// What stands at the path; the fifo's other end held open by the test for some rows.
enum class Thing { FIFO, FIFO_READ_BY_ANOTHER, LINK_TO_FIFO, SOCKET, DEVICE };

// A fifo, a device and a socket are refused at once, whatever the mode, with one line under the
// caller's tag naming the path, and the caller is told what a missing file tells it (ENOENT).
// The thing itself stays as it was: nothing is written to it or put in its place.
TEST(DataFile, AFifoADeviceOrASocketIsToldAndTakenAsMissingAtOnce) {
    const struct {
        const char* name;
        Thing thing;
        const char* mode;   // nullptr: the descriptor form, read only
        const char* kind;
    } cases[] = {
        {"fifo, rb", Thing::FIFO, "rb", "a fifo"},
        {"fifo, descriptor", Thing::FIFO, nullptr, "a fifo"},
        {"fifo, r+", Thing::FIFO, "r+", "a fifo"},
        {"fifo, a", Thing::FIFO, "a", "a fifo"},
        {"fifo, w", Thing::FIFO, "w", "a fifo"},
        {"fifo with a reader, a", Thing::FIFO_READ_BY_ANOTHER, "a", "a fifo"},
        {"link to a fifo, rb", Thing::LINK_TO_FIFO, "rb", "a fifo"},
        {"socket, rb", Thing::SOCKET, "rb", "a socket"},
        {"socket, a", Thing::SOCKET, "a", "a socket"},
        {"device, rb", Thing::DEVICE, "rb", "a device"},
        {"device, w", Thing::DEVICE, "w", "a device"},
    };
    std::vector<std::string> lines;
    const PlatformLogSink previous = SetPlatformLogSink([&](const std::string& line) { lines.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CTempDir temp("qr-datafile");
        const std::string path = temp.Host("Data/thing.dat");
        std::string fifo = path;
        if (c.thing == Thing::SOCKET) {
            ASSERT_TRUE(MakeNonFile(NonFile::SOCKET, path));
        } else if (c.thing == Thing::DEVICE) {
            temp.MakeFolder("Data");
            std::filesystem::create_symlink("/dev/null", path);
        } else if (c.thing == Thing::LINK_TO_FIFO) {
            fifo = temp.Host("fifo");
            ASSERT_TRUE(MakeNonFile(NonFile::FIFO, fifo));
            temp.MakeFolder("Data");
            std::filesystem::create_symlink(fifo, path);
        } else {
            ASSERT_TRUE(MakeNonFile(NonFile::FIFO, path));
        }
        const int reader = c.thing == Thing::FIFO_READ_BY_ANOTHER ? open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        lines.clear();
        bool isOpened = true;
        int error = 0;
        EXPECT_TRUE(EndsWithin(FIFO_LIMIT, fifo, [&] {
            if (c.mode) {
                std::FILE* file = OpenDataFile("Tag", path, c.mode);
                error = errno;
                isOpened = file != nullptr;
                if (file) {
                    std::fputs("x", file);
                    std::fclose(file);
                }
            } else {
                const int fd = OpenDataFileDescriptor("Tag", path, O_RDONLY);
                error = errno;
                isOpened = fd >= 0;
                if (fd >= 0)
                    close(fd);
            }
        })) << "the opening waited on the fifo";
        EXPECT_FALSE(isOpened);
        EXPECT_EQ(error, ENOENT);
        EXPECT_EQ(lines, std::vector<std::string>{"[Tag] \"" + path + "\" is " + c.kind + ", not a file: taken as missing"});
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(read(reader, &byte, 1), 0) << "the reader got what was written";
            close(reader);
        }
        if (c.thing == Thing::FIFO || c.thing == Thing::FIFO_READ_BY_ANOTHER) {
            EXPECT_EQ(TypeAt(path), std::filesystem::file_type::fifo);
        }
    }
    SetPlatformLogSink(previous);
}

}
