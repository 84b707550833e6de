#pragma once

// The format of exported movies.
// Decoding fails only when the value is not an object; every key is then
// lenient (a missing, null, mistyped or unknown value takes its default) and
// nothing is clamped.

#include "model/EditEnumerations.h"

#include <QJsonValue>

namespace rendivo {

struct ExportSettings {
    ExportCodec codec = ExportCodec::h264;
    ExportResolution resolution = ExportResolution::p1080;
    ExportFrameRate frameRate = ExportFrameRate::source;

    bool operator==(const ExportSettings&) const = default;

    static ExportSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
