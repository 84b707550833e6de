#include "capture/SampleWriter.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"
#include "platform/FfmpegMovieWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <utility>

namespace rendivo {

namespace {

QString describe(const std::optional<ErrorInfo>& error) {
    return error ? error->description : QStringLiteral("unknown error");
}

// A copy of `sample` stamped with `mediaTime`, an audio block cut to its
// first `audioFrames` when given; none when the sample holds no picture or
// sound to write.
std::optional<MediaSample> retimed(const MediaSample& sample, MediaTime mediaTime,
                                   std::optional<int> audioFrames = std::nullopt) {
    const bool valid = std::visit([](const auto& s) { return s.isValid(); }, sample);
    if (!valid)
        return std::nullopt;
    MediaSample copy = sample;
    std::visit([&](auto& s) { s.presentationTimeNs = mediaTime.nanoseconds(); }, copy);
    if (auto* block = std::get_if<AudioBlock>(&copy); block && audioFrames)
        block->frameCount = *audioFrames;
    return copy;
}

// How much of `sample`, written at `mediaTime`, lies before `end`.
struct PartBeforeEnd {
    bool any = true;
    std::optional<int> audioFrames;  // an audio block's first frames; none: all of it
};

PartBeforeEnd partBefore(const MediaSample& sample, MediaTime mediaTime, MediaTime end) {
    if (mediaTime >= end)
        return {false, std::nullopt};
    const auto* block = std::get_if<AudioBlock>(&sample);
    if (!block || !block->hasFormat())
        return {};
    const std::int64_t room = end.nanoseconds() - mediaTime.nanoseconds();
    if (room > block->durationNs())
        return {};
    // Whole sample frames only: the block ends at most one frame before `end`.
    const std::int64_t frames = room * block->sampleRate / kNanosecondsPerSecond;
    if (frames >= block->frameCount)
        return {};
    if (frames <= 0)
        return {false, std::nullopt};
    return {true, static_cast<int>(frames)};
}

}  // namespace

SampleWriter::SampleWriter(const QString& path, Kind kind, QString label, double fragmentIntervalSeconds)
    : SampleWriter(path, std::move(kind), std::move(label), fragmentIntervalSeconds, FfmpegMovieWriter::factory()) {}

SampleWriter::SampleWriter(const QString& path, Kind kind, QString label, double fragmentIntervalSeconds,
                           const MovieWriterFactory& factory)
    : m_path(path), m_fileName(QFileInfo(path).fileName()), m_kind(std::move(kind)), m_label(std::move(label)) {
    QFile::remove(path);
    MovieWriter::Options options;
    try {
        options.fragmentInterval = MediaTime::fromSeconds(fragmentIntervalSeconds, MediaTime::kMovieTimescale);
        // Every owner hands over what it captures as it comes.
        options.realTime = true;
        m_writer = factory(path, options);
    } catch (const std::exception& error) {
        throw RendivoError::writerFailed(m_fileName, errorInfo(error));
    }
    if (!m_writer)
        throw RendivoError::writerFailed(m_fileName);
    // A video encoder takes long to open (libx265 at 4K: a good part of a
    // second); opened here, off the capture queue, it never costs frames.
    // When it cannot be opened now, the first sample tries again.
    if (m_kind.isVideo())
        m_hasInput = makeInput(nullptr);
}

// Never waits: a platform writer still running is stopped on a pool thread.
SampleWriter::~SampleWriter() {
    std::lock_guard lock(m_lock);
    if (!m_cancelling.isValid() && m_writer->status() == MovieWriter::Status::Writing)
        cancelInBackground();
}

void SampleWriter::setOnFailure(FailureCallback callback) {
    std::lock_guard lock(m_lock);
    m_onFailure = std::move(callback);
}

MovieWriter::AudioTrack SampleWriter::audioTrackFor(int sourceSampleRate, int sourceChannels) {
    static constexpr std::array<int, 8> kKeptRates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100};
    MovieWriter::AudioTrack track;
    track.sampleRate = 48000;
    for (int rate : kKeptRates)
        if (rate == sourceSampleRate)
            track.sampleRate = rate;
    track.channels = sourceChannels < 2 ? 1 : 2;
    track.bitrateBps = track.channels == 1 ? 96000 : 160000;
    return track;
}

