#include "capture/ScreenCaptureService.h"

#include "capture/CameraCaptureService.h"
#include "capture/RecordingClock.h"
#include "capture/ScreenCodecRule.h"
#include "capture/SharedCallback.h"
#include "capture/StateQueue.h"
#include "model/Error.h"
#include "model/LogCategories.h"
#include "platform/ScreenCaptureAccess.h"
#include "platform/ScreenSource.h"
#include "platform/SerialQueue.h"
#include "storage/EncoderCostCache.h"

#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace rendivo {

// The service's state. The service holds it until its destructor, the jobs
// of the state queue while they run; the last of them releases it, on a
// state-queue thread. The stream's handlers use it without owning it: the
// stream is stopped before the state can go.
struct ScreenCaptureService::Core {
    enum class Phase { idle, capturing, stopped, cancelled, destroyed };

    Core(Options o, RecordingClock& c, ScreenSource& s, ScreenCaptureAccess& a, MovieWriterFactory f)
        : options(std::move(o)),
          clock(c),
          screen(s),
          access(a),
          movieWriterFactory(std::move(f)),
          stateQueue(QStringLiteral("com.rendivo.capture.screen.state")),
          deliveryQueue(QStringLiteral("com.rendivo.capture.screen")) {}

    const Options options;
    RecordingClock& clock;
    ScreenSource& screen;
    ScreenCaptureAccess& access;
    const MovieWriterFactory movieWriterFactory;
    StateQueue stateQueue;
    SharedCallback<const RendivoError&> onStreamFailure;

    // Held while a handler uses what the owner lent (the clock, the access
    // check); `detached` is set by the destructor, after which they are not used.
    std::mutex gate;
    bool detached = false;

    // State-queue only; `writer` is set before the stream runs and then only
    // read by the frame handler.
    Phase phase = Phase::idle;
    std::unique_ptr<ScreenStream> stream;
    // Made and opened by `prepare`, taken by the start.
    std::unique_ptr<ScreenStream> preparedStream;
    std::shared_ptr<SampleWriter> writer;

    // Guarded by stateLock.
    mutable std::mutex stateLock;
    std::condition_variable firstFrameWritten;
    int64_t skippedFrames = 0;
    std::optional<double> firstFrameTime;
    std::optional<QPromise<double>> firstFrameContinuation;

    // Encoder costs the cache lacked at the start: asked for once the
    // segment has stopped, and measured once the take has ended, so that
    // they never take CPU from it.
    std::vector<EncoderCostCalibrator::Need> uncalibrated;

    // Capture queue (and the stop, once the queue has drained): the newest
    // complete picture, kept to be written again on an unchanged screen.
    std::optional<VideoFrame> lastPicture;

    // Last: destroyed first, so that frames still queued find every member.
    SerialQueue deliveryQueue;

    void handle(const ScreenFrame& frame) {
        if (frame.status == ScreenFrameStatus::idle) {
            handleIdle(frame.frame.presentationTimeNs);
            return;
        }
        if (frame.status != ScreenFrameStatus::complete || !frame.frame.isValid())
            return;  // other incomplete frames are neither written nor counted
        lastPicture = frame.frame;
        std::optional<MediaTime> mediaTime;
        {
            std::lock_guard lock(gate);
            if (detached)
                return;
            mediaTime = clock.lock().mediaTime(frame.frame.presentationTimeNs);
        }
        if (!mediaTime) {
            std::lock_guard lock(stateLock);
            ++skippedFrames;
            return;
        }
        if (!writer || !writer->append(MediaSample(frame.frame), *mediaTime))
            return;
        recordFirstFrame(mediaTime->seconds());
    }

    // An unchanged screen sends idle ticks, neither written nor counted. Only
    // while the take has no frame yet (the last picture came before the
    // clock started) is that picture written at the tick's time, so that the
    // segment begins when the take does.
    void handleIdle(HostTimeNs tickTimeNs) {
        if (!lastPicture || tickTimeNs <= 0)
            return;
        {
            std::lock_guard lock(stateLock);
            if (firstFrameTime)
                return;
        }
        writeLastPictureAt(tickTimeNs);
    }

