/*
 * Serializes the whole application settings record to and from a JSON object, and to and from
 * compact bytes. fromJson starts from a default record and fills each field from its key: the
 * optional device, path, locale, origin and preset ids are read strictly, and the rest use the
 * default record's value as a fallback. Hand calibrations and scenes use their own readers. toJson
 * writes the same keys, and it builds the calibration map by hand as a nested object. toBlob and
 * fromBlob only wrap the pair with compact encoding and parsing, so a blob goes through exactly
 * these rules.
 */
#include "model/AppSettingsData.h"

#include <QJsonObject>

namespace rendivo {

namespace {

using Calibrations = std::map<QString, HandCalibration>;

// Camera identifier → calibration, as a JSON object. One bad value fails the map.
Calibrations decodeCalibrations(const QJsonValue& value) {
    // A non-object throws here too; lenientCalibrations turns that into an empty map, as it does a
    // throw from any entry.
    const QJsonObject object = json::requireObject(value, "handCalibrations");
    Calibrations calibrations;
    for (auto it = object.begin(); it != object.end(); ++it)
        calibrations.emplace(it.key(), HandCalibration::fromJson(it.value()));
    return calibrations;
}

// A missing or null key gives an empty map at once; any other value is decoded through
// json::decodeOr with an empty map as the fallback. For example, {"cam": 5} gives {}.
Calibrations lenientCalibrations(const QJsonObject& o, const QString& key) {
    const QJsonValue value = o.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    // The lambda captures value by reference, which holds because decodeOr runs it before this
    // function returns.
    return json::decodeOr(Calibrations{}, [&value] { return decodeCalibrations(value); });
}

}  // namespace

AppSettingsData AppSettingsData::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "AppSettings.Data");
    // d exists only to supply per-key fallbacks, so changing a member's initializer in the header
    // changes what a missing or bad key reads as.
    const AppSettingsData d;
    AppSettingsData s;
    // Strict keys: a wrong type fails the whole read.
    s.defaultCameraDeviceID = json::decodeIfPresent<QString>(o, QStringLiteral("defaultCameraDeviceID"));
    s.defaultMicrophoneDeviceID = json::decodeIfPresent<QString>(o, QStringLiteral("defaultMicrophoneDeviceID"));
    s.libraryDirectoryPath = json::decodeIfPresent<QString>(o, QStringLiteral("libraryDirectoryPath"));
    s.captionLocaleIdentifier = json::decodeIfPresent<QString>(o, QStringLiteral("captionLocaleIdentifier"));
    // The two origin coordinates are separate optionals, so one can be present while the other is
    // absent.
    s.teleprompterOriginX = json::decodeIfPresent<double>(o, QStringLiteral("teleprompterOriginX"));
    s.teleprompterOriginY = json::decodeIfPresent<double>(o, QStringLiteral("teleprompterOriginY"));
    // Nothing here checks that either preset id matches an entry in customPresets.
    s.defaultPresetID = json::decodeIfPresent<QUuid>(o, QStringLiteral("defaultPresetID"));
    s.activePresetID = json::decodeIfPresent<QUuid>(o, QStringLiteral("activePresetID"));
    // Every other key falls back on its own.
    s.cameraEnabledByDefault = json::decode(o, QStringLiteral("cameraEnabledByDefault"), d.cameraEnabledByDefault);
    s.microphoneEnabledByDefault = json::decode(o, QStringLiteral("microphoneEnabledByDefault"), d.microphoneEnabledByDefault);
    s.systemAudioEnabledByDefault = json::decode(o, QStringLiteral("systemAudioEnabledByDefault"), d.systemAudioEnabledByDefault);
    s.frameRate = json::decode(o, QStringLiteral("frameRate"), d.frameRate);
    s.quality = json::decode(o, QStringLiteral("quality"), d.quality);
    s.webcamShape = json::decode(o, QStringLiteral("webcamShape"), d.webcamShape);
    s.webcamCorner = json::decode(o, QStringLiteral("webcamCorner"), d.webcamCorner);
    s.clickEffectsEnabled = json::decode(o, QStringLiteral("clickEffectsEnabled"), d.clickEffectsEnabled);
    s.cursorHighlightEnabled = json::decode(o, QStringLiteral("cursorHighlightEnabled"), d.cursorHighlightEnabled);
    s.autoZoomEnabled = json::decode(o, QStringLiteral("autoZoomEnabled"), d.autoZoomEnabled);
    // A wrong-typed value reads as 1.8, the declared default.
    s.autoZoomStrength = json::decode(o, QStringLiteral("autoZoomStrength"), d.autoZoomStrength);
    s.keyboardOverlayEnabled = json::decode(o, QStringLiteral("keyboardOverlayEnabled"), d.keyboardOverlayEnabled);
    s.exportCodec = json::decode(o, QStringLiteral("exportCodec"), d.exportCodec);
    s.exportResolution = json::decode(o, QStringLiteral("exportResolution"), d.exportResolution);
    s.exportFrameRate = json::decode(o, QStringLiteral("exportFrameRate"), d.exportFrameRate);
    // The fallback is the whole default bindings value held by d, that is,
    // HotKey::defaultBindings().
    s.hotKeys = json::decode(o, QStringLiteral("hotKeys"), d.hotKeys);
    s.hasCompletedOnboarding = json::decode(o, QStringLiteral("hasCompletedOnboarding"), d.hasCompletedOnboarding);
    // A nested record: if its value cannot be decoded, the default PauseDetectionSettings takes
    // its place.
    s.pauseDetection = json::decode(o, QStringLiteral("pauseDetection"), d.pauseDetection);
    s.microphoneProtectionEnabled = json::decode(o, QStringLiteral("microphoneProtectionEnabled"), d.microphoneProtectionEnabled);
    s.retakeFallbackSeconds = json::decode(o, QStringLiteral("retakeFallbackSeconds"), d.retakeFallbackSeconds);
    s.draftScript = json::decode(o, QStringLiteral("draftScript"), d.draftScript);
    s.webcamSize = json::decode(o, QStringLiteral("webcamSize"), d.webcamSize);
    s.captionsEnabledByDefault = json::decode(o, QStringLiteral("captionsEnabledByDefault"), d.captionsEnabledByDefault);
    s.captionsBurnIn = json::decode(o, QStringLiteral("captionsBurnIn"), d.captionsBurnIn);
    s.whiteboardLayout = json::decode(o, QStringLiteral("whiteboardLayout"), d.whiteboardLayout);
    s.whiteboardFillFraction = json::decode(o, QStringLiteral("whiteboardFillFraction"), d.whiteboardFillFraction);
    s.whiteboardDimBackground = json::decode(o, QStringLiteral("whiteboardDimBackground"), d.whiteboardDimBackground);
    // Read as one list: a single bad preset empties it.
    s.customPresets = json::decode(o, QStringLiteral("customPresets"), d.customPresets);
    s.handControls = json::decode(o, QStringLiteral("handControls"), d.handControls);
    // An unrecognised style name falls back to laser like any other bad value.
    s.pointerStyle = json::decode(o, QStringLiteral("pointerStyle"), d.pointerStyle);
    s.clearAnnotationsOnSourceSwitch = json::decode(o, QStringLiteral("clearAnnotationsOnSourceSwitch"), d.clearAnnotationsOnSourceSwitch);
    s.handGestureUndo = json::decode(o, QStringLiteral("handGestureUndo"), d.handGestureUndo);
    // Uses the reader above, which matches the nested object that toJson builds below, so one bad
    // calibration costs only the calibrations.
    s.handCalibrations = lenientCalibrations(o, QStringLiteral("handCalibrations"));
    // Scenes go through decodeLossyList rather than the whole-list decode that customPresets uses.
    s.scenes = json::decodeLossyList<RecordingScene>(o, QStringLiteral("scenes"));
    return s;
}

