/*
 * Converts an EditSuggestion to and from a JSON object and measures the heap used by its strings.
 * fromJson starts from a default-constructed suggestion, so a missing id keeps the fresh one that
 * newUuid gave it, and each lenient key falls back to the same default the struct declares. toJson
 * writes all eleven keys back under the names fromJson reads.
 */
#include "model/EditSuggestion.h"

namespace rendivo {

// Only the texts count; the id, numbers and enums live inline in the struct.
std::int64_t heapBytes(const EditSuggestion& suggestion) {
    return json::heapBytes(suggestion.title) + json::heapBytes(suggestion.detail) +
           json::heapBytes(suggestion.chapterTitle) + json::heapBytes(suggestion.source);
}

EditSuggestion EditSuggestion::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "EditSuggestion");
    EditSuggestion s;
    s.id = json::decode<QUuid>(o, QStringLiteral("id"), s.id);  // a fresh id when missing
    s.kind = json::decode<Kind>(o, QStringLiteral("kind"), Kind::longPause);
    s.start = json::decode<double>(o, QStringLiteral("start"), 0.0);
    s.end = json::decode<double>(o, QStringLiteral("end"), 0.0);
    s.title = json::decode<QString>(o, QStringLiteral("title"), QString());
    s.detail = json::decode<QString>(o, QStringLiteral("detail"), QString());
    // An absent confidence stays nullopt rather than becoming 0.
    s.confidence = json::decodeIfPresent<double>(o, QStringLiteral("confidence"));
    s.status = json::decode<Status>(o, QStringLiteral("status"), Status::pending);
    s.chapterTitle = json::decodeIfPresent<QString>(o, QStringLiteral("chapterTitle"));
    // This is the same fallback as the member initializer, so a record without "source" reads back
    // with a default suggestion's source.
    s.source = json::decode<QString>(o, QStringLiteral("source"), QStringLiteral("unknown"));
    s.appliedObjectID = json::decodeIfPresent<QUuid>(o, QStringLiteral("appliedObjectID"));
    return s;
}

QJsonValue EditSuggestion::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("kind"), kind);
    json::put(o, QStringLiteral("start"), start);
    json::put(o, QStringLiteral("end"), end);
    json::put(o, QStringLiteral("title"), title);
    json::put(o, QStringLiteral("detail"), detail);
    json::put(o, QStringLiteral("confidence"), confidence);
    json::put(o, QStringLiteral("status"), status);
    json::put(o, QStringLiteral("chapterTitle"), chapterTitle);
    json::put(o, QStringLiteral("source"), source);
    json::put(o, QStringLiteral("appliedObjectID"), appliedObjectID);
    return o;
}

}  // namespace rendivo
