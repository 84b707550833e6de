#include "capture/SystemAudioCaptureService.h"

#include "capture/QueuedStop.h"
#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"
#include "capture/SharedCallback.h"
#include "capture/StateQueue.h"
#include "platform/SerialQueue.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"

#include <QFile>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <mutex>

namespace rendivo {

namespace {

// Blocks waiting for the queue before new ones are dropped: several seconds
// of audio, far more than a healthy queue ever holds.
constexpr int kMaxPendingBlocks = 400;

}  // namespace

// The service's state, released by the last state-queue job that holds it
// (on a pool thread). The source's handlers use it without owning it: the
// source is stopped before the state can go.
struct SystemAudioCaptureService::Core : std::enable_shared_from_this<Core> {
    Core(std::shared_ptr<AudioSource> s, QString path, RecordingClock& c, MovieWriterFactory f)
        : source(std::move(s)),
          outputPath(std::move(path)),
          clock(c),
          writerFactory(std::move(f)),
          stateQueue(QStringLiteral("com.rendivo.capture.systemaudio.state")),
          queue(QString::fromLatin1(kQueueLabel)) {}

    const std::shared_ptr<AudioSource> source;
    const QString outputPath;
    RecordingClock& clock;
    const MovieWriterFactory writerFactory;
    StateQueue stateQueue;

    SharedCallback<const ErrorInfo&> onStreamFailure;
    SharedCallback<> onWriteFailure;

    // Held while a block uses the clock the owner lent; set by the destructor.
    std::mutex gate;
    bool detached = false;
    // Cleared by cancel and the destructor: later blocks are not written.
    std::atomic<bool> accepting{true};

    // State queue only.
    bool startAllowed = true;

    std::mutex stateLock;
    std::shared_ptr<AudioSource> stream;  // the running stream
    std::shared_ptr<SampleWriter> writer;

    std::atomic<int> pendingBlocks{0};
    std::atomic<int> overflowedBlocks{0};

    // Last: destroyed first, so that queued blocks still find every member.
    SerialQueue queue;

