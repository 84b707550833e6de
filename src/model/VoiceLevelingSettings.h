#pragma once

#include <QJsonValue>

#include <optional>

namespace rendivo {

// A microphone gain derived from a measurement of the voice.
struct VoiceLevelingSettings {
    bool enabled = false;
    double gainDB = 0;  // read into −12…+12
    std::optional<double> measuredSpeechDB;
    std::optional<double> measuredPeakDB;

    bool operator==(const VoiceLevelingSettings&) const = default;

    static VoiceLevelingSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
