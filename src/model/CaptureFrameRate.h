#pragma once

// The capture frame rate of a take, stored as the number 30 or 60.

#include "model/Json.h"

#include <array>
#include <optional>

namespace rendivo {

enum class CaptureFrameRate { fps30, fps60 };

// Every case, in order.
constexpr std::array<CaptureFrameRate, 2> allCaptureFrameRates{CaptureFrameRate::fps30, CaptureFrameRate::fps60};

constexpr int framesPerSecond(CaptureFrameRate rate) { return rate == CaptureFrameRate::fps60 ? 60 : 30; }

// Exactly 30 or 60; any other number names no case.
constexpr std::optional<CaptureFrameRate> captureFrameRateFromRaw(int raw) {
    if (raw == 30)
        return CaptureFrameRate::fps30;
    if (raw == 60)
        return CaptureFrameRate::fps60;
    return std::nullopt;
}

}  // namespace rendivo

namespace rendivo::json {

template <>
struct Codec<CaptureFrameRate> {
    // A non-number is a type mismatch; a number other than 30 or 60 a bad value.
    static CaptureFrameRate decode(const QJsonValue& value);
    static QJsonValue encode(CaptureFrameRate rate) { return framesPerSecond(rate); }
};

}  // namespace rendivo::json