bool SampleWriter::makeInput(const MediaSample* sample) {
    MovieWriter::TrackSettings settings;
    if (const auto* video = std::get_if<Kind::Video>(&m_kind.value)) {
        MovieWriter::VideoTrack track;
        track.width = video->width;
        track.height = video->height;
        track.frameRate = video->frameRate;
        track.codec = video->codec;
        track.bitrateBps = video->bitrate;
        track.maxKeyFrameInterval = 2 * video->frameRate;
        track.longestFrameGapSeconds = video->longestFrameGapSeconds;
        settings = track;
    } else {
        const auto* block = sample ? std::get_if<AudioBlock>(sample) : nullptr;
        if (!block || !block->hasFormat()) {
            qCCritical(log::capture, "[%s] audio buffer without format description", qUtf8Printable(m_label));
            return false;
        }
        settings = audioTrackFor(block->sampleRate, block->channels);
    }
    if (!m_writer->addTrack(settings)) {
        qCCritical(log::capture, "[%s] writer cannot add input", qUtf8Printable(m_label));
        return false;
    }
    return true;
}

bool SampleWriter::append(const MediaSample& sample, MediaTime mediaTime) {
    std::lock_guard lock(m_lock);
    if (m_isFinished)
        return false;
    PartBeforeEnd part;
    if (m_end) {
        part = partBefore(sample, mediaTime, *m_end);
        if (!part.any) {
            ++m_pastEndCount;
            return false;
        }
    }
    if (!m_hasInput) {
        if (!makeInput(&sample)) {
            ++m_droppedCount;
            return false;
        }
        m_hasInput = true;
    }
    if (!m_isStarted) {
        if (!m_writer->startWriting()) {
            const auto error = m_writer->error();
            qCCritical(log::capture, "[%s] startWriting failed: %s", qUtf8Printable(m_label),
                       qUtf8Printable(describe(error)));
            m_isFinished = true;
            reportFailure(error);
            return false;
        }
        m_isStarted = true;
        qCInfo(log::capture, "[%s] writer started → %s", qUtf8Printable(m_label), qUtf8Printable(m_fileName));
    }
    if (m_lastPresentationTime && mediaTime <= *m_lastPresentationTime) {
        ++m_droppedCount;
        return false;
    }
    if (!m_writer->isReadyForMoreInput()) {
        // A platform writer that failed on its encoder thread is never ready
        // again: that is a failure to report, not a busy input to wait for.
        if (m_writer->status() == MovieWriter::Status::Failed) {
            const auto error = m_writer->error();
            qCCritical(log::capture, "[%s] append failed: %s", qUtf8Printable(m_label),
                       qUtf8Printable(describe(error)));
            m_isFinished = true;
            reportFailure(error);
            ++m_droppedCount;
            return false;
        }
        ++m_notReadyCount;
        ++m_droppedCount;
        if (m_notReadyCount % 120 == 1)
            qCCritical(log::capture, "[%s] input not ready, dropping (%d so far)", qUtf8Printable(m_label),
                       m_notReadyCount);
        return false;
    }
    const auto copy = retimed(sample, mediaTime, part.audioFrames);
    if (!copy) {
        ++m_droppedCount;
        return false;
    }
    if (m_writer->append(*copy)) {
        if (!m_firstPresentationTime)
            m_firstPresentationTime = mediaTime;
        m_lastPresentationTime = mediaTime;
        ++m_sampleCount;
        return true;
    }
    const auto error = m_writer->error();
    qCCritical(log::capture, "[%s] append failed: %s", qUtf8Printable(m_label), qUtf8Printable(describe(error)));
    if (m_writer->status() == MovieWriter::Status::Failed) {
        m_isFinished = true;
        reportFailure(error);
    }
    ++m_droppedCount;
    return false;
}

void SampleWriter::endAt(MediaTime end) {
    std::lock_guard lock(m_lock);
    if (!m_end || end < *m_end)
        m_end = end;
}

void SampleWriter::reportFailure(std::optional<ErrorInfo> error) {
    if (m_failureReported || !m_onFailure)
        return;
    m_failureReported = true;
    QThreadPool::globalInstance()->start(
        [callback = m_onFailure, error = std::move(error)]() mutable { callback(std::move(error)); });
}

void SampleWriter::removeFile() { QFile::remove(m_path); }

