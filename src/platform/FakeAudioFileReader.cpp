/*
 * Replays a scripted list of audio blocks per path for tests. open() counts the call, then throws
 * the path's open error or a missing-file error, or returns a ScriptedStream built from the path's
 * script. The stream splits blocks to the caller's maxFrames, drops frames before a seek target,
 * and throws the read error once the blocks run out.
 */
#include "platform/FakeAudioFileReader.h"

#include <QMutexLocker>

#include <algorithm>

namespace rendivo {

namespace {

class ScriptedStream final : public AudioFileStream {
public:
    explicit ScriptedStream(FakeAudioFileReader::Script script) : m_script(std::move(script)), m_blocks(m_script.blocks) {}

    bool hasAudio() const override { return m_script.hasAudio; }
    int sampleRate() const override { return m_script.hasAudio ? m_script.sampleRate : 0; }
    int channels() const override { return m_script.hasAudio ? m_script.channels : 0; }
    std::int64_t frameCountHint() const override { return m_script.frameCountHint; }

    std::optional<AudioBlock> read(int maxFrames) override {
        while (m_index < m_blocks.size()) {
            AudioBlock& block = m_blocks[m_index];
            // A block ending at or before the seek target is dropped whole; one that straddles it
            // is trimmed a frame at a time. Example: 48 kHz, target 10 ms, a 960-frame block at 0:
            // 480 frames are taken off, and the rest starts at 10 ms.
            if (block.frameCount > 0 && block.presentationTimeNs + block.durationNs() <= m_seekTargetNs)
                block.frameCount = 0;
            while (block.frameCount > 0 && block.presentationTimeNs < m_seekTargetNs)
                take(block, 1);
            if (block.frameCount <= 0) {
                ++m_index;
                continue;
            }
            // A maxFrames of zero or less returns the rest of the block at once.
            return take(block, maxFrames > 0 ? std::min(maxFrames, block.frameCount) : block.frameCount);
        }
        if (m_script.readError)
            throw *m_script.readError;
        return std::nullopt;
    }

    // Replays the script from the first frame at or after `seconds`.
    void seek(double seconds) override {
        // Restores the untrimmed blocks, since take() has consumed the working copy in place.
        m_blocks = m_script.blocks;
        m_index = 0;
        m_seekTargetNs = static_cast<HostTimeNs>(std::max(0.0, seconds) * 1e9);
    }

private:
    // Splits the first `frames` frames off `block`, moving its data pointer and time past them so
    // the remainder follows on.
    static AudioBlock take(AudioBlock& block, int frames) {
        AudioBlock part = block;
        part.frameCount = frames;
        block.data += part.byteCount();
        block.frameCount -= frames;
        block.presentationTimeNs += part.durationNs();
        return part;
    }

    FakeAudioFileReader::Script m_script;
    std::vector<AudioBlock> m_blocks;
    std::size_t m_index = 0;
    HostTimeNs m_seekTargetNs = 0;
};

}  // namespace

void FakeAudioFileReader::setScript(const QString& path, Script script) {
    QMutexLocker lock(&m_mutex);
    m_scripts.insert(path, std::move(script));
}

int FakeAudioFileReader::openCount(const QString& path) const {
    QMutexLocker lock(&m_mutex);
    return m_opens.value(path);
}

std::unique_ptr<AudioFileStream> FakeAudioFileReader::open(const QString& path, const AudioReadFormat&) const {
    QMutexLocker lock(&m_mutex);
    m_opens[path] += 1;
    const auto found = m_scripts.constFind(path);
    if (found == m_scripts.constEnd())
        throw Error(QStringLiteral("FFmpeg"), -2, QStringLiteral("avformat_open_input: No such file or directory"));
    if (found->openError)
        throw *found->openError;
    return std::make_unique<ScriptedStream>(*found);
}

}  // namespace rendivo
