#include "capture/SystemAudioCaptureService.h"
#include "platform/PoolTask.h"

#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"

#include <QFile>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <variant>

namespace rendivo {

namespace {

// Blocks waiting for the queue before new ones are dropped: several seconds
// of audio, far more than a healthy queue ever holds.
constexpr int kMaxPendingBlocks = 400;

}  // namespace

SystemAudioCaptureService::SystemAudioCaptureService(std::shared_ptr<AudioSource> source, QString outputPath,
                                                     RecordingClock& clock, MovieWriterFactory writerFactory)
    : m_source(std::move(source)),
      m_outputPath(std::move(outputPath)),
      m_clock(clock),
      m_writerFactory(std::move(writerFactory)),
      m_queue(QString::fromLatin1(kQueueLabel)) {}

SystemAudioCaptureService::~SystemAudioCaptureService() {
    // No source thread may post to the queue once it is gone. The stop runs
    // on the queue, after a stop that cancel() left there: a source is never
    // stopped from two threads at once.
    {
        std::lock_guard lock(m_stateLock);
        m_cancelled = true;
    }
    if (m_queue.isCurrent())
        m_source->stop();
    else
        m_queue.sync([this] { m_source->stop(); });
}

void SystemAudioCaptureService::setOnStreamFailure(std::function<void(const ErrorInfo&)> callback) {
    m_onStreamFailure.set(std::move(callback));
}

void SystemAudioCaptureService::setOnWriteFailure(std::function<void()> callback) {
    m_onWriteFailure.set(std::move(callback));
}

// The coroutine forms wait on a pool thread, so that the GUI thread keeps
// running while the capture queue works.
QCoro::Task<> SystemAudioCaptureService::start() {
    auto starting = runOnPool([this] { startBlocking(); });
    co_await starting;
}

void SystemAudioCaptureService::startBlocking() { startOnQueue().waitForFinished(); }

QCoro::Task<bool> SystemAudioCaptureService::stop() {
    auto stopping = runOnPool([this] { return stopBlocking(); });
    co_return co_await stopping;
}

bool SystemAudioCaptureService::stopBlocking() { return stopOnQueue().result(); }

QFuture<void> SystemAudioCaptureService::startOnQueue() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    m_queue.async([this, promise] {
        try {
            startStream();
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

void SystemAudioCaptureService::startStream() {
    std::shared_ptr<SampleWriter> writer;
    {
        const QString label = QStringLiteral("systemAudio");
        writer = m_writerFactory ? std::make_shared<SampleWriter>(m_outputPath, SampleWriter::Kind::audio(), label, 2.0,
                                                                  m_writerFactory)
                                 : std::make_shared<SampleWriter>(m_outputPath, SampleWriter::Kind::audio(), label, 2.0);
    }
    // The writer's error is not passed on: the coordinator only needs to know.
    writer->setOnFailure([forward = m_onWriteFailure.forwarder()](std::optional<ErrorInfo>) { forward(); });
    {
        std::lock_guard lock(m_stateLock);
        m_writer = writer;
    }

    const AudioSource* stream = m_source.get();
    AudioSourceHandlers handlers;
    handlers.onBlock = [this](AudioBlock block) {
        if (m_pendingBlocks.fetch_add(1) >= kMaxPendingBlocks) {
            m_pendingBlocks.fetch_sub(1);
            if (m_overflowedBlocks.fetch_add(1) % 500 == 0)
                qCWarning(log::capture, "System audio queue is full; dropping blocks");
            return;
        }
        m_queue.async([this, block = std::move(block)]() mutable { handleBlock(std::move(block)); });
    };
    handlers.onLost = [this, stream](const ErrorInfo& error) {
        m_queue.async([this, stream, error] { handleLost(stream, error); });
    };

    try {
        if (!m_source->open())
            throw Error(QStringLiteral("SystemAudio"), 1, QStringLiteral("There is no sound output to record."));
        m_source->start(std::move(handlers));
    } catch (const std::exception& e) {
        writer->cancel();
        {
            std::lock_guard lock(m_stateLock);
            m_writer.reset();
        }
        throw RendivoError::captureStartFailed(e);
    }

    bool cancelled = false;
    {
        std::lock_guard lock(m_stateLock);
        cancelled = m_cancelled;
        if (!cancelled)
            m_stream = m_source;
    }
    if (cancelled) {
        // cancel() ran while the stream was starting: it found nothing to stop.
        m_source->stop();
        writer->cancel();
        return;
    }
    qCInfo(log::capture, "System audio capture started");
}

void SystemAudioCaptureService::handleBlock(AudioBlock block) {
    m_pendingBlocks.fetch_sub(1);
    const auto mediaTime = m_clock.lock().mediaTime(block.presentationTimeNs);
    if (!mediaTime)
        return;
    std::shared_ptr<SampleWriter> writer;
    {
        std::lock_guard lock(m_stateLock);
        writer = m_writer;
    }
    if (writer)
        writer->append(MediaSample(std::move(block)), *mediaTime);
}

void SystemAudioCaptureService::handleLost(const AudioSource* stream, const ErrorInfo& error) {
    std::shared_ptr<AudioSource> current;
    {
        std::lock_guard lock(m_stateLock);
        // A stream that was already stopped or cancelled reports nothing.
        if (!m_stream || m_stream.get() != stream)
            return;
        current = std::exchange(m_stream, nullptr);
    }
    qCCritical(log::capture, "System audio stream stopped: %s", qUtf8Printable(error.description));
    current->stop();
    m_onStreamFailure(error);
}

QFuture<bool> SystemAudioCaptureService::stopOnQueue() {
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    m_queue.async([this, promise] {
        std::shared_ptr<AudioSource> stream;
        {
            std::lock_guard lock(m_stateLock);
            stream = std::exchange(m_stream, nullptr);
        }
        if (stream)
            stream->stop();
        // Blocks the source queued before it stopped run first.
        m_queue.async([this, promise] {
            promise->addResult(finishOnQueue());
            promise->finish();
        });
    });
    return future;
}

bool SystemAudioCaptureService::finishOnQueue() {
    std::shared_ptr<SampleWriter> writer;
    {
        std::lock_guard lock(m_stateLock);
        writer = m_writer;
    }
    if (!writer) {
        QFile::remove(m_outputPath);
        return false;
    }
    const bool written = writer->finish();
    if (!written)
        QFile::remove(m_outputPath);
    return written;
}

void SystemAudioCaptureService::cancel() {
    std::shared_ptr<AudioSource> stream;
    std::shared_ptr<SampleWriter> writer;
    {
        std::lock_guard lock(m_stateLock);
        m_cancelled = true;
        stream = std::exchange(m_stream, nullptr);
        writer = m_writer;
    }
    if (stream)
        m_queue.async([stream] { stream->stop(); });
    if (writer)
        writer->cancel();
}

}  // namespace rendivo
