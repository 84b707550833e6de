/*
 * Produces the waveform of a project's media file. requestFor builds the media and cache paths
 * only for a present name that passes isSafeMediaName and whose file exists. load then runs the
 * static run step on the waveform pool, while loadBlocking runs it on the calling thread. run
 * tries the cache against the file's stamp and otherwise decodes through analyzeWith into 0.01 s
 * buckets. analyze is the uncached decode at any bucket length.
 */
#include "analysis/AudioWaveformLoader.h"

#include "analysis/WaveformBucketAccumulator.h"
#include "model/Error.h"
#include "model/LogCategories.h"
#include "model/MediaName.h"
#include "platform/PoolTask.h"
#include "platform/WorkPools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace rendivo {

AudioWaveformLoader::AudioWaveformLoader(std::shared_ptr<const AudioFileReader> reader)
    : m_reader(std::move(reader)) {}

std::optional<AudioWaveformLoader::Request> AudioWaveformLoader::requestFor(const std::optional<QString>& mediaName,
                                                                           const QString& projectFolder) const {
    // No path is ever built from an absent or unsafe name.
    if (!mediaName || !isSafeMediaName(*mediaName))
        return std::nullopt;
    Request request;
    request.mediaName = *mediaName;
    request.mediaPath = QDir(projectFolder).filePath(*mediaName);
    // A missing media file ends the request here, before any pool work starts.
    if (!QFileInfo::exists(request.mediaPath))
        return std::nullopt;
    request.cachePath = AudioWaveform::cacheURL(*mediaName, projectFolder);
    return request;
}

QCoro::Task<std::optional<AudioWaveform>> AudioWaveformLoader::load(const std::optional<QString>& mediaName,
                                                                    const QString& projectFolder) const {
    std::optional<Request> request = requestFor(mediaName, projectFolder);
    if (!request)
        co_return std::nullopt;
    // The job owns what it needs, so it runs to its end (and writes the
    // cache) even when the awaiting coroutine is destroyed.
    auto job = [reader = m_reader, request = *request] { return run(*reader, request); };
    QCoro::Task<std::optional<AudioWaveform>> running = runOnPool(workPool(WorkPool::waveform), "waveform", job);
    std::optional<AudioWaveform> waveform = co_await std::move(running);
    co_return waveform;
}

std::optional<AudioWaveform> AudioWaveformLoader::loadBlocking(const std::optional<QString>& mediaName,
                                                               const QString& projectFolder) const {
    const std::optional<Request> request = requestFor(mediaName, projectFolder);
    if (!request)
        return std::nullopt;
    return run(*m_reader, *request);
}

std::optional<AudioWaveform> AudioWaveformLoader::run(const AudioFileReader& reader, const Request& request) {
    // Without a stamp, neither the cache nor decoding is tried, and the load gives nothing.
    const std::optional<AudioWaveform::FileStamp> stamp = AudioWaveform::fileStamp(request.mediaPath);
    if (!stamp)
        return std::nullopt;
    // A cache hit returns at once, so it skips the timing and the log line below.
    if (std::optional<AudioWaveform> cached = AudioWaveform::readCache(request.cachePath, *stamp))
        return cached;

    QElapsedTimer timer;
    timer.start();
    // The UTF-8 copy lives to the end of run, so both log calls can pass its constData to %s.
    const QByteArray name = request.mediaName.toUtf8();
    AudioWaveform waveform;
    // Only std::exception is caught. Such a failure is logged under "playback" and turns into no
    // waveform instead of propagating to the caller.
    try {
        waveform = analyzeWith(reader, request.mediaPath, kBucketDuration);
    } catch (const std::exception& error) {
        qCCritical(log::playback, "Waveform analysis failed for %s: %s", name.constData(),
                   qUtf8Printable(errorInfo(error).description));
        return std::nullopt;
    }
    AudioWaveform::writeCache(request.cachePath, *stamp, waveform);  // a cache that cannot be written is only slower
    qCInfo(log::playback, "Waveform %s: %ld buckets in %ld ms", name.constData(),
           static_cast<long>(waveform.bucketCount()), static_cast<long>(timer.elapsed()));
    return waveform;
}

AudioWaveform AudioWaveformLoader::analyze(const QString& mediaPath, double bucketDuration) const {
    return analyzeWith(*m_reader, mediaPath, bucketDuration);
}

AudioWaveform AudioWaveformLoader::analyzeWith(const AudioFileReader& reader, const QString& mediaPath,
                                               double bucketDuration) {
    // The stream is opened with a default AudioReadFormat. A stream without audio yields whatever
    // the accumulator finishes with no blocks added.
    const std::unique_ptr<AudioFileStream> stream = reader.open(mediaPath, AudioReadFormat{});
    WaveformBucketAccumulator accumulator(bucketDuration);
    if (!stream->hasAudio())
        return accumulator.finish();
    // Blocks are added in the stream's order until read gives none.
    while (std::optional<AudioBlock> block = stream->read(0))
        accumulator.add(*block);
    return accumulator.finish();
}

}  // namespace rendivo
