/*
 * Keeps a gain curve in decibels as points sorted by time. gainAt reads the curve by linear
 * interpolation between neighbouring points and holds it flat before the first point and after the
 * last. Editing methods return new envelopes, most built by collecting points and passing them to
 * normalized, whose stable sort keeps equal-time points in insertion order. Fades, gain ranges and
 * sums sample the old curve with gainAt at their edges; cut mapping moves points onto the output
 * timeline; ramps splits a time range into short linear-gain pieces.
 */
#include "model/AudioEnvelope.h"

#include "model/AudioGain.h"
#include "model/CutTimeline.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Bounds the pieces of one knot pair when a caller passes a zero or
// non-finite step or piece length; the real caller's parameters (2 dB,
// 0.01 s) stay far below it for clamped gains.
constexpr double kMostPiecesPerSpan = 4096;

}  // namespace

AudioEnvelope AudioEnvelope::normalized(std::vector<Point> points) {
    std::stable_sort(points.begin(), points.end(), [](const Point& l, const Point& r) { return l.time < r.time; });
    return AudioEnvelope(std::move(points));
}

AudioEnvelope AudioEnvelope::fromKeyframes(const std::vector<AudioGainKeyframe>& keyframes) {
    std::vector<Point> points;
    points.reserve(keyframes.size());
    for (const AudioGainKeyframe& k : keyframes)
        points.push_back(Point{k.time, k.gainDB});
    return normalized(std::move(points));
}

// One shared empty envelope; gainAt on it gives 0 dB, unity gain, at any time.
const AudioEnvelope& AudioEnvelope::flat() {
    static const AudioEnvelope empty;
    return empty;
}

double AudioEnvelope::gainAt(double t) const {
    const size_t n = m_points.size();
    // An empty curve means no change: 0 dB.
    if (n == 0)
        return 0;
    // A NaN time compares false everywhere; read it as "before the curve".
    if (!(t > m_points.front().time))
        return m_points.front().gainDB;
    if (t >= m_points.back().time)
        return m_points.back().gainDB;
    // The binary search keeps points[lo].time <= t < points[hi].time. For times 0, 1, 3 and t = 2,
    // it ends with lo = 1 and hi = 2.
    size_t lo = 0;
    size_t hi = n - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (t >= m_points[mid].time)
            lo = mid;
        else
            hi = mid;
    }
    const Point& a = m_points[lo];
    const Point& b = m_points[hi];
    const double span = b.time - a.time;
    // Linear in dB: (1 s, −6 dB) and (3 s, 0 dB) give −3 dB at t = 2.
    if (span > 0)
        return a.gainDB + (b.gainDB - a.gainDB) * (t - a.time) / span;
    return b.gainDB;
}

AudioEnvelope AudioEnvelope::offsetting(double gainDB) const {
    // A zero offset returns the curve unchanged. An empty curve becomes one point at time 0, which
    // gainAt holds flat, so the offset covers all time.
    if (gainDB == 0)
        return *this;
    if (m_points.empty())
        return AudioEnvelope({Point{0, gainDB}});
    std::vector<Point> points = m_points;
    for (Point& p : points)
        p.gainDB += gainDB;
    return normalized(std::move(points));
}

AudioEnvelope AudioEnvelope::clamped() const {
    std::vector<Point> points = m_points;
    // Each point is clamped with clampDB's default bounds, the −72…+12 range that ramps also
    // relies on.
    for (Point& p : points)
        p.gainDB = audio::clampDB(p.gainDB);
    return normalized(std::move(points));
}

// Holds gainDB over [lo, hi], with linear ramps of rampSeconds on each side, and takes a and b in
// either order. Old points inside the ramp window are dropped, and the window's edges are sampled
// from the old curve. For example, flat 0 dB with (2, 4), −10 dB and a 0.5 s ramp gives (1.5, 0),
// (2, −10), (4, −10), (4.5, 0).
AudioEnvelope AudioEnvelope::settingGain(double a, double b, double gainDB, double rampSeconds) const {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    if (!(hi > lo))
        return *this;
    // A ramp that would begin before 0 starts at 0 instead.
    const double rampStart = lo - rampSeconds >= 0 ? lo - rampSeconds : 0;
    const double rampEnd = hi + rampSeconds;

    std::vector<Point> points;
    points.reserve(m_points.size() + 4);
    for (const Point& p : m_points)
        if (p.time < rampStart || p.time > rampEnd)
            points.push_back(p);
    // When lo is 0, rampStart equals lo, so no separate start point is added beside the point at
    // lo.
    if (lo > rampStart)
        points.push_back(Point{rampStart, gainAt(rampStart)});
    points.push_back(Point{lo, gainDB});
    points.push_back(Point{hi, gainDB});
    points.push_back(Point{rampEnd, gainAt(rampEnd)});
    // The result is clamped, so a gainDB outside the allowed range is stored at the nearest bound.
    return normalized(std::move(points)).clamped();
}

// Every old point up to fadeEnd is dropped, including those before start, so the curve reads the
// floor gain up to start and then rises to the old gain at fadeEnd. A duration below kShortestFade
// is lengthened to it.
AudioEnvelope AudioEnvelope::fadingIn(double start, double duration) const {
    const double fadeEnd = start + (duration > kShortestFade ? duration : kShortestFade);
    std::vector<Point> points;
    points.reserve(m_points.size() + 2);
    for (const Point& p : m_points)
        if (p.time > fadeEnd)
            points.push_back(p);
    points.push_back(Point{start, audio::kFloorDB});
    points.push_back(Point{fadeEnd, gainAt(fadeEnd)});
    return normalized(std::move(points));
}

