/*
 * Plays interleaved float audio through one PulseAudio stream. Impl owns the loop, the context and
 * the stream; every public method returns at once while the loop is null, and otherwise holds the
 * loop lock. The owner calls open, then repeatedly asks writableFrames and writes. setPlaying
 * pauses (corks) and resumes the stream, flush drops what is queued and restarts the count, and
 * playedSeconds reports the held or computed position. close and the destructor both shut down.
 * The stream starts corked, so nothing is heard until setPlaying(true).
 */
#include "platform/PulseAudioOutput.h"

#include "model/LogCategories.h"
#include "platform/PulseLoop.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace rendivo {

namespace {

// The limit for every wait on the loop: the context, the stream and each operation.
constexpr pa_usec_t kTimeoutUs = 3 * PA_USEC_PER_SEC;
// What the server keeps queued: enough to ride out a busy moment, short
// enough that a seek is heard at once.
constexpr pa_usec_t kTargetLatencyUs = 120 * PA_USEC_PER_MSEC;
// kChannels samples of 4 bytes each.
constexpr int kBytesPerFrame = AudioOutput::kChannels * static_cast<int>(sizeof(float));

}  // namespace

struct PulseAudioOutput::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    // Reset by connect and flush; the position is computed from it.
    std::int64_t writtenFrames = 0;  // since the last flush
    // The position while held: the server's timing of a corked stream counts
    // what it has buffered as read, so it is frozen where the sound stopped.
    std::optional<double> heldPosition = 0.0;

    // Locks the loop for a scope.
    struct Lock {
        explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    // Destroying the object without close still disconnects and stops the loop thread.
    ~Impl() { shutDown(); }

    // Caller holds the lock.
    bool waitUntil(const std::function<bool()>& done) { return pulse::waitUntil(loop, context, done, kTimeoutUs); }

    // Wakes waitUntil; used as the state callback and the operation callback, with the Impl as
    // userdata.
    static void signal(void* userdata) { pa_threaded_mainloop_signal(static_cast<Impl*>(userdata)->loop, 0); }

    // Caller holds the lock; runs an operation to its end (or the timeout).
    void await(pa_operation* operation) {
        // An operation that could not be started is skipped without a report.
        if (!operation)
            return;
        // The operation is released whether it finished or the wait timed out.
        waitUntil([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        pa_operation_unref(operation);
    }

    bool streamReady() const { return stream && pa_stream_get_state(stream) == PA_STREAM_READY; }

    // Returns false at the first failure and leaves partial objects behind; open() then calls
    // shutDown to free them.
    bool connect() {
        loop = pa_threaded_mainloop_new();
        if (!loop)
            return false;
        context = pulse::newApplicationContext(loop);
        if (!context || pa_threaded_mainloop_start(loop) < 0)
            return false;
        pa_context_set_state_callback(
            context, [](pa_context*, void* userdata) { signal(userdata); }, this);
        Lock lock(loop);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        waitUntil([&] {
            const pa_context_state_t s = pa_context_get_state(context);
            // A failed state ends the wait at once instead of after the full timeout.
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        });
        if (pa_context_get_state(context) != PA_CONTEXT_READY)
            return false;

        // Native-endian float32 matches the `float*` that write receives.
        pa_sample_spec format{PA_SAMPLE_FLOAT32NE, AudioOutput::kSampleRate, AudioOutput::kChannels};
        pa_channel_map map;
        pa_channel_map_init_stereo(&map);
        pa_proplist* streamProps = pa_proplist_new();
        pa_proplist_sets(streamProps, PA_PROP_MEDIA_NAME, "Preview");
        pa_proplist_sets(streamProps, PA_PROP_MEDIA_ROLE, "video");
        stream = pa_stream_new_with_proplist(context, "Rendivo preview", &format, &map, streamProps);
        pa_proplist_free(streamProps);
        if (!stream)
            return false;
        pa_stream_set_state_callback(
            stream, [](pa_stream*, void* userdata) { signal(userdata); }, this);
        pa_buffer_attr attr;
        // -1 leaves a value to the server; only tlength is set, to 0.12 s × rate × bytes per
        // frame.
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyUs, &format));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        // START_CORKED fits heldPosition starting at 0. ADJUST_LATENCY makes tlength the overall
        // latency. The two timing flags let pa_stream_get_latency answer between server updates.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                          PA_STREAM_INTERPOLATE_TIMING |
                                                          PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
            return false;
        waitUntil([&] {
            const pa_stream_state_t s = pa_stream_get_state(stream);
            return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
        });
        if (!streamReady())
            return false;
        // A reopened stream counts from zero and starts held.
        writtenFrames = 0;
        heldPosition = 0.0;
        return true;
    }

    // Caller holds the lock. What has been heard of the sound written since
    // the last flush: everything written, less what still lies between the
    // write position and the speaker (the queue and the output's own buffer).
    std::optional<double> playedSinceFlush() const {
        pa_usec_t latency = 0;
        int negative = 0;
        // Answers none until the stream has timing.
        if (!streamReady() || pa_stream_get_latency(stream, &latency, &negative) < 0)
            return std::nullopt;
        const double written = static_cast<double>(writtenFrames) / AudioOutput::kSampleRate;
        const double ahead = static_cast<double>(latency) / PA_USEC_PER_SEC * (negative ? -1 : 1);
        // For example, 2.0 s written with 0.12 s latency gives 1.88 s. Right after a flush the
        // latency can exceed what was written, hence the floor at 0.
        return std::max(0.0, written - ahead);
    }

    void shutDown() {
        if (!loop)
            return;
        {
            Lock lock(loop);
            if (stream) {
                // Callbacks are cleared first so the loop thread no longer signals through this
                // Impl; the stream goes before its context.
                pa_stream_set_state_callback(stream, nullptr, nullptr);
                pa_stream_disconnect(stream);
                pa_stream_unref(stream);
                stream = nullptr;
            }
            if (context) {
                pa_context_set_state_callback(context, nullptr, nullptr);
                pa_context_disconnect(context);
                pa_context_unref(context);
                context = nullptr;
            }
        }
        // Stopped after the lock is released.
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
};

PulseAudioOutput::PulseAudioOutput() : d(std::make_unique<Impl>()) {}

PulseAudioOutput::~PulseAudioOutput() = default;

bool PulseAudioOutput::open() {
    // A second open never reconnects; it only answers whether the existing stream is still ready.
    if (d->loop)
        return isOpen();
    if (d->connect())
        return true;
    qCInfo(log::playback(), "No sound server for playback; the preview plays silently");
    // Frees the partial state and leaves the loop null, so a later open tries again.
    d->shutDown();
    return false;
}

bool PulseAudioOutput::isOpen() const {
    if (!d->loop)
        return false;
    Impl::Lock lock(d->loop);
    return d->streamReady();
}

int PulseAudioOutput::writableFrames() const {
    if (!d->loop)
        return 0;
    Impl::Lock lock(d->loop);
    if (!d->streamReady())
        return 0;
    const size_t bytes = pa_stream_writable_size(d->stream);
    // -1 is an error and counts as 0; a partial frame is not counted.
    return bytes == static_cast<size_t>(-1) ? 0 : static_cast<int>(bytes / kBytesPerFrame);
}

int PulseAudioOutput::write(const float* samples, int frameCount) {
    if (!d->loop || frameCount <= 0)
        return 0;
    Impl::Lock lock(d->loop);
    if (!d->streamReady())
        return 0;
    const size_t writable = pa_stream_writable_size(d->stream);
    if (writable == static_cast<size_t>(-1))
        return 0;
    // Takes only what fits; the caller writes the rest later. For example, 4800 frames asked with
    // 16000 bytes free at 8 bytes per frame gives 2000.
    const int frames = std::min(frameCount, static_cast<int>(writable / kBytesPerFrame));
    if (frames <= 0)
        return 0;
    if (pa_stream_write(d->stream, samples, static_cast<size_t>(frames) * kBytesPerFrame, nullptr, 0,
                        PA_SEEK_RELATIVE) < 0)
        return 0;
    d->writtenFrames += frames;
    return frames;
}

void PulseAudioOutput::setPlaying(bool playing) {
    if (!d->loop)
        return;
    Impl::Lock lock(d->loop);
    // An empty heldPosition means playing, so a call that asks for the current state does nothing.
    if (!d->streamReady() || playing == !d->heldPosition)
        return;
    // Read before corking, while the timing still reflects what was heard.
    if (!playing)
        d->heldPosition = d->playedSinceFlush().value_or(0);
    d->await(pa_stream_cork(d->stream, playing ? 0 : 1, [](pa_stream*, int, void* u) { Impl::signal(u); }, d.get()));
    // Cleared only after the uncork has completed.
    if (playing)
        d->heldPosition.reset();
}

void PulseAudioOutput::flush() {
    if (!d->loop)
        return;
    Impl::Lock lock(d->loop);
    if (!d->streamReady())
        return;
    d->await(pa_stream_flush(d->stream, [](pa_stream*, int, void* u) { Impl::signal(u); }, d.get()));
    // Fresh timing, so that the position counts from here.
    d->await(pa_stream_update_timing_info(d->stream, [](pa_stream*, int, void* u) { Impl::signal(u); }, d.get()));
    d->writtenFrames = 0;
    // A held stream now stands at the start of the new audio; a playing one keeps no held value.
    if (d->heldPosition)
        d->heldPosition = 0.0;
}

std::optional<double> PulseAudioOutput::playedSeconds() const {
    if (!d->loop)
        return std::nullopt;
    Impl::Lock lock(d->loop);
    if (!d->streamReady())
        return std::nullopt;
    // Gives the held value while corked, otherwise the computed one, which is none before the
    // first timing.
    return d->heldPosition ? d->heldPosition : d->playedSinceFlush();
}

// The object can be opened again afterwards.
void PulseAudioOutput::close() { d->shutDown(); }

}  // namespace rendivo
