/*
 * Tests CPWaveFile, which opens and reads wave files. The tests cover which RIFF layouts it
 * accepts, the format and data it reports, reading in pieces and resetting, a data chunk that
 * claims more bytes than the file holds, refusing malformed files with exactly one log line, and
 * finding files on disk whatever their letter case. The fixture roots paths in a temporary folder
 * and captures the log. OpenBytes writes the bytes to a fixed file name and opens it for reading;
 * ReadAll asks for a number of bytes and trims the result to the count read.
 */
#include "Sound/PWaveFile.h"

#include <gtest/gtest.h>

#include "../Platform/Audio/AudioTestSupport.h"
#include "Core/Base/PLog.h"
#include "Platform/System/PathResolver.h"
#include "Support/FileFaults.h"

using namespace audiotest;

namespace {
class PWaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_dir.Path());
        m_previousSink = GetLog()->SetSink([this](int, const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        GetLog()->SetSink(m_previousSink);
        SetPathRoot("");
    }

    // Opens the bytes as Data\Sounds\t.wav; the data read in one go, or the failure.
    HRESULT OpenBytes(const std::string& bytes, CPWaveFile& wave) {
        m_dir.Write("Data/Sounds/t.wav", bytes);
        return wave.Open("Data\\Sounds\\t.wav", nullptr, WAVEFILE_READ);
    }

    static std::string ReadAll(CPWaveFile& wave, DWORD request) {
        // Filled with 0xEE so that bytes inside the count that Read never wrote would show in the
        // comparison.
        std::string out(request, '\xEE');
        DWORD count = 0;
        EXPECT_EQ(wave.Read(reinterpret_cast<BYTE*>(out.data()), request, &count), S_OK);
        out.resize(count);
        return out;
    }

    CTempDir m_dir;
    CPLog::Sink m_previousSink;
    std::vector<std::string> m_log;
};
}

