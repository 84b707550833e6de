/*
 * Maps fault points to and from their stored names through the EnumNames table and builds the
 * error raised at a point.
 */
#include "model/FaultInjection.h"

namespace rendivo::FaultInjection {

QString rawValue(Point point) { return json::enumName(point); }

std::optional<Point> pointFromRawValue(const QString& text) { return json::enumFromName<Point>(text); }

QString InjectedError::domain() { return QStringLiteral("FaultInjection.InjectedError"); }

// The error code is the point's position in the enum; for example, sidecarWrite gives 1.
InjectedError::InjectedError(Point point)
    : Error(domain(), int(point), QStringLiteral("Injected failure at ") + rawValue(point)), m_point(point) {}

}  // namespace rendivo::FaultInjection
