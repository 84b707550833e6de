#pragma once

#include "model/AudioWaveform.h"
#include "platform/AudioFileReader.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace rendivo {

// Loads the waveform of one media file of a project: from its cache file
// when the media file's stamp still matches, else by decoding the file, after
// which the cache is rewritten. Loads are independent and share nothing but
// the reader, so any number may run at once; two loads of one file both
// analyse it and the atomic write keeps one whole cache file.
class AudioWaveformLoader {
public:
    static constexpr double kBucketDuration = 0.01;

    explicit AudioWaveformLoader(std::shared_ptr<const AudioFileReader> reader);

    // Nothing for an absent, unsafe or missing name; nothing (and a
    // "playback" log line) when decoding fails. The work runs on a pool
    // thread and finishes even when the awaiting caller is cancelled.
    QCoro::Task<std::optional<AudioWaveform>> load(const std::optional<QString>& mediaName,
                                                   const QString& projectFolder) const;
    // The same on the calling thread, for callers already on a worker.
    std::optional<AudioWaveform> loadBlocking(const std::optional<QString>& mediaName,
                                              const QString& projectFolder) const;

    // Decodes the file's first audio stream into buckets of `bucketDuration`.
    // An empty waveform for a file without audio; throws the reader's Error.
    AudioWaveform analyze(const QString& mediaPath, double bucketDuration) const;

private:
    struct Request {
        QString mediaName;
        QString mediaPath;
        QString cachePath;
    };
    std::optional<Request> requestFor(const std::optional<QString>& mediaName, const QString& projectFolder) const;
    static AudioWaveform analyzeWith(const AudioFileReader& reader, const QString& mediaPath, double bucketDuration);
    static std::optional<AudioWaveform> run(const AudioFileReader& reader, const Request& request);

    std::shared_ptr<const AudioFileReader> m_reader;
};

}  // namespace rendivo
