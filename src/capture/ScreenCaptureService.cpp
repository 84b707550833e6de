#include "capture/ScreenCaptureService.h"
#include "platform/PoolTask.h"

#include "capture/RecordingClock.h"
#include "model/LogCategories.h"
#include "platform/ScreenCaptureAccess.h"
#include "platform/ScreenSource.h"
#include "platform/SerialQueue.h"

#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <variant>

namespace rendivo {

// What the frame handler, the stream's stop report, the writer's failure
// report and the first-frame waiters share. It lives as long as any of them
// holds it, so a late report never touches a destroyed service.
struct ScreenCaptureService::Core {
    Core(RecordingClock& c, ScreenCaptureAccess& a) : clock(c), access(a) {}

    RecordingClock& clock;
    ScreenCaptureAccess& access;
    std::shared_ptr<SampleWriter> writer;  // set by start before the stream runs

    // Guarded by stateLock.
    std::mutex stateLock;
    std::condition_variable firstFrameWritten;
    int64_t skippedFrames = 0;
    std::optional<double> firstFrameTime;
    std::optional<QPromise<double>> firstFrameContinuation;

    std::mutex callbackLock;
    FailureCallback onStreamFailure;

    void reportFailure(const RendivoError& error) {
        FailureCallback callback;
        {
            std::lock_guard lock(callbackLock);
            callback = onStreamFailure;
        }
        if (callback)
            callback(error);
    }

    void handle(const ScreenFrame& frame) {
        if (frame.status != ScreenFrameStatus::complete || !frame.frame.isValid())
            return;  // idle and other incomplete frames are neither written nor counted
        const std::optional<MediaTime> mediaTime = clock.lock().mediaTime(frame.frame.presentationTimeNs);
        if (!mediaTime) {
            std::lock_guard lock(stateLock);
            ++skippedFrames;
            return;
        }
        if (!writer || !writer->append(MediaSample(frame.frame), *mediaTime))
            return;
        recordFirstFrame(mediaTime->seconds());
    }

