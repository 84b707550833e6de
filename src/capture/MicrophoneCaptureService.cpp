#include "capture/MicrophoneCaptureService.h"
#include "platform/PoolTask.h"
#include "capture/QueuedStop.h"

#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"

#include <QFile>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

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

MicrophoneCaptureService::MicrophoneCaptureService(std::shared_ptr<AudioSource> source, QString outputPath,
                                                   RecordingClock& clock, bool limiterEnabled,
                                                   MovieWriterFactory writerFactory)
    : m_source(std::move(source)),
      m_outputPath(std::move(outputPath)),
      m_clock(clock),
      m_writerFactory(std::move(writerFactory)),
      m_queue(QString::fromLatin1(kQueueLabel)) {
    m_processor.limiterEnabled = limiterEnabled;
}

MicrophoneCaptureService::~MicrophoneCaptureService() {
    // A start still waiting on the queue must not open the stream with
    // handlers that point at this object: it is refused, or it runs first
    // and the stream is stopped after it. No sound thread posts once the
    // source has stopped.
    {
        std::lock_guard lock(m_stateLock);
        m_stopped = true;
    }
    if (m_queue.isCurrent())
        m_source->stop();
    else
        m_queue.sync([this] { m_source->stop(); });
}

void MicrophoneCaptureService::setOnHotInput(std::function<void()> callback) { m_onHotInput.set(std::move(callback)); }

void MicrophoneCaptureService::setOnDeviceLost(std::function<void(const QString&)> callback) {
    m_onDeviceLost.set(std::move(callback));
}

void MicrophoneCaptureService::setOnWriteFailure(std::function<void()> callback) {
    m_onWriteFailure.set(std::move(callback));
}

void MicrophoneCaptureService::configure() {
    if (!m_source->open())
        throw RendivoError::captureSourceUnavailable(QStringLiteral("Microphone"));
    {
        std::lock_guard lock(m_stateLock);
        m_deviceName = m_source->deviceName();
    }

    const QString label = QStringLiteral("microphone");
    try {
        m_writer = m_writerFactory
                       ? std::make_shared<SampleWriter>(m_outputPath, SampleWriter::Kind::audio(), label, 2.0,
                                                        m_writerFactory)
                       : std::make_shared<SampleWriter>(m_outputPath, SampleWriter::Kind::audio(), label, 2.0);
    } catch (...) {
        m_writerFailed = true;
        throw;
    }
    m_writer->setOnFailure([forward = m_onWriteFailure.forwarder()](std::optional<ErrorInfo>) { forward(); });
    qCInfo(log::capture, "Microphone configured: %s", qUtf8Printable(deviceName()));
}

void MicrophoneCaptureService::start() {
    AudioSourceHandlers handlers;
    handlers.onBlock = [this](AudioBlock block) {
        if (m_pendingBlocks.fetch_add(1) >= kMaxPendingBlocks) {
            m_pendingBlocks.fetch_sub(1);
            if (m_overflowedBlocks.fetch_add(1) % 500 == 0)
                qCWarning(log::capture, "Microphone queue is full; dropping blocks");
            return;
        }
        m_queue.async([this, block = std::move(block)]() mutable { handleBlock(std::move(block)); });
    };
    // Reported from the queue, never under the sound server's lock.
    handlers.onLost = [this](const ErrorInfo& error) {
        m_queue.async([this, reason = error.description] { reportLost(reason); });
    };
    m_queue.async([this, handlers = std::move(handlers)]() mutable {
        {
            std::lock_guard lock(m_stateLock);
            if (m_stopped)
                return;
        }
        try {
            m_source->start(std::move(handlers));
        } catch (const std::exception& e) {
            reportLost(errorInfo(e).description);
            return;
        }
        qCInfo(log::capture, "Microphone session running");
    });
}

void MicrophoneCaptureService::handleBlock(AudioBlock block) {
    m_pendingBlocks.fetch_sub(1);
    if (m_writerFailed)
        return;
    const auto mediaTime = m_clock.lock().mediaTime(block.presentationTimeNs);
    if (!mediaTime)
        return;

    if (!m_peakLogged && block.isValid()) {
        m_peakLogged = true;
        const auto [rms, peak] = firstChannelLevels(block);
        qCInfo(log::capture, "Microphone level at start: %f dB avg, %f dB peak", double(decibels(rms)),
               double(decibels(peak)));
    }

    if (const auto levels = m_processor.process(block)) {
        const double now = mediaTime->seconds();
        bool warn = false;
        {
            std::lock_guard lock(m_stateLock);
            m_activity.update(levels->rms, now);
            if (levels->peak > kHotPeak) {
                m_hotBufferTimes.push_back(now);
                std::erase_if(m_hotBufferTimes, [now](double t) { return now - t > kHotWindowSeconds; });
                if (m_hotBufferTimes.size() >= kHotBuffersForWarning &&
                    now - m_lastHotWarning > kHotWarningIntervalSeconds) {
                    m_lastHotWarning = now;
                    warn = true;
                }
            }
        }
        if (warn)
            m_onHotInput();
    }

    if (m_writer)
        m_writer->append(MediaSample(std::move(block)), *mediaTime);
}

void MicrophoneCaptureService::reportLost(const QString& reason) {
    {
        std::lock_guard lock(m_stateLock);
        if (m_deviceLostReported || m_stopped)
            return;
        m_deviceLostReported = true;
    }
    qCCritical(log::capture, "Microphone lost: %s", qUtf8Printable(reason));
    m_onDeviceLost(reason);
}

// The coroutine form waits on a pool thread, so that the GUI thread keeps
// running while the capture queue works.
QCoro::Task<bool> MicrophoneCaptureService::stop() {
    auto stopping = runOnPool([this] { return stopBlocking(); });
    co_return co_await stopping;
}

bool MicrophoneCaptureService::stopBlocking() { return stopOnQueue().result(); }

QFuture<bool> MicrophoneCaptureService::stopOnQueue() {
    {
        std::lock_guard lock(m_stateLock);
        m_stopped = true;
    }
    return stopThenFinishOnQueue(m_queue, [this] { m_source->stop(); }, [this] {
        const bool written = finishOnQueue();
        qCInfo(log::capture, "Microphone stopped, written=%s", written ? "true" : "false");
        return written;
    });
}

bool MicrophoneCaptureService::finishOnQueue() { return finishTrackFile(m_writer.get(), m_outputPath); }

void MicrophoneCaptureService::cancel() {
    {
        std::lock_guard lock(m_stateLock);
        m_stopped = true;
    }
    m_queue.async([this] { m_source->stop(); });
    if (m_writer)
        m_writer->cancel();
}

QString MicrophoneCaptureService::deviceName() const {
    std::lock_guard lock(m_stateLock);
    return m_deviceName;
}

std::vector<double> MicrophoneCaptureService::speechBoundaries() const {
    std::lock_guard lock(m_stateLock);
    return m_activity.boundaries;
}

}  // namespace rendivo
