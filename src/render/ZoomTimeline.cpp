/*
 * Keeps keyframes ordered as they are appended and reads the eased centre and scale between them
 * with a binary search.
 */
#include "render/ZoomTimeline.h"

#include "model/NumberText.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

QString ZoomSegment::identifier() const {
    return shortestRoundTripText(start) + u'-' + shortestRoundTripText(end) + u'-'
        + (isManual ? QStringLiteral("true") : QStringLiteral("false"));
}

const ZoomTimeline& ZoomTimeline::empty() {
    // A function-local static, built once on first use; C++ makes that initialisation thread-safe.
    static const ZoomTimeline timeline;
    return timeline;
}

void ZoomTimeline::appendKeyframe(double time, NormalizedPoint center, double scale) {
    // The negated test also merges an earlier time or a NaN, so keyframe times only ever increase.
    if (!m_keyframes.empty() && !(time > m_keyframes.back().time + kMergeWindow)) {
        m_keyframes.back().center = center;
        m_keyframes.back().scale = scale;
        return;
    }
    m_keyframes.push_back(ZoomKeyframe{time, center, scale});
}

void ZoomTimeline::appendSegment(ZoomSegment segment) {
    m_segments.push_back(segment);
}

ZoomTimeline::Value ZoomTimeline::value(double time) const {
    if (m_keyframes.empty())
        return Value{};
    const ZoomKeyframe& first = m_keyframes.front();
    const ZoomKeyframe& last = m_keyframes.back();
    if (std::isnan(time) || time <= first.time)
        return Value{first.center, first.scale};
    if (time >= last.time)
        return Value{last.center, last.scale};

    size_t lo = 0;
    size_t hi = m_keyframes.size() - 1;
    // Keeps keyframes[lo].time <= time < keyframes[hi].time and ends on the two neighbours around
    // the time.
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (time >= m_keyframes[mid].time)
            lo = mid;
        else
            hi = mid;
    }

    const ZoomKeyframe& a = m_keyframes[lo];
    const ZoomKeyframe& b = m_keyframes[hi];
    const double span = b.time - a.time;
    if (!(span > 0))
        return Value{b.center, b.scale};
    const double u = std::clamp((time - a.time) / span, 0.0, 1.0);
    // Smootherstep 6u^5 - 15u^4 + 10u^3, whose slope and curvature are zero at both keyframes; u =
    // 0.25 gives about 0.1035.
    const double w = u * u * u * (u * (6 * u - 15) + 10);
    return Value{NormalizedPoint{a.center.x + w * (b.center.x - a.center.x), a.center.y + w * (b.center.y - a.center.y)},
                 a.scale + w * (b.scale - a.scale)};
}

}  // namespace rendivo
