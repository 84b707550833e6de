#pragma once

// The words of the Chapters and Captions tabs, apart from any widget so
// they can be checked directly. Any thread; no state.

#include "editor/CaptionState.h"
#include "model/CaptionSegment.h"
#include "model/CaptionTrack.h"
#include "model/RetakeMarker.h"
#include "model/TeleprompterScript.h"

#include <QString>

#include <optional>

namespace rendivo {

// What a retake or mistake row shows besides its time: a mistake is always
// "Mistake", whatever decision it carries; a retake names its decision.
struct RetakeRowLook {
    enum class Tint { yellow, red };
    QString symbol;
    Tint tint = Tint::yellow;
    QString status;
};
RetakeRowLook retakeRowLook(const RetakeMarker& marker);

// The subtitle of the script group: the number of cues and " cues", the
// same word for one; "0 cues" without a script.
QString scriptCueCountText(const std::optional<TeleprompterScript>& script);

// Busy while the speech model is made ready or the narration transcribed.
bool isCaptionStateBusy(const CaptionState& state);

// The line under the generate button; `failed` is shown as a warning.
struct CaptionStatusLine {
    QString text;
    bool failed = false;
    bool operator==(const CaptionStatusLine&) const = default;
};
CaptionStatusLine captionStatusLine(const CaptionState& state, const std::optional<CaptionTrack>& track);

// "Generate Captions" without a caption track, "Regenerate" with one.
QString generateCaptionsTitle(bool hasTrack);

// "0:04.2 – 0:07.9": the segment's start and end in tenths.
QString captionTimeText(const CaptionSegment& segment);

// The caption text size as the slider shows it: the fraction × 1000, no decimals.
QString captionTextSizeText(double fontScale);

}  // namespace rendivo
