/*
 * Builds, looks up and converts recording presets. The two built-ins are made fresh on each
 * request from the struct's member defaults plus a few overrides, and their fixed ids live in
 * function-local statics. find checks those ids before it scans the user list. capture copies the
 * current settings into a new user preset. fromJson and toJson use the same key names, so each
 * written key is read back into the same field.
 */
#include "model/RecordingPreset.h"

#include "model/AppSettingsData.h"
#include "model/NewUuid.h"

#include <QJsonObject>

namespace rendivo {

// Parsed on the first call and kept for the rest of the program, so callers may hold the returned
// reference. A local static is initialised only once, even when two threads reach it first.
const QUuid& RecordingPreset::tutorialID() {
    static const QUuid id(QStringLiteral("0B2C3E1A-7A4E-4B6F-9C3D-1F6A2E9B8C01"));
    return id;
}

// Same scheme as tutorialID. The two ids must stay distinct, or find would answer the Tutorial
// preset for both.
const QUuid& RecordingPreset::tradingID() {
    static const QUuid id(QStringLiteral("5D9F7A2B-3C1E-4F8A-B2D7-9E4C6A1B3F02"));
    return id;
}

// Only id, name and the built-in flag are set, and every other field keeps its member default.
// Changing a default in the header therefore changes the Tutorial preset too. The random id from
// the member initialiser is replaced at once.
RecordingPreset RecordingPreset::tutorial() {
    RecordingPreset preset;
    preset.id = tutorialID();
    preset.name = QStringLiteral("Tutorial");
    preset.isBuiltIn = true;
    return preset;
}

// Starts from the same defaults and overrides six values: 1080-row capture instead of native, 60
// instead of 30 capture frames per second, a rounded-rectangle webcam of size 0.2 instead of a
// 0.24 circle, zoom strength 1.6 instead of 1.8, and 60 fps export instead of the source rate.
RecordingPreset RecordingPreset::trading() {
    RecordingPreset preset;
    preset.id = tradingID();
    preset.name = QStringLiteral("Trading");
    preset.isBuiltIn = true;
    preset.quality = RecordingQuality::hd1080;
    preset.frameRate = CaptureFrameRate::fps60;
    preset.webcamShape = WebcamShape::roundedRectangle;
    preset.webcamSize = 0.2;
    preset.autoZoomStrength = 1.6;
    preset.exportFrameRate = ExportFrameRate::fps60;
    return preset;
}

// Copies field by field, so a field added to the struct but not listed here keeps its Tutorial
// default instead of the user's setting. isBuiltIn is set false explicitly. The fresh id keeps two
// captures with the same name apart.
RecordingPreset RecordingPreset::capture(const QString& name, const AppSettingsData& s) {
    RecordingPreset p;
    p.id = newUuid();
    p.name = name;
    p.isBuiltIn = false;
    p.quality = s.quality;
    p.frameRate = s.frameRate;
    p.cameraEnabled = s.cameraEnabledByDefault;
    p.microphoneEnabled = s.microphoneEnabledByDefault;
    p.systemAudioEnabled = s.systemAudioEnabledByDefault;
    p.microphoneProtectionEnabled = s.microphoneProtectionEnabled;
    p.webcamShape = s.webcamShape;
    p.webcamCorner = s.webcamCorner;
    p.webcamSize = s.webcamSize;
    p.cursorHighlightEnabled = s.cursorHighlightEnabled;
    p.clickEffectsEnabled = s.clickEffectsEnabled;
    p.autoZoomEnabled = s.autoZoomEnabled;
    p.autoZoomStrength = s.autoZoomStrength;
    p.keyboardOverlayEnabled = s.keyboardOverlayEnabled;
    p.captionsEnabledByDefault = s.captionsEnabledByDefault;
    p.captionsBurnIn = s.captionsBurnIn;
    p.whiteboardLayout = s.whiteboardLayout;
    p.whiteboardFillFraction = s.whiteboardFillFraction;
    p.whiteboardDimBackground = s.whiteboardDimBackground;
    // The four teleprompter values come from the draft script, not from top-level settings.
    p.teleprompterFontSize = s.draftScript.fontSize;
    p.teleprompterScrollSpeed = s.draftScript.scrollSpeed;
    p.teleprompterAlwaysOnTop = s.draftScript.alwaysOnTop;
    p.teleprompterAutoTriggerCues = s.draftScript.autoTriggerCues;
    p.pauseDetection = s.pauseDetection;
    p.exportCodec = s.exportCodec;
    p.exportResolution = s.exportResolution;
    p.exportFrameRate = s.exportFrameRate;
    p.handControls = s.handControls;
    p.pointerStyle = s.pointerStyle;
    p.clearAnnotationsOnSourceSwitch = s.clearAnnotationsOnSourceSwitch;
    p.handGestureUndo = s.handGestureUndo;
    p.scenes = s.scenes;
    return p;
}

// For a built-in id the answer is always rebuilt by tutorial() or trading(), never taken from a
// stored copy, so field changes in such a copy are ignored.
std::optional<RecordingPreset> RecordingPreset::find(const std::optional<QUuid>& id,
                                                     const std::vector<RecordingPreset>& customPresets) {
    if (!id)
        return std::nullopt;
    if (*id == tutorialID())
        return tutorial();
    if (*id == tradingID())
        return trading();
    // Linear scan in stored order, so with duplicate ids the earlier preset wins. Example: for ids
    // [A, B, A] the first entry is returned.
    for (const RecordingPreset& preset : customPresets)
        if (preset.id == *id)
            return preset;
    return std::nullopt;
}

// A non-object fails in requireObject before any field is read. Every other key is decoded on its
// own, so one bad value costs only that field.
RecordingPreset RecordingPreset::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "RecordingPreset");
    // Only its field values are used. Its own random id is ignored, because the id fallback below
    // draws a new one.
    const RecordingPreset d;  // the lenient defaults
    RecordingPreset p;
    // A missing or unreadable id gives a new id on each read, so the same damaged file read twice
    // yields two presets that compare unequal.
    p.id = json::decode<QUuid>(o, QStringLiteral("id"), newUuid());
    p.name = json::decode(o, QStringLiteral("name"), d.name);
    // The flag is taken as stored. find still recognises built-ins by id alone, never by this
    // flag.
    p.isBuiltIn = json::decode(o, QStringLiteral("isBuiltIn"), d.isBuiltIn);
    p.quality = json::decode(o, QStringLiteral("quality"), d.quality);
    p.frameRate = json::decode(o, QStringLiteral("frameRate"), d.frameRate);
    p.cameraEnabled = json::decode(o, QStringLiteral("cameraEnabled"), d.cameraEnabled);
    p.microphoneEnabled = json::decode(o, QStringLiteral("microphoneEnabled"), d.microphoneEnabled);
    p.systemAudioEnabled = json::decode(o, QStringLiteral("systemAudioEnabled"), d.systemAudioEnabled);
    p.microphoneProtectionEnabled = json::decode(o, QStringLiteral("microphoneProtectionEnabled"), d.microphoneProtectionEnabled);
    p.webcamShape = json::decode(o, QStringLiteral("webcamShape"), d.webcamShape);
    p.webcamCorner = json::decode(o, QStringLiteral("webcamCorner"), d.webcamCorner);
    p.webcamSize = json::decode(o, QStringLiteral("webcamSize"), d.webcamSize);
    p.cursorHighlightEnabled = json::decode(o, QStringLiteral("cursorHighlightEnabled"), d.cursorHighlightEnabled);
    p.clickEffectsEnabled = json::decode(o, QStringLiteral("clickEffectsEnabled"), d.clickEffectsEnabled);
    p.autoZoomEnabled = json::decode(o, QStringLiteral("autoZoomEnabled"), d.autoZoomEnabled);
    p.autoZoomStrength = json::decode(o, QStringLiteral("autoZoomStrength"), d.autoZoomStrength);
    p.keyboardOverlayEnabled = json::decode(o, QStringLiteral("keyboardOverlayEnabled"), d.keyboardOverlayEnabled);
    p.captionsEnabledByDefault = json::decode(o, QStringLiteral("captionsEnabledByDefault"), d.captionsEnabledByDefault);
    p.captionsBurnIn = json::decode(o, QStringLiteral("captionsBurnIn"), d.captionsBurnIn);
    p.whiteboardLayout = json::decode(o, QStringLiteral("whiteboardLayout"), d.whiteboardLayout);
    p.whiteboardFillFraction = json::decode(o, QStringLiteral("whiteboardFillFraction"), d.whiteboardFillFraction);
    p.whiteboardDimBackground = json::decode(o, QStringLiteral("whiteboardDimBackground"), d.whiteboardDimBackground);
    p.teleprompterFontSize = json::decode(o, QStringLiteral("teleprompterFontSize"), d.teleprompterFontSize);
    p.teleprompterScrollSpeed = json::decode(o, QStringLiteral("teleprompterScrollSpeed"), d.teleprompterScrollSpeed);
    p.teleprompterAlwaysOnTop = json::decode(o, QStringLiteral("teleprompterAlwaysOnTop"), d.teleprompterAlwaysOnTop);
    p.teleprompterAutoTriggerCues = json::decode(o, QStringLiteral("teleprompterAutoTriggerCues"), d.teleprompterAutoTriggerCues);
    p.pauseDetection = json::decode(o, QStringLiteral("pauseDetection"), d.pauseDetection);
    p.exportCodec = json::decode(o, QStringLiteral("exportCodec"), d.exportCodec);
    p.exportResolution = json::decode(o, QStringLiteral("exportResolution"), d.exportResolution);
    p.exportFrameRate = json::decode(o, QStringLiteral("exportFrameRate"), d.exportFrameRate);
    p.handControls = json::decode(o, QStringLiteral("handControls"), d.handControls);
    p.pointerStyle = json::decode(o, QStringLiteral("pointerStyle"), d.pointerStyle);
    p.clearAnnotationsOnSourceSwitch = json::decode(o, QStringLiteral("clearAnnotationsOnSourceSwitch"), d.clearAnnotationsOnSourceSwitch);
    p.handGestureUndo = json::decode(o, QStringLiteral("handGestureUndo"), d.handGestureUndo);
    // Scenes that do not decode are dropped one by one rather than failing the preset, so the list
    // can come back shorter than it was written.
    p.scenes = json::decodeLossyList<RecordingScene>(o, QStringLiteral("scenes"));
    return p;
}

