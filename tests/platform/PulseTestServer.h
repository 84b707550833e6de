#pragma once

// Helpers for tests of the real sound code: they run against the private
// PulseAudio server that the test command starts (PULSE_SERVER), play tones
// into it with pacat and measure what comes back. Header-only so that the
// capture tests can include it too.

#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cstddef>
#include <numbers>
#include <optional>
#include <vector>

namespace rendivo::test {

// A private sound server is set (PULSE_SERVER) and answers; tests of the
// real sound code skip otherwise.
inline bool pulseServerConfigured() {
    static const bool answers = [] {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            return false;
        QProcess p;
        p.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return answers;
}

// Held by every test that plays a tone into the shared null output and
// listens to it: the test command runs test cases in parallel, and two tones
// on one output would mix. A file lock, so that it holds across programs.
class SoundServerLock {
public:
    SoundServerLock() {
        const QByteArray server = qgetenv("PULSE_SERVER");
        const QString path = QDir::tempPath() + QStringLiteral("/rendivo-test-sound-%1.lock").arg(qHash(server), 0, 16);
        m_fd = ::open(path.toLocal8Bit().constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~SoundServerLock() {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    SoundServerLock(const SoundServerLock&) = delete;
    SoundServerLock& operator=(const SoundServerLock&) = delete;

private:
    int m_fd = -1;
};


// Plays a stereo sine tone into the default sink (or `sink`) through pacat.
// The sound server is given room for the whole tone, which it starts to play
// once pacat has handed it all: a pacat kept off the CPU by a busy machine
// then makes the tone late, never broken into pieces (with a short buffer
// it ran dry, and the tone came out in shreds).
class TonePlayer {
public:
    TonePlayer(double frequencyHz, double seconds, float amplitude = 0.5f, std::optional<QString> sink = std::nullopt) {
        constexpr int kRate = 48000;
        const auto frames = static_cast<std::size_t>(seconds * kRate);
        QByteArray pcm(static_cast<qsizetype>(frames * 2 * sizeof(float)), Qt::Uninitialized);
        auto* out = reinterpret_cast<float*>(pcm.data());
        for (std::size_t i = 0; i < frames; ++i) {
            const auto v = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequencyHz * double(i) / kRate));
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
        QStringList args{QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                         QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                         QStringLiteral("--latency-msec=%1").arg(static_cast<int>(seconds * 1000) + 500),
                         QStringLiteral("--stream-name=test tone")};
        if (sink)
            args << QStringLiteral("--device=") + *sink;
        m_process.start(QStringLiteral("pacat"), args);
        if (!m_process.waitForStarted(5000))
            return;
        m_process.write(pcm);
        m_process.closeWriteChannel();
        m_started = true;
    }
    ~TonePlayer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool started() const { return m_started; }
    // Waits until everything has been played.
    bool waitUntilPlayed(int timeoutMs) {
        while (m_process.state() != QProcess::NotRunning && timeoutMs > 0) {
            m_process.waitForBytesWritten(100);
            m_process.waitForFinished(100);
            timeoutMs -= 200;
        }
        return m_process.state() == QProcess::NotRunning && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    bool m_started = false;
};

// The frequency of a pure tone in `samples` (one channel): the sample rate
// over the median distance between rising zero crossings, each placed
// between its two samples. The median ignores the odd gap or click.
inline double toneFrequency(const std::vector<float>& samples, int sampleRate) {
    std::vector<double> periods;
    std::optional<double> previous;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const float a = samples[i - 1];
        const float b = samples[i];
        if (a < 0.0f && b >= 0.0f) {
            const double crossing = double(i - 1) + double(-a) / double(b - a);
            if (previous)
                periods.push_back(crossing - *previous);
            previous = crossing;
        }
    }
    if (periods.empty())
        return 0;
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return sampleRate / periods[periods.size() / 2];
}

// The loudest stretch: samples whose magnitude reaches `threshold` of full
// scale, from the first to the last such sample.
inline std::vector<float> audiblePart(const std::vector<float>& samples, float threshold = 0.05f) {
    std::size_t begin = samples.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) >= threshold) {
            begin = std::min(begin, i);
            end = i + 1;
        }
    }
    return begin < end ? std::vector<float>(samples.begin() + begin, samples.begin() + end) : std::vector<float>{};
}

// Runs `pactl` with `args`; its standard output, trimmed, or nullopt on failure.
inline std::optional<QString> pactl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(5000) || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace rendivo::test
