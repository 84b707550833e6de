#pragma once

// The persisted application settings as one value: the defaults for new
// takes, the defaults that seed a take's edit, the shortcuts, the presets,
// the library folder, the caption language, the teleprompter panel position,
// the hand calibrations and the onboarding flag. Storage keeps it as one
// compact JSON blob (AppSettings); here is its format.
//
// Reading: eight strict keys (the optional texts, numbers and preset ids)
// fail the whole read when they hold a value of the wrong type; every other
// key falls back to its own default. Writing: absent optionals are left out,
// dates are seconds since 2001-01-01, and a non-finite number fails.

#include "model/AnnotationEnumerations.h"
#include "model/CaptureFrameRate.h"
#include "model/EditEnumerations.h"
#include "model/HandCalibration.h"
#include "model/HotKey.h"
#include "model/PauseDetectionSettings.h"
#include "model/RecordingPreset.h"
#include "model/RecordingQuality.h"
#include "model/RecordingScene.h"
#include "model/TeleprompterScript.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace rendivo {

struct AppSettingsData {
    std::optional<QString> defaultCameraDeviceID;       // strict
    std::optional<QString> defaultMicrophoneDeviceID;   // strict
    bool cameraEnabledByDefault = true;
    bool microphoneEnabledByDefault = true;
    bool systemAudioEnabledByDefault = true;
    CaptureFrameRate frameRate = CaptureFrameRate::fps30;
    RecordingQuality quality = RecordingQuality::native;
    WebcamShape webcamShape = WebcamShape::circle;
    Corner webcamCorner = Corner::bottomRight;
    bool clickEffectsEnabled = true;
    bool cursorHighlightEnabled = true;
    bool autoZoomEnabled = true;
    double autoZoomStrength = 1.8;
    bool keyboardOverlayEnabled = true;
    ExportCodec exportCodec = ExportCodec::h264;
    ExportResolution exportResolution = ExportResolution::p1080;
    ExportFrameRate exportFrameRate = ExportFrameRate::source;
    std::optional<QString> libraryDirectoryPath;        // strict; absent or empty: the default library folder
    HotKeyBindings hotKeys = HotKey::defaultBindings();
    bool hasCompletedOnboarding = false;
    std::optional<QString> captionLocaleIdentifier;     // strict
    PauseDetectionSettings pauseDetection;
    bool microphoneProtectionEnabled = true;
    double retakeFallbackSeconds = 20;
    TeleprompterScript draftScript;
    double webcamSize = 0.24;
    bool captionsEnabledByDefault = false;  // carried by presets; does not seed a take
    bool captionsBurnIn = true;
    WhiteboardLayout whiteboardLayout = WhiteboardLayout::fill;
    double whiteboardFillFraction = 0.94;
    bool whiteboardDimBackground = true;
    std::optional<double> teleprompterOriginX;          // strict
    std::optional<double> teleprompterOriginY;          // strict
    std::vector<RecordingPreset> customPresets;
    std::optional<QUuid> defaultPresetID;               // strict
    std::optional<QUuid> activePresetID;                // strict
    HandControlMode handControls = HandControlMode::off;
    PointerStyle pointerStyle = PointerStyle::laser;
    bool clearAnnotationsOnSourceSwitch = true;
    bool handGestureUndo = true;
    std::map<QString, HandCalibration> handCalibrations;  // by camera identifier
    std::vector<RecordingScene> scenes;

    bool operator==(const AppSettingsData&) const = default;

    // Throws DecodingError when the value is not an object or a strict key
    // holds a bad value; the caller then uses the default record.
    static AppSettingsData fromJson(const QJsonValue& value);
    // Throws EncodingError for a non-finite number.
    QJsonValue toJson() const;

    // The compact blob bytes, and reading them back (malformed text throws).
    QByteArray toBlob() const;
    static AppSettingsData fromBlob(const QByteArray& bytes);
};

}  // namespace rendivo
