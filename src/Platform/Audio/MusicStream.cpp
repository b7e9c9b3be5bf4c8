#include "Platform/Audio/MusicStream.h"

#include <AL/alext.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Audio/AlDevice.h"
#include "Platform/System/DataFile.h"

namespace {
constexpr int QUEUE_BUFFERS = 4;
constexpr sf_count_t CHUNK_FRAMES = 16384;   // four of them: about 1.5 s at 44.1 kHz
// How often the feeder looks at a playing stream: far less than one buffer lasts.
constexpr auto FEED_INTERVAL = std::chrono::milliseconds(20);
}

struct CMusicStream::Impl {
    std::shared_ptr<SAlDevice> device;
    // Everything below is shared by the caller's thread and the feeder: every member function
    // of CMusicStream and every pass of the feeder holds the mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::thread feeder;
    bool isQuitting = false;
    ALuint source = 0;
    ALuint buffers[QUEUE_BUFFERS] = {};
    std::vector<ALuint> freeBuffers;
    std::deque<sf_count_t> queuedFrames;   // frames of each queued buffer, oldest first

    SNDFILE* file = nullptr;
    int fd = -1;   // the file, which the decoder reads but does not close
    SF_INFO info = {};
    int outChannels = 0;
    ALenum format = 0;
    sf_count_t baseFrame = 0;   // track frame at which the oldest queued buffer starts
    bool isRunning = false;
    bool isDecoderDone = false;
    bool isCompletePosted = false;
    bool isEventPending = false;
    std::vector<short> decoded;
    std::vector<short> output;

    ~Impl() {
        device->MakeCurrent();
        Flush();
        if (source)
            alDeleteSources(1, &source);
        alDeleteBuffers(QUEUE_BUFFERS, buffers);
        alGetError();
        CloseFile();
    }

    void CloseFile() {
        if (file)
            sf_close(file);
        file = nullptr;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // Stops the source and takes every buffer back.
    void Flush() {
        if (!source)
            return;
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        queuedFrames.clear();
        freeBuffers.assign(buffers, buffers + QUEUE_BUFFERS);
    }

    void Seek(sf_count_t frame) {
        isDecoderDone = false;
        isCompletePosted = false;
        if (frame >= info.frames || sf_seek(file, frame, SEEK_SET) < 0) {
            frame = info.frames;
            isDecoderDone = true;
        }
        baseFrame = frame;
    }

    sf_count_t CurrentFrame() const {
        if (queuedFrames.empty())
            return baseFrame;
        ALint offset = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        return baseFrame + offset;
    }

    void FillFree() {
        while (!freeBuffers.empty() && !isDecoderDone) {
            decoded.resize(static_cast<size_t>(CHUNK_FRAMES * info.channels));
            sf_count_t frames = sf_readf_short(file, decoded.data(), CHUNK_FRAMES);
            if (frames <= 0) {
                isDecoderDone = true;
                break;
            }
            const short* samples = decoded.data();
            if (info.channels != outChannels) {
                // More than two channels: the first two make the stereo pair.
                output.resize(static_cast<size_t>(frames * outChannels));
                for (sf_count_t i = 0; i < frames; ++i)
                    for (int c = 0; c < outChannels; ++c)
                        output[static_cast<size_t>(i * outChannels + c)] = decoded[static_cast<size_t>(i * info.channels + c)];
                samples = output.data();
            }
            ALuint buffer = freeBuffers.back();
            freeBuffers.pop_back();
            alBufferData(buffer, format, samples, static_cast<ALsizei>(frames * outChannels * sizeof(short)),
                         info.samplerate);
            alSourceQueueBuffers(source, 1, &buffer);
            queuedFrames.push_back(frames);
        }
    }

    // Refills the queue from the decoder, restarts an output that ran dry and posts the end.
    // Makes no error check of its own: the caller's thread keeps its error state.
    void Feed() {
        if (!file || !isRunning)
            return;
        TakeProcessed();
        FillFree();
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            return;
        if (!queuedFrames.empty()) {
            alSourcePlay(source);   // the queue ran dry between two passes
        } else if (isDecoderDone && !isCompletePosted) {
            isCompletePosted = true;
            isEventPending = true;
        }
    }

    // The feeder thread: keeps a running stream fed whatever its owner's thread is doing (a
    // long frame, a minimised window that runs no task). OpenAL Soft has no callback buffers,
    // so it polls. With a context of its own for this thread it leaves the process's current
    // context to the owner's thread.
    void FeedLoop() {
        auto setThreadContext = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(
            alcIsExtensionPresent(device->device, "ALC_EXT_thread_local_context")
                ? alcGetProcAddress(device->device, "alcSetThreadContext")
                : nullptr);
        const bool hasThreadContext = setThreadContext && setThreadContext(device->context);
        std::unique_lock<std::mutex> lock(mutex);
        while (!isQuitting) {
            if (isRunning) {
                if (!hasThreadContext)
                    device->MakeCurrent();
                Feed();
                wake.wait_for(lock, FEED_INTERVAL, [this] { return isQuitting; });
            } else {
                wake.wait(lock, [this] { return isQuitting || isRunning; });
            }
        }
        lock.unlock();
        if (hasThreadContext)
            setThreadContext(nullptr);
    }

    void StartFeeder() {
        try {
            feeder = std::thread(&Impl::FeedLoop, this);
        } catch (const std::system_error&) {
            // Out of threads: Update still feeds the stream, once per call.
        }
    }

    void StopFeeder() {
        if (!feeder.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            isQuitting = true;
        }
        wake.notify_all();
        feeder.join();
    }

    void TakeProcessed() {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0 && !queuedFrames.empty(); --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            freeBuffers.push_back(buffer);
            baseFrame += queuedFrames.front();
            queuedFrames.pop_front();
        }
    }
};

