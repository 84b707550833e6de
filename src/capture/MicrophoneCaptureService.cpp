/*
 * Builds the microphone track on CaptureServiceCore. configure opens the source, stores its name
 * under stateLock and creates the audio writer, and start hooks the source's block handler through
 * startDevice. Each block then passes through handleBlock on the capture queue. That step maps the
 * block's host time to media time, measures it and limits it when enabled, and updates speech
 * activity and the hot-input count under stateLock. Only then is the block appended to the writer.
 * The public getters read the name and the speech boundaries under the same lock.
 */
#include "capture/MicrophoneCaptureService.h"

#include "capture/CaptureServiceCore.h"
#include "capture/MicrophoneProcessor.h"
#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"
#include "capture/SpeechActivityTracker.h"
#include "platform/SerialQueue.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace rendivo {

namespace {

// Passed to startDevice as the limit of blocks waiting for the capture queue.
constexpr int kMaxPendingBlocks = 400;
constexpr float kHotPeak = 0.95f;
constexpr double kHotWindowSeconds = 2.0;
constexpr std::size_t kHotBuffersForWarning = 6;
constexpr double kHotWarningIntervalSeconds = 6.0;

// A zero or negative level answers −160 dB instead of log10 of zero, which would be minus
// infinity.
float decibels(float level) { return level > 0 ? 20.0f * std::log10(level) : -160.0f; }

// RMS and peak of the first channel, as the block arrived.
std::pair<float, float> firstChannelLevels(const AudioBlock& block) {
    double sum = 0;
    float peak = 0;
    for (int i = 0; i < block.frameCount; ++i) {
        // Samples are interleaved, so frame i's first channel sits at i × channels. Int16 samples
        // are scaled into the float range, so 16384 becomes 0.5.
        const std::size_t index = static_cast<std::size_t>(i) * block.channels;
        const float v = block.format == SampleFormat::Float32
                            ? reinterpret_cast<const float*>(block.data)[index]
                            : reinterpret_cast<const std::int16_t*>(block.data)[index] / 32768.0f;
        sum += double(v) * v;
        peak = std::max(peak, std::fabs(v));
    }
    // An empty block answers an RMS of 0 rather than dividing by zero.
    const float rms = block.frameCount > 0 ? static_cast<float>(std::sqrt(sum / block.frameCount)) : 0.0f;
    return {rms, peak};
}

}  // namespace

// The microphone's own part of the service's state (see CaptureServiceCore).
struct MicrophoneCaptureService::Core : CaptureServiceCore {
    using CaptureServiceCore::CaptureServiceCore;

    std::shared_ptr<AudioSource> source;  // set before the state is shared

    SharedCallback<> onHotInput;

    // Set by configure through the capture queue, before it sees any block.
    std::shared_ptr<SampleWriter> writer;

    // Capture queue only.
    bool writerFailed = false;
    bool peakLogged = false;
    MicrophoneProcessor processor;

    // Under stateLock.
    QString deviceName = QStringLiteral("Microphone");
    SpeechActivityTracker activity;
    std::vector<double> hotBufferTimes;
    // Starting far back lets the first burst warn at once: at media time 0, 0 − (−100) = 100,
    // which is more than 6.
    double lastHotWarning = -100;

    // Last: destroyed first, so that queued blocks still find every member.
    SerialQueue queue{QString::fromLatin1(kQueueLabel)};

    void configure() override;
    void start() override;
    void stopDevice() override { source->stop(); }
    std::shared_ptr<SampleWriter> trackWriter() override { return writer; }
    void clearCallbacks() override { onHotInput.clear(); }
    SerialQueue& captureQueue() override { return queue; }
    void handleBlock(AudioBlock block);
};

void MicrophoneCaptureService::Core::configure() {
    if (!source->open())
        throw RendivoError::captureSourceUnavailable(QStringLiteral("Microphone"));
    const QString name = source->deviceName();
    {
        std::lock_guard lock(stateLock);
        deviceName = name;
    }
    std::shared_ptr<SampleWriter> made;
    try {
        made = makeWriter(SampleWriter::Kind::audio(), QStringLiteral("microphone"));
    } catch (...) {
        // The flag is set through the queue because handleBlock reads it only there; blocks
        // arriving after a failed creation are dropped.
        queue.sync([this] { writerFailed = true; });
        throw;
    }
    // Assigned on the queue so the writer becomes visible in order with block handling.
    queue.sync([&] { writer = made; });
    qCInfo(log::capture, "Microphone configured: %s", qUtf8Printable(name));
}

