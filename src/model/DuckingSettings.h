#pragma once

#include "model/AudioEnvelope.h"
#include "model/Json.h"
#include "model/TimeRange.h"

#include <QJsonValue>

#include <array>
#include <vector>

namespace rendivo {

// How long before speech the system audio starts going down.
enum class DuckAttack { fast, medium };
// How long after speech it takes to come back.
enum class DuckRelease { fast, medium, slow };

inline constexpr std::array<DuckAttack, 2> allDuckAttacks{DuckAttack::fast, DuckAttack::medium};
inline constexpr std::array<DuckRelease, 3> allDuckReleases{DuckRelease::fast, DuckRelease::medium, DuckRelease::slow};

// Seconds: fast 0.05, medium 0.15.
double attackSeconds(DuckAttack attack);
// Seconds: fast 0.25, medium 0.6, slow 1.2.
double releaseSeconds(DuckRelease release);

// Lowers the system audio while the microphone carries speech.
struct DuckingSettings {
    static constexpr double kMergeGap = 0.45;

    bool enabled = false;
    double amountDB = -12;  // read into −40…0
    DuckAttack attack = DuckAttack::medium;
    DuckRelease release = DuckRelease::medium;

    bool operator==(const DuckingSettings&) const = default;

    // The ducking gain over [0, duration] for the given speech regions: 0 dB
    // outside speech, ramping to the amount over the attack before each
    // (merged) region and back over the release after it. Flat when off, when
    // the amount is not below 0, without regions or without duration.
    AudioEnvelope envelope(const std::vector<TimeRange>& speechRegions, double duration) const;

    static DuckingSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

namespace json {
template <>
struct EnumNames<DuckAttack> {
    static constexpr std::array<std::pair<DuckAttack, std::string_view>, 2> values{{
        {DuckAttack::fast, "fast"},
        {DuckAttack::medium, "medium"},
    }};
};
template <>
struct EnumNames<DuckRelease> {
    static constexpr std::array<std::pair<DuckRelease, std::string_view>, 3> values{{
        {DuckRelease::fast, "fast"},
        {DuckRelease::medium, "medium"},
        {DuckRelease::slow, "slow"},
    }};
};
}  // namespace json

}  // namespace rendivo
