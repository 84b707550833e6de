/*
 * Builds the inputs for the suggestion tests, one call per object: caption segments and
 * left-button clicks with a new random UUID, timed words, retake markers, chapter cues, and stored
 * suggestions. Each builder sets only the fields a test names and leaves the rest at their
 * defaults. setCaptions replaces the whole caption track of the context's project, so calling it
 * twice keeps only the second set of segments and words.
 */
#pragma once

// Small builders for the suggestion tests: contexts, segments, words and
// suggestions with only the fields a case cares about.

#include "analysis/SuggestionContext.h"
#include "model/EditSuggestion.h"

#include <QString>

#include <utility>
#include <vector>

namespace rendivo::testing {

inline CaptionSegment captionSegment(double start, double end, const char* text) {
    // Each call draws a new random ID, so two segments built with the same times and text still
    // carry different IDs.
    return CaptionSegment{QUuid::createUuid(), start, end, QString::fromUtf8(text)};
}

inline TimedWord timedWord(const char* text, double start, double end) {
    return TimedWord{QString::fromUtf8(text), start, end};
}

inline ClickEvent click(double t, double x = 0.5, double y = 0.5) {
    return ClickEvent{QUuid::createUuid(), t, x, y, ClickEvent::Button::left};
}

// sectionStart defaults to 0 and decision to pending, so a case only has to give a kind and a
// time.
inline RetakeMarker retakeMarker(RetakeMarker::Kind kind, double time, double sectionStart = 0,
                                 RetakeMarker::Decision decision = RetakeMarker::Decision::pending) {
    RetakeMarker marker;
    marker.kind = kind;
    marker.time = time;
    marker.sectionStart = sectionStart;
    marker.decision = decision;
    return marker;
}

inline CueEvent chapterCue(double t, std::optional<QString> argument) {
    return CueEvent{t, QStringLiteral("chapter"), std::move(argument), QStringLiteral("[CHAPTER]")};
}

inline void setCaptions(SuggestionContext& context, std::vector<CaptionSegment> segments,
                        std::vector<TimedWord> words = {}) {
    CaptionTrack track;
    track.segments = std::move(segments);
    track.words = std::move(words);
    context.project.captions = std::move(track);
}

inline EditSuggestion storedSuggestion(EditSuggestion::Kind kind, const char* source, double start, double end,
                                       EditSuggestion::Status status = EditSuggestion::Status::pending) {
    EditSuggestion suggestion;
    suggestion.kind = kind;
    suggestion.source = QString::fromUtf8(source);
    suggestion.start = start;
    suggestion.end = end;
    suggestion.status = status;
    // Every stored suggestion gets the same fixed title "stored"; only kind, source, times and
    // status vary between calls.
    suggestion.title = QStringLiteral("stored");
    return suggestion;
}

}  // namespace rendivo::testing