void MicrophoneCaptureService::Core::start() {
    startDevice<AudioSource, AudioSourceHandlers, AudioBlock>(
        *source, &AudioSourceHandlers::onBlock, kMaxPendingBlocks, true,
        [this](AudioBlock block) { handleBlock(std::move(block)); });
}

void MicrophoneCaptureService::Core::handleBlock(AudioBlock block) {
    // Runs for every arriving block, before the checks that may drop it.
    sampleTaken();
    if (writerFailed || !accepting)
        return;
    const std::optional<MediaTime> mediaTime = mediaTimeAt(block.presentationTimeNs);
    // A block with no media time is neither measured nor written.
    if (!mediaTime)
        return;

    // Logged once per take, from the first valid block, before the processor changes its samples,
    // so it shows the raw input.
    if (!peakLogged && block.isValid()) {
        peakLogged = true;
        const auto [rms, peak] = firstChannelLevels(block);
        qCInfo(log::capture, "Microphone level at start: %f dB avg, %f dB peak", double(decibels(rms)),
               double(decibels(peak)));
    }

    // For non-float blocks the processor answers none: speech and hot tracking skip them, but they
    // are still written.
    if (const auto levels = processor.process(block)) {
        const double now = mediaTime->seconds();
        bool warn = false;
        {
            std::lock_guard lock(stateLock);
            activity.update(levels->rms, now);
            if (levels->peak > kHotPeak) {
                hotBufferTimes.push_back(now);
                // Hot blocks at 10.0, 10.4, 10.8, 11.2, 11.6 and 12.0 s are all kept, since 12.0 −
                // 10.0 is not above 2. The sixth makes six and warns if the last warning is more
                // than 6 s back, and the next warning needs media time above 18.0.
                std::erase_if(hotBufferTimes, [now](double t) { return now - t > kHotWindowSeconds; });
                if (hotBufferTimes.size() >= kHotBuffersForWarning && now - lastHotWarning > kHotWarningIntervalSeconds) {
                    lastHotWarning = now;
                    warn = true;
                }
            }
        }
        // The callback runs after the lock is released, so it never runs while stateLock is held.
        if (warn)
            onHotInput();
    }

    // The block goes in after processing, so the file holds the limited samples.
    if (writer)
        writer->append(MediaSample(std::move(block)), *mediaTime);
}

MicrophoneCaptureService::MicrophoneCaptureService(std::shared_ptr<AudioSource> source, QString outputPath,
                                                   RecordingClock& clock, bool limiterEnabled,
                                                   MovieWriterFactory writerFactory)
    : MicrophoneCaptureService(std::make_shared<Core>(CaptureServiceCore::Track{kQueueLabel, log::capture, "Microphone"},
                                                    std::move(outputPath), clock, std::move(writerFactory))) {
    m_core->source = std::move(source);
    m_core->processor.limiterEnabled = limiterEnabled;
}

// The base service and this class hold the same Core, so the queue, the writer and the shared
// state live as long as either does.
MicrophoneCaptureService::MicrophoneCaptureService(std::shared_ptr<Core> core)
    : DeviceCaptureService(core), m_core(std::move(core)) {}

void MicrophoneCaptureService::setOnHotInput(std::function<void()> callback) {
    m_core->onHotInput.set(std::move(callback));
}

QString MicrophoneCaptureService::deviceName() const {
    std::lock_guard lock(m_core->stateLock);
    return m_core->deviceName;
}

// Answers a copy taken under the lock, so the caller can read it while blocks keep arriving.
std::vector<double> MicrophoneCaptureService::speechBoundaries() const {
    std::lock_guard lock(m_core->stateLock);
    return m_core->activity.boundaries;
}

}  // namespace rendivo
