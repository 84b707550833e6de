#pragma once

// Everything one take starts with. The settings build it from the stored
// recording defaults and the chosen source, the New Recording screen edits
// it, and the coordinator keeps it for the take. It has no defaults of its
// own: every field is given when it is built.

#include "model/AnnotationEnumerations.h"
#include "model/CaptureFrameRate.h"
#include "model/CaptureSourceSelection.h"
#include "model/EditEnumerations.h"
#include "model/RecordingQuality.h"
#include "model/RecordingScene.h"
#include "model/TeleprompterScript.h"

#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace rendivo {

struct RecordingConfiguration {
    CaptureSourceSelection source;
    bool cameraEnabled = true;
    std::optional<QString> cameraDeviceID;
    bool microphoneEnabled = true;
    std::optional<QString> microphoneDeviceID;
    bool systemAudioEnabled = true;
    RecordingQuality quality = RecordingQuality::native;
    CaptureFrameRate frameRate = CaptureFrameRate::fps30;
    WebcamShape webcamShape = WebcamShape::circle;
    Corner webcamCorner = Corner::bottomRight;
    bool cursorHighlightEnabled = true;
    bool clickEffectsEnabled = true;
    bool autoZoomEnabled = true;
    bool microphoneProtectionEnabled = true;  // the microphone's peak limiter
    std::optional<TeleprompterScript> script;
    HandControlMode handControls = HandControlMode::off;
    PointerStyle pointerStyle = PointerStyle::laser;
    bool clearAnnotationsOnSourceSwitch = true;
    bool handGestureUndo = true;
    std::vector<RecordingScene> scenes;  // scene 1 first

    // All twenty fields, scenes element by element in order.
    bool operator==(const RecordingConfiguration&) const = default;

    // Strict: every key but "cameraDeviceID", "microphoneDeviceID" and
    // "script" is required and typed; those three read as absent when missing
    // or null. An unknown quality, a frame rate other than 30 or 60 and one
    // bad scene each fail the whole configuration. A "source" without exactly
    // one of "display" and "window" fails with "Invalid number of keys found,
    // expected one."
    static RecordingConfiguration fromJson(const QJsonValue& value);
    // The three optional keys are written only when present.
    QJsonValue toJson() const;
};

}  // namespace rendivo
