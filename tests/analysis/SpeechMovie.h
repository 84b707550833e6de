#pragma once

// Speech audio for transcription tests and benchmarks: samples read from a
// file, and a take's audio movie written from samples through the program's
// own movie writer.

#include "platform/FfmpegAudioFileReader.h"
#include "platform/FfmpegMovieWriter.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace rendivo::test {

// Mono float samples of an audio file, at `sampleRate` (0: the file's own,
// which is then stored there).
inline std::vector<float> readMonoSamples(const QString& path, int& sampleRate) {
    FfmpegAudioFileReader reader;
    auto stream = reader.open(path, AudioReadFormat{SampleFormat::Float32, sampleRate, 1});
    sampleRate = stream->sampleRate();
    std::vector<float> samples;
    while (auto block = stream->read(4096)) {
        const auto* data = reinterpret_cast<const float*>(block->data);
        samples.insert(samples.end(), data, data + block->frameCount);
    }
    return samples;
}

// Writes `samples` (mono, `sampleRate`) as a 48 kHz AAC audio movie; throws
// when the writer fails.
inline void writeAudioMovie(const QString& path, const std::vector<float>& samples, int sampleRate) {
    FfmpegMovieWriter writer(path, MovieWriter::Options{});
    if (!writer.addTrack(MovieWriter::AudioTrack{48000, 1, 128000}) || !writer.startWriting())
        throw std::runtime_error("cannot start writing " + path.toStdString());
    constexpr int kBlock = 1024;
    for (std::size_t first = 0; first < samples.size(); first += kBlock) {
        const int frames = static_cast<int>(std::min<std::size_t>(kBlock, samples.size() - first));
        AudioBlock block = AudioBlock::allocate(SampleFormat::Float32, sampleRate, 1, frames,
                                                static_cast<HostTimeNs>(first) * kNanosecondsPerSecond / sampleRate);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(first), frames, reinterpret_cast<float*>(block.data));
        while (!(writer.isReadyForMoreInput() && writer.append(block))) {
            if (writer.status() == MovieWriter::Status::Failed)
                throw std::runtime_error("writing " + path.toStdString() + " failed");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (!writer.finish())
        throw std::runtime_error("finishing " + path.toStdString() + " failed");
}

}  // namespace rendivo::test
