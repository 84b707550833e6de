#pragma once

#include "model/Json.h"
#include "model/NewUuid.h"

#include <QJsonValue>
#include <QUuid>

#include <optional>

namespace rendivo {

// One removed range of the recording, in seconds of recording time. A stored
// cut keeps its start and end exactly as written (even reversed or outside
// the recording); CutTimeline normalises.
struct TimelineCut {
    enum class Kind { pause, retake, filler, restart, deadSection, manual };

    QUuid id = newUuid();
    double start = 0;
    double end = 0;
    Kind kind = Kind::manual;
    // The suggestion (or retake marker) that produced the cut, if any.
    std::optional<QUuid> sourceID;

    bool operator==(const TimelineCut&) const = default;

    double length() const { return end - start; }

    // Lenient except `sourceID`: a present value that is not a UUID fails the
    // cut (the edit's lossy list then drops it). A kind that names no case
    // reads as `manual`.
    static TimelineCut fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

namespace json {
template <>
struct EnumNames<TimelineCut::Kind> {
    using K = TimelineCut::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 6> values{{
        {K::pause, "pause"},
        {K::retake, "retake"},
        {K::filler, "filler"},
        {K::restart, "restart"},
        {K::deadSection, "deadSection"},
        {K::manual, "manual"},
    }};
};
}  // namespace json

}  // namespace rendivo
