/*
 * Reads and writes the voice-leveling settings as a JSON object with four keys. Reading needs an
 * object but gives each key a default: disabled, a gain of 0 dB and no measured levels.
 */
#include "model/VoiceLevelingSettings.h"

#include "model/AudioGain.h"
#include "model/Json.h"

namespace rendivo {

VoiceLevelingSettings VoiceLevelingSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "VoiceLevelingSettings");
    VoiceLevelingSettings v;
    v.enabled = json::decode<bool>(o, QStringLiteral("enabled"), false);
    // A stored gain outside −12…+12 is pulled into that range on read, so a file holding 20 reads
    // back as 12. Writing does not clamp.
    v.gainDB = audio::clampDB(json::decode<double>(o, QStringLiteral("gainDB"), 0.0), -12.0, 12.0);
    v.measuredSpeechDB = json::decode<std::optional<double>>(o, QStringLiteral("measuredSpeechDB"), std::nullopt);
    v.measuredPeakDB = json::decode<std::optional<double>>(o, QStringLiteral("measuredPeakDB"), std::nullopt);
    return v;
}

QJsonValue VoiceLevelingSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("enabled"), enabled);
    json::put(o, QStringLiteral("gainDB"), gainDB);
    json::put(o, QStringLiteral("measuredSpeechDB"), measuredSpeechDB);
    json::put(o, QStringLiteral("measuredPeakDB"), measuredPeakDB);
    return o;
}

}  // namespace rendivo
