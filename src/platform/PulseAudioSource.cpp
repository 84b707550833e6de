#include "platform/PulseAudioSource.h"

#include "platform/AudioBlockClock.h"
#include "platform/PulseLoop.h"

#include "model/Error.h"
#include "model/LogCategories.h"

#include <pulse/pulseaudio.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace rendivo {

namespace {

constexpr pa_usec_t kConnectTimeoutUs = 5 * PA_USEC_PER_SEC;
constexpr pa_usec_t kOperationTimeoutUs = 5 * PA_USEC_PER_SEC;
constexpr pa_usec_t kFragmentUs = 20 * PA_USEC_PER_MSEC;
// The longest an input's first data waits for the stream's first timing.
constexpr HostTimeNs kTimingWaitNs = 500'000'000;
constexpr uint32_t kSystemAudioRate = 48000;
// Moves to the default output after the recorded stream failed, before a
// failure is reported as a loss.
constexpr int kMaxFollowAttempts = 8;
// Custom property that names what a stream of ours records.
constexpr const char* kCaptureProperty = "rendivo.capture";

Error pulseError(int code, const QString& operation) {
    return Error(QStringLiteral("PulseAudio"), code,
                 operation + QStringLiteral(": ") + QString::fromUtf8(pa_strerror(code)));
}

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

struct ResolvedSource {
    bool found = false;
    QString name;
    QString description;
    uint32_t index = PA_INVALID_INDEX;
    pa_sample_spec sampleSpec{};
    pa_channel_map map{};
    bool isMonitor = false;
};

struct ServerNames {
    QString defaultSink;
    QString defaultSource;
};

struct SinkLookup {
    bool found = false;
    uint32_t index = PA_INVALID_INDEX;
    QString monitorSource;
};

}  // namespace

struct PulseAudioSource::Impl {
    Target target;
    std::optional<QString> requestedID;

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;

    // Resolved by open().
    bool opened = false;
    ResolvedSource source;
    uint32_t monitoredSinkIndex = PA_INVALID_INDEX;

    // Touched under the loop's lock only.
    AudioSourceHandlers handlers;
    bool capturing = false;
    std::optional<AudioBlockClock> blockClock;
    // The stream's first timing has come, or was waited for long enough
    // (streamReadable); when the stream was connected.
    bool timingSeen = false;
    HostTimeNs connectedAtNs = 0;
    bool ownPlaybackLogged = false;
    int followAttempts = 0;  // moves after a failed stream, against a loop of failures

    Impl(Target t, std::optional<QString> id) : target(t), requestedID(std::move(id)) {}

