/*
 * Maps the ducking choices to seconds and builds a gain envelope that sits at amountDB while
 * speech plays. Each speech region is widened by the attack before it and the release after it,
 * and close regions are merged. Each merged region then becomes a ramp down, a hold and a ramp
 * back up. fromJson clamps the stored amount to −40…0 dB.
 */
#include "model/DuckingSettings.h"

#include "model/AudioGain.h"

namespace rendivo {

double attackSeconds(DuckAttack attack) {
    switch (attack) {
    case DuckAttack::fast: return 0.05;
    case DuckAttack::medium: return 0.15;
    }
    // Reached only for a value outside the listed cases, such as one cast from an unlisted
    // integer; it gives the same result as medium.
    return 0.15;
}

double releaseSeconds(DuckRelease release) {
    switch (release) {
    case DuckRelease::fast: return 0.25;
    case DuckRelease::medium: return 0.6;
    case DuckRelease::slow: return 1.2;
    }
    return 0.6;
}

AudioEnvelope DuckingSettings::envelope(const std::vector<TimeRange>& speechRegions, double duration) const {
    // No ducking when the feature is off, the amount is 0 dB or more (or NaN), there is no speech,
    // or the duration is not positive.
    if (!enabled || !(amountDB < 0) || speechRegions.empty() || !(duration > 0))
        return AudioEnvelope::flat();
    const double a = attackSeconds(attack);
    const double r = releaseSeconds(release);
    const double amount = audio::clampDB(amountDB);

    std::vector<TimeRange> padded;
    padded.reserve(speechRegions.size());
    // Padding first lets the duck reach full depth as speech starts and begin rising only after it
    // ends.
    for (const TimeRange& region : speechRegions)
        padded.push_back(TimeRange{region.lower - a, region.upper + r});

    std::vector<AudioEnvelope::Point> points;
    // Merging the padded regions lets nearby phrases share one duck instead of rising between
    // them.
    for (const TimeRange& region : mergeIntervals(std::move(padded), kMergeGap)) {
        const double s = region.lower;
        const double e = region.upper;
        // A region that starts before 0 begins already ducked at time 0 instead of ramping through
        // negative time.
        if (s >= 0) {
            points.push_back({s, 0});
            points.push_back({s + a, amount});
        } else {
            points.push_back({0, amount});
        }
        if (e <= duration) {
            // The max keeps the release from starting before the attack ends. Example: speech 2…3
            // with a = 0.15 and r = 0.6 pads to 1.85…3.6, giving points 1.85:0, 2.0:amount,
            // 3.0:amount and 3.6:0.
            points.push_back({std::max(s + a, e - r), amount});
            points.push_back({e, 0});
        } else {
            // A region that runs past the end holds the duck up to the duration, with no ramp
            // back.
            points.push_back({duration, amount});
        }
    }
    return AudioEnvelope::normalized(std::move(points));
}

DuckingSettings DuckingSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "DuckingSettings");
    DuckingSettings d;
    d.enabled = json::decode<bool>(o, QStringLiteral("enabled"), false);
    // Stored amounts are clamped on read; a positive value becomes 0, which envelope then treats
    // as no ducking.
    d.amountDB = audio::clampDB(json::decode<double>(o, QStringLiteral("amountDB"), -12.0), -40.0, 0.0);
    d.attack = json::decode<DuckAttack>(o, QStringLiteral("attack"), DuckAttack::medium);
    d.release = json::decode<DuckRelease>(o, QStringLiteral("release"), DuckRelease::medium);
    return d;
}

QJsonValue DuckingSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("enabled"), enabled);
    json::put(o, QStringLiteral("amountDB"), amountDB);
    json::put(o, QStringLiteral("attack"), attack);
    json::put(o, QStringLiteral("release"), release);
    return o;
}

}  // namespace rendivo