    void recordFirstFrame(double seconds) {
        std::lock_guard lock(stateLock);
        if (firstFrameTime)
            return;
        firstFrameTime = seconds;
        if (firstFrameContinuation) {
            firstFrameContinuation->addResult(seconds);
            firstFrameContinuation->finish();
            firstFrameContinuation.reset();
        }
        firstFrameWritten.notify_all();
    }
};

ScreenCaptureService::ScreenCaptureService(Options options, RecordingClock& clock, ScreenSource& screen,
                                           ScreenCaptureAccess& access, MovieWriterFactory movieWriterFactory)
    : m_options(std::move(options)),
      m_screen(screen),
      m_movieWriterFactory(std::move(movieWriterFactory)),
      m_core(std::make_shared<Core>(clock, access)),
      m_queue(std::make_shared<SerialQueue>(QStringLiteral("com.rendivo.capture.screen"))) {}

ScreenCaptureService::~ScreenCaptureService() {
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
    m_queue->sync([] {});
    if (m_core->writer)
        m_core->writer->cancel();
    // A waiter still suspended hears "no frame".
    std::lock_guard lock(m_core->stateLock);
    if (m_core->firstFrameContinuation) {
        m_core->firstFrameContinuation->addResult(-1.0);
        m_core->firstFrameContinuation->finish();
        m_core->firstFrameContinuation.reset();
    }
}

void ScreenCaptureService::setOnStreamFailure(FailureCallback callback) {
    std::lock_guard lock(m_core->callbackLock);
    m_core->onStreamFailure = std::move(callback);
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
    ScreenStreamConfiguration configuration;
    configuration.width = m_options.pixelWidth;
    configuration.height = m_options.pixelHeight;
    configuration.frameRate = m_options.frameRate;
    configuration.pixelFormat = PixelFormat::BGRA;
    configuration.showsCursor = true;
    configuration.queueDepth = 6;

    const QFileInfo output(m_options.outputPath);
    const QString fileName = output.fileName();
    const SampleWriter::Kind kind =
        SampleWriter::Kind::video(m_options.pixelWidth, m_options.pixelHeight, m_options.frameRate, VideoCodec::HEVC,
                                  captureBitrate(m_options.pixelWidth, m_options.pixelHeight, m_options.frameRate));
    // Throws RendivoError::writerFailed, which start passes on unchanged.
    auto writer = m_movieWriterFactory
                      ? std::make_shared<SampleWriter>(m_options.outputPath, kind, output.completeBaseName(), 2.0,
                                                       m_movieWriterFactory)
                      : std::make_shared<SampleWriter>(m_options.outputPath, kind, output.completeBaseName(), 2.0);
    m_core->writer = writer;
    std::weak_ptr<Core> weakCore = m_core;
    writer->setOnFailure([weakCore, fileName](std::optional<ErrorInfo> error) {
        if (std::shared_ptr<Core> core = weakCore.lock())
            core->reportFailure(RendivoError::writerFailed(fileName, std::move(error)));
    });

    std::unique_ptr<ScreenStream> stream = m_screen.makeStream(m_options.filter, configuration);
    std::shared_ptr<Core> core = m_core;
    try {
        stream->start(
            *m_queue, [core](ScreenFrame frame) { core->handle(frame); },
            [weakCore](const Error& error) {
                qCCritical(rendivo::log::capture, "SCStream stopped with error: %s",
                           qUtf8Printable(error.errorDescription()));
                if (std::shared_ptr<Core> c = weakCore.lock())
                    c->reportFailure(mapCaptureError(error, c->access));
            });
    } catch (const Error& error) {
        qCCritical(rendivo::log::capture, "SCStream start failed: %s", qUtf8Printable(error.errorDescription()));
        writer->cancel();
        throw mapCaptureError(error, m_core->access);
    }
    m_stream = std::move(stream);
    qCInfo(rendivo::log::capture, "Screen capture started %ldx%ld@%ld → %s", long(m_options.pixelWidth),
           long(m_options.pixelHeight), long(m_options.frameRate), qUtf8Printable(fileName));
}

QCoro::Task<> ScreenCaptureService::start() {
    auto starting = runOnPool([this] { startBlocking(); });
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
        if (m_core->firstFrameContinuation) {
            // One waiter at a time: an earlier one hears "no frame".
            m_core->firstFrameContinuation->addResult(-1.0);
            m_core->firstFrameContinuation->finish();
        }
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
            if (core->firstFrameContinuation) {
                core->firstFrameContinuation->addResult(-1.0);
                core->firstFrameContinuation->finish();
                core->firstFrameContinuation.reset();
            }
        }
    });
    timer->start(std::max(0, timeoutMs));
    const double seconds = co_await future;
    if (seconds >= 0)
        co_return seconds;
    co_return std::nullopt;
}

ScreenCaptureService::Result ScreenCaptureService::stopBlocking() {
    if (m_stream) {
        if (std::optional<Error> error = m_stream->stop())
            qCInfo(rendivo::log::capture, "stopCapture reported: %s", qUtf8Printable(error->errorDescription()));
    }
    m_stream.reset();
    // Every frame handler already queued finishes before the writer does.
    m_queue->sync([] {});
    const int64_t skipped = skippedFrames();
    if (std::shared_ptr<SampleWriter> writer = m_core->writer) {
        const bool written = writer->finish();
        const SampleWriter::Summary summary = writer->summary();
        qCInfo(rendivo::log::capture, "Screen capture stopped: frames=%ld skipped=%ld", long(summary.sampleCount),
               long(skipped));
        return {written, summary};
    }
    qCInfo(rendivo::log::capture, "Screen capture stopped: frames=%ld skipped=%ld", 0L, long(skipped));
    return {false, SampleWriter::Summary{}};
}

QCoro::Task<ScreenCaptureService::Result> ScreenCaptureService::stop() {
    auto stopping = runOnPool([this] { return stopBlocking(); });
    co_return co_await stopping;
}

void ScreenCaptureService::cancel() {
    if (std::unique_ptr<ScreenStream> stream = std::move(m_stream)) {
        // The stream may post frames until it has stopped, so the queue it
        // delivers on goes with it.
        std::shared_ptr<SerialQueue> queue = m_queue;
        std::thread([stream = std::move(stream), queue]() mutable {
            stream->stop();
            stream.reset();
        }).detach();
    }
    if (m_core->writer)
        m_core->writer->cancel();
}

}  // namespace rendivo