    ~Impl() {
        if (!loop)
            return;
        pa_threaded_mainloop_lock(loop);
        disconnectStream();
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    // --- waiting on the loop (caller holds the lock) ---

    // Waits until `done` holds or `timeoutUs` passes; answers `done()`.
    bool waitUntil(const std::function<bool()>& done, pa_usec_t timeoutUs) {
        return pulse::waitUntil(loop, context, done, timeoutUs);
    }

    void runOperation(pa_operation* operation, const QString& what) {
        if (!operation)
            throw pulseError(pa_context_errno(context), what);
        const bool finished = waitUntil(
            [&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, kOperationTimeoutUs);
        if (!finished)
            pa_operation_cancel(operation);
        const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
        pa_operation_unref(operation);
        if (!done)
            throw pulseError(finished ? pa_context_errno(context) : PA_ERR_TIMEOUT, what);
    }

    // --- connection ---

    void connect() {
        loop = pa_threaded_mainloop_new();
        if (!loop)
            throw pulseError(PA_ERR_INTERNAL, QStringLiteral("Could not create the sound main loop"));
        context = pulse::newApplicationContext(loop);
        if (!context)
            throw pulseError(PA_ERR_INTERNAL, QStringLiteral("Could not create the sound server context"));
        pa_context_set_state_callback(context, &Impl::contextStateChanged, this);

        if (pa_threaded_mainloop_start(loop) < 0)
            throw pulseError(PA_ERR_INTERNAL, QStringLiteral("Could not start the sound main loop"));

        pa_threaded_mainloop_lock(loop);
        // Never start a sound server of our own: a missing server is an error to report.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            const int code = pa_context_errno(context);
            pa_threaded_mainloop_unlock(loop);
            throw pulseError(code, QStringLiteral("Could not connect to the sound server"));
        }
        const bool ready = waitUntil(
            [&] {
                const pa_context_state_t s = pa_context_get_state(context);
                return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
            },
            kConnectTimeoutUs);
        const pa_context_state_t state = pa_context_get_state(context);
        if (!ready || state != PA_CONTEXT_READY) {
            const int code = ready ? pa_context_errno(context) : PA_ERR_TIMEOUT;
            pa_threaded_mainloop_unlock(loop);
            throw pulseError(code, QStringLiteral("Could not connect to the sound server"));
        }
        pa_threaded_mainloop_unlock(loop);
    }

    // --- lookups (caller holds the lock) ---

    ServerNames serverNames() {
        ServerNames names;
        runOperation(pa_context_get_server_info(
                         context,
                         [](pa_context*, const pa_server_info* info, void* userdata) {
                             auto* self = static_cast<Impl*>(userdata);
                             auto* out = self->pendingNames;
                             if (info && out) {
                                 out->defaultSink = text(info->default_sink_name);
                                 out->defaultSource = text(info->default_source_name);
                             }
                             pa_threaded_mainloop_signal(self->loop, 0);
                         },
                         this),
                     QStringLiteral("Could not read the sound server's defaults"));
        return names;
    }
    ServerNames* pendingNames = nullptr;

    static void sourceInfoReceived(pa_context*, const pa_source_info* info, int eol, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (eol == 0 && info && self->pendingSources) {
            ResolvedSource s;
            s.found = true;
            s.name = text(info->name);
            s.description = text(info->description);
            s.index = info->index;
            s.sampleSpec = info->sample_spec;
            s.map = info->channel_map;
            s.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
            self->pendingSources->push_back(s);
        }
        if (eol != 0)
            pa_threaded_mainloop_signal(self->loop, 0);
    }
    std::vector<ResolvedSource>* pendingSources = nullptr;

    ResolvedSource sourceNamed(const QString& name) {
        std::vector<ResolvedSource> found;
        pendingSources = &found;
        const QByteArray utf8 = name.toUtf8();
        pa_operation* op = pa_context_get_source_info_by_name(context, utf8.constData(), &Impl::sourceInfoReceived, this);
        try {
            // An unknown name ends the operation with an error: that is "not found".
            if (!op)
                throw pulseError(pa_context_errno(context), QStringLiteral("Could not look up a sound source"));
            waitUntil([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, kOperationTimeoutUs);
            if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
                pa_operation_cancel(op);
            pa_operation_unref(op);
        } catch (...) {
            pendingSources = nullptr;
            throw;
        }
        pendingSources = nullptr;
        return found.empty() ? ResolvedSource{} : found.front();
    }

    std::vector<ResolvedSource> allSources() {
        std::vector<ResolvedSource> found;
        pendingSources = &found;
        try {
            runOperation(pa_context_get_source_info_list(context, &Impl::sourceInfoReceived, this),
                         QStringLiteral("Could not list the sound sources"));
        } catch (...) {
            pendingSources = nullptr;
            throw;
        }
        pendingSources = nullptr;
        return found;
    }

    SinkLookup sinkNamed(const QString& name) {
        SinkLookup lookup;
        pendingSink = &lookup;
        const QByteArray utf8 = name.toUtf8();
        pa_operation* op = pa_context_get_sink_info_by_name(
            context, utf8.constData(),
            [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
                auto* self = static_cast<Impl*>(userdata);
                if (eol == 0 && info && self->pendingSink) {
                    self->pendingSink->found = true;
                    self->pendingSink->index = info->index;
                    self->pendingSink->monitorSource = text(info->monitor_source_name);
                }
                if (eol != 0)
                    pa_threaded_mainloop_signal(self->loop, 0);
            },
            this);
        if (op) {
            waitUntil([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, kOperationTimeoutUs);
            if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
                pa_operation_cancel(op);
            pa_operation_unref(op);
        }
        pendingSink = nullptr;
        return lookup;
    }
    SinkLookup* pendingSink = nullptr;

    bool resolve() {
        const ServerNames names = [&] {
            ServerNames n;
            pendingNames = &n;
            try {
                serverNames();
            } catch (...) {
                pendingNames = nullptr;
                throw;
            }
            pendingNames = nullptr;
            return n;
        }();

        if (target == Target::SystemOutput) {
            if (names.defaultSink.isEmpty())
                return false;
            const SinkLookup sink = sinkNamed(names.defaultSink);
            if (!sink.found || sink.monitorSource.isEmpty())
                return false;
            source = sourceNamed(sink.monitorSource);
            monitoredSinkIndex = sink.index;
            return source.found;
        }

        if (requestedID && !requestedID->isEmpty()) {
            source = sourceNamed(*requestedID);
            if (source.found)
                return true;
            qCInfo(log::capture(), "Microphone %s is gone; using the default input",
                   qUtf8Printable(*requestedID));
        }
        if (!names.defaultSource.isEmpty()) {
            source = sourceNamed(names.defaultSource);
            if (source.found)
                return true;
        }
        // No default: the first real input (monitors of outputs are no microphones).
        for (const ResolvedSource& s : allSources()) {
            if (!s.isMonitor) {
                source = s;
                return true;
            }
        }
        return false;
    }

    // --- stream ---

    static void contextStateChanged(pa_context* c, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        const pa_context_state_t state = pa_context_get_state(c);
        if (!PA_CONTEXT_IS_GOOD(state) && self->capturing)
            self->reportLost(pulseError(pa_context_errno(c), QStringLiteral("The sound server connection was lost")).info());
        pa_threaded_mainloop_signal(self->loop, 0);
    }

    static void streamStateChanged(pa_stream* s, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (s == self->stream && state == PA_STREAM_READY) {
            const uint32_t deviceIndex = pa_stream_get_device_index(s);
            if (deviceIndex != PA_INVALID_INDEX)
                self->source.index = deviceIndex;
        }
        if (s == self->stream && !PA_STREAM_IS_GOOD(state) && self->capturing) {
            if (self->target == Target::SystemOutput && self->followAttempts < kMaxFollowAttempts) {
                // The recorded output went away: go on with the default one.
                ++self->followAttempts;
                self->followDefaultOutput();
            } else {
                self->reportLost(
                    pulseError(pa_context_errno(self->context), QStringLiteral("The record stream stopped")).info());
            }
        }
        pa_threaded_mainloop_signal(self->loop, 0);
    }

    // --- following the default output (system audio; on the loop's thread) ---

    // Asks for the server's default output; when its monitor is not the one
    // recorded, the recording moves there (switchTo).
    void followDefaultOutput() {
        pa_operation* op = pa_context_get_server_info(
            context,
            [](pa_context* c, const pa_server_info* info, void* userdata) {
                auto* self = static_cast<Impl*>(userdata);
                if (!self->capturing || !info || !info->default_sink_name)
                    return;
                pa_operation* lookup = pa_context_get_sink_info_by_name(
                    c, info->default_sink_name,
                    [](pa_context*, const pa_sink_info* sink, int eol, void* data) {
                        auto* me = static_cast<Impl*>(data);
                        if (eol != 0 || !sink || !sink->monitor_source_name || !me->capturing)
                            return;
                        const QString monitor = text(sink->monitor_source_name);
                        const bool alive = me->stream && PA_STREAM_IS_GOOD(pa_stream_get_state(me->stream));
                        if (monitor == me->source.name && alive)
                            return;
                        me->switchTo(monitor, text(sink->description), sink->index);
                    },
                    self);
                if (lookup)
                    pa_operation_unref(lookup);
            },
            this);
        if (op)
            pa_operation_unref(op);
    }

    // Records from `monitor` from now on, in the same stream of blocks: the
    // block clock starts again on the host clock, so the time between the
    // two outputs is a gap that the track writer fills with silence.
    void switchTo(const QString& monitor, const QString& description, uint32_t sinkIndex) {
        qCInfo(log::capture(), "System audio follows the default output: %s (%s)", qUtf8Printable(description),
               qUtf8Printable(monitor));
        detachStream();
        source.name = monitor;
        source.description = description;
        source.index = PA_INVALID_INDEX;
        monitoredSinkIndex = sinkIndex;
        try {
            connectStream();
        } catch (const Error& error) {
            detachStream();
            reportLost(error.info());
        }
    }

    static void streamOverflowed(pa_stream*, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        qCWarning(log::capture(), "%s capture overflowed; some audio was lost",
                  self->target == Target::SystemOutput ? "System audio" : "Microphone");
    }

    static void subscriptionEvent(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (self->target == Target::SystemOutput && self->capturing &&
            ((facility == PA_SUBSCRIPTION_EVENT_SERVER && kind == PA_SUBSCRIPTION_EVENT_CHANGE) ||
             (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE &&
              index == self->source.index))) {
            // The default output changed, or the recorded one went away.
            self->followDefaultOutput();
            return;
        }
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE &&
            index == self->source.index && self->capturing) {
            self->reportLost(ErrorInfo{QStringLiteral("PulseAudio"), PA_ERR_NOENTITY, QStringLiteral("disconnected")});
            return;
        }
        if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT && kind == PA_SUBSCRIPTION_EVENT_NEW &&
            self->target == Target::SystemOutput && !self->ownPlaybackLogged) {
            if (pa_operation* op = pa_context_get_sink_input_info(c, index, &Impl::sinkInputInfo, self))
                pa_operation_unref(op);
        }
    }

    // Our own playback on the recorded output cannot be taken out of its
    // monitor; say so once so that a stray sound in the track is explained.
    static void sinkInputInfo(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (eol != 0 || !info || self->ownPlaybackLogged || info->sink != self->monitoredSinkIndex)
            return;
        const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (pid && std::strtol(pid, nullptr, 10) == static_cast<long>(getpid())) {
            self->ownPlaybackLogged = true;
            qCInfo(log::capture(), "This program is playing sound on the recorded output; it is part of the system audio");
        }
    }

    void reportLost(const ErrorInfo& error) {
        if (handlers.onLost)
            handlers.onLost(error);
    }

    // The capture time of the next unread frame: everything readable now was
    // captured no later than now minus its duration (see AudioBlockClock).
    // An input also holds what it captured and has not yet handed over, and
    // may hand over a backlog: an input nobody recorded from keeps up to its
    // idle latency (two seconds for a null input) and gives it to a new
    // stream at once. The server's timing (the stream's latency: from the
    // capture of the next unread frame to now) counts both, measured as the
    // stream runs; the input's own latency as the server describes it when
    // opened does not (for an idle input it is how full its idle buffer
    // happens to be). A monitor's data is what the output plays as it is read.
    HostTimeNs presentationTimeOfNextRead(pa_stream* s, std::int64_t frames) {
        const HostTimeNs now = hostTimeNowNs();
        const size_t readable = pa_stream_readable_size(s);
        pa_usec_t delayUs =
            readable == static_cast<size_t>(-1) ? 0 : pa_bytes_to_usec(readable, &source.sampleSpec);
        pa_usec_t latencyUs = 0;
        int negative = 0;
        if (!source.isMonitor && pa_stream_get_latency(s, &latencyUs, &negative) == 0 && !negative)
            delayUs = std::max(delayUs, latencyUs);
        return blockClock->next(now, now - static_cast<HostTimeNs>(delayUs) * 1000, frames);
    }

    static void streamReadable(pa_stream* s, size_t, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        // An input's data waits in the stream until the server's first
        // timing has come, without which its backlog would be stamped as
        // captured now; more data, and another call, follows soon. A server
        // that gives no timing still gets its input recorded, after half a
        // second, stamped by arrival alone.
        if (!self->source.isMonitor && !self->timingSeen) {
            if (!pa_stream_get_timing_info(s) && hostTimeNowNs() - self->connectedAtNs < kTimingWaitNs)
                return;
            self->timingSeen = true;
        }
        const size_t frameBytes = pa_frame_size(&self->source.sampleSpec);
        for (;;) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
                return;
            const auto frames = static_cast<std::int64_t>(bytes / frameBytes);
            if (!data) {
                // A hole in the stream only advances the sample count.
                self->blockClock->skip(frames);
                pa_stream_drop(s);
                continue;
            }
            const HostTimeNs time = self->presentationTimeOfNextRead(s, frames);
            if (frames > 0 && self->capturing && self->handlers.onBlock) {
                // Nothing may leave this C callback as an exception: a block
                // that cannot be copied (no memory) is dropped like an overflow.
                try {
                    AudioBlock block =
                        AudioBlock::allocate(SampleFormat::Float32, static_cast<int>(self->source.sampleSpec.rate),
                                             self->source.sampleSpec.channels, static_cast<int>(frames), time);
                    std::memcpy(block.data, data, block.byteCount());
                    self->handlers.onBlock(std::move(block));
                } catch (const std::exception& e) {
                    qCWarning(log::capture(), "A captured sound block was dropped: %s", e.what());
                }
            }
            pa_stream_drop(s);
        }
    }

