#pragma once

// A named set of defaults for new takes. Two built-ins ("Tutorial",
// "Trading") with fixed identifiers are made on request and never stored;
// the user's presets live in the settings' `customPresets`, in the order
// they were added. A preset holds no device choice, shortcut, library
// folder, caption language, retake fallback, script text, panel geometry or
// hand calibration.

#include "model/AnnotationEnumerations.h"
#include "model/CaptureFrameRate.h"
#include "model/EditEnumerations.h"
#include "model/NewUuid.h"
#include "model/PauseDetectionSettings.h"
#include "model/RecordingQuality.h"
#include "model/RecordingScene.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace rendivo {

struct AppSettingsData;

struct RecordingPreset {
    // Every value default is the "Tutorial" value; a preset read without a
    // usable id gets a new one.
    QUuid id = newUuid();
    QString name = QStringLiteral("Preset");
    bool isBuiltIn = false;
    RecordingQuality quality = RecordingQuality::native;
    CaptureFrameRate frameRate = CaptureFrameRate::fps30;
    bool cameraEnabled = true;
    bool microphoneEnabled = true;
    bool systemAudioEnabled = true;
    bool microphoneProtectionEnabled = true;
    WebcamShape webcamShape = WebcamShape::circle;
    Corner webcamCorner = Corner::bottomRight;
    double webcamSize = 0.24;
    bool cursorHighlightEnabled = true;
    bool clickEffectsEnabled = true;
    bool autoZoomEnabled = true;
    double autoZoomStrength = 1.8;
    bool keyboardOverlayEnabled = true;
    bool captionsEnabledByDefault = false;
    bool captionsBurnIn = true;
    WhiteboardLayout whiteboardLayout = WhiteboardLayout::fill;
    double whiteboardFillFraction = 0.94;
    bool whiteboardDimBackground = true;
    double teleprompterFontSize = 30;
    double teleprompterScrollSpeed = 0.9;
    bool teleprompterAlwaysOnTop = true;
    bool teleprompterAutoTriggerCues = false;
    PauseDetectionSettings pauseDetection;
    ExportCodec exportCodec = ExportCodec::h264;
    ExportResolution exportResolution = ExportResolution::p1080;
    ExportFrameRate exportFrameRate = ExportFrameRate::source;
    HandControlMode handControls = HandControlMode::off;
    PointerStyle pointerStyle = PointerStyle::laser;
    bool clearAnnotationsOnSourceSwitch = true;
    bool handGestureUndo = true;
    std::vector<RecordingScene> scenes;

    // All 35 fields, id, name and built-in flag included.
    bool operator==(const RecordingPreset&) const = default;

    static const QUuid& tutorialID();  // 0B2C3E1A-7A4E-4B6F-9C3D-1F6A2E9B8C01
    static const QUuid& tradingID();   // 5D9F7A2B-3C1E-4F8A-B2D7-9E4C6A1B3F02

    // A fresh value on every call.
    static RecordingPreset tutorial();
    static RecordingPreset trading();

    // A new user preset with a new id and `name` unchanged (not trimmed),
    // every value copied from the settings (the teleprompter values from
    // the draft script).
    static RecordingPreset capture(const QString& name, const AppSettingsData& settings);

    // The first preset with `id` among "Tutorial", "Trading", then the user
    // presets in stored order; a user preset that carries a built-in's id is
    // therefore never found. None for an absent id.
    static std::optional<RecordingPreset> find(const std::optional<QUuid>& id,
                                               const std::vector<RecordingPreset>& customPresets);

    // Lenient: fails only for a non-object; every key that is missing, null
    // or bad takes its default; a bad scene is dropped.
    static RecordingPreset fromJson(const QJsonValue& value);
    // All 35 keys, always.
    QJsonValue toJson() const;
};

}  // namespace rendivo