TEST_F(PWaveFileTest, ReadsFormatAndDataOfWellFormedFiles) {
    const std::string pcm8(101, '\x40');   // odd size: the chunk gets a pad byte
    const std::string pcm16 = Sine16(50, 2, 44100);
    // Format tag 2 with cbSize 4, followed by the four extra bytes "abcd".
    const std::string extra = FormatBody(2, 1, 22050, 4) + U16(4) + "abcd";
    // WAVE_FORMAT_EXTENSIBLE: valid bits, channel mask, then the sub-format GUID.
    auto extensible = [&](const std::string& subFormat) {
        // Tag 0xFFFE with 22 extra bytes: 2 for valid bits, 4 for the channel mask, and a 16-byte
        // sub-format, whose first four bytes each case passes in.
        return Riff(Chunk("fmt ", FormatBody(0xFFFE, 2, 44100, 16) + U16(22) + U16(16) + U32(3) + subFormat) +
                    Chunk("data", pcm16));
    };
    const std::string guidTail = std::string("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
    // An extensible format whose sub-format starts with 1 comes back as plain tag 1 with no extra
    // bytes. One starting with 3 keeps tag 0xFFFE and all 22 bytes. A RIFF size larger than the
    // file is accepted.
    const struct {
        const char* what;
        std::string bytes;
        WORD tag, channels, bits;
        DWORD rate;
        std::string data;
        std::string formatExtra;
    } cases[] = {
        {"8-bit mono", Wav(1, 11025, 8, pcm8), 1, 1, 8, 11025, pcm8, ""},
        {"16-bit stereo", Wav(2, 44100, 16, pcm16), 1, 2, 16, 44100, pcm16, ""},
        {"LIST before fmt, fact before data",
         Riff(Chunk("LIST", "INFOsome text") + Chunk("fmt ", FormatBody(1, 1, 22050, 16)) + Chunk("fact", U32(50)) +
              Chunk("data", pcm16)),
         1, 1, 16, 22050, pcm16, ""},
        {"odd chunk padded before fmt",
         Riff(Chunk("junk", "abc") + Chunk("fmt ", FormatBody(1, 1, 22050, 8)) + Chunk("data", pcm8)), 1, 1, 8, 22050,
         pcm8, ""},
        {"data before fmt", Riff(Chunk("data", pcm8) + Chunk("fmt ", FormatBody(1, 1, 8000, 8))), 1, 1, 8, 8000, pcm8,
         ""},
        {"PCM fmt of 18 bytes", Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 8) + U16(0)) + Chunk("data", pcm8)), 1, 1, 8,
         8000, pcm8, ""},
        {"compressed keeps its extra bytes", Riff(Chunk("fmt ", extra) + Chunk("data", pcm8)), 2, 1, 4, 22050, pcm8,
         "abcd"},
        {"extensible holding PCM is plain PCM", extensible(U32(1) + guidTail), 1, 2, 16, 44100, pcm16, ""},
        {"extensible holding floats keeps its format", extensible(U32(3) + guidTail), 0xFFFE, 2, 16, 44100, pcm16,
         U16(16) + U32(3) + U32(3) + guidTail},
        {"RIFF size larger than the file", Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 8)) + Chunk("data", pcm8), 100000),
         1, 1, 8, 8000, pcm8, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPWaveFile wave;
        ASSERT_EQ(OpenBytes(c.bytes, wave), S_OK);
        ASSERT_NE(wave.GetFormat(), nullptr);
        EXPECT_EQ(wave.GetFormat()->wFormatTag, c.tag);
        EXPECT_EQ(wave.GetFormat()->nChannels, c.channels);
        EXPECT_EQ(wave.GetFormat()->wBitsPerSample, c.bits);
        EXPECT_EQ(wave.GetFormat()->nSamplesPerSec, c.rate);
        // cbSize must equal the number of extra bytes returned.
        EXPECT_EQ(wave.GetFormat()->cbSize, c.formatExtra.size());
        EXPECT_EQ(std::string(wave.GetFormatExtra().begin(), wave.GetFormatExtra().end()), c.formatExtra);
        EXPECT_EQ(wave.GetSize(), c.data.size());
        // A request well past the data returns exactly the data, and the next read returns
        // nothing.
        EXPECT_EQ(ReadAll(wave, 100000), c.data);
        EXPECT_EQ(ReadAll(wave, 10), "");
    }
}

TEST_F(PWaveFileTest, ReadsInPiecesAndResetsToTheStart) {
    const std::string pcm = Sine16(30, 1, 22050);
    CPWaveFile wave;
    ASSERT_EQ(OpenBytes(Wav(1, 22050, 16, pcm), wave), S_OK);
    std::string first = ReadAll(wave, 10);
    // The pieces join up to the whole data.
    EXPECT_EQ(first + ReadAll(wave, 100), pcm);
    ASSERT_EQ(wave.ResetFile(), S_OK);
    EXPECT_EQ(ReadAll(wave, 100), pcm);
    DWORD count = 0;
    // A null buffer is refused with E_INVALIDARG.
    EXPECT_EQ(wave.Read(nullptr, 4, &count), E_INVALIDARG);
    // A reader that was never opened cannot be reset.
    EXPECT_EQ(CPWaveFile().ResetFile(), CO_E_NOTINITIALIZED);
}

TEST_F(PWaveFileTest, DataShorterThanItsSizeKeepsTheSizeAndReadsWhatIsThere) {
    const std::string pcm(40, '\x11');
    CPWaveFile wave;
    // The data chunk claims 1000 bytes, the file ends after 40.
    ASSERT_EQ(OpenBytes(Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 8)) + Chunk("data", pcm, 1000)), wave), S_OK);
    // GetSize reports the claimed 1000 bytes, while reading returns only the 40 bytes that exist.
    EXPECT_EQ(wave.GetSize(), 1000u);
    EXPECT_EQ(ReadAll(wave, 1000), pcm);
}