QJsonValue AppSettingsData::toJson() const {
    QJsonObject o;
    // The key order differs from fromJson's; this has no effect, because JSON members are looked
    // up by name.
    json::put(o, QStringLiteral("defaultCameraDeviceID"), defaultCameraDeviceID);
    json::put(o, QStringLiteral("defaultMicrophoneDeviceID"), defaultMicrophoneDeviceID);
    json::put(o, QStringLiteral("cameraEnabledByDefault"), cameraEnabledByDefault);
    json::put(o, QStringLiteral("microphoneEnabledByDefault"), microphoneEnabledByDefault);
    json::put(o, QStringLiteral("systemAudioEnabledByDefault"), systemAudioEnabledByDefault);
    json::put(o, QStringLiteral("frameRate"), frameRate);
    json::put(o, QStringLiteral("quality"), quality);
    json::put(o, QStringLiteral("webcamShape"), webcamShape);
    json::put(o, QStringLiteral("webcamCorner"), webcamCorner);
    json::put(o, QStringLiteral("clickEffectsEnabled"), clickEffectsEnabled);
    json::put(o, QStringLiteral("cursorHighlightEnabled"), cursorHighlightEnabled);
    json::put(o, QStringLiteral("autoZoomEnabled"), autoZoomEnabled);
    json::put(o, QStringLiteral("autoZoomStrength"), autoZoomStrength);
    json::put(o, QStringLiteral("keyboardOverlayEnabled"), keyboardOverlayEnabled);
    json::put(o, QStringLiteral("exportCodec"), exportCodec);
    json::put(o, QStringLiteral("exportResolution"), exportResolution);
    json::put(o, QStringLiteral("exportFrameRate"), exportFrameRate);
    json::put(o, QStringLiteral("libraryDirectoryPath"), libraryDirectoryPath);
    json::put(o, QStringLiteral("hotKeys"), hotKeys);
    json::put(o, QStringLiteral("hasCompletedOnboarding"), hasCompletedOnboarding);
    json::put(o, QStringLiteral("captionLocaleIdentifier"), captionLocaleIdentifier);
    json::put(o, QStringLiteral("pauseDetection"), pauseDetection);
    json::put(o, QStringLiteral("microphoneProtectionEnabled"), microphoneProtectionEnabled);
    json::put(o, QStringLiteral("retakeFallbackSeconds"), retakeFallbackSeconds);
    json::put(o, QStringLiteral("draftScript"), draftScript);
    json::put(o, QStringLiteral("webcamSize"), webcamSize);
    json::put(o, QStringLiteral("captionsEnabledByDefault"), captionsEnabledByDefault);
    json::put(o, QStringLiteral("captionsBurnIn"), captionsBurnIn);
    json::put(o, QStringLiteral("whiteboardLayout"), whiteboardLayout);
    json::put(o, QStringLiteral("whiteboardFillFraction"), whiteboardFillFraction);
    json::put(o, QStringLiteral("whiteboardDimBackground"), whiteboardDimBackground);
    json::put(o, QStringLiteral("teleprompterOriginX"), teleprompterOriginX);
    json::put(o, QStringLiteral("teleprompterOriginY"), teleprompterOriginY);
    json::put(o, QStringLiteral("customPresets"), customPresets);
    json::put(o, QStringLiteral("defaultPresetID"), defaultPresetID);
    json::put(o, QStringLiteral("activePresetID"), activePresetID);
    json::put(o, QStringLiteral("handControls"), handControls);
    json::put(o, QStringLiteral("pointerStyle"), pointerStyle);
    json::put(o, QStringLiteral("clearAnnotationsOnSourceSwitch"), clearAnnotationsOnSourceSwitch);
    json::put(o, QStringLiteral("handGestureUndo"), handGestureUndo);
    // The map is built by hand, camera identifier to calibration.toJson(), which mirrors
    // decodeCalibrations.
    QJsonObject calibrations;
    for (const auto& [deviceID, calibration] : handCalibrations)
        calibrations.insert(deviceID, calibration.toJson());
    // Inserted even when empty; an empty object reads back as an empty map through
    // decodeCalibrations.
    o.insert(QStringLiteral("handCalibrations"), calibrations);
    json::put(o, QStringLiteral("scenes"), scenes);
    return o;
}

// Because it calls toJson, this can throw EncodingError for a non-finite number.
QByteArray AppSettingsData::toBlob() const { return json::toCompactBytes(toJson()); }

// The bytes are parsed first, then the value passes through all of fromJson's strict and lenient
// rules.
AppSettingsData AppSettingsData::fromBlob(const QByteArray& bytes) { return fromJson(json::parse(bytes)); }

}  // namespace rendivo