// Keys must match fromJson's spelling exactly. A key renamed on one side only makes its value fall
// back to the default on the next read, with no error.
QJsonValue RecordingPreset::toJson() const {
    QJsonObject o;
    // The id is written even for a built-in, so a stored built-in copy keeps its fixed id.
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("name"), name);
    json::put(o, QStringLiteral("isBuiltIn"), isBuiltIn);
    json::put(o, QStringLiteral("quality"), quality);
    json::put(o, QStringLiteral("frameRate"), frameRate);
    json::put(o, QStringLiteral("cameraEnabled"), cameraEnabled);
    json::put(o, QStringLiteral("microphoneEnabled"), microphoneEnabled);
    json::put(o, QStringLiteral("systemAudioEnabled"), systemAudioEnabled);
    json::put(o, QStringLiteral("microphoneProtectionEnabled"), microphoneProtectionEnabled);
    json::put(o, QStringLiteral("webcamShape"), webcamShape);
    json::put(o, QStringLiteral("webcamCorner"), webcamCorner);
    json::put(o, QStringLiteral("webcamSize"), webcamSize);
    json::put(o, QStringLiteral("cursorHighlightEnabled"), cursorHighlightEnabled);
    json::put(o, QStringLiteral("clickEffectsEnabled"), clickEffectsEnabled);
    json::put(o, QStringLiteral("autoZoomEnabled"), autoZoomEnabled);
    json::put(o, QStringLiteral("autoZoomStrength"), autoZoomStrength);
    json::put(o, QStringLiteral("keyboardOverlayEnabled"), keyboardOverlayEnabled);
    json::put(o, QStringLiteral("captionsEnabledByDefault"), captionsEnabledByDefault);
    json::put(o, QStringLiteral("captionsBurnIn"), captionsBurnIn);
    json::put(o, QStringLiteral("whiteboardLayout"), whiteboardLayout);
    json::put(o, QStringLiteral("whiteboardFillFraction"), whiteboardFillFraction);
    json::put(o, QStringLiteral("whiteboardDimBackground"), whiteboardDimBackground);
    json::put(o, QStringLiteral("teleprompterFontSize"), teleprompterFontSize);
    json::put(o, QStringLiteral("teleprompterScrollSpeed"), teleprompterScrollSpeed);
    json::put(o, QStringLiteral("teleprompterAlwaysOnTop"), teleprompterAlwaysOnTop);
    json::put(o, QStringLiteral("teleprompterAutoTriggerCues"), teleprompterAutoTriggerCues);
    json::put(o, QStringLiteral("pauseDetection"), pauseDetection);
    json::put(o, QStringLiteral("exportCodec"), exportCodec);
    json::put(o, QStringLiteral("exportResolution"), exportResolution);
    json::put(o, QStringLiteral("exportFrameRate"), exportFrameRate);
    json::put(o, QStringLiteral("handControls"), handControls);
    json::put(o, QStringLiteral("pointerStyle"), pointerStyle);
    json::put(o, QStringLiteral("clearAnnotationsOnSourceSwitch"), clearAnnotationsOnSourceSwitch);
    json::put(o, QStringLiteral("handGestureUndo"), handGestureUndo);
    json::put(o, QStringLiteral("scenes"), scenes);
    return o;
}

}  // namespace rendivo
