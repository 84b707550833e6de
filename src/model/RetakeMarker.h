#pragma once

// A retake or mistake marked during a take: when it was placed, where the
// section being redone began, and the author's decision, which becomes a
// removed range of kind "retake" in the cut timeline.

#include "model/Chapter.h"
#include "model/Json.h"
#include "model/NewUuid.h"
#include "model/TimelineCut.h"

#include <QJsonValue>
#include <QUuid>

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace rendivo {

struct RetakeMarker {
    enum class Kind { retake, mistake };
    enum class BoundarySource { chapter, retakeMarker, speechBoundary, fallback };
    enum class Decision { pending, useNewTake, keepOriginal, keepBoth };

    struct SectionStart {
        BoundarySource source = BoundarySource::fallback;
        double time = 0;
        bool operator==(const SectionStart&) const = default;
    };

    // Also the `sourceID` of the cuts made from the marker.
    QUuid id = newUuid();
    Kind kind = Kind::mistake;
    double time = 0;          // seconds of recording time when it was placed
    double sectionStart = 0;  // where the section to redo began, normally at most `time`
    BoundarySource boundarySource = BoundarySource::fallback;
    Decision decision = Decision::pending;

    bool operator==(const RetakeMarker&) const = default;

    // Where the section redone at `t` began, by strict priority: the latest
    // chapter, then the latest earlier marker, then the latest speech
    // boundary, each at or before t − minimumDistance; else t − fallbackLength
    // (never below 0).
    static SectionStart findSectionStart(double t, const std::vector<double>& chapterTimes,
                                         const std::vector<double>& markerTimes,
                                         const std::vector<double>& speechBoundaries, double fallbackLength,
                                         double minimumDistance);

    // Where the new take after `marker` ends: the first marker or chapter more
    // than 0.5 s after it, capped at the duration; the duration when none.
    static double newTakeEnd(const RetakeMarker& marker, const std::vector<RetakeMarker>& retakes,
                             const std::vector<Chapter>& chapters, double duration);

    // The ranges the decided retakes remove, in marker order, unsorted and
    // unmerged; every call gives the cuts new ids.
    static std::vector<TimelineCut> retakeCuts(const std::vector<RetakeMarker>& retakes,
                                               const std::vector<Chapter>& chapters, double duration);

    // Every key is lenient; fails only when the value is not an object.
    static RetakeMarker fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<RetakeMarker::Kind> {
    using K = RetakeMarker::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 2> values{{
        {K::retake, "retake"},
        {K::mistake, "mistake"},
    }};
};

template <>
struct EnumNames<RetakeMarker::BoundarySource> {
    using B = RetakeMarker::BoundarySource;
    static constexpr std::array<std::pair<B, std::string_view>, 4> values{{
        {B::chapter, "chapter"},
        {B::retakeMarker, "retakeMarker"},
        {B::speechBoundary, "speechBoundary"},
        {B::fallback, "fallback"},
    }};
};

template <>
struct EnumNames<RetakeMarker::Decision> {
    using D = RetakeMarker::Decision;
    static constexpr std::array<std::pair<D, std::string_view>, 4> values{{
        {D::pending, "pending"},
        {D::useNewTake, "useNewTake"},
        {D::keepOriginal, "keepOriginal"},
        {D::keepBoth, "keepBoth"},
    }};
};

}  // namespace rendivo::json
