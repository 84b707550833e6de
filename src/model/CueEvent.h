#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace rendivo {

// A teleprompter cue reached while recording: `kind` is the cue kind's
// name as free text, `raw` the cue as written in the script. "argument" is
// optional but strict and left out when absent; the others are required.
struct CueEvent {
    double t = 0;
    QString kind;
    std::optional<QString> argument;
    QString raw;

    bool operator==(const CueEvent&) const = default;

    static CueEvent fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