TEST_F(PWaveFileTest, RejectsMalformedFilesWithALogLine) {
    const std::string fmt = Chunk("fmt ", FormatBody(1, 1, 8000, 8));
    const std::string data = Chunk("data", std::string(16, '\x80'));
    const std::string good = Riff(fmt + data);
    // The 14-byte fmt falls short of the 16-byte PCM format accepted above. The last cases give
    // sizes that point past the file, and 0xFFFFFFFF plus any offset does not fit in 32 bits, so
    // each must be refused rather than followed.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"header cut short", good.substr(0, 10)},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"no fmt", Riff(data)},
        {"no data", Riff(fmt)},
        {"fmt of 14 bytes", Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 8).substr(0, 14)) + data)},
        {"fmt body cut by the end of the file", Riff(Chunk("fmt ", "", 16))},
        {"extra format bytes past the chunk", Riff(Chunk("fmt ", FormatBody(2, 1, 8000, 4) + U16(50) + "ab") + data)},
        {"chunk size past the end hides the data", Riff(Chunk("LIST", "x", 0x7FFFFFF0) + fmt + data)},
        {"RIFF size too small to reach the data", Riff(fmt + data, 4 + static_cast<long long>(fmt.size()))},
        {"chunk sizes near 2^32", Riff(Chunk("LIST", "", 0xFFFFFFFF) + fmt + data)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        CPWaveFile wave;
        // Every case fails alike: E_FAIL, no format, size 0, and exactly one log line.
        EXPECT_EQ(OpenBytes(c.bytes, wave), E_FAIL);
        EXPECT_EQ(wave.GetFormat(), nullptr);
        EXPECT_EQ(wave.GetSize(), 0u);
        EXPECT_EQ(m_log.size(), 1u);
    }
}

TEST_F(PWaveFileTest, FindsFilesOnDiskWithoutRegardToCase) {
    const std::string pcm(8, '\x80');
    // Written with different letter case from the path opened below.
    m_dir.Write("data/SOUNDS/Shot.WAV", Wav(1, 8000, 8, pcm));
    CPWaveFile wave;
    ASSERT_EQ(wave.Open("Data\\Sounds\\shot.wav", nullptr, WAVEFILE_READ), S_OK);
    EXPECT_EQ(ReadAll(wave, 100), pcm);
    EXPECT_EQ(wave.Open("Data\\Sounds\\missing.wav", nullptr, WAVEFILE_READ), E_FAIL);
    // A path ending in a separator names a folder, not a file.
    EXPECT_EQ(wave.Open("Data\\Sounds\\", nullptr, WAVEFILE_READ), E_FAIL);   // a folder
    EXPECT_EQ(wave.Open(nullptr, nullptr, WAVEFILE_READ), E_INVALIDARG);

    // A fifo is no file: taken as missing at once, and told as what it is.
    const std::string fifo = m_dir.Path() + "/data/SOUNDS/fifo.wav";
    ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::FIFO, fifo));
    m_log.clear();
    HRESULT result = S_OK;
    // The open must finish within FIFO_LIMIT, since opening a fifo for reading can block until a
    // writer appears.
    EXPECT_TRUE(filefaults::EndsWithin(filefaults::FIFO_LIMIT, fifo,
                                       [&] { result = wave.Open("Data\\Sounds\\fifo.wav", nullptr, WAVEFILE_READ); }))
        << "the opening waited on the fifo";
    EXPECT_EQ(result, E_FAIL);
    // Two lines: the first names the fifo by its full disk path, the second the game path that
    // could not be read.
    EXPECT_EQ(m_log, (std::vector<std::string>{"[Sound] \"" + fifo + "\" is a fifo, not a file: taken as missing",
                                               "[Sound] \"Data\\Sounds\\fifo.wav\": cannot be read"}));
}