    // Writes the last picture again at `hostTimeNs` (when the clock gives it
    // a media time after the last written frame).
    bool writeLastPictureAt(HostTimeNs hostTimeNs) {
        std::optional<MediaTime> mediaTime;
        {
            std::lock_guard lock(gate);
            if (detached)
                return false;
            mediaTime = clock.lock().mediaTime(hostTimeNs);
        }
        if (!mediaTime || !writer || !lastPicture)
            return false;
        VideoFrame copy = *lastPicture;
        copy.presentationTimeNs = hostTimeNs;
        if (!writer->append(MediaSample(copy), *mediaTime))
            return false;
        recordFirstFrame(mediaTime->seconds());
        return true;
    }

    void handleStop(const Error& error) {
        qCCritical(rendivo::log::capture, "SCStream stopped with error: %s", qUtf8Printable(error.errorDescription()));
        std::optional<RendivoError> mapped;
        {
            std::lock_guard lock(gate);
            if (detached)
                return;
            mapped = mapCaptureError(error, access);
        }
        onStreamFailure(*mapped);
    }

    void recordFirstFrame(double seconds) {
        std::lock_guard lock(stateLock);
        if (firstFrameTime)
            return;
        firstFrameTime = seconds;
        resumeWaiter(seconds);
        firstFrameWritten.notify_all();
    }

    // Under stateLock: the suspended waiter, if any, hears `seconds` (−1: none).
    void resumeWaiter(double seconds) {
        if (!firstFrameContinuation)
            return;
        firstFrameContinuation->addResult(seconds);
        firstFrameContinuation->finish();
        firstFrameContinuation.reset();
    }

    VideoCodec chooseCodec();
    void makeWriter();
    ScreenStreamConfiguration streamConfiguration() const;
    void dropPreparedStream();
    void prepare();
    void start();
    Result stop();
    void cancel(Phase next);
};

// The codec rule with this machine's costs where they were measured, read
// with one open of the cache; what was not is noted for a calibration after
// the segment.
VideoCodec ScreenCaptureService::Core::chooseCodec() {
    const int width = options.pixelWidth, height = options.pixelHeight;
    const std::vector<EncoderCostCalibrator::Need> needs = encoderCostNeeds(options);
    const EncoderCostFigures figures = EncoderCostCalibrator::cachedFigures(options.encoderCosts.get(), needs);
    const ScreenCodecRule::Costs costs = EncoderCostCalibrator::costsAt(figures, width, height);
    ScreenCodecRule::OtherWork other = options.otherWork;
    if (other.cameraWidth > 0 && other.cameraHeight > 0)
        other.cameraCpuSecondsPerPixel = EncoderCostCalibrator::costsAt(figures, other.cameraWidth, other.cameraHeight)
                                             .h264CpuSecondsPerPixel;
    if (options.encoderCosts)
        uncalibrated = EncoderCostCalibrator::missing(figures, needs);
    return ScreenCodecRule::chooseAndLog(width, height, options.frameRate, costs, other);
}

// The codec decision and the writer with its encoder, whose opening is the
// slow part of a start (libx265 at 1080p: a good part of a second on a busy
// machine). Throws RendivoError::writerFailed.
void ScreenCaptureService::Core::makeWriter() {
    const QFileInfo output(options.outputPath);
    const QString fileName = output.fileName();
    const int64_t bitrate = captureBitrate(options.pixelWidth, options.pixelHeight, options.frameRate);
    const VideoCodec codec = chooseCodec();
    const SampleWriter::Kind kind =
        SampleWriter::Kind::video(options.pixelWidth, options.pixelHeight, options.frameRate, codec, bitrate);
    auto made = movieWriterFactory ? std::make_shared<SampleWriter>(options.outputPath, kind,
                                                                    output.completeBaseName(), 2.0, movieWriterFactory)
                                   : std::make_shared<SampleWriter>(options.outputPath, kind,
                                                                    output.completeBaseName(), 2.0);
    made->setOnFailure([forward = onStreamFailure.forwarder(), fileName](std::optional<ErrorInfo> error) {
        forward(RendivoError::writerFailed(fileName, std::move(error)));
    });
    writer = made;
}

