#include "Platform/Dialog/GtkWebBrowser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/System/PathResolver.h"
#include "Platform/System/PlatformLog.h"
#include "Support/FileFaults.h"
#include "Support/TempDir.h"

namespace {

using namespace filefaults;

// The page the view is sent to: a URI as it is, a data path as the URI of its file. A local page
// is a data file: what is not a regular file there (a fifo, a socket) is told in the data-file
// rule's line and loads nothing, at once; a page that is not there, or a folder, loads nothing.
TEST(GtkWebBrowser, ALocalPageIsARegularFile) {
    const CTempDir temp("qr-webview");
    const std::string page = temp.Write("Data/Launcher/index.html", "<html></html>");
    const std::string fifo = temp.Host("Data/Launcher/fifo.html");
    ASSERT_TRUE(MakeNonFile(NonFile::FIFO, fifo));
    ASSERT_TRUE(MakeNonFile(NonFile::SOCKET, temp.Host("Data/Launcher/socket.html")));
    temp.MakeFolder("Data/Launcher/folder.html");
    SetPathRoot(temp.Path());
    const struct {
        const char* address;
        std::string wantUri;
        std::string wantLine;
    } cases[] = {
        {"http://example.org/news", "http://example.org/news", ""},
        {"Data\\Launcher\\index.html", "file://" + page, ""},
        {"DATA\\launcher\\INDEX.HTML", "file://" + page, ""},
        {"Data\\Launcher\\fifo.html", "", "[Dialog] \"" + fifo + "\" is a fifo, not a file: taken as missing"},
        {"Data\\Launcher\\socket.html", "",
         "[Dialog] \"" + temp.Host("Data/Launcher/socket.html") + "\" is a socket, not a file: taken as missing"},
        {"Data\\Launcher\\folder.html", "", ""},
        {"Data\\Launcher\\none.html", "", ""},
        {"", "", ""},
    };
    std::vector<std::string> lines;
    const PlatformLogSink previous = SetPlatformLogSink([&](const std::string& line) { lines.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        lines.clear();
        std::string uri = "unset";
        EXPECT_TRUE(EndsWithin(FIFO_LIMIT, fifo, [&] { uri = CGtkWebBrowser::ToUri(c.address); }))
            << "the page waited on the fifo";
        EXPECT_EQ(uri, c.wantUri);
        EXPECT_EQ(lines, c.wantLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.wantLine});
    }
    SetPlatformLogSink(previous);
    SetPathRoot("");
    EXPECT_EQ(TypeAt(fifo), std::filesystem::file_type::fifo);
}

}