AudioEnvelope AudioEnvelope::fadingOut(double end, double duration) const {
    const double length = duration >= kShortestFade ? duration : kShortestFade;
    // Points from fadeStart on are dropped, so after end the curve holds the floor gain.
    const double fadeStart = end - length >= 0 ? end - length : 0;
    std::vector<Point> points;
    points.reserve(m_points.size() + 2);
    for (const Point& p : m_points)
        if (p.time < fadeStart)
            points.push_back(p);
    points.push_back(Point{fadeStart, gainAt(fadeStart)});
    points.push_back(Point{end, audio::kFloorDB});
    return normalized(std::move(points));
}

// Merges both point lists by time, and gives each point its own gain plus the other curve's gain
// at that time. The result is exact, because a sum of piecewise-linear curves is linear between
// the union of their knots. For example, (0, −6), (2, −6) plus (1, 3) gives −3 dB at 0, 1 and 2.
AudioEnvelope AudioEnvelope::adding(const AudioEnvelope& other) const {
    if (m_points.empty())
        return other;
    if (other.m_points.empty())
        return *this;
    const std::vector<Point>& a = m_points;
    const std::vector<Point>& b = other.m_points;
    std::vector<Point> points;
    points.reserve(a.size() + b.size());
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        // On equal times, this envelope's point is taken first.
        if (i < a.size() && (j >= b.size() || b[j].time >= a[i].time)) {
            points.push_back(Point{a[i].time, a[i].gainDB + other.gainAt(a[i].time)});
            ++i;
        } else {
            points.push_back(Point{b[j].time, b[j].gainDB + gainAt(b[j].time)});
            ++j;
        }
    }
    return normalized(std::move(points));
}

// Each kept range [s, e] maps onto output time starting at o = outputTime(s). Points strictly
// inside shift by o − s, and both ends are sampled with gainAt.
AudioEnvelope AudioEnvelope::mappedThroughCuts(const CutTimeline& timeline) const {
    if (m_points.empty() || timeline.cuts().empty())
        return *this;
    const std::vector<TimeRange> kept = timeline.keptRanges();
    std::vector<Point> points;
    points.reserve(m_points.size() + 2 * kept.size());
    size_t j = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
        const double s = kept[k].lower;
        const double e = kept[k].upper;
        const double o = timeline.outputTime(s);
        // Every range after the first starts kJoinShift after o, which sets it apart from the
        // previous range's end point.
        points.push_back(Point{k == 0 ? o : o + kJoinShift, gainAt(s)});
        // j carries over from range to range, so when the kept ranges come in increasing order,
        // all points are scanned once in total.
        while (j < m_points.size() && m_points[j].time < s)
            ++j;
        for (; j < m_points.size() && m_points[j].time <= e; ++j) {
            const Point& p = m_points[j];
            // Points exactly at s or e are skipped, because the sampled boundary points already
            // stand for them.
            if (p.time > s && p.time < e)
                points.push_back(Point{p.time - s + o, p.gainDB});
        }
        points.push_back(Point{o + (e - s), gainAt(e)});
    }
    return normalized(std::move(points));
}

// Splits [from, to] into pieces with linear gain. The knots are the sampled ends plus the curve's
// points strictly inside. Each knot span is cut into n equal pieces, where n is the least of
// ceil(|Δ|/maxStepDB), trunc(length/minPieceSeconds) and 4096, and at least 1. For example, −12 →
// 0 dB over 1 s with 2 dB and 0.01 s gives min(6, 100) = 6 pieces.
std::vector<AudioEnvelope::Ramp> AudioEnvelope::ramps(double from, double to, double maxStepDB, double minPieceSeconds) const {
    std::vector<Ramp> out;
    if (!std::isfinite(from) || !std::isfinite(to) || !(to > from))
        return out;

    std::vector<Point> knots;
    knots.reserve(m_points.size() + 2);
    knots.push_back(Point{from, gainAt(from)});
    for (const Point& p : m_points)
        if (p.time > from && p.time < to)
            knots.push_back(p);
    knots.push_back(Point{to, gainAt(to)});

    // Gains leave this code only within −72…+12, whatever the curve holds.
    const auto lin = [](double gainDB) { return audio::linearFromDB(audio::clampDB(gainDB)); };

    for (size_t k = 0; k + 1 < knots.size(); ++k) {
        const double t0 = knots[k].time;
        const double t1 = knots[k + 1].time;
        if (!(t0 < t1))
            continue;
        // The ±1e6 bound keeps infinite gains from making delta infinite or NaN; lin then clamps
        // each output gain to the normal range.
        const double g0 = audio::clampDB(knots[k].gainDB, -1e6, 1e6);
        const double delta = audio::clampDB(knots[k + 1].gainDB, -1e6, 1e6) - g0;
        const double length = t1 - t0;
        const double byStep = maxStepDB > 0 ? std::ceil(std::abs(delta) / maxStepDB) : kMostPiecesPerSpan;
        const double byLength = minPieceSeconds > 0 ? std::trunc(length / minPieceSeconds) : kMostPiecesPerSpan;
        double pieces = std::min({byStep, byLength, kMostPiecesPerSpan});
        // This also catches a flat span, where ceil(0) = 0, and any NaN count; both become a
        // single piece.
        if (!(pieces >= 2))
            pieces = 1;
        const int n = int(pieces);
        for (int m = 0; m < n; ++m) {
            const double f0 = double(m) / n;
            const double f1 = double(m + 1) / n;
            // Each piece's endpoint gains are interpolated in dB and then turned into linear gain.
            out.push_back(Ramp{t0 + f0 * length, t0 + f1 * length, lin(g0 + delta * f0), lin(g0 + delta * f1)});
        }
    }
    return out;
}

}  // namespace rendivo
