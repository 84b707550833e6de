#pragma once

#include "model/AudioGainKeyframe.h"

#include <vector>

namespace rendivo {

class CutTimeline;

// A piecewise-linear gain curve in dB over time; never stored (the stored
// form is a track's keyframes). An envelope without points is 0 dB at every
// time.
//
// Invariant: points ascend by time; points with equal times keep the order in
// which the operation produced them and make a step. Every operation returns
// a new envelope and none fails. Gains are clamped only where an operation
// says so (clamped, settingGain, ramps); edit results must be clamped before
// they leave as keyframes.
class AudioEnvelope {
public:
    struct Point {
        double time = 0;
        double gainDB = 0;
        bool operator==(const Point&) const = default;
    };

    // One linear volume ramp for the audio mix.
    struct Ramp {
        double start = 0;
        double end = 0;
        double fromLinear = 1;
        double toLinear = 1;
        bool operator==(const Ramp&) const = default;
    };

    static constexpr double kShortestFade = 0.01;
    static constexpr double kJoinShift = 0.0001;

    AudioEnvelope() = default;

    // Sorts by time, stable.
    static AudioEnvelope normalized(std::vector<Point> points);
    static AudioEnvelope fromKeyframes(const std::vector<AudioGainKeyframe>& keyframes);
    static const AudioEnvelope& flat();

    const std::vector<Point>& points() const { return m_points; }
    bool isEmpty() const { return m_points.empty(); }

    // Binary search; at a step the later point wins except at the first
    // point's time.
    double gainAt(double time) const;

    AudioEnvelope offsetting(double gainDB) const;
    // Every gain into −72…+12 (NaN as 0).
    AudioEnvelope clamped() const;
    // Holds `gainDB` over [min(a,b), max(a,b)] with ramps of `rampSeconds` on
    // both sides; clamped.
    AudioEnvelope settingGain(double a, double b, double gainDB, double rampSeconds) const;
    // Silent up to `start`, rising to the curve over `duration` (at least 0.01 s).
    AudioEnvelope fadingIn(double start, double duration) const;
    // Follows the curve, then falls to silence at `end` over `duration`.
    AudioEnvelope fadingOut(double end, double duration) const;
    // The sum of both curves; one point per point of each.
    AudioEnvelope adding(const AudioEnvelope& other) const;
    // The envelope in edited time: each kept range is moved to its output
    // position, and each join steps within 0.1 ms.
    AudioEnvelope mappedThroughCuts(const CutTimeline& timeline) const;
    // Linear ramps covering [from, to] contiguously; a change is cut into
    // steps of at most `maxStepDB`, but never into pieces shorter than
    // `minPieceSeconds`. Gains are clamped into −72…+12 on the way out.
    std::vector<Ramp> ramps(double from, double to, double maxStepDB, double minPieceSeconds) const;

    bool operator==(const AudioEnvelope&) const = default;

private:
    explicit AudioEnvelope(std::vector<Point> sortedPoints) : m_points(std::move(sortedPoints)) {}

    std::vector<Point> m_points;
};

}  // namespace rendivo
