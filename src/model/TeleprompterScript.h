#pragma once

#include "model/ScriptCue.h"

#include <QJsonValue>
#include <QString>

#include <vector>

namespace rendivo {

// The teleprompter script of a take with the prompter's display settings and
// reading position. One format for every holder: the project record, the
// settings' draft and the recording configuration. No ranges are enforced
// here; the controls that edit the values apply their own bounds.
struct TeleprompterScript {
    int formatVersion = 1;  // carried unchanged, never tested
    QString text;
    double fontSize = 30;  // points
    double scrollSpeed = 0.9;
    double opacity = 0.92;
    double width = 620;  // points
    double height = 440;
    bool alwaysOnTop = true;
    bool presenterView = false;
    bool autoTriggerCues = false;
    double lastScrollOffset = 0;  // points

    bool operator==(const TeleprompterScript&) const = default;

    // The cues of `text`, in order.
    std::vector<ScriptCue> cues() const;

    // Lenient: every key falls back to its default on its own; fails only
    // when the value is not a JSON object.
    static TeleprompterScript fromJson(const QJsonValue& value);
    // Writes all eleven keys.
    QJsonValue toJson() const;
};

}  // namespace rendivo
