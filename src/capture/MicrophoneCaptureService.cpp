#include "capture/MicrophoneCaptureService.h"
#include "capture/MicrophoneProcessor.h"
#include "capture/QueuedStop.h"
#include "capture/SharedCallback.h"
#include "capture/SpeechActivityTracker.h"
#include "capture/StateQueue.h"
#include "platform/SerialQueue.h"

#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace rendivo {

namespace {

constexpr int kMaxPendingBlocks = 400;
constexpr float kHotPeak = 0.95f;
constexpr double kHotWindowSeconds = 2.0;
constexpr std::size_t kHotBuffersForWarning = 6;
constexpr double kHotWarningIntervalSeconds = 6.0;

float decibels(float level) { return level > 0 ? 20.0f * std::log10(level) : -160.0f; }

// RMS and peak of the first channel, as the block arrived.
std::pair<float, float> firstChannelLevels(const AudioBlock& block) {
    double sum = 0;
    float peak = 0;
    for (int i = 0; i < block.frameCount; ++i) {
        const std::size_t index = static_cast<std::size_t>(i) * block.channels;
        const float v = block.format == SampleFormat::Float32
                            ? reinterpret_cast<const float*>(block.data)[index]
                            : reinterpret_cast<const std::int16_t*>(block.data)[index] / 32768.0f;
        sum += double(v) * v;
        peak = std::max(peak, std::fabs(v));
    }
    const float rms = block.frameCount > 0 ? static_cast<float>(std::sqrt(sum / block.frameCount)) : 0.0f;
    return {rms, peak};
}

}  // namespace

// The service's state, released by the last state-queue job that holds it
// (on a pool thread). The source's handlers use it without owning it: the
// source is stopped before the state can go.
struct MicrophoneCaptureService::Core {
    Core(std::shared_ptr<AudioSource> s, QString path, RecordingClock& c, MovieWriterFactory f)
        : source(std::move(s)),
          outputPath(std::move(path)),
          clock(c),
          writerFactory(std::move(f)),
          stateQueue(QStringLiteral("com.rendivo.capture.microphone.state")),
          queue(QString::fromLatin1(kQueueLabel)) {}

    const std::shared_ptr<AudioSource> source;
    const QString outputPath;
    RecordingClock& clock;
    const MovieWriterFactory writerFactory;
    StateQueue stateQueue;

    SharedCallback<> onHotInput;
    SharedCallback<const QString&> onDeviceLost;
    SharedCallback<> onWriteFailure;

    // Held while a block uses the clock the owner lent; set by the destructor.
    std::mutex gate;
    bool detached = false;
    // Cleared by cancel and the destructor: later blocks are not written.
    std::atomic<bool> accepting{true};

    // Set by configure on the state queue, before the queue sees any block.
    std::shared_ptr<SampleWriter> writer;

    // Capture queue only.
    bool writerFailed = false;
    bool peakLogged = false;
    MicrophoneProcessor processor;

    mutable std::mutex stateLock;
    QString deviceName = QStringLiteral("Microphone");
    SpeechActivityTracker activity;
    std::vector<double> hotBufferTimes;
    double lastHotWarning = -100;
    bool deviceLostReported = false;
    bool stopped = false;  // stop or cancel began: no start, no loss report

    std::atomic<int> pendingBlocks{0};
    std::atomic<int> overflowedBlocks{0};

    // Last: destroyed first, so that queued blocks still find every member.
    SerialQueue queue;

    void markStopped() {
        std::lock_guard lock(stateLock);
        stopped = true;
    }
    void configure();
    void start();
    bool stop();
    void cancel();
    void handleBlock(AudioBlock block);
    void reportLost(const QString& reason);
};

void MicrophoneCaptureService::Core::configure() {
    if (!source->open())
        throw RendivoError::captureSourceUnavailable(QStringLiteral("Microphone"));
    const QString name = source->deviceName();
    {
        std::lock_guard lock(stateLock);
        deviceName = name;
    }
    const QString label = QStringLiteral("microphone");
    std::shared_ptr<SampleWriter> made;
    try {
        made = writerFactory
                   ? std::make_shared<SampleWriter>(outputPath, SampleWriter::Kind::audio(), label, 2.0, writerFactory)
                   : std::make_shared<SampleWriter>(outputPath, SampleWriter::Kind::audio(), label, 2.0);
    } catch (...) {
        queue.sync([this] { writerFailed = true; });
        throw;
    }
    made->setOnFailure([forward = onWriteFailure.forwarder()](std::optional<ErrorInfo>) { forward(); });
    queue.sync([&] { writer = made; });
    qCInfo(log::capture, "Microphone configured: %s", qUtf8Printable(name));
}

void MicrophoneCaptureService::Core::start() {
    {
        std::lock_guard lock(stateLock);
        if (stopped)
            return;
    }
    AudioSourceHandlers handlers;
    handlers.onBlock = [this](AudioBlock block) {
        if (pendingBlocks.fetch_add(1) >= kMaxPendingBlocks) {
            pendingBlocks.fetch_sub(1);
            if (overflowedBlocks.fetch_add(1) % 500 == 0)
                qCWarning(log::capture, "Microphone queue is full; dropping blocks");
            return;
        }
        queue.async([this, block = std::move(block)]() mutable { handleBlock(std::move(block)); });
    };
    // Reported from the queue, never under the sound server's lock.
    handlers.onLost = [this](const ErrorInfo& error) {
        queue.async([this, reason = error.description] { reportLost(reason); });
    };
    try {
        source->start(std::move(handlers));
    } catch (const std::exception& e) {
        queue.async([this, reason = errorInfo(e).description] { reportLost(reason); });
        return;
    }
    qCInfo(log::capture, "Microphone session running");
}

