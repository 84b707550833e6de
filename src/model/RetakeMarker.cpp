/*
 * Places retake markers and turns their decisions into timeline cuts, and reads and writes markers
 * as JSON. findSectionStart gives a source and a time that fit the marker's `boundarySource` and
 * `sectionStart` fields. retakeCuts reads each marker's decision and `sectionStart`. For
 * keepOriginal it asks newTakeEnd for the next marker or chapter. Each cut it emits carries the
 * marker's id as `sourceID`.
 */
#include "model/RetakeMarker.h"

#include "model/NewUuid.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace rendivo {

namespace {

// The greatest value at or before `limit`; NaN values never qualify.
std::optional<double> latestAtOrBefore(const std::vector<double>& times, double limit) {
    // An empty list gives no value. Example: times {2, 5, 9} with limit 6 give 5.
    std::optional<double> best;
    for (double t : times)
        if (t <= limit && (!best || t > *best))
            best = t;
    return best;
}

}  // namespace

RetakeMarker::SectionStart RetakeMarker::findSectionStart(double t, const std::vector<double>& chapterTimes,
                                                          const std::vector<double>& markerTimes,
                                                          const std::vector<double>& speechBoundaries,
                                                          double fallbackLength, double minimumDistance) {
    // The priority is strict rather than nearest-first. Example: t 30 and distance 2 give limit
    // 28. A chapter at 20 then wins over a marker at 27.
    const double limit = t - minimumDistance;
    if (auto chapter = latestAtOrBefore(chapterTimes, limit))
        return {BoundarySource::chapter, *chapter};
    if (auto marker = latestAtOrBefore(markerTimes, limit))
        return {BoundarySource::retakeMarker, *marker};
    if (auto boundary = latestAtOrBefore(speechBoundaries, limit))
        return {BoundarySource::speechBoundary, *boundary};
    // Example: t 3 with fallbackLength 5 gives −2, so the section starts at 0.
    const double fallback = t - fallbackLength;
    // A negative result starts at 0; so does a non-number, which would
    // otherwise poison the marker and every cut made from it.
    return {BoundarySource::fallback, fallback > 0 ? fallback : 0.0};
}

double RetakeMarker::newTakeEnd(const RetakeMarker& marker, const std::vector<RetakeMarker>& retakes,
                                const std::vector<Chapter>& chapters, double duration) {
    // The marker itself and anything within 0.5 s after it are skipped. Example: a marker at 10
    // ignores one at 10.3; with a marker at 12 and a chapter at 14, the end is 12.
    const double limit = marker.time + 0.5;
    std::optional<double> next;
    auto consider = [&](double t) {
        if (t > limit && (!next || t < *next))
            next = t;
    };
    for (const RetakeMarker& other : retakes)
        consider(other.time);
    for (const Chapter& chapter : chapters)
        consider(chapter.time);
    // When the duration is below the marker time, the end falls before the marker; retakeCuts
    // reorders the two with min and max.
    return next ? std::min(*next, duration) : duration;
}

std::vector<TimelineCut> RetakeMarker::retakeCuts(const std::vector<RetakeMarker>& retakes,
                                                  const std::vector<Chapter>& chapters, double duration) {
    std::vector<TimelineCut> cuts;
    for (const RetakeMarker& marker : retakes) {
        // Mistake markers never remove anything, whatever their decision.
        if (marker.kind == Kind::mistake)
            continue;
        double from = 0, to = 0;
        switch (marker.decision) {
        case Decision::pending:
        case Decision::keepBoth:
            continue;
        // The original attempt is removed. Example: sectionStart 20 and time 30 give the cut [20,
        // 30]. Min and max keep the range ordered when a loaded marker has sectionStart after
        // time.
        case Decision::useNewTake:
            from = std::min(marker.time, marker.sectionStart);
            to = std::max(marker.time, marker.sectionStart);
            break;
        // The new take is removed instead. Example: time 30 and the next marker at 45 give [30,
        // 45].
        case Decision::keepOriginal: {
            const double end = newTakeEnd(marker, retakes, chapters, duration);
            from = std::min(end, marker.time);
            to = std::max(end, marker.time);
            break;
        }
        }
        TimelineCut cut;
        cut.id = newUuid();
        cut.start = from;
        cut.end = to;
        cut.kind = TimelineCut::Kind::retake;
        cut.sourceID = marker.id;
        cuts.push_back(cut);
    }
    return cuts;
}

RetakeMarker RetakeMarker::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "RetakeMarker");
    RetakeMarker m;
    m.id = json::decode<QUuid>(o, QStringLiteral("id"), m.id);  // a fresh id when missing
    m.kind = json::decode(o, QStringLiteral("kind"), Kind::mistake);
    m.time = json::decode(o, QStringLiteral("time"), 0.0);
    // `time` must be decoded first, because a missing sectionStart takes its value.
    m.sectionStart = json::decode(o, QStringLiteral("sectionStart"), m.time);
    m.boundarySource = json::decode(o, QStringLiteral("boundarySource"), BoundarySource::fallback);
    // Missing kind and decision give mistake and pending, so such a marker adds no cut.
    m.decision = json::decode(o, QStringLiteral("decision"), Decision::pending);
    return m;
}

QJsonValue RetakeMarker::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("kind"), kind);
    json::put(o, QStringLiteral("time"), time);
    json::put(o, QStringLiteral("sectionStart"), sectionStart);
    json::put(o, QStringLiteral("boundarySource"), boundarySource);
    json::put(o, QStringLiteral("decision"), decision);
    return o;
}

}  // namespace rendivo
