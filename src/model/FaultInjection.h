#pragma once

#include "model/Error.h"
#include "model/Json.h"

#include <QString>

#include <array>
#include <optional>

namespace rendivo {

// Named failure points. Nothing arms them; the error log still recognises an
// InjectedError so that a test double can raise one and see its code.
namespace FaultInjection {

enum class Point {
    projectWrite,
    sidecarWrite,
    exportWriter,
    exportCancelled,
    sampleWriterAppend,
    sampleWriterFinish,
    migrationInterrupted,
    waveformAnalysis,
};

// Every point, in declaration order.
inline constexpr std::array<Point, 8> allPoints{Point::projectWrite,       Point::sidecarWrite,       Point::exportWriter,
                                                Point::exportCancelled,    Point::sampleWriterAppend, Point::sampleWriterFinish,
                                                Point::migrationInterrupted, Point::waveformAnalysis};

// The raw value of a point is its case name ("sidecarWrite").
QString rawValue(Point point);
// Exact, case-sensitive match of a raw value; anything else is no point.
std::optional<Point> pointFromRawValue(const QString& text);

// A failure raised at a fault point.
class InjectedError : public Error {
public:
    explicit InjectedError(Point point);

    Point point() const { return m_point; }

    static QString domain();

private:
    Point m_point;
};

}  // namespace FaultInjection

namespace json {
template <>
struct EnumNames<FaultInjection::Point> {
    using P = FaultInjection::Point;
    static constexpr std::array<std::pair<P, std::string_view>, 8> values{{
        {P::projectWrite, "projectWrite"},
        {P::sidecarWrite, "sidecarWrite"},
        {P::exportWriter, "exportWriter"},
        {P::exportCancelled, "exportCancelled"},
        {P::sampleWriterAppend, "sampleWriterAppend"},
        {P::sampleWriterFinish, "sampleWriterFinish"},
        {P::migrationInterrupted, "migrationInterrupted"},
        {P::waveformAnalysis, "waveformAnalysis"},
    }};
};
}  // namespace json

}  // namespace rendivo