void SampleWriter::cancelInBackground() {
    m_cancelling = QtConcurrent::run(QThreadPool::globalInstance(), [writer = m_writer] { writer->cancel(); });
}

// True when a cancel stopped the platform writer; it has then ended.
bool SampleWriter::waitForBackgroundCancel() {
    QFuture<void> cancelling;
    {
        std::lock_guard lock(m_lock);
        cancelling = m_cancelling;
    }
    if (!cancelling.isValid())
        return false;
    cancelling.waitForFinished();
    return true;
}

bool SampleWriter::finish() {
    const bool cancelled = waitForBackgroundCancel();
    int sampleCount = 0;
    bool closedBefore = false;
    bool wasStarted = false;
    {
        std::lock_guard lock(m_lock);
        sampleCount = m_sampleCount;
        closedBefore = m_isFinished;
        if (!closedBefore) {
            m_isFinished = true;
            wasStarted = m_isStarted;
        }
    }

    if (!closedBefore && wasStarted) {
        const bool completed = m_writer->finish();
        if (completed && sampleCount > 0) {
            const Summary written = summary();
            std::lock_guard lock(m_lock);
            qCInfo(log::capture, "[%s] finished: %d samples, %d dropped, last=%fs", qUtf8Printable(m_label),
                   written.sampleCount, written.droppedCount,
                   m_lastPresentationTime ? m_lastPresentationTime->seconds() : -1.0);
            if (m_pastEndCount > 0)
                qCInfo(log::capture, "[%s] %d samples after the end at %fs not written", qUtf8Printable(m_label),
                       m_pastEndCount, m_end ? m_end->seconds() : -1.0);
            return true;
        }
        if (!completed) {
            qCCritical(log::capture, "[%s] finishWriting ended with status %d: %s", qUtf8Printable(m_label),
                       static_cast<int>(m_writer->status()), qUtf8Printable(describe(m_writer->error())));
            if (sampleCount > 0 && QFileInfo::exists(m_path)) {
                qCCritical(log::capture, "[%s] keeping the partial file", qUtf8Printable(m_label));
                return true;
            }
            removeFile();
            return false;
        }
        // Completed without a single sample: the file holds a header and no
        // frame, which no reader can use; it goes like a never-started one.
        removeFile();
        qCInfo(log::capture, "[%s] nothing written; removed %s", qUtf8Printable(m_label), qUtf8Printable(m_fileName));
        return false;
    }

    if (sampleCount > 0) {
        // The platform writer failed or was cancelled; release it (closing
        // the file as it is) without waiting for an encoder drain.
        if (!cancelled) {
            std::lock_guard lock(m_lock);
            if (m_writer->status() != MovieWriter::Status::Completed)
                m_writer->cancel();
        }
        qCCritical(log::capture, "[%s] writer had failed; keeping the partial file %s", qUtf8Printable(m_label),
                   qUtf8Printable(m_fileName));
        return true;
    }
    if (!cancelled) {
        std::lock_guard lock(m_lock);
        m_writer->cancel();
    }
    removeFile();
    qCInfo(log::capture, "[%s] nothing written; removed %s", qUtf8Printable(m_label), qUtf8Printable(m_fileName));
    return false;
}

void SampleWriter::cancel() {
    std::lock_guard lock(m_lock);
    if (m_isFinished)
        return;
    m_isFinished = true;
    if (m_writer->status() == MovieWriter::Status::Writing)
        cancelInBackground();
}

SampleWriter::Summary SampleWriter::summary() const {
    std::lock_guard lock(m_lock);
    Summary s;
    // Frames the platform writer took but left out of the file (its encoder
    // behind the clock) count as dropped, so that the count is the file's.
    const int leftOut = std::clamp(m_writer->samplesLeftOut(), 0, m_sampleCount);
    s.sampleCount = m_sampleCount - leftOut;
    if (m_firstPresentationTime)
        s.firstTime = m_firstPresentationTime->seconds();
    if (m_lastPresentationTime)
        s.lastTime = m_lastPresentationTime->seconds();
    s.droppedCount = m_droppedCount + leftOut;
    return s;
}

int SampleWriter::notReadyCount() const {
    std::lock_guard lock(m_lock);
    return m_notReadyCount;
}

}  // namespace rendivo
