#pragma once

// Small audio files for tests: a RIFF WAVE writer (16-bit integer or 32-bit
// float PCM, interleaved), a sine generator, and noise for files that must
// not decode.

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rendivo::test {

enum class WavSamples { Int16, Float32 };

// Writes `samples` (interleaved, nominal range −1…1) to `path`; false on failure.
inline bool writeWav(const QString& path, int sampleRate, int channels, const std::vector<float>& samples,
                     WavSamples format = WavSamples::Int16) {
    const bool isFloat = format == WavSamples::Float32;
    const std::uint16_t bytesPerSample = isFloat ? 4 : 2;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * bytesPerSample);
    QByteArray out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        out.append(static_cast<char>(v & 0xff));
        out.append(static_cast<char>(v >> 8));
    };
    out.append("RIFF");
    u32(36 + dataBytes);
    out.append("WAVEfmt ");
    u32(16);
    u16(isFloat ? 3 : 1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(sampleRate));
    u32(static_cast<std::uint32_t>(sampleRate) * channels * bytesPerSample);
    u16(static_cast<std::uint16_t>(channels * bytesPerSample));
    u16(static_cast<std::uint16_t>(bytesPerSample * 8));
    out.append("data");
    u32(dataBytes);
    for (float v : samples) {
        if (isFloat) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            u32(bits);
        } else {
            const double clamped = std::fmax(-1.0, std::fmin(1.0, static_cast<double>(v)));
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767))));
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// `frames` frames of a sine of `frequency` Hz and `amplitude`, the same on every channel.
inline std::vector<float> sine(int sampleRate, int channels, std::int64_t frames, double frequency,
                               double amplitude) {
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / sampleRate));
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] = v;
    }
    return samples;
}

// `size` bytes of seeded noise: no container recognises it.
inline QByteArray noiseBytes(qsizetype size, quint32 seed) {
    QByteArray noise(size, '\0');
    QRandomGenerator random(seed);
    for (char& byte : noise)
        byte = static_cast<char>(random.bounded(256));
    return noise;
}

}  // namespace rendivo::test
