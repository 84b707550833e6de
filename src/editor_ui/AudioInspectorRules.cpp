/*
 * Turns the audio tab's model values into the texts, slider positions, preview ranges and meter
 * geometry its widgets show, as free functions over plain inputs. Apart from PeakHold, none of
 * them keeps state. PeakHold keeps one held peak per meter row; update must be fed each new set of
 * readings, and held() then supplies the heldPeakDB that meterBarGeometry places its tick by.
 * volumeSliderPosition and volumeGainFromSlider are a pair mapping a stored gain onto the slider
 * and back, both treating the slider floor as silence.
 */
#include "editor_ui/AudioInspectorRules.h"

#include "model/GainText.h"
#include "model/NumberText.h"
#include "model/TimeText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// A spoken section ending within this much of the playhead counts as already over, so the duck
// preview moves on to a later one.
constexpr double kPreviewLeadSeconds = 0.2;
constexpr double kPreviewLongestSeconds = 6;
// How many seconds before a clip's start a click on its note lands the playhead.
constexpr double kClipSeekLead = 0.5;
// The meter's empty end: a level at or below this fills nothing.
constexpr double kMeterFloorDB = -60;
constexpr double kTickRedFromDB = -1;

// The ceiling at -1 dB, written with no decimals.
QString ceilingText() { return formatGainDB(0, -1); }

// Linear from -60…0 dB onto 0…1, clamped: -15 dB gives (-15 + 60) / 60 = 0.75, and +3 dB clamps to
// 1.
double meterFraction(double dB) { return std::clamp((dB - kMeterFloorDB) / -kMeterFloorDB, 0.0, 1.0); }

}  // namespace

QString audioTrackTitle(AudioTrack track) {
    return track == AudioTrack::microphone ? QStringLiteral("Microphone") : QStringLiteral("System Audio");
}

QString audioTrackShortLabel(AudioTrack track) {
    return track == AudioTrack::microphone ? QStringLiteral("Mic") : QStringLiteral("System");
}

// The parts always come in the order solo, muted, keyframes, whichever of them apply.
QString audioTrackSubtitle(const AudioTrackEdit& edit, bool soloed) {
    QStringList parts;
    if (soloed)
        parts << QStringLiteral("solo");
    if (edit.muted)
        parts << QStringLiteral("muted");
    if (!edit.keyframes.empty())
        parts << QString::number(edit.keyframes.size()) + QStringLiteral(" keyframes");
    return parts.join(QStringLiteral(" · "));
}

bool audioTrackCanReset(const AudioTrackEdit& edit, bool soloed) {
    return edit.gainDB != 0 || edit.muted || !edit.keyframes.empty() || soloed;
}

// A NaN gain shows at 0 dB. Any gain below the floor, including the stored silence of -72, pins
// the slider to -40.
double volumeSliderPosition(double storedGainDB) {
    if (std::isnan(storedGainDB))
        return 0;
    return std::max(storedGainDB, kVolumeSliderFloorDB);
}

// Moving the slider to the floor stores -72, not -40. So a stored -50 shows at -40 and becomes -72
// once the slider is moved back there.
double volumeGainFromSlider(double sliderDB) { return sliderDB <= kVolumeSliderFloorDB ? kSilentGainDB : sliderDB; }

QString volumeSliderText(double sliderDB) {
    return sliderDB <= kVolumeSliderFloorDB ? QStringLiteral("\u2212\u221E") : formatGainDB(1, sliderDB);
}

// The explanation shows only while there is neither a measurement nor leveling turned on. With
// leveling on and nothing measured yet, value_or(0) prints 0.0.
QString voiceLevelingNote(const VoiceLevelingSettings& leveling) {
    if (!leveling.measuredSpeechDB && !leveling.enabled)
        return QStringLiteral("Brings your narration to a consistent spoken level with one gain change — no "
                              "compression, nothing rewritten.");
    return QStringLiteral("Speech measured at ") + QString::asprintf("%.1f", leveling.measuredSpeechDB.value_or(0)) +
           QStringLiteral(" dBFS → ") + formatGainDB(1, leveling.gainDB) + QStringLiteral(" applied, peaks kept under ") +
           ceilingText() + QStringLiteral(".");
}

QString clippingNoteHelp(const AudioIssue& issue) {
    return QStringLiteral("The recorded microphone is clipped here (") + formatTimeTenths(issue.start) +
           QStringLiteral(" – ") + formatTimeTenths(issue.end) + QStringLiteral("). Click to jump there.");
}

// An issue starting at 0.3 s gives max(-0.2, 0) = 0.
double clippingNoteSeekTime(const AudioIssue& issue) { return std::max(issue.start - kClipSeekLead, 0.0); }

// An enabled duck is reported first, whatever the loading state; the loading text replaces the
// explanation only while ducking is off.
QString duckingNote(bool duckingEnabled, const std::optional<AudioMixPlan>& plan, bool microphoneLoading) {
    if (duckingEnabled) {
        if (plan && !plan->speechRegions.empty())
            return QString::number(plan->speechRegions.size()) +
                   QStringLiteral(" spoken sections found. The duck leads each one slightly and recovers smoothly "
                                  "after.");
        return QStringLiteral("No speech found on the microphone yet.");
    }
    if (microphoneLoading)
        return QStringLiteral("Analyzing the microphone…");
    return QStringLiteral("Automatically lowers music or app sound whenever you speak. Nothing is applied until you "
                          "turn it on.");
}

