/*
 * Reads and writes the audio part of a project. fromJson picks between the current form, with one
 * object per track, and an older flat form with linear volumes and mute flags, and converts the
 * old form's volumes into dB gains. toJson writes only the current form, so the legacy keys never
 * appear in output. The master gain is clamped into −12…+12 dB on reading, and ducking and
 * leveling fall back to their defaults.
 */
#include "model/AudioSettings.h"

#include "model/AudioGain.h"
#include "model/Json.h"

#include <cmath>
#include <initializer_list>

namespace rendivo {

namespace {

// A stored linear volume as a gain. Volumes within 0.001 of a reference (the
// former defaults) read as unity, so the old system-audio default 0.85 is 0 dB.
double gainFromLegacyVolume(const QJsonValue& stored, std::initializer_list<double> references) {
    // A missing volume, or one that is not a number, reads as unity (0 dB).
    if (!stored.isDouble())
        return 0;
    const double v = stored.toDouble();
    for (double r : references)
        if (std::abs(v - r) <= 0.001)
            return 0;
    // Zero or a negative volume has no logarithm, so it maps to the silence floor.
    if (v <= 0)
        return audio::kFloorDB;
    // For example, 0.5 gives 20·log10(0.5) ≈ −6.02 dB, and 8.0 gives about +18.1 dB, which is
    // clamped to +12.
    return audio::clampDB(20 * std::log10(v));
}

AudioTrackEdit legacyTrack(const QJsonObject& o, const char* volumeKey, const char* mutedKey,
                           std::initializer_list<double> references) {
    const double gain = gainFromLegacyVolume(o.value(QLatin1String(volumeKey)), references);
    const bool muted = json::decode<bool>(o, QLatin1String(mutedKey), false);
    return AudioTrackEdit(gain, muted);
}

}  // namespace

const QStringList& AudioSettings::legacyKeys() {
    static const QStringList keys{QStringLiteral("microphoneVolume"), QStringLiteral("systemAudioVolume"),
                                  QStringLiteral("microphoneMuted"), QStringLiteral("systemAudioMuted")};
    return keys;
}

AudioSettings AudioSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "AudioSettings");
    AudioSettings s;
    // A track key holding null carries no new-form data: the legacy volumes,
    // when present, are then the only record of the user's levels and are kept.
    auto holdsValue = [&o](const QString& key) { return o.contains(key) && !o.value(key).isNull(); };
    // If either track key holds a real value, the new form is chosen. A track missing from it then
    // gets a default AudioTrackEdit, and legacy volumes are ignored even when they are present.
    if (holdsValue(QStringLiteral("microphone")) || holdsValue(QStringLiteral("systemAudio"))) {
        s.microphone = json::decode<AudioTrackEdit>(o, QStringLiteral("microphone"), AudioTrackEdit());
        s.systemAudio = json::decode<AudioTrackEdit>(o, QStringLiteral("systemAudio"), AudioTrackEdit());
    } else {
        s.microphone = legacyTrack(o, "microphoneVolume", "microphoneMuted", {1.0});
        // For system audio both 0.85 and 1.0 read as 0 dB. A stored 0.8505 also does, because it
        // lies within 0.001 of 0.85.
        s.systemAudio = legacyTrack(o, "systemAudioVolume", "systemAudioMuted", {0.85, 1.0});
    }
    // The master range is narrower than a track's −72…+12, so a stored −30 reads as −12.
    s.masterGainDB = audio::clampDB(json::decode<double>(o, QStringLiteral("masterGainDB"), 0.0), audio::kMasterFloorDB,
                                    audio::kMasterCeilingDB);
    s.ducking = json::decode<DuckingSettings>(o, QStringLiteral("ducking"), DuckingSettings());
    s.voiceLeveling = json::decode<VoiceLevelingSettings>(o, QStringLiteral("voiceLeveling"), VoiceLevelingSettings());
    return s;
}

QJsonValue AudioSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("microphone"), microphone);
    json::put(o, QStringLiteral("systemAudio"), systemAudio);
    json::put(o, QStringLiteral("masterGainDB"), masterGainDB);
    json::put(o, QStringLiteral("ducking"), ducking);
    json::put(o, QStringLiteral("voiceLeveling"), voiceLeveling);
    return o;
}

}  // namespace rendivo
