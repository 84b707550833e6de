#pragma once

#include "model/AudioEnvelope.h"
#include "model/AudioGainKeyframe.h"
#include "model/AudioSettings.h"
#include "model/AudioTrack.h"
#include "model/AudioWaveform.h"
#include "model/TimeRange.h"
#include "model/VoiceLeveling.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace rendivo {

// The edits of the editor's audio operations, each on an audio edit that the
// caller took from a copy of the project and assigns back in one step. Times
// are seconds of the recording; every time that comes from the user is
// clamped into 0…duration (NaN as 0) and every gain into −72…+12 dB (NaN as
// 0). Each track's keyframes stay in ascending time order, equal times in
// their previous order. Envelope edits (range gain, fades, ducking) replace
// the whole keyframe list and so give every keyframe of the track a new id.
namespace AudioEditing {

// The ramp on each side of a range gain.
inline constexpr double kRangeRampSeconds = 0.05;
// A drawn selection shorter than this clears the selection.
inline constexpr double kShortestSelection = 0.05;
// How far a range mark reaches when the other end lies on the wrong side.
inline constexpr double kMarkReach = 1.0;

// min(duration, max(time, 0)), and 0 for NaN.
double clampTime(double time, double duration);

// The track's base gain, clamped.
void setTrackGain(AudioSettings& audio, AudioTrack track, double gainDB);
// {0 dB, not muted, no keyframes}.
void resetTrack(AudioSettings& audio, AudioTrack track);

// A new keyframe at the clamped time; without a gain it takes the value of
// the current keyframe curve there (0 dB without keyframes). Returns it.
AudioGainKeyframe addKeyframe(AudioSettings& audio, AudioTrack track, double time, std::optional<double> gainDB,
                              double duration);
// Moves and/or regains the first keyframe with that id; nothing when the
// track has none.
void updateKeyframe(AudioSettings& audio, QUuid id, AudioTrack track, std::optional<double> time,
                    std::optional<double> gainDB, double duration);
// Removes every keyframe of the track with that id (taken by value: callers
// may pass the id of a keyframe in the list).
void deleteKeyframe(AudioSettings& audio, QUuid id, AudioTrack track);

// A constant gain over the range with ramps of kRangeRampSeconds outside
// it; nothing for an empty range.
void applyRangeGain(AudioSettings& audio, AudioTrack track, const TimeRange& range, double gainDB);
// Silence up to `start`, rising to the curve over max(length, 0.01) s; an
// infinite length spans the recording's duration.
void fadeIn(AudioSettings& audio, AudioTrack track, double start, double length, double duration);
// The curve up to max(length, 0.01) s before `end`, falling to silence at it.
void fadeOut(AudioSettings& audio, AudioTrack track, double end, double length, double duration);

// Measures the voice in a microphone waveform and switches leveling on with
// the suggested gain; nothing (and no change) when it holds no speech.
std::optional<VoiceLeveling::Measurement> levelVoice(AudioSettings& audio, const AudioWaveform& microphone);
// The log line of a leveling, with a decimal point whatever the locale.
QString levelVoiceLine(const VoiceLeveling::Measurement& measurement);

// Adds the duck curve into the system-audio keyframes (clamped); false and
// no change when the curve has no points.
bool addDuckingToKeyframes(AudioSettings& audio, const AudioEnvelope& duckingEnvelope);

// The selection drawn between two times in any order: none when it is
// shorter than kShortestSelection.
std::optional<TimeRange> selectedRange(double a, double b, double duration);
// The selection after setting its start / end at a time.
TimeRange markedIn(double time, const std::optional<TimeRange>& selection, double duration);
TimeRange markedOut(double time, const std::optional<TimeRange>& selection, double duration);

}  // namespace AudioEditing

}  // namespace rendivo
