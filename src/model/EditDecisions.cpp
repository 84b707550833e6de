/*
 * Reads and writes the whole edit as one JSON object, one key per field. fromJson handles its keys
 * in three tiers: the two trims and the eight settings groups go through decodeTyped, so a bad
 * value there aborts the whole read; cuts come from a lossy list; the last three groups use
 * json::decode with a default. toJson writes every key back under the same names fromJson reads,
 * with exportSettings under "export", so a new field needs a matching line in both methods.
 */
#include "model/EditDecisions.h"

#include "model/Json.h"

namespace rendivo {

namespace {

// A typed key: missing or null gives the default; any other value must decode
// or the whole edit fails.
template <class T>
T decodeTyped(const QJsonObject& o, const QString& key, T defaultValue) {
    // The decoded value is moved out; defaultValue is returned only when the key gave nothing.
    if (std::optional<T> value = json::decodeIfPresent<T>(o, key))
        return std::move(*value);
    return defaultValue;
}

}  // namespace

EditDecisions EditDecisions::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "EditDecisions");
    EditDecisions e;
    e.trimStart = decodeTyped(o, QStringLiteral("trimStart"), 0.0);
    // Kept as an optional rather than given a default, so an absent key stays absent and
    // round-trips unchanged.
    e.trimEnd = json::decodeIfPresent<double>(o, QStringLiteral("trimEnd"));
    e.webcam = decodeTyped(o, QStringLiteral("webcam"), WebcamSettings{});
    e.cursor = decodeTyped(o, QStringLiteral("cursor"), CursorSettings{});
    e.zoom = decodeTyped(o, QStringLiteral("zoom"), ZoomSettings{});
    e.captions = decodeTyped(o, QStringLiteral("captions"), CaptionSettings{});
    e.keyboardOverlay = decodeTyped(o, QStringLiteral("keyboardOverlay"), KeyboardOverlaySettings{});
    e.audio = decodeTyped(o, QStringLiteral("audio"), AudioSettings{});
    e.whiteboard = decodeTyped(o, QStringLiteral("whiteboard"), WhiteboardSettings{});
    e.exportSettings = decodeTyped(o, QStringLiteral("export"), ExportSettings{});
    // Unlike the settings groups above, a damaged cuts list does not fail the edit.
    e.cuts = json::decodeLossyList<TimelineCut>(o, QStringLiteral("cuts"));
    // These three use json::decode with a default instead of decodeTyped, so a bad value here
    // leaves the rest of the edit intact.
    e.pauseDetection = json::decode(o, QStringLiteral("pauseDetection"), PauseDetectionSettings{});
    e.sources = json::decode(o, QStringLiteral("sources"), SourceSettings{});
    e.annotations = json::decode(o, QStringLiteral("annotations"), AnnotationSettings{});
    return e;
}

QJsonValue EditDecisions::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("trimStart"), trimStart);
    json::put(o, QStringLiteral("trimEnd"), trimEnd);
    json::put(o, QStringLiteral("webcam"), webcam);
    json::put(o, QStringLiteral("cursor"), cursor);
    json::put(o, QStringLiteral("zoom"), zoom);
    json::put(o, QStringLiteral("captions"), captions);
    json::put(o, QStringLiteral("keyboardOverlay"), keyboardOverlay);
    json::put(o, QStringLiteral("audio"), audio);
    json::put(o, QStringLiteral("whiteboard"), whiteboard);
    json::put(o, QStringLiteral("export"), exportSettings);
    json::put(o, QStringLiteral("cuts"), cuts);
    json::put(o, QStringLiteral("pauseDetection"), pauseDetection);
    json::put(o, QStringLiteral("sources"), sources);
    json::put(o, QStringLiteral("annotations"), annotations);
    return o;
}

}  // namespace rendivo