CMusicStream::CMusicStream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CMusicStream::~CMusicStream() {
    // The feeder goes first: it uses the source and the decoder that the Impl releases.
    m_impl->StopFeeder();
}

HRESULT CMusicStream::Create(const std::shared_ptr<SAlDevice>& device, std::unique_ptr<CMusicStream>& out) {
    out.reset();
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    device->MakeCurrent();
    alGetError();
    alGenBuffers(QUEUE_BUFFERS, impl->buffers);
    if (AlFailed())
        return DSERR_OUTOFMEMORY;
    alGenSources(1, &impl->source);
    if (AlFailed()) {
        impl->source = 0;
        return DSERR_OUTOFMEMORY;
    }
    // Music is not placed in the world.
    alSourcei(impl->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(impl->source, AL_ROLLOFF_FACTOR, 0.0f);
    impl->freeBuffers.assign(impl->buffers, impl->buffers + QUEUE_BUFFERS);
    alGetError();
    impl->StartFeeder();
    out.reset(new CMusicStream(std::move(impl)));
    return S_OK;
}

HRESULT CMusicStream::RenderFile(const std::string& path) {
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.mutex);
    d.device->MakeCurrent();
    d.Flush();
    d.isRunning = false;
    d.isEventPending = false;
    d.CloseFile();
    d.fd = OpenDataFileDescriptor("Sound", path, O_RDONLY);
    if (d.fd < 0)
        return VFW_E_NOT_FOUND;
    SF_INFO info = {};
    d.file = sf_open_fd(d.fd, SFM_READ, &info, SF_FALSE);
    if (d.file && (info.channels < 1 || info.samplerate < 1 || info.frames < 0))
        d.CloseFile();
    if (!d.file) {
        d.CloseFile();
        return VFW_E_UNSUPPORTED_STREAM;
    }
    // Float files are scaled to the full 16-bit range instead of clipping.
    sf_command(d.file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    d.info = info;
    d.outChannels = info.channels == 1 ? 1 : 2;
    d.format = d.outChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    d.Seek(0);
    return S_OK;
}

HRESULT CMusicStream::Run() {
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.file)
        return E_FAIL;
    if (d.isRunning)
        return S_OK;
    d.device->MakeCurrent();
    alGetError();
    d.isRunning = true;
    d.FillFree();
    if (!d.queuedFrames.empty())
        alSourcePlay(d.source);
    d.wake.notify_all();
    return AlFailed() ? E_FAIL : S_OK;
}

HRESULT CMusicStream::Stop() {
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.file)
        return S_OK;
    d.device->MakeCurrent();
    alGetError();
    sf_count_t frame = d.CurrentFrame();
    d.isRunning = false;
    d.Flush();
    bool wasComplete = d.isCompletePosted;
    d.Seek(frame);
    d.isCompletePosted = wasComplete && d.isDecoderDone;
    return AlFailed() ? E_FAIL : S_OK;
}

HRESULT CMusicStream::SetPosition(double seconds) {
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.file)
        return E_FAIL;
    if (seconds < 0.0)
        seconds = 0.0;
    d.device->MakeCurrent();
    alGetError();
    d.Flush();
    d.Seek(static_cast<sf_count_t>(seconds * d.info.samplerate));
    if (d.isRunning) {
        d.FillFree();
        if (!d.queuedFrames.empty())
            alSourcePlay(d.source);
    }
    return AlFailed() ? E_FAIL : S_OK;
}

HRESULT CMusicStream::GetPosition(double* seconds) const {
    if (!seconds)
        return E_POINTER;
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.mutex);
    *seconds = 0.0;
    if (!d.file)
        return E_FAIL;
    d.device->MakeCurrent();
    *seconds = static_cast<double>(d.CurrentFrame()) / d.info.samplerate;
    return S_OK;
}

HRESULT CMusicStream::GetDuration(double* seconds) const {
    if (!seconds)
        return E_POINTER;
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.mutex);
    *seconds = d.file ? static_cast<double>(d.info.frames) / d.info.samplerate : 0.0;
    return d.file ? S_OK : E_FAIL;
}

HRESULT CMusicStream::GetState(MusicState* state) const {
    if (!state)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    *state = m_impl->isRunning ? MusicState::RUNNING : MusicState::STOPPED;
    return S_OK;
}

HRESULT CMusicStream::GetEvent(long* code) {
    if (!code)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (!m_impl->isEventPending)
        return MUSIC_E_NO_EVENT;
    m_impl->isEventPending = false;
    *code = EC_COMPLETE;
    return S_OK;
}

HRESULT CMusicStream::SetVolume(LONG volume) {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->device->MakeCurrent();
    alGetError();
    alSourcef(m_impl->source, AL_GAIN, AttenuationToGain(volume));
    return AlFailed() ? E_FAIL : S_OK;
}

void CMusicStream::Update() {
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.file || !d.isRunning)
        return;
    d.device->MakeCurrent();
    d.Feed();
    alGetError();
}
