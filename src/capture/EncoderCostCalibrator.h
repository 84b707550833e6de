#pragma once

#include "capture/ScreenCodecRule.h"
#include "platform/MovieWriter.h"
#include "storage/EncoderCostKey.h"

#include <QFuture>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace rendivo {

class EncoderCostCache;

// Fills the encoder cost cache from the machine itself: the calibrations the
// cache lacks run one after another in the background at a low priority,
// asked for ahead of the first take (the New Recording screen) and after a
// segment stops. No key (codec and size) is waiting or measured twice at
// once, and one found in the cache when its turn comes is not measured.
//
// A calibration never runs beside a take: while a take is prepared,
// recorded or stopped, requests wait and run once it has ended, and the
// one under way is given up. A stop never waits for the encoder: each
// encoder is measured in a process of its own (EncoderCalibrationProcess),
// which the stop kills, so that from then on the measurement uses no CPU
// and holds nothing the program waits for; the pool's job, which waits only
// for the end of that process's output, removes its scratch folder and goes
// on or drops the request. Nothing here collects (reaps) a measuring
// process, which can take seconds: it is not this program's child, and the
// system collects it (or, with this program as process 1 of its PID
// namespace, a thread of the platform's that nothing waits for). With a
// writer factory given (a test double), it is
// measured on a thread of this process instead, which the stop leaves to
// end at its next check, its figure unstored. The next measurement waits
// for the last one's end (its process's death), so that two never share
// the machine; a pause wakes that wait. A measurement given up starts over:
// a part of one would count the encoder's start twice.
//
// Requests go through a pool job (WorkPool::encoderCalibration, one thread)
// that only waits and stores; the process-wide state behind these static
// functions is thread-safe.
struct EncoderCostCalibrator {
    // One encoder at one setting: a capture track's.
    struct Need {
        VideoCodec codec = VideoCodec::HEVC;
        int width = 0;
        int height = 0;
        int frameRate = 30;
        std::int64_t bitrateBps = 0;

        EncoderCostKey key() const { return {codec, width, height}; }
        bool operator==(const Need&) const = default;
    };

    // Why the calibrations pause.
    enum class PauseReason {
        // A take: what waits runs once every take's pause has ended.
        take,
        // The program ends: what waits, and what is asked for while the
        // pause lasts, is dropped.
        quit,
    };

    // Held while calibrations must not run (move-only). Destroying it ends
    // the pause.
    class Pause {
    public:
        Pause() = default;
        Pause(Pause&& other) noexcept;
        Pause& operator=(Pause&& other) noexcept;
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
        ~Pause();

    private:
        friend struct EncoderCostCalibrator;
        explicit Pause(PauseReason reason);
        void end();
        std::optional<PauseReason> m_reason;
    };

    // The cached figures of `needs`, read with one open of the cache; none
    // without a cache.
    static EncoderCostFigures cachedFigures(const EncoderCostCache* cache, const std::vector<Need>& needs);
    // The costs at a screen size among `figures`: the cached ones, the
    // defaults where none is.
    static ScreenCodecRule::Costs costsAt(const EncoderCostFigures& figures, int width, int height);
    // What of `needs` has no figure in `figures`, one need per key.
    static std::vector<Need> missing(const EncoderCostFigures& figures, const std::vector<Need>& needs);

    // Measures each of `needs` that is not cached and not already asked
    // for, and stores what it finds (a failure is logged; the default
    // stays). Returns at once, without reading the cache: that is read on
    // the pool. The future ends when these calibrations have ended or been
    // dropped (a take's pause keeps it waiting). `writerFactory` empty: the
    // FFmpeg writer, in the measuring process.
    static QFuture<void> calibrateInBackground(std::shared_ptr<EncoderCostCache> cache, std::vector<Need> needs,
                                               MovieWriterFactory writerFactory = {});
    // A take starts: the measurement under way is given up at once, storing
    // nothing, and it and every request wait until the returned pause (and
    // any other take's) has ended. Returns at once.
    [[nodiscard]] static Pause yieldToTake();
    // The program ends: the measurement under way is given up at once (the
    // figures measured before stay stored) and nothing more is measured
    // while the pause lasts. Returns at once.
    [[nodiscard]] static Pause stopForQuit();
    // A measurement given up is still ending: its pool job still runs, or
    // its encoder still stops on a thread of its own. Such a thread must not
    // run while the program's exit destroys what it uses: the program ends
    // without the exit's destructors then. A killed measuring process that
    // has not died yet does not count: it is not this program's child, and
    // it ends by itself.
    static bool measurementEnding();
};

}  // namespace rendivo
