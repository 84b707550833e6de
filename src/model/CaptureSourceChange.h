#pragma once

// One capture source of a take: from which recording time it is shown, what
// it is, and which screen segment file holds it. A take's list is kept in
// ascending `t`.

#include "model/CaptureSourceKind.h"
#include "model/NewUuid.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace rendivo {

struct CaptureSourceChange {
    QUuid id = newUuid();
    double t = 0;  // seconds of the recording; the first source of a take has 0
    CaptureSourceKind kind = CaptureSourceKind::display;
    // For a window: the display the recorder associates with it.
    std::optional<std::uint32_t> displayID;
    std::optional<std::uint32_t> windowID;
    std::optional<QString> applicationName;
    // For a window its title; for a display the display's name.
    std::optional<QString> windowTitle;
    int pixelWidth = 0;
    int pixelHeight = 0;
    // The name the user gave the source in the editor.
    std::optional<QString> displayName;
    // Segment file, relative to the project folder.
    std::optional<QString> file;

    bool operator==(const CaptureSourceChange&) const = default;

    // The text that names this source in the editor.
    QString label() const;

    // The change in effect at `time`: the last one whose `t` is not after it,
    // the first one for a time before every change, none for an empty list.
    static std::optional<CaptureSourceChange> active(const std::vector<CaptureSourceChange>& changes, double time);

    static CaptureSourceChange fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
