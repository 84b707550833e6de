/*
 * Converts a RecordingConfiguration to and from a JSON object. The "source" key goes through
 * CaptureSourceSelection's own fromJson and toJson. The other fields go through the typed json
 * helpers: three through decodeIfPresent, the rest through decodeRequired. Writing emits the same
 * keys in the same order as reading.
 */
#include "model/RecordingConfiguration.h"

#include <QJsonObject>

namespace rendivo {

RecordingConfiguration RecordingConfiguration::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "RecordingConfiguration");
    RecordingConfiguration c;
    // The source's own error text reaches the caller unchanged.
    const QJsonValue source = o.value(QStringLiteral("source"));
    // A missing "source" and a null one both stop here with the same message.
    // CaptureSourceSelection::fromJson therefore only ever sees a value that is present.
    if (source.isUndefined() || source.isNull())
        throw DecodingError(QStringLiteral("No value associated with key \"source\""));
    c.source = CaptureSourceSelection::fromJson(source);
    // The remaining required keys are read one by one in this order. A bad key anywhere fails the
    // whole configuration, and no partial configuration is returned.
    c.cameraEnabled = json::decodeRequired<bool>(o, QStringLiteral("cameraEnabled"));
    // decodeIfPresent turns a missing or null device ID into nullopt, which means no device was
    // chosen.
    c.cameraDeviceID = json::decodeIfPresent<QString>(o, QStringLiteral("cameraDeviceID"));
    c.microphoneEnabled = json::decodeRequired<bool>(o, QStringLiteral("microphoneEnabled"));
    c.microphoneDeviceID = json::decodeIfPresent<QString>(o, QStringLiteral("microphoneDeviceID"));
    c.systemAudioEnabled = json::decodeRequired<bool>(o, QStringLiteral("systemAudioEnabled"));
    // Enumerations are read by their stored names. A name outside the enum, such as an unknown
    // quality, fails the record.
    c.quality = json::decodeRequired<RecordingQuality>(o, QStringLiteral("quality"));
    // Only the frame rates the enum holds decode; any other number fails.
    c.frameRate = json::decodeRequired<CaptureFrameRate>(o, QStringLiteral("frameRate"));
    c.webcamShape = json::decodeRequired<WebcamShape>(o, QStringLiteral("webcamShape"));
    c.webcamCorner = json::decodeRequired<Corner>(o, QStringLiteral("webcamCorner"));
    c.cursorHighlightEnabled = json::decodeRequired<bool>(o, QStringLiteral("cursorHighlightEnabled"));
    c.clickEffectsEnabled = json::decodeRequired<bool>(o, QStringLiteral("clickEffectsEnabled"));
    c.autoZoomEnabled = json::decodeRequired<bool>(o, QStringLiteral("autoZoomEnabled"));
    c.microphoneProtectionEnabled = json::decodeRequired<bool>(o, QStringLiteral("microphoneProtectionEnabled"));
    // The script follows the same rule as the device IDs: missing or null gives no script.
    c.script = json::decodeIfPresent<TeleprompterScript>(o, QStringLiteral("script"));
    c.handControls = json::decodeRequired<HandControlMode>(o, QStringLiteral("handControls"));
    c.pointerStyle = json::decodeRequired<PointerStyle>(o, QStringLiteral("pointerStyle"));
    c.clearAnnotationsOnSourceSwitch = json::decodeRequired<bool>(o, QStringLiteral("clearAnnotationsOnSourceSwitch"));
    c.handGestureUndo = json::decodeRequired<bool>(o, QStringLiteral("handGestureUndo"));
    // Scenes are required even when empty. They keep their stored order, with scene 1 first, and
    // one undecodable scene fails the list.
    c.scenes = json::decodeRequired<std::vector<RecordingScene>>(o, QStringLiteral("scenes"));
    return c;
}

QJsonValue RecordingConfiguration::toJson() const {
    QJsonObject o;
    // The source is inserted directly with its own encoding, mirroring the direct read in
    // fromJson.
    o.insert(QStringLiteral("source"), source.toJson());
    json::put(o, QStringLiteral("cameraEnabled"), cameraEnabled);
    json::put(o, QStringLiteral("cameraDeviceID"), cameraDeviceID);
    json::put(o, QStringLiteral("microphoneEnabled"), microphoneEnabled);
    json::put(o, QStringLiteral("microphoneDeviceID"), microphoneDeviceID);
    json::put(o, QStringLiteral("systemAudioEnabled"), systemAudioEnabled);
    json::put(o, QStringLiteral("quality"), quality);
    json::put(o, QStringLiteral("frameRate"), frameRate);
    json::put(o, QStringLiteral("webcamShape"), webcamShape);
    json::put(o, QStringLiteral("webcamCorner"), webcamCorner);
    json::put(o, QStringLiteral("cursorHighlightEnabled"), cursorHighlightEnabled);
    json::put(o, QStringLiteral("clickEffectsEnabled"), clickEffectsEnabled);
    json::put(o, QStringLiteral("autoZoomEnabled"), autoZoomEnabled);
    json::put(o, QStringLiteral("microphoneProtectionEnabled"), microphoneProtectionEnabled);
    // The optional script, like the two device IDs, appears in the output only when it is set.
    json::put(o, QStringLiteral("script"), script);
    json::put(o, QStringLiteral("handControls"), handControls);
    json::put(o, QStringLiteral("pointerStyle"), pointerStyle);
    json::put(o, QStringLiteral("clearAnnotationsOnSourceSwitch"), clearAnnotationsOnSourceSwitch);
    json::put(o, QStringLiteral("handGestureUndo"), handGestureUndo);
    json::put(o, QStringLiteral("scenes"), scenes);
    return o;
}

}  // namespace rendivo
