/*
 * Turns model values into the texts and looks used by the retake, script and caption views. It is
 * made of free functions with no state of their own.
 */
#include "editor_ui/ChapterCaptionTexts.h"

#include "model/TimeText.h"

namespace rendivo {

RetakeRowLook retakeRowLook(const RetakeMarker& marker) {
    // A mistake always gets the yellow triangle and "Mistake", whatever its decision; every other
    // kind is red, and its status comes from the decision.
    if (marker.kind == RetakeMarker::Kind::mistake)
        return {QStringLiteral("exclamationmark.triangle"), RetakeRowLook::Tint::yellow, QStringLiteral("Mistake")};
    RetakeRowLook look{QStringLiteral("arrow.triangle.2.circlepath"), RetakeRowLook::Tint::red, {}};
    switch (marker.decision) {
    case RetakeMarker::Decision::pending: look.status = QStringLiteral("Undecided"); break;
    case RetakeMarker::Decision::useNewTake: look.status = QStringLiteral("Using new take"); break;
    case RetakeMarker::Decision::keepOriginal: look.status = QStringLiteral("Keeping original"); break;
    case RetakeMarker::Decision::keepBoth: look.status = QStringLiteral("Keeping both"); break;
    }
    return look;
}

QString scriptCueCountText(const std::optional<TeleprompterScript>& script) {
    // Having no script counts as zero cues.
    const std::size_t count = script ? script->cues().size() : 0;
    return QString::number(count) + QStringLiteral(" cues");
}

bool isCaptionStateBusy(const CaptionState& state) {
    return state.stateCase() == CaptionState::Case::preparingModel ||
           state.stateCase() == CaptionState::Case::transcribing;
}

CaptionStatusLine captionStatusLine(const CaptionState& state, const std::optional<CaptionTrack>& track) {
    switch (state.stateCase()) {
    case CaptionState::Case::idle:
        if (!track)
            return {QStringLiteral("Generated on this computer from the microphone track. Editable afterwards.")};
        // For example, 12 segments in locale "en-US" read "12 captions · on-device · en-US".
        return {QString::number(track->segments.size()) + QStringLiteral(" captions · on-device · ") +
                track->localeIdentifier};
    case CaptionState::Case::preparingModel:
        // The speech model comes with the application: nothing is downloaded.
        return {QStringLiteral("Preparing the on-device speech model…")};
    case CaptionState::Case::transcribing:
        return {QStringLiteral("Transcribing your narration on this computer…")};
    case CaptionState::Case::failed:
        // The second field marks the line as failed, so the inspector shows the message on its
        // failure line.
        return {state.message(), true};
    }
    // Reached only for a case not listed above.
    return {};
}

QString generateCaptionsTitle(bool hasTrack) {
    return hasTrack ? QStringLiteral("Regenerate") : QStringLiteral("Generate Captions");
}

QString captionTimeText(const CaptionSegment& segment) {
    return formatTimeTenths(segment.start) + QStringLiteral(" – ") + formatTimeTenths(segment.end);
}

// The scale is shown in thousandths: 0.04 reads "40", and the slider's range 0.024 to 0.06 reads
// 24 to 60.
QString captionTextSizeText(double fontScale) { return QString::asprintf("%.0f", fontScale * 1000); }

}  // namespace rendivo