void ScreenCaptureService::Core::prepare() {
    {
        std::lock_guard lock(gate);
        if (detached)
            return;
    }
    if (phase != Phase::idle || writer)
        return;
    try {
        makeWriter();
    } catch (const std::exception& e) {
        // The start tries again and reports what it finds then.
        qCInfo(rendivo::log::capture, "Screen writer not prepared: %s", qUtf8Printable(errorInfo(e).description));
        return;
    }
    // The stream's source is opened too, so that the start only begins it.
    std::unique_ptr<ScreenStream> made = screen.makeStream(options.filter, streamConfiguration());
    try {
        made->prepare();
    } catch (const std::exception& e) {
        // As above: the start makes a stream of its own and reports its error.
        qCInfo(rendivo::log::capture, "Screen stream not prepared: %s", qUtf8Printable(errorInfo(e).description));
        made->stop();
        return;
    }
    preparedStream = std::move(made);
}

ScreenStreamConfiguration ScreenCaptureService::Core::streamConfiguration() const {
    ScreenStreamConfiguration configuration;
    configuration.width = options.pixelWidth;
    configuration.height = options.pixelHeight;
    configuration.frameRate = options.frameRate;
    configuration.pixelFormat = PixelFormat::BGRA;
    configuration.showsCursor = true;
    configuration.queueDepth = 6;
    return configuration;
}

void ScreenCaptureService::Core::dropPreparedStream() {
    if (preparedStream) {
        preparedStream->stop();
        preparedStream.reset();
    }
}

void ScreenCaptureService::Core::start() {
    {
        // A start that waited past the destructor starts nothing.
        std::lock_guard lock(gate);
        if (detached)
            phase = Phase::destroyed;
    }
    if (phase != Phase::idle) {
        dropPreparedStream();
        throw RendivoError::captureStartFailed(
            Error(QStringLiteral("ScreenCapture"), 1, QStringLiteral("The screen segment was already stopped.")));
    }

    const QString fileName = QFileInfo(options.outputPath).fileName();
    // Throws RendivoError::writerFailed, which start passes on unchanged.
    if (!writer)
        makeWriter();
    const std::shared_ptr<SampleWriter> made = writer;

    std::unique_ptr<ScreenStream> madeStream = preparedStream ? std::exchange(preparedStream, nullptr)
                                                              : screen.makeStream(options.filter, streamConfiguration());
    try {
        madeStream->start(
            deliveryQueue, [this](ScreenFrame frame) { handle(frame); },
            [this](const Error& error) { handleStop(error); });
    } catch (const Error& error) {
        qCCritical(rendivo::log::capture, "SCStream start failed: %s", qUtf8Printable(error.errorDescription()));
        made->cancel();
        phase = Phase::cancelled;
        throw mapCaptureError(error, access);
    }
    stream = std::move(madeStream);
    phase = Phase::capturing;
    qCInfo(rendivo::log::capture, "Screen capture started %ldx%ld@%ld → %s", long(options.pixelWidth),
           long(options.pixelHeight), long(options.frameRate), qUtf8Printable(fileName));
}

