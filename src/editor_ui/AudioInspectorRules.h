#pragma once

// What the audio tab shows and decides, apart from its widgets: the texts
// of its groups, the volume slider's silent floor, the fade lengths, the
// duck preview's choice of a spoken section, the master status line, and
// the meters' peak hold and bar geometry. Plain values; GUI thread only by
// use, nothing here is shared.

#include "editor/AudioIssue.h"
#include "editor/AudioMeterLevel.h"
#include "model/AudioTrack.h"
#include "model/AudioTrackEdit.h"
#include "model/TimeRange.h"
#include "model/VoiceLevelingSettings.h"
#include "render/AudioMixPlan.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace rendivo {

// --- Track groups ---

// "Microphone" / "System Audio".
QString audioTrackTitle(AudioTrack track);
// "Mic" / "System": the meter and range rows.
QString audioTrackShortLabel(AudioTrack track);
// "solo", "muted" and "<n> keyframes" joined by " · "; empty when none applies.
QString audioTrackSubtitle(const AudioTrackEdit& edit, bool soloed);
// Reset has something to undo: a gain other than exactly 0, mute, keyframes
// or this track's solo.
bool audioTrackCanReset(const AudioTrackEdit& edit, bool soloed);

// The volume slider's bottom stands for silence: it shows −40 for every
// stored gain at or below −40 and stores silence when moved there.
inline constexpr double kVolumeSliderFloorDB = -40;
inline constexpr double kVolumeSliderTopDB = 12;
inline constexpr double kVolumeSliderStepDB = 0.5;
inline constexpr double kSilentGainDB = -72;
double volumeSliderPosition(double storedGainDB);
double volumeGainFromSlider(double sliderDB);
QString volumeSliderText(double sliderDB);

// The leveling footnote: the explanation until a measurement exists or
// leveling is on, then what was measured and applied.
QString voiceLevelingNote(const VoiceLevelingSettings& leveling);

// The help of a clipping note and where its click moves the playhead (half
// a second early, never before 0).
QString clippingNoteHelp(const AudioIssue& issue);
double clippingNoteSeekTime(const AudioIssue& issue);

// --- Ducking ---

inline constexpr std::array<double, 4> kDuckAmountsDB{-6, -9, -12, -18};
// The footnote of the ducking section. `microphoneLoading`: the take has a
// microphone track whose waveform has not arrived.
QString duckingNote(bool duckingEnabled, const std::optional<AudioMixPlan>& plan, bool microphoneLoading);
// The stretch "Preview" plays: the first spoken section ending more than
// 0.2 s after the playhead, else the first one, at most 6 s of it; none
// without a plan or spoken sections.
std::optional<TimeRange> duckPreviewRange(const std::optional<AudioMixPlan>& plan, double playhead);
inline constexpr double kDuckPreviewPadding = 1.2;

// --- Range and fades ---

inline constexpr std::array<double, 4> kFadeLengths{0.25, 0.5, 1, 2};
inline constexpr double kShortestCustomFade = 0.05;
inline constexpr double kDefaultCustomFade = 1.5;
// "2 s" for whole seconds, else the shortest text that reads back ("1.25 s").
QString fadeLengthLabel(double seconds);
QString customFadeLabel(double seconds);
// The custom length as applied: at least 0.05 s (also for NaN).
double appliedCustomFade(double seconds);
QString selectedRangeSubtitle(const TimeRange& range);
QString selectedRangeNote(const TimeRange& range);

// --- Master ---

struct MasterStatus {
    QString text;
    bool warning = false;  // orange with the shield: the mix is trimmed
};
// None without a plan.
std::optional<MasterStatus> masterStatus(const std::optional<AudioMixPlan>& plan);

// --- Meters ---

enum class MeterRow { microphone, systemAudio, master };
// "Mic", "System", "Master".
QString meterRowLabel(MeterRow row);

// The last high peak of each meter row, kept for 1.2 s of wall-clock time
// unless a higher one replaces it; afterwards it drops to the current peak.
class PeakHold {
public:
    static constexpr std::int64_t kHoldNs = 1'200'000'000;

    // Takes the readings of a new playhead, in the order Mic, System,
    // Master; a track without a reading is skipped.
    void update(const AudioMeterReadings& readings, std::int64_t nowNs);
    std::optional<double> held(MeterRow row) const;

private:
    struct Held {
        double value = 0;
        std::int64_t atNs = 0;
    };
    void take(MeterRow row, double peakDB, std::int64_t nowNs);
    std::map<MeterRow, Held> m_held;
};

// Where a meter bar's layers go in a bar `width` wide (0…width is −60…0 dBFS).
struct MeterBarGeometry {
    double rmsWidth = 0;
    std::optional<double> tickX;  // none for a muted reading
    bool tickRed = false;         // the held peak reached −1 dBFS
};
inline constexpr double kMeterTickWidth = 1.5;
MeterBarGeometry meterBarGeometry(const AudioMeterLevel& reading, std::optional<double> heldPeakDB, double width);
// "muted", or the peak in whole dB.
QString meterValueText(const AudioMeterLevel& reading);

}  // namespace rendivo
