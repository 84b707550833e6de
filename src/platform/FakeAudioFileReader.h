#pragma once

#include "model/Error.h"
#include "platform/AudioFileReader.h"

#include <QHash>
#include <QMutex>

#include <vector>

namespace rendivo {

// A scripted audio reader for tests of its callers: each path plays the
// blocks given for it (split to the size a caller asks for), with the stated
// format and frame-count hint, or throws the given error at open or after the
// scripted blocks. Counts the opens per path. Thread-safe.
class FakeAudioFileReader final : public AudioFileReader {
public:
    struct Script {
        int sampleRate = 48000;
        int channels = 1;
        bool hasAudio = true;
        std::int64_t frameCountHint = 0;
        std::vector<AudioBlock> blocks;
        std::optional<Error> openError;
        std::optional<Error> readError;  // thrown once the blocks are read
    };

    void setScript(const QString& path, Script script);
    int openCount(const QString& path) const;

    std::unique_ptr<AudioFileStream> open(const QString& path, const AudioReadFormat& format) const override;

private:
    mutable QMutex m_mutex;
    QHash<QString, Script> m_scripts;
    mutable QHash<QString, int> m_opens;
};

}  // namespace rendivo