ScreenCaptureService::Result ScreenCaptureService::Core::stop() {
    const HostTimeNs stoppedAt = hostTimeNowNs();
    dropPreparedStream();
    if (stream) {
        if (std::optional<Error> error = stream->stop())
            qCInfo(rendivo::log::capture, "stopCapture reported: %s", qUtf8Printable(error->errorDescription()));
        stream.reset();
    }
    if (phase != Phase::destroyed)
        phase = Phase::stopped;
    // Every frame handler already queued finishes before the writer does.
    // The screen stayed as last read until the stop: that picture closes
    // the segment at the stop's time, so that the track lasts as long as
    // the take did however long the screen was still.
    deliveryQueue.sync([this, stoppedAt] {
        if (writer && lastPicture) {
            SampleWriter::Summary written = writer->summary();
            std::optional<MediaTime> end;
            std::optional<HostTimeNs> startedAt;
            {
                std::lock_guard lock(gate);
                if (!detached) {
                    const RecordingClock::Locked locked = clock.lock();
                    end = locked.mediaTime(stoppedAt);
                    startedAt = locked.startHostTime();
                }
            }
            // A take stopped before a frame of its own arrived (at once, or
            // on a machine too busy to deliver one) still has the picture the
            // screen showed: a picture from before the start opens the
            // segment where the take began, a later one (after a pause) at
            // the stop. Without it the take would end with no screen at all.
            if (end && !written.lastTime && startedAt) {
                writeLastPictureAt(lastPicture->presentationTimeNs <= *startedAt ? *startedAt : stoppedAt);
                written = writer->summary();
            }
            const double framePeriod = 1.0 / std::max(1, options.frameRate);
            if (end && written.lastTime && end->seconds() - *written.lastTime > framePeriod)
                writeLastPictureAt(stoppedAt);
        }
        lastPicture.reset();
    });
    int64_t skipped = 0;
    {
        std::lock_guard lock(stateLock);
        skipped = skippedFrames;
    }
    if (writer) {
        const bool written = writer->finish();
        const SampleWriter::Summary summary = writer->summary();
        qCInfo(rendivo::log::capture, "Screen capture stopped: frames=%ld skipped=%ld", long(summary.sampleCount),
               long(skipped));
        if (!uncalibrated.empty())
            EncoderCostCalibrator::calibrateInBackground(options.encoderCosts, std::exchange(uncalibrated, {}),
                                                         movieWriterFactory);
        return {written, summary};
    }
    qCInfo(rendivo::log::capture, "Screen capture stopped: frames=%ld skipped=%ld", 0L, long(skipped));
    return {false, SampleWriter::Summary{}};
}

void ScreenCaptureService::Core::cancel(Phase next) {
    dropPreparedStream();
    if (stream) {
        stream->stop();
        stream.reset();
    }
    deliveryQueue.async([this] { lastPicture.reset(); });
    if (writer)
        writer->cancel();
    if (phase != Phase::stopped && phase != Phase::destroyed)
        phase = next;
}

ScreenCaptureService::ScreenCaptureService(Options options, RecordingClock& clock, ScreenSource& screen,
                                           ScreenCaptureAccess& access, MovieWriterFactory movieWriterFactory)
    : m_options(options),
      m_core(std::make_shared<Core>(std::move(options), clock, screen, access, std::move(movieWriterFactory))) {}

ScreenCaptureService::~ScreenCaptureService() {
    {
        std::lock_guard lock(m_core->gate);
        m_core->detached = true;
    }
    m_core->onStreamFailure.clear();
    {
        // A waiter still suspended hears "no frame".
        std::lock_guard lock(m_core->stateLock);
        m_core->resumeWaiter(-1.0);
    }
    // A start still waiting starts nothing; a running stream stops; the
    // writer is cancelled (its file stays for the owner).
    m_core->stateQueue.post([core = m_core] {
        core->cancel(Core::Phase::destroyed);
        core->phase = Core::Phase::destroyed;
    });
}

void ScreenCaptureService::setOnStreamFailure(FailureCallback callback) { m_core->onStreamFailure.set(std::move(callback)); }

