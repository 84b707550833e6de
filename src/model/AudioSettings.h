#pragma once

#include "model/AudioTrack.h"
#include "model/AudioTrackEdit.h"
#include "model/DuckingSettings.h"
#include "model/VoiceLevelingSettings.h"

#include <QJsonValue>
#include <QStringList>

namespace rendivo {

// The audio part of a project's edit. Also reads an older flat form with
// linear volumes ("microphoneVolume", …), converted on reading and never written.
struct AudioSettings {
    AudioTrackEdit microphone;
    AudioTrackEdit systemAudio;
    double masterGainDB = 0;  // read into −12…+12
    DuckingSettings ducking;
    VoiceLevelingSettings voiceLeveling;

    bool operator==(const AudioSettings&) const = default;

    const AudioTrackEdit& track(AudioTrack which) const {
        return which == AudioTrack::microphone ? microphone : systemAudio;
    }
    AudioTrackEdit& track(AudioTrack which) { return which == AudioTrack::microphone ? microphone : systemAudio; }

    // The keys of the older flat form.
    static const QStringList& legacyKeys();

    // Fails only when the value is not an object; everything else falls back
    // to its default or is clamped.
    static AudioSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
