#include "capture/SystemAudioCaptureService.h"

#include "capture/CaptureServiceCore.h"
#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"
#include "platform/SerialQueue.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"

#include <qcoro/qcorofuture.h>

#include <mutex>

namespace rendivo {

namespace {

// Blocks waiting for the queue before new ones are dropped: several seconds
// of audio, far more than a healthy queue ever holds.
constexpr int kMaxPendingBlocks = 400;

}  // namespace

// The system audio's own part of the service's state (see
// CaptureServiceCore). Its stream may run ahead of the take (`listen`), and
// a loss ends the stream rather than being told once.
struct SystemAudioCaptureService::Core : CaptureServiceCore, std::enable_shared_from_this<Core> {
    using CaptureServiceCore::CaptureServiceCore;

    std::shared_ptr<AudioSource> source;  // set before the state is shared

    SharedCallback<const ErrorInfo&> onStreamFailure;

    // State queue only.
    bool startAllowed = true;

    // Under stateLock.
    std::shared_ptr<AudioSource> stream;  // the running stream
    std::shared_ptr<SampleWriter> writer;

    // Last: destroyed first, so that queued blocks still find every member.
    SerialQueue queue{QString::fromLatin1(kQueueLabel)};

    void listen();
    // Opens and starts the source with this core's handlers; throws what the source throws.
    void startStream();
    void startTake();
    void stopDevice() override;
    std::shared_ptr<SampleWriter> trackWriter() override {
        std::lock_guard lock(stateLock);
        return writer;
    }
    void clearCallbacks() override { onStreamFailure.clear(); }
    SerialQueue& captureQueue() override { return queue; }
    void handleBlock(AudioBlock block);
    void handleLost(const AudioSource* lost, const ErrorInfo& error);
};

void SystemAudioCaptureService::Core::startTake() {
    {
        std::lock_guard lock(gate);
        if (detached || !accepting)
            startAllowed = false;
    }
    if (!startAllowed)
        throw RendivoError::captureStartFailed(
            Error(QStringLiteral("SystemAudio"), 2, QStringLiteral("System audio capture was already stopped.")));
    startAllowed = false;

    const auto made = makeWriter(SampleWriter::Kind::audio(), QStringLiteral("systemAudio"));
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
        if (admitSample(kMaxPendingBlocks, true))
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
    sampleTaken();
    if (!accepting)
        return;
    const std::optional<MediaTime> mediaTime = mediaTimeAt(block.presentationTimeNs);
    if (!mediaTime)
        return;
    if (const auto current = trackWriter())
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

void SystemAudioCaptureService::Core::stopDevice() {
    startAllowed = false;
    // A loss the stream reported before the stop was asked for is still told.
    queue.sync([] {});
    // Harmless when the stream was lost, cancelled or never started.
    source->stop();
    std::lock_guard lock(stateLock);
    stream.reset();
}

SystemAudioCaptureService::SystemAudioCaptureService(std::shared_ptr<AudioSource> source, QString outputPath,
                                                     RecordingClock& clock, MovieWriterFactory writerFactory)
    : SystemAudioCaptureService(
          std::make_shared<Core>(CaptureServiceCore::Track{kQueueLabel, log::capture, "System audio"}, outputPath,
                                 clock, std::move(writerFactory)),
          outputPath) {
    m_core->source = std::move(source);
}

SystemAudioCaptureService::SystemAudioCaptureService(std::shared_ptr<Core> core, QString outputPath)
    : CaptureService(core), m_outputPath(std::move(outputPath)), m_core(std::move(core)) {}

void SystemAudioCaptureService::setOnStreamFailure(std::function<void(const ErrorInfo&)> callback) {
    m_core->onStreamFailure.set(std::move(callback));
}

void SystemAudioCaptureService::listen() {
    m_core->stateQueue.post([core = m_core] { core->listen(); });
}

QCoro::Task<> SystemAudioCaptureService::start() {
    QFuture<void> starting = m_core->stateQueue.submit([core = m_core] { core->startTake(); });
    co_await starting;
}

void SystemAudioCaptureService::startBlocking() {
    m_core->stateQueue.submit([core = m_core] { core->startTake(); }).waitForFinished();
}

}  // namespace rendivo