// With sections [1, 3] and [5, 14] and the playhead at 2.9, the first upper end above 3.1 belongs
// to [5, 14], which the 6 s cap turns into [5, 11]. At 20 no section qualifies, so the first one,
// [1, 3], plays.
std::optional<TimeRange> duckPreviewRange(const std::optional<AudioMixPlan>& plan, double playhead) {
    if (!plan || plan->speechRegions.empty())
        return std::nullopt;
    const std::vector<TimeRange>& sections = plan->speechRegions;
    auto next = std::find_if(sections.begin(), sections.end(),
                             [&](const TimeRange& s) { return s.upper > playhead + kPreviewLeadSeconds; });
    const TimeRange section = next != sections.end() ? *next : sections.front();
    return TimeRange{section.lower, std::min(section.lower + kPreviewLongestSeconds, section.upper)};
}

// Infinities and NaN fail the whole-number test and go through shortestRoundTripText.
QString fadeLengthLabel(double seconds) {
    if (std::isfinite(seconds) && seconds == std::round(seconds))
        return QString::asprintf("%.0f s", seconds);
    return shortestRoundTripText(seconds) + QStringLiteral(" s");
}

QString customFadeLabel(double seconds) {
    return QStringLiteral("Custom (") + fadeLengthLabel(seconds) + QStringLiteral(")");
}

// NaN and anything shorter than 0.05 s become 0.05; larger values pass unchanged.
double appliedCustomFade(double seconds) {
    if (std::isnan(seconds))
        return kShortestCustomFade;
    return std::max(seconds, kShortestCustomFade);
}

QString selectedRangeSubtitle(const TimeRange& range) {
    return formatTimeTenths(range.lower) + QStringLiteral(" – ") + formatTimeTenths(range.upper);
}

QString selectedRangeNote(const TimeRange& range) {
    return QStringLiteral("Adjust the selected ") + QString::asprintf("%.1f", range.length()) + QStringLiteral(" s. ") +
           QStringLiteral("Rendivo") + QStringLiteral(" creates the boundary keyframes for you.");
}

// Checked in this order: a negative trim wins and is the only warning, then a plan without a
// predicted peak, then the predicted peak. A trim of exactly 0 counts as none.
std::optional<MasterStatus> masterStatus(const std::optional<AudioMixPlan>& plan) {
    if (!plan)
        return std::nullopt;
    if (plan->safetyTrimDB < 0)
        return MasterStatus{QStringLiteral("Safety ceiling ") + ceilingText() +
                                QStringLiteral(" FS: the mix is trimmed ") + formatGainDB(1, plan->safetyTrimDB) +
                                QStringLiteral(" so the combined tracks cannot clip."),
                            true};
    if (!plan->predictedPeakDB)
        return MasterStatus{QStringLiteral("Applied after track volume, automation, leveling and ducking; a ") +
                                ceilingText() + QStringLiteral(" FS ceiling protects the export."),
                            false};
    return MasterStatus{QStringLiteral("Loudest predicted peak ") + QString::asprintf("%.1f", *plan->predictedPeakDB) +
                            QStringLiteral(" dBFS · ceiling ") + ceilingText() + QStringLiteral(" FS, no trim needed."),
                        false};
}

// The trailing return covers a value outside the three enumerators.
QString meterRowLabel(MeterRow row) {
    switch (row) {
    case MeterRow::microphone: return QStringLiteral("Mic");
    case MeterRow::systemAudio: return QStringLiteral("System");
    case MeterRow::master: return QStringLiteral("Master");
    }
    return {};
}

// Master is taken on every call; a track without a reading is not taken at all, so held() keeps
// reporting its last value.
void PeakHold::update(const AudioMeterReadings& readings, std::int64_t nowNs) {
    if (readings.microphone)
        take(MeterRow::microphone, readings.microphone->peakDB, nowNs);
    if (readings.systemAudio)
        take(MeterRow::systemAudio, readings.systemAudio->peakDB, nowNs);
    take(MeterRow::master, readings.master.peakDB, nowNs);
}

// An earlier peak stays while it is at least as high and younger than kHoldNs; otherwise the
// current peak replaces it even when lower. With -3 held at 0 s, a -10 at 1.0 s keeps -3, and a
// -10 at 1.2 s replaces it. An equal peak does not restart the hold.
void PeakHold::take(MeterRow row, double peakDB, std::int64_t nowNs) {
    const auto held = m_held.find(row);
    if (held != m_held.end() && held->second.value >= peakDB && nowNs - held->second.atNs < kHoldNs)
        return;
    m_held[row] = Held{peakDB, nowNs};
}

// None until the row has been taken once.
std::optional<double> PeakHold::held(MeterRow row) const {
    const auto held = m_held.find(row);
    if (held == m_held.end())
        return std::nullopt;
    return held->second.value;
}

// A muted reading returns the defaults: no RMS width and no tick.
MeterBarGeometry meterBarGeometry(const AudioMeterLevel& reading, std::optional<double> heldPeakDB, double width) {
    MeterBarGeometry bar;
    if (reading.muted)
        return bar;
    bar.rmsWidth = width * meterFraction(reading.rmsDB);
    const double held = heldPeakDB.value_or(reading.peakDB);
    // The tick sits at the higher of the held and current peaks, kept inside the bar: at width 100
    // a 0 dB peak gives 100, clamped to 98.5 so the 1.5-wide tick still fits.
    bar.tickX = std::max(0.0, std::min(width * meterFraction(std::max(held, reading.peakDB)), width - kMeterTickWidth));
    // Red goes by the held peak, or the current one when none is held, not by that maximum.
    bar.tickRed = held >= kTickRedFromDB;
    return bar;
}

QString meterValueText(const AudioMeterLevel& reading) {
    return reading.muted ? QStringLiteral("muted") : formatGainDB(0, reading.peakDB);
}

}  // namespace rendivo