    void startStream() {
        connectStream();
        const bool settled = waitUntil(
            [&] {
                const pa_stream_state_t s = pa_stream_get_state(stream);
                return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
            },
            kOperationTimeoutUs);
        if (!settled || pa_stream_get_state(stream) != PA_STREAM_READY)
            throw pulseError(settled ? pa_context_errno(context) : PA_ERR_TIMEOUT,
                             QStringLiteral("Could not start recording from %1").arg(source.description));
        const uint32_t deviceIndex = pa_stream_get_device_index(stream);
        if (deviceIndex != PA_INVALID_INDEX)
            source.index = deviceIndex;

        const bool system = target == Target::SystemOutput;
        pa_context_set_subscribe_callback(context, &Impl::subscriptionEvent, this);
        const auto mask = static_cast<pa_subscription_mask_t>(
            PA_SUBSCRIPTION_MASK_SOURCE | (system ? PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER : 0));
        if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr))
            pa_operation_unref(op);
        if (system) {
            // Playback that is already running.
            if (pa_operation* op = pa_context_get_sink_input_info_list(context, &Impl::sinkInputInfo, this))
                pa_operation_unref(op);
        }
    }

    // Creates the record stream on `source` and asks to connect it; the
    // state callback tells when it is ready or failed.
    void connectStream() {
        pa_sample_spec sampleSpec = source.sampleSpec;
        sampleSpec.format = PA_SAMPLE_FLOAT32NE;
        if (target == Target::SystemOutput) {
            // What the machine plays is always taken as 48 kHz stereo; the
            // server converts from the output's own format.
            sampleSpec.rate = kSystemAudioRate;
            sampleSpec.channels = 2;
            pa_channel_map_init_stereo(&source.map);
        }
        source.sampleSpec = sampleSpec;
        blockClock.emplace(static_cast<int>(sampleSpec.rate));
        timingSeen = false;
        connectedAtNs = hostTimeNowNs();

        pa_proplist* props = pa_proplist_new();
        const bool system = target == Target::SystemOutput;
        pa_proplist_sets(props, PA_PROP_MEDIA_NAME, system ? "System audio" : "Microphone");
        pa_proplist_sets(props, kCaptureProperty, system ? "systemAudio" : "microphone");
        stream = pa_stream_new_with_proplist(context, system ? "Rendivo system audio" : "Rendivo microphone", &sampleSpec,
                                             &source.map, props);
        pa_proplist_free(props);
        if (!stream)
            throw pulseError(pa_context_errno(context), QStringLiteral("Could not create the record stream"));
        pa_stream_set_state_callback(stream, &Impl::streamStateChanged, this);
        pa_stream_set_read_callback(stream, &Impl::streamReadable, this);
        pa_stream_set_overflow_callback(stream, &Impl::streamOverflowed, this);

        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(-1);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentUs, &sampleSpec));
        // DONT_MOVE: when the device goes away the stream fails instead of
        // silently recording another device (system audio then moves to
        // the default output's monitor itself, and says so).
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                          PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
        const QByteArray name = source.name.toUtf8();
        if (pa_stream_connect_record(stream, name.constData(), &attr, flags) < 0)
            throw pulseError(pa_context_errno(context), QStringLiteral("Could not start recording from %1").arg(source.description));
    }

    void disconnectStream() {
        capturing = false;
        handlers = {};
        detachStream();
    }

    // Lets the stream go; the handlers stay for the next one.
    void detachStream() {
        if (!stream)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_overflow_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
};

