#pragma once

#include "model/CaptionSegment.h"

#include <QJsonValue>
#include <QString>

#include <vector>

namespace rendivo {

// One transcribed word with the span (seconds of recording time) in which it
// was spoken. All three keys are required when read.
struct TimedWord {
    QString text;
    double start = 0;
    double end = 0;

    bool operator==(const TimedWord&) const = default;

    static TimedWord fromJson(const QJsonValue& value);
    QJsonValue toJson() const;

    // Groups words (ascending time order) into caption segments of at most
    // `maxLineLength` user-perceived characters and `maxDuration` seconds,
    // split at pauses over `maxPause` and preferably at sentence ends; each
    // segment is shown at least `minDisplayDuration` and never overlaps the
    // next. Every segment gets a new random id.
    static std::vector<CaptionSegment> captionSegments(const std::vector<TimedWord>& words,
                                                       int maxLineLength = 42,
                                                       double maxDuration = 4.0,
                                                       double maxPause = 0.8,
                                                       double minDisplayDuration = 0.8);
};

}  // namespace rendivo