    void listen();
    // Opens and starts the source with this core's handlers; throws what the source throws.
    void startStream();
    void start();
    bool stop();
    void cancel();
    void handleBlock(AudioBlock block);
    void handleLost(const AudioSource* lost, const ErrorInfo& error);
};

void SystemAudioCaptureService::Core::start() {
    {
        std::lock_guard lock(gate);
        if (detached || !accepting)
            startAllowed = false;
    }
    if (!startAllowed)
        throw RendivoError::captureStartFailed(
            Error(QStringLiteral("SystemAudio"), 2, QStringLiteral("System audio capture was already stopped.")));
    startAllowed = false;

    const QString label = QStringLiteral("systemAudio");
    auto made = writerFactory
                    ? std::make_shared<SampleWriter>(outputPath, SampleWriter::Kind::audio(), label, 2.0, writerFactory)
                    : std::make_shared<SampleWriter>(outputPath, SampleWriter::Kind::audio(), label, 2.0);
    // The writer's error is not passed on: the coordinator only needs to know.
    made->setOnFailure([forward = onWriteFailure.forwarder()](std::optional<ErrorInfo>) { forward(); });
    bool listening = false;
    {
        std::lock_guard lock(stateLock);
        writer = made;
        listening = stream != nullptr;
    }
    if (listening) {
        qCInfo(log::capture, "System audio capture started");
        return;
    }

    try {
        startStream();
    } catch (const std::exception& e) {
        made->cancel();
        {
            std::lock_guard lock(stateLock);
            writer.reset();
        }
        throw RendivoError::captureStartFailed(e);
    }
    qCInfo(log::capture, "System audio capture started");
}

void SystemAudioCaptureService::Core::listen() {
    {
        std::lock_guard lock(gate);
        if (detached || !accepting || !startAllowed)
            return;
    }
    // A failure here is not reported: the take's start tries again and
    // reports its own.
    try {
        startStream();
        qCInfo(log::capture, "System audio is listened to ahead of the take");
    } catch (const std::exception& e) {
        qCInfo(log::capture, "System audio cannot be listened to yet: %s", e.what());
    }
}

void SystemAudioCaptureService::Core::startStream() {
    const AudioSource* started = source.get();
    AudioSourceHandlers handlers;
    handlers.onBlock = [this](AudioBlock block) {
        if (pendingBlocks.fetch_add(1) >= kMaxPendingBlocks) {
            pendingBlocks.fetch_sub(1);
            if (overflowedBlocks.fetch_add(1) % 500 == 0)
                qCWarning(log::capture, "System audio queue is full; dropping blocks");
            return;
        }
        queue.async([this, block = std::move(block)]() mutable { handleBlock(std::move(block)); });
    };
    handlers.onLost = [this, started](const ErrorInfo& error) {
        queue.async([this, started, error] { handleLost(started, error); });
    };

    if (!source->open())
        throw Error(QStringLiteral("SystemAudio"), 1, QStringLiteral("There is no sound output to record."));
    source->start(std::move(handlers));
    std::lock_guard lock(stateLock);
    stream = source;
}

void SystemAudioCaptureService::Core::handleBlock(AudioBlock block) {
    pendingBlocks.fetch_sub(1);
    if (!accepting)
        return;
    std::optional<MediaTime> mediaTime;
    {
        std::lock_guard lock(gate);
        if (detached)
            return;
        mediaTime = clock.lock().mediaTime(block.presentationTimeNs);
    }
    if (!mediaTime)
        return;
    std::shared_ptr<SampleWriter> current;
    {
        std::lock_guard lock(stateLock);
        current = writer;
    }
    if (current)
        current->append(MediaSample(std::move(block)), *mediaTime);
}

void SystemAudioCaptureService::Core::handleLost(const AudioSource* lost, const ErrorInfo& error) {
    bool recording = false;
    {
        std::lock_guard lock(stateLock);
        // A stream that was already stopped or cancelled reports nothing;
        // a cancel counts from the call, not from when its queued job runs.
        if (!accepting || !stream || stream.get() != lost)
            return;
        stream.reset();
        recording = writer != nullptr;
    }
    // The stream is stopped by the state's owner, never from two threads.
    if (std::shared_ptr<Core> self = weak_from_this().lock())
        stateQueue.post([self] { self->source->stop(); });
    if (!recording) {
        // Lost while only listened to: the start begins a new stream.
        qCInfo(log::capture, "System audio stream stopped before the take: %s", qUtf8Printable(error.description));
        return;
    }
    qCCritical(log::capture, "System audio stream stopped: %s", qUtf8Printable(error.description));
    onStreamFailure(error);
}

bool SystemAudioCaptureService::Core::stop() {
    startAllowed = false;
    // A loss the stream reported before the stop was asked for is still told.
    queue.sync([] {});
    // Harmless when the stream was lost, cancelled or never started.
    source->stop();
    {
        std::lock_guard lock(stateLock);
        stream.reset();
    }
    // Blocks the source queued before it stopped run first.
    queue.sync([] {});
    std::shared_ptr<SampleWriter> current;
    {
        std::lock_guard lock(stateLock);
        current = writer;
    }
    return finishTrackFile(current.get(), outputPath);
}

void SystemAudioCaptureService::Core::cancel() {
    startAllowed = false;
    source->stop();
    std::shared_ptr<SampleWriter> current;
    {
        std::lock_guard lock(stateLock);
        stream.reset();
        current = writer;
    }
    if (current)
        current->cancel();
}

SystemAudioCaptureService::SystemAudioCaptureService(std::shared_ptr<AudioSource> source, QString outputPath,
                                                     RecordingClock& clock, MovieWriterFactory writerFactory)
    : m_outputPath(outputPath),
      m_core(std::make_shared<Core>(std::move(source), std::move(outputPath), clock, std::move(writerFactory))) {}

SystemAudioCaptureService::~SystemAudioCaptureService() {
    m_core->accepting = false;
    {
        std::lock_guard lock(m_core->gate);
        m_core->detached = true;
    }
    m_core->onStreamFailure.clear();
    m_core->onWriteFailure.clear();
    m_core->stateQueue.post([core = m_core] { core->cancel(); });
}

void SystemAudioCaptureService::setOnStreamFailure(std::function<void(const ErrorInfo&)> callback) {
    m_core->onStreamFailure.set(std::move(callback));
}

void SystemAudioCaptureService::setOnWriteFailure(std::function<void()> callback) {
    m_core->onWriteFailure.set(std::move(callback));
}

void SystemAudioCaptureService::listen() {
    m_core->stateQueue.post([core = m_core] { core->listen(); });
}

QCoro::Task<> SystemAudioCaptureService::start() {
    QFuture<void> starting = m_core->stateQueue.submit([core = m_core] { core->start(); });
    co_await starting;
}

void SystemAudioCaptureService::startBlocking() {
    m_core->stateQueue.submit([core = m_core] { core->start(); }).waitForFinished();
}

QCoro::Task<bool> SystemAudioCaptureService::stop() {
    QFuture<bool> stopping = m_core->stateQueue.submit([core = m_core] { return core->stop(); });
    co_return co_await stopping;
}

bool SystemAudioCaptureService::stopBlocking() {
    return m_core->stateQueue.submit([core = m_core] { return core->stop(); }).result();
}

void SystemAudioCaptureService::cancel() {
    m_core->accepting = false;
    m_core->stateQueue.post([core = m_core] { core->cancel(); });
}

}  // namespace rendivo
