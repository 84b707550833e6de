#pragma once

#include "model/CaptureSourceKind.h"

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace rendivo {

// What a take was recorded from: a whole display or one window, with the
// captured size and rate. Every key strict; an unknown kind fails the record.
struct CaptureSourceInfo {
    CaptureSourceKind kind = CaptureSourceKind::display;
    QString title;  // display name of the captured display or window
    int pixelWidth = 0;
    int pixelHeight = 0;
    int frameRate = 0;  // frames per second
    std::optional<std::uint32_t> displayID;
    std::optional<std::uint32_t> windowID;

    bool operator==(const CaptureSourceInfo&) const = default;

    static CaptureSourceInfo fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