void MicrophoneCaptureService::Core::handleBlock(AudioBlock block) {
    pendingBlocks.fetch_sub(1);
    if (writerFailed || !accepting)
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

    if (!peakLogged && block.isValid()) {
        peakLogged = true;
        const auto [rms, peak] = firstChannelLevels(block);
        qCInfo(log::capture, "Microphone level at start: %f dB avg, %f dB peak", double(decibels(rms)),
               double(decibels(peak)));
    }

    if (const auto levels = processor.process(block)) {
        const double now = mediaTime->seconds();
        bool warn = false;
        {
            std::lock_guard lock(stateLock);
            activity.update(levels->rms, now);
            if (levels->peak > kHotPeak) {
                hotBufferTimes.push_back(now);
                std::erase_if(hotBufferTimes, [now](double t) { return now - t > kHotWindowSeconds; });
                if (hotBufferTimes.size() >= kHotBuffersForWarning && now - lastHotWarning > kHotWarningIntervalSeconds) {
                    lastHotWarning = now;
                    warn = true;
                }
            }
        }
        if (warn)
            onHotInput();
    }

    if (writer)
        writer->append(MediaSample(std::move(block)), *mediaTime);
}

void MicrophoneCaptureService::Core::reportLost(const QString& reason) {
    {
        std::lock_guard lock(stateLock);
        if (deviceLostReported || stopped || !accepting)
            return;
        deviceLostReported = true;
    }
    qCCritical(log::capture, "Microphone lost: %s", qUtf8Printable(reason));
    onDeviceLost(reason);
}

bool MicrophoneCaptureService::Core::stop() {
    markStopped();
    source->stop();
    // Blocks the source queued before it stopped run first.
    bool written = false;
    queue.sync([&] { written = finishTrackFile(writer.get(), outputPath); });
    qCInfo(log::capture, "Microphone stopped, written=%s", written ? "true" : "false");
    return written;
}

void MicrophoneCaptureService::Core::cancel() {
    markStopped();
    source->stop();
    queue.sync([this] {
        if (writer)
            writer->cancel();
    });
}

MicrophoneCaptureService::MicrophoneCaptureService(std::shared_ptr<AudioSource> source, QString outputPath,
                                                   RecordingClock& clock, bool limiterEnabled,
                                                   MovieWriterFactory writerFactory)
    : m_core(std::make_shared<Core>(std::move(source), std::move(outputPath), clock, std::move(writerFactory))) {
    m_core->processor.limiterEnabled = limiterEnabled;
}

MicrophoneCaptureService::~MicrophoneCaptureService() {
    m_core->accepting = false;
    m_core->markStopped();
    {
        std::lock_guard lock(m_core->gate);
        m_core->detached = true;
    }
    m_core->onHotInput.clear();
    m_core->onDeviceLost.clear();
    m_core->onWriteFailure.clear();
    m_core->stateQueue.post([core = m_core] { core->cancel(); });
}

void MicrophoneCaptureService::setOnHotInput(std::function<void()> callback) {
    m_core->onHotInput.set(std::move(callback));
}

void MicrophoneCaptureService::setOnDeviceLost(std::function<void(const QString&)> callback) {
    m_core->onDeviceLost.set(std::move(callback));
}

void MicrophoneCaptureService::setOnWriteFailure(std::function<void()> callback) {
    m_core->onWriteFailure.set(std::move(callback));
}

QCoro::Task<> MicrophoneCaptureService::configureAsync() {
    QFuture<void> configuring = m_core->stateQueue.submit([core = m_core] { core->configure(); });
    co_await configuring;
}

void MicrophoneCaptureService::configure() {
    m_core->stateQueue.submit([core = m_core] { core->configure(); }).waitForFinished();
}

void MicrophoneCaptureService::start() {
    m_core->stateQueue.post([core = m_core] { core->start(); });
}

QCoro::Task<bool> MicrophoneCaptureService::stop() {
    m_core->markStopped();
    QFuture<bool> stopping = m_core->stateQueue.submit([core = m_core] { return core->stop(); });
    co_return co_await stopping;
}

bool MicrophoneCaptureService::stopBlocking() {
    m_core->markStopped();
    return m_core->stateQueue.submit([core = m_core] { return core->stop(); }).result();
}

void MicrophoneCaptureService::cancel() {
    m_core->accepting = false;
    m_core->markStopped();
    m_core->stateQueue.post([core = m_core] { core->cancel(); });
}

QString MicrophoneCaptureService::deviceName() const {
    std::lock_guard lock(m_core->stateLock);
    return m_core->deviceName;
}

std::vector<double> MicrophoneCaptureService::speechBoundaries() const {
    std::lock_guard lock(m_core->stateLock);
    return m_core->activity.boundaries;
}

}  // namespace rendivo
