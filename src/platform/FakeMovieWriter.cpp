/*
 * Each writer counts its calls into the shared Record under the Record's mutex. Its status moves
 * from Unknown to Writing, then to Completed, Failed or Cancelled, as its Script directs. The
 * constructor truncates the file at the path, and append adds one line per sample with its
 * presentation time, so the file holds the times in append order. Holds on creation, finish and
 * cancel block after the matching "entered" counter is raised, so a test can see that a step has
 * begun before releasing it.
 */
#include "platform/FakeMovieWriter.h"

#include <QFile>

#include <utility>

namespace rendivo {

namespace {
const QString kDomain = QStringLiteral("FakeMovieWriter");
}

// Creation failures throw before created is counted, so createsEntered minus created gives the
// creations that failed or are still held.
FakeMovieWriter::FakeMovieWriter(const QString& path, Script script, std::shared_ptr<Record> record)
    : m_path(path), m_script(script), m_record(std::move(record)), m_notReadyLeft(script.notReadyTimes) {
    {
        std::lock_guard lock(m_record->mutex);
        ++m_record->createsEntered;
    }
    if (m_script.createHold)
        m_script.createHold->wait();
    if (m_script.failAtCreation)
        throw Error(kDomain, 1, QStringLiteral("cannot create %1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(kDomain, 2, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    std::lock_guard lock(m_record->mutex);
    ++m_record->created;
}

MovieWriterFactory FakeMovieWriter::factory(Script script, std::shared_ptr<Record> record) {
    return [script, record](const QString& path, const Options&) -> std::unique_ptr<MovieWriter> {
        return std::make_unique<FakeMovieWriter>(path, script, record);
    };
}

void FakeMovieWriter::failWith(const QString& what) {
    m_status = Status::Failed;
    m_error = ErrorInfo{kDomain, 3, what};
}

bool FakeMovieWriter::addTrack(const TrackSettings& settings) {
    // A second track, or a track added after starting, is refused.
    if (m_script.refuseTrack || m_hasTrack || m_status != Status::Unknown)
        return false;
    m_hasTrack = true;
    std::lock_guard lock(m_record->mutex);
    m_record->tracks.push_back(settings);
    return true;
}

bool FakeMovieWriter::startWriting() {
    {
        std::lock_guard lock(m_record->mutex);
        ++m_record->startCount;
    }
    // The attempt is counted before the checks. Starting without a track, or starting a second
    // time, also fails and sets status Failed.
    if (m_script.failAtStart || !m_hasTrack || m_status != Status::Unknown) {
        failWith(QStringLiteral("injected start failure"));
        return false;
    }
    m_status = Status::Writing;
    return true;
}

bool FakeMovieWriter::isReadyForMoreInput() const {
    {
        std::lock_guard lock(m_record->mutex);
        ++m_record->readinessChecks;
    }
    // The notReadyTimes false answers are used up first, even before writing starts.
    // m_notReadyLeft is mutable because this check is const.
    if (m_notReadyLeft > 0) {
        --m_notReadyLeft;
        return false;
    }
    return m_status == Status::Writing;
}

bool FakeMovieWriter::append(const MediaSample& sample) {
    if (m_status != Status::Writing)
        return false;
    // Example: with failAfterAppends at 2, appends one and two go through, and the third and every
    // later append fails. With appendFailureFailsWriter false, the status stays Writing and only
    // that sample is refused.
    if (m_script.failAfterAppends >= 0 && m_appends >= m_script.failAfterAppends) {
        if (m_script.appendFailureFailsWriter)
            failWith(QStringLiteral("injected append failure"));
        return false;
    }
    ++m_appends;
    // The append that reaches this count still succeeds and is recorded; the next one returns
    // false because the status is Failed. Example: with N at 1, the first append answers true and
    // the second false.
    if (m_script.failInBackgroundAfterAppends >= 0 && m_appends >= m_script.failInBackgroundAfterAppends)
        failWith(QStringLiteral("injected encoder failure"));
    QFile file(m_path);
    if (file.open(QIODevice::Append))
        file.write(QByteArray::number(static_cast<qlonglong>(presentationTimeNs(sample))) + '\n');
    std::lock_guard lock(m_record->mutex);
    m_record->appendedTimesNs.push_back(presentationTimeNs(sample));
    const auto* block = std::get_if<AudioBlock>(&sample);
    m_record->appendedSamples.push_back({m_path, presentationTimeNs(sample), block ? block->durationNs() : 0});
    return true;
}

bool FakeMovieWriter::finish() {
    {
        std::lock_guard lock(m_record->mutex);
        ++m_record->finishesEntered;
    }
    if (m_script.finishHold)
        m_script.finishHold->wait();
    {
        std::lock_guard lock(m_record->mutex);
        ++m_record->finishCount;
    }
    // Finishing again after completing answers true again; from Failed or Cancelled it answers
    // false. In every case the finish is counted.
    if (m_status != Status::Writing)
        return m_status == Status::Completed;
    if (m_script.failAtFinish) {
        failWith(QStringLiteral("injected finish failure"));
        return false;
    }
    m_status = Status::Completed;
    return true;
}

void FakeMovieWriter::cancel() {
    {
        std::lock_guard lock(m_record->mutex);
        ++m_record->cancelsEntered;
    }
    if (m_script.cancelHold)
        m_script.cancelHold->wait();
    std::lock_guard lock(m_record->mutex);
    ++m_record->cancelCount;
    m_record->statusAtCancel = m_status;
    // A Completed or Failed writer keeps its status; statusAtCancel keeps what the status was in
    // every case.
    if (m_status == Status::Writing || m_status == Status::Unknown)
        m_status = Status::Cancelled;
}

}  // namespace rendivo
