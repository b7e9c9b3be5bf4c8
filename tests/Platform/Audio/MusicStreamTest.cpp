#include "Platform/Audio/MusicStream.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "Platform/Audio/SoundDevice.h"
#include "Platform/System/PlatformLog.h"
#include "Support/FileFaults.h"

namespace {
audiotest::OpenAlConfig g_config;

// Writes a mono sine in a container and codec that libsndfile writes; false when this build of
// libsndfile cannot write it.
bool WriteEncoded(const std::string& path, int format, int rate, int frames) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<short>(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate));
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return true;
}

class MusicStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CSoundDevice::Create(m_device), S_OK);
        ASSERT_EQ(m_device->CreateMusicStream(m_stream), S_OK);
    }

    // Updates every 10 ms until an event comes or the time runs out; the event count.
    int PumpUntilComplete(int timeoutMs) {
        int events = 0;
        audiotest::WaitFor([&] {
            m_stream->Update();
            long code = 0;
            while (m_stream->GetEvent(&code) == S_OK) {
                EXPECT_EQ(code, EC_COMPLETE);
                ++events;
            }
            return events > 0;
        }, timeoutMs);
        return events;
    }

    CTempDir m_dir{"quellrun-audio"};
    std::unique_ptr<CSoundDevice> m_device;
    std::unique_ptr<CMusicStream> m_stream;
};
}

TEST_F(MusicStreamTest, OpensWhatTheDecoderReads) {
    const std::string wav = m_dir.Write("a.wav", audiotest::Wav(2, 22050, 16, audiotest::Sine16(2205, 2, 22050)));
    const std::string junk = m_dir.Write("junk.ogg", "this is no sound file at all");
    const std::string flac = m_dir.Path() + "/a.flac";
    const std::string ogg = m_dir.Path() + "/a.ogg";
    const std::string mp3 = m_dir.Path() + "/a.mp3";
    ASSERT_TRUE(WriteEncoded(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 2205));
    ASSERT_TRUE(WriteEncoded(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2205));
    ASSERT_TRUE(WriteEncoded(mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 2205));
    const struct {
        std::string path;
        HRESULT want;
    } cases[] = {
        {wav, S_OK},
        {flac, S_OK},
        {ogg, S_OK},
        {mp3, S_OK},
        {junk, VFW_E_UNSUPPORTED_STREAM},
        {m_dir.Path() + "/missing.ogg", VFW_E_NOT_FOUND},
        {m_dir.Path(), VFW_E_NOT_FOUND},   // a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(m_stream->RenderFile(c.path), c.want);
        double duration = 0.0;
        if (c.want == S_OK) {
            EXPECT_EQ(m_stream->GetDuration(&duration), S_OK);
            EXPECT_NEAR(duration, 0.1, 0.01);
        } else {
            EXPECT_EQ(m_stream->Run(), E_FAIL);
        }
    }

    // A fifo is no file: taken as missing at once, and told.
    const std::string fifo = m_dir.Path() + "/fifo.ogg";
    ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::FIFO, fifo));
    std::vector<std::string> lines;
    const PlatformLogSink previous = SetPlatformLogSink([&](const std::string& line) { lines.push_back(line); });
    HRESULT result = S_OK;
    EXPECT_TRUE(filefaults::EndsWithin(filefaults::FIFO_LIMIT, fifo, [&] { result = m_stream->RenderFile(fifo); }))
        << "the opening waited on the fifo";
    SetPlatformLogSink(previous);
    EXPECT_EQ(result, VFW_E_NOT_FOUND);
    EXPECT_EQ(lines, std::vector<std::string>{"[Sound] \"" + fifo + "\" is a fifo, not a file: taken as missing"});
}

TEST_F(MusicStreamTest, StreamsToTheEndThroughAGapInUpdates) {
    // One second at 96 kHz: more than the queue holds, so the end needs refills.
    const std::string path = m_dir.Write("long.wav", audiotest::Wav(1, 96000, 16, audiotest::Sine16(96000, 1, 96000)));
    ASSERT_EQ(m_stream->RenderFile(path), S_OK);
    ASSERT_EQ(m_stream->Run(), S_OK);
    m_stream->Update();
    // A frame that takes longer than the queued audio: the output runs dry and must resume.
    audiotest::SleepMs(800);
    EXPECT_EQ(PumpUntilComplete(5000), 1);

    double position = 0.0;
    m_stream->GetPosition(&position);
    EXPECT_NEAR(position, 1.0, 0.01);
    MusicState state = MusicState::STOPPED;
    m_stream->GetState(&state);
    EXPECT_EQ(state, MusicState::RUNNING);   // until stopped, as the graph did
    // The end is posted once.
    EXPECT_EQ(PumpUntilComplete(100), 0);
    // Nothing was skipped: the whole second reached the output, read once it is closed. (Not
    // the wall time to the end: an output mixing into a file catches up in bursts after a
    // loaded machine held it back, and so may finish the track in less than its length.)
    m_stream.reset();
    m_device.reset();
    EXPECT_GT(audiotest::SoundingSeconds(), 0.95);
}

TEST_F(MusicStreamTest, StopKeepsThePositionAndRunGoesOn) {
    const std::string path = m_dir.Write("m.wav", audiotest::Wav(2, 22050, 16, audiotest::Sine16(44100, 2, 22050)));
    ASSERT_EQ(m_stream->RenderFile(path), S_OK);
    ASSERT_EQ(m_stream->Run(), S_OK);
    // Half a second in: the checks below leave a loaded machine 0.3 s between a call and the
    // position read after it.
    ASSERT_TRUE(audiotest::WaitFor([&] {
        m_stream->Update();
        double position = 0.0;
        m_stream->GetPosition(&position);
        return position > 0.5;
    }, 3000));
    ASSERT_EQ(m_stream->Stop(), S_OK);
    double stopped = 0.0;
    m_stream->GetPosition(&stopped);
    EXPECT_GT(stopped, 0.5);
    audiotest::SleepMs(50);
    double later = 0.0;
    m_stream->GetPosition(&later);
    EXPECT_DOUBLE_EQ(later, stopped);

    ASSERT_EQ(m_stream->Run(), S_OK);
    m_stream->GetPosition(&later);
    EXPECT_GE(later, stopped);
    EXPECT_LT(later, stopped + 0.3);

    ASSERT_EQ(m_stream->SetPosition(0.0), S_OK);
    m_stream->GetPosition(&later);
    EXPECT_LT(later, 0.3);
    // Past the end: the track ends at once.
    ASSERT_EQ(m_stream->SetPosition(10.0), S_OK);
    EXPECT_EQ(PumpUntilComplete(1000), 1);
}