std::vector<EncoderCostCalibrator::Need> ScreenCaptureService::encoderCostNeeds(const Options& options) {
    const int width = options.pixelWidth, height = options.pixelHeight;
    const int64_t bitrate = captureBitrate(width, height, options.frameRate);
    std::vector<EncoderCostCalibrator::Need> needs = {
        {VideoCodec::HEVC, width, height, options.frameRate, bitrate},
        {VideoCodec::H264, width, height, options.frameRate, bitrate},
    };
    const ScreenCodecRule::OtherWork& other = options.otherWork;
    if (other.cameraWidth > 0 && other.cameraHeight > 0)
        needs.push_back({VideoCodec::H264, other.cameraWidth, other.cameraHeight, other.cameraFrameRate,
                         CameraCaptureService::bitrateFor(other.cameraWidth, other.cameraHeight)});
    return needs;
}

int64_t ScreenCaptureService::captureBitrate(int width, int height, int frameRate) {
    const int64_t pixels = int64_t(width) * int64_t(height);
    double bitsPerSecond = double(frameRate) * double(pixels) * 0.08;
    if (bitsPerSecond <= 6'000'000.0)
        bitsPerSecond = 6'000'000.0;
    else if (bitsPerSecond > 60'000'000.0)
        bitsPerSecond = 60'000'000.0;
    return int64_t(bitsPerSecond);
}

RendivoError ScreenCaptureService::mapCaptureError(const Error& error, ScreenCaptureAccess& access) {
    if (!access.preflight())
        return RendivoError::screenRecordingPermissionDenied();
    return RendivoError::captureStartFailed(error);
}

int64_t ScreenCaptureService::skippedFrames() const {
    std::lock_guard lock(m_core->stateLock);
    return m_core->skippedFrames;
}

void ScreenCaptureService::startBlocking() {
    m_core->stateQueue.submit([core = m_core] { core->start(); }).waitForFinished();
}

void ScreenCaptureService::prepare() {
    m_core->stateQueue.post([core = m_core] { core->prepare(); });
}

QCoro::Task<> ScreenCaptureService::start() {
    QFuture<void> starting = m_core->stateQueue.submit([core = m_core] { core->start(); });
    co_await starting;
}

std::optional<double> ScreenCaptureService::waitForFirstFrameBlocking(int timeoutMs) {
    std::unique_lock lock(m_core->stateLock);
    m_core->firstFrameWritten.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                       [this] { return m_core->firstFrameTime.has_value(); });
    return m_core->firstFrameTime;
}

QCoro::Task<std::optional<double>> ScreenCaptureService::waitForFirstFrame(int timeoutMs) {
    QFuture<double> future;
    {
        std::lock_guard lock(m_core->stateLock);
        if (m_core->firstFrameTime)
            co_return m_core->firstFrameTime;
        // One waiter at a time: an earlier one hears "no frame".
        m_core->resumeWaiter(-1.0);
        m_core->firstFrameContinuation.emplace();
        m_core->firstFrameContinuation->start();
        future = m_core->firstFrameContinuation->future();
    }
    // The timeout resumes the waiter with −1 unless a frame took it first.
    // The coroutine owns the timer, so a frame that comes first cancels it.
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    std::weak_ptr<Core> weakCore = m_core;
    QObject::connect(timer.get(), &QTimer::timeout, [weakCore] {
        if (std::shared_ptr<Core> core = weakCore.lock()) {
            std::lock_guard lock(core->stateLock);
            core->resumeWaiter(-1.0);
        }
    });
    timer->start(std::max(0, timeoutMs));
    const double seconds = co_await future;
    if (seconds >= 0)
        co_return seconds;
    co_return std::nullopt;
}

ScreenCaptureService::Result ScreenCaptureService::stopBlocking() {
    return m_core->stateQueue.submit([core = m_core] { return core->stop(); }).result();
}

QCoro::Task<ScreenCaptureService::Result> ScreenCaptureService::stop() {
    QFuture<Result> stopping = m_core->stateQueue.submit([core = m_core] { return core->stop(); });
    co_return co_await stopping;
}

void ScreenCaptureService::cancel() {
    m_core->stateQueue.post([core = m_core] { core->cancel(Core::Phase::cancelled); });
}

}  // namespace rendivo
