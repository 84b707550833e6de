#pragma once

#include "model/CaptionSegment.h"
#include "model/TimedWord.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <vector>

namespace rendivo {

namespace json {
class StreamedValue;
}

// The captions of a project and the transcript they were grouped from.
// Any JSON object reads: every key is lenient and both lists are lossy.
struct CaptionTrack {
    QString localeIdentifier = QStringLiteral("en-US");
    QDateTime generatedAt = distantPast();
    QString engine = QStringLiteral("unknown");
    std::vector<CaptionSegment> segments;
    std::vector<TimedWord> words;

    bool operator==(const CaptionTrack&) const = default;

    // 1 January of year 1, 00:00 UTC: the date of a track that never said when.
    static QDateTime distantPast();

    static CaptionTrack fromJson(const QJsonValue& value);
    // The same rules over a document read in place, for long files.
    static CaptionTrack fromJson(const json::StreamedValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
