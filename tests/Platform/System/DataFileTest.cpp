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

// What stands at a path is named from a look at the path alone, links followed, in the words of
// the refusal lines; a fifo is not opened for it (a hang would end the row). A regular file,
// nothing there and a path that cannot be looked at are no non-file.
TEST(DataFile, WhatStandsAtAPathIsNamedWithoutOpeningIt) {
    enum class Make { FILE, NOTHING, FOLDER, LINK_TO_FOLDER, FIFO, SOCKET, DEVICE, LINK_LOOP };
    const struct {
        const char* name;
        Make make;
        NonFileKind kind;
        const char* words;
    } cases[] = {
        {"a file", Make::FILE, NonFileKind::NONE, "a file"},
        {"nothing", Make::NOTHING, NonFileKind::NONE, "a file"},
        {"a folder", Make::FOLDER, NonFileKind::FOLDER, "a folder"},
        {"a link to a folder", Make::LINK_TO_FOLDER, NonFileKind::FOLDER, "a folder"},
        {"a fifo", Make::FIFO, NonFileKind::FIFO, "a fifo"},
        {"a socket", Make::SOCKET, NonFileKind::SOCKET, "a socket"},
        {"a device", Make::DEVICE, NonFileKind::DEVICE, "a device"},
        {"a loop of links", Make::LINK_LOOP, NonFileKind::NONE, "a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CTempDir temp("qr-datafile");
        const std::string path = temp.Host("Data/thing.dat");
        temp.MakeFolder("Data");
        switch (c.make) {
        case Make::FILE: temp.Write("Data/thing.dat", "x"); break;
        case Make::NOTHING: break;
        case Make::FOLDER: ASSERT_TRUE(MakeNonFile(NonFile::FOLDER, path)); break;
        case Make::LINK_TO_FOLDER: ASSERT_TRUE(MakeNonFile(NonFile::LINK_TO_FOLDER, path)); break;
        case Make::FIFO: ASSERT_TRUE(MakeNonFile(NonFile::FIFO, path)); break;
        case Make::SOCKET: ASSERT_TRUE(MakeNonFile(NonFile::SOCKET, path)); break;
        case Make::DEVICE: std::filesystem::create_symlink("/dev/null", path); break;
        case Make::LINK_LOOP:
            std::filesystem::create_symlink(temp.Host("Data/other.dat"), path);
            std::filesystem::create_symlink(path, temp.Host("Data/other.dat"));
            break;
        }
        NonFileKind kind = NonFileKind::NONE;
        EXPECT_TRUE(EndsWithin(FIFO_LIMIT, path, [&] { kind = NonFileKindAt(path); })) << "the look waited on the fifo";
        EXPECT_EQ(kind, c.kind);
        EXPECT_STREQ(NonFileKindWords(kind), c.words);
    }
}

}
