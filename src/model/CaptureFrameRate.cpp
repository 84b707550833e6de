/*
 * Decodes a capture frame rate: the value is read as an int, and any number but 30 or 60 throws a
 * DecodingError naming it.
 */
#include "model/CaptureFrameRate.h"

namespace rendivo::json {

CaptureFrameRate Codec<CaptureFrameRate>::decode(const QJsonValue& value) {
    const int raw = Codec<int>::decode(value);
    if (auto rate = captureFrameRateFromRaw(raw))
        return *rate;
    throw DecodingError(QStringLiteral("Cannot initialize CaptureFrameRate from invalid Int value %1").arg(raw));
}

}  // namespace rendivo::json