PulseAudioSource::PulseAudioSource(Target target, std::optional<QString> inputDeviceID)
    : d(std::make_unique<Impl>(target, std::move(inputDeviceID))) {}

PulseAudioSource::~PulseAudioSource() = default;

bool PulseAudioSource::open() {
    if (d->opened)
        return true;
    if (!d->loop)
        d->connect();
    pa_threaded_mainloop_lock(d->loop);
    try {
        d->opened = d->resolve();
    } catch (...) {
        pa_threaded_mainloop_unlock(d->loop);
        throw;
    }
    pa_threaded_mainloop_unlock(d->loop);
    if (d->opened) {
        qCInfo(log::capture(), "Sound source %s: %s, %u Hz, %u channels", qUtf8Printable(d->source.name),
               qUtf8Printable(d->source.description), d->source.sampleSpec.rate, unsigned(d->source.sampleSpec.channels));
    }
    return d->opened;
}

QString PulseAudioSource::deviceName() const { return d->source.description; }
QString PulseAudioSource::deviceID() const { return d->source.name; }

void PulseAudioSource::start(AudioSourceHandlers handlers) {
    if (!d->opened && !open())
        throw Error(QStringLiteral("PulseAudio"), PA_ERR_NOENTITY, QStringLiteral("There is no sound device to record from."));
    pa_threaded_mainloop_lock(d->loop);
    if (d->stream) {
        pa_threaded_mainloop_unlock(d->loop);
        return;
    }
    d->handlers = std::move(handlers);
    try {
        d->startStream();
    } catch (...) {
        d->disconnectStream();
        pa_threaded_mainloop_unlock(d->loop);
        throw;
    }
    d->capturing = true;
    pa_threaded_mainloop_unlock(d->loop);
}

void PulseAudioSource::stop() {
    if (!d->loop)
        return;
    pa_threaded_mainloop_lock(d->loop);
    d->disconnectStream();
    pa_threaded_mainloop_unlock(d->loop);
}

}  // namespace rendivo
