/*
 * Reads and writes MediaFiles as a JSON object. One table of key and member-pointer pairs drives
 * the nine optional names, so decoding and encoding share the same keys. The screenSegments list
 * is handled on its own after the table.
 */
#include "model/MediaFiles.h"

#include "model/Json.h"

namespace rendivo {

namespace {

// Pairs a JSON key with a pointer to the optional member that holds it, so one loop can serve
// every name.
struct NamedField {
    const char* key;
    std::optional<QString> MediaFiles::*field;
};

constexpr NamedField kNames[] = {
    {"screen", &MediaFiles::screen},
    {"camera", &MediaFiles::camera},
    {"microphone", &MediaFiles::microphone},
    {"systemAudio", &MediaFiles::systemAudio},
    {"events", &MediaFiles::events},
    {"thumbnail", &MediaFiles::thumbnail},
    {"whiteboard", &MediaFiles::whiteboard},
    {"whiteboardDocument", &MediaFiles::whiteboardDocument},
    {"annotations", &MediaFiles::annotations},
};

}  // namespace

MediaFiles MediaFiles::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "MediaFiles");
    MediaFiles media;
    for (const NamedField& name : kNames)
        media.*name.field = json::decodeIfPresent<QString>(o, QLatin1String(name.key));
    // The {} is the fallback, so a missing or malformed list becomes an empty vector instead of
    // failing the record.
    media.screenSegments = json::decode<std::vector<QString>>(o, QStringLiteral("screenSegments"), {});
    return media;
}

QJsonValue MediaFiles::toJson() const {
    QJsonObject o;
    for (const NamedField& name : kNames)
        json::put(o, QLatin1String(name.key), this->*name.field);
    json::put(o, QStringLiteral("screenSegments"), screenSegments);
    return o;
}

}  // namespace rendivo
