/*
 * Converts a caption track to and from JSON. Both fromJson overloads, one over a Qt JSON value and
 * one over a streamed value, run the same template body, so their key names and fallbacks cannot
 * drift apart. toJson writes the same five keys the template reads.
 */
#include "model/CaptionTrack.h"

#include "model/Json.h"

#include <QTimeZone>

namespace rendivo {

// Built in UTC so the value does not depend on the machine's time zone.
QDateTime CaptionTrack::distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()); }

namespace {

// Shared by the Qt-tree and the streamed decoders.
template <class Object>
CaptionTrack decodeCaptionTrack(const Object& o) {
    CaptionTrack track;
    track.localeIdentifier = json::decode<QString>(o, QStringLiteral("localeIdentifier"), QStringLiteral("en-US"));
    // The fallback is the same value as the member initialiser, so a track read without a date
    // compares equal to a default-built one on that field.
    track.generatedAt = json::decode<QDateTime>(o, QStringLiteral("generatedAt"), CaptionTrack::distantPast());
    track.engine = json::decode<QString>(o, QStringLiteral("engine"), QStringLiteral("unknown"));
    track.segments = json::decodeLossyList<CaptionSegment>(o, QStringLiteral("segments"));
    track.words = json::decodeLossyList<TimedWord>(o, QStringLiteral("words"));
    return track;
}

}  // namespace

CaptionTrack CaptionTrack::fromJson(const QJsonValue& value) {
    // The object check is made here, once per overload; the shared template only reads keys.
    return decodeCaptionTrack(json::requireObject(value, "CaptionTrack"));
}

CaptionTrack CaptionTrack::fromJson(const json::StreamedValue& value) {
    return decodeCaptionTrack(json::StreamedObject(value, "CaptionTrack"));
}

QJsonValue CaptionTrack::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("localeIdentifier"), localeIdentifier);
    json::put(o, QStringLiteral("generatedAt"), generatedAt);
    json::put(o, QStringLiteral("engine"), engine);
    json::put(o, QStringLiteral("segments"), segments);
    json::put(o, QStringLiteral("words"), words);
    return o;
}

}  // namespace rendivo
