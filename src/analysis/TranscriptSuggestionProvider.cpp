/*
 * Makes four passes over the project and emits their suggestions in this order: restart phrases,
 * repeated openings, Mark Mistake markers and filler words. Restarts are gathered first in their
 * own list, so that the repeat pass can skip a pair whose first segment one of them already
 * covers. Without a caption track, the segment and word lists are empty and only the marker pass
 * produces anything. Times come straight from the captions and markers; only the filler ranges are
 * padded, and their start is clamped at zero.
 */
#include "analysis/TranscriptSuggestionProvider.h"

#include "analysis/SuggestionEngine.h"
#include "analysis/SuggestionText.h"
#include "model/TimeText.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace rendivo {

namespace {

using Kind = EditSuggestion::Kind;

// Searched in this order; the first one found in a segment names it.
constexpr std::array<QStringView, 11> kRestartPhrases{
    u"let me start over", u"let me start again", u"start that again", u"let me try that again",
    u"let me redo that",  u"scratch that",       u"let me rephrase", u"actually, let me",
    u"wait, let me",      u"sorry, let me",      u"one more time",
};

constexpr double kRestartConfidence = 0.6;
constexpr double kRepeatLargestGap = 2.5;  // between the two segments, exclusive
// The first four words of both segments must match, in order.
constexpr qsizetype kRepeatWords = 4;
constexpr double kRepeatConfidence = 0.5;
// This many seconds before a mark are used when no segment starts at or before it.
constexpr double kMistakeFallbackLength = 6;
constexpr double kMistakeConfidence = 0.7;
constexpr double kShortestFiller = 0.08;  // a filler must last longer than this
// This many seconds are added on each side of a filler word.
constexpr double kFillerMargin = 0.04;
constexpr double kFillerConfidence = 0.55;

// Built once on first use. Entries are compared after cleanedWord, so "Um," and "UH." match, while
// "um-hmm" keeps its inner hyphen and does not.
const QSet<QString>& fillerWords() {
    static const QSet<QString> words{QStringLiteral("um"),  QStringLiteral("uh"),  QStringLiteral("umm"),
                                     QStringLiteral("uhh"), QStringLiteral("erm"), QStringLiteral("hmm")};
    return words;
}

// The word lower-cased with punctuation removed from both ends ("Um," → "um").
QString cleanedWord(const QString& text) {
    const QString lower = text.toLower();
    qsizetype begin = 0, end = lower.size();
    while (begin < end && lower.at(begin).isPunct())
        ++begin;
    while (end > begin && lower.at(end - 1).isPunct())
        --end;
    return lower.mid(begin, end - begin);
}

}  // namespace

std::vector<EditSuggestion> TranscriptSuggestionProvider::suggestions(const SuggestionContext& context) const {
    const RecordingProject& project = context.project;
    // These empty statics let the references below bind even without a caption track, so no vector
    // is copied.
    static const std::vector<CaptionSegment> kNoSegments;
    static const std::vector<TimedWord> kNoWords;
    const std::vector<CaptionSegment>& segments = project.captions ? project.captions->segments : kNoSegments;
    const std::vector<TimedWord>& words = project.captions ? project.captions->words : kNoWords;

    std::vector<EditSuggestion> made;

    // Restarts announced in speech cover the segment before the phrase and the phrase's own.
    std::vector<EditSuggestion> restarts;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const CaptionSegment& segment = segments[i];
        // The match is a plain substring test on the lower-cased text, so a phrase can sit
        // anywhere in the segment.
        const QString lower = segment.text.toLower();
        const auto phrase = std::find_if(kRestartPhrases.begin(), kRestartPhrases.end(),
                                         [&](QStringView candidate) { return lower.contains(candidate); });
        if (phrase == kRestartPhrases.end())
            continue;
        // The first segment has no predecessor, so its restart covers only itself.
        const CaptionSegment& previous = i > 0 ? segments[i - 1] : segment;
        restarts.push_back(makeSuggestion(
            Kind::possibleRestart, previous.start, segment.end, quoted(phrase->toString()),
            quoted(segment.text) + QStringLiteral(" \u2014 looks like a restart. Review the range before removing it."),
            kRestartConfidence));
    }
    made.insert(made.end(), restarts.begin(), restarts.end());

    // Two neighbouring attempts that begin with the same four words: the first goes.
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const CaptionSegment& a = segments[i];
        const CaptionSegment& b = segments[i + 1];
        // The test is negated so that a NaN gap is skipped. An overlap, which is a negative gap,
        // passes. Example: if a ends at 5.0, b starting at 7.4 passes (gap 2.4), while b starting
        // at 7.5 is skipped.
        if (!(b.start - a.end < kRepeatLargestGap))
            continue;
        const QStringList wordsA = transcriptWords(a.text);
        const QStringList wordsB = transcriptWords(b.text);
        // The size checks come first because first(n) needs at least n entries. Example: "So let's
        // open the file" and "so, let's open the menu" both begin "so let s open".
        if (wordsA.size() < kRepeatWords || wordsB.size() < kRepeatWords ||
            wordsA.first(kRepeatWords) != wordsB.first(kRepeatWords))
            continue;
        // A restart found at segment i spans from the previous segment's start to segment i's end.
        // A repeat whose first attempt lies wholly inside such a span is left to that restart.
        const bool coveredByRestart = std::any_of(restarts.begin(), restarts.end(), [&](const EditSuggestion& restart) {
            return restart.start <= a.start && restart.end >= a.end;
        });
        if (coveredByRestart)
            continue;
        // The range runs from the first attempt's start to the second's start, covering the first
        // attempt and the gap after it.
        made.push_back(makeSuggestion(
            Kind::repeatedPhrase, a.start, b.start,
            QStringLiteral("Repeated: \u201C") + wordsA.first(kRepeatWords).join(QLatin1Char(' ')) +
                QStringLiteral("\u2026\u201D"),
            quoted(a.text) + QStringLiteral(" is said again right after. Removing the first attempt keeps the second."),
            kRepeatConfidence));
    }

    // Mark Mistake: from the segment being spoken at the mark, or a fixed stretch before it.
    for (const RetakeMarker& marker : project.retakes) {
        if (marker.kind != RetakeMarker::Kind::mistake)
            continue;
        // This finds the last segment in list order whose start is at or before the mark, even if
        // that segment ended well before it. Example: with a mark at 30 s and segments starting at
        // 12, 25 and 33, the range runs from 25.
        const auto spoken = std::find_if(segments.rbegin(), segments.rend(),
                                         [&](const CaptionSegment& segment) { return segment.start <= marker.time; });
        const bool found = spoken != segments.rend();
        // Example: a mark at 10 s gives 4 s, and a mark at 4 s is clamped to 0.
        const double from = found ? spoken->start : std::max(marker.time - kMistakeFallbackLength, 0.0);
        made.push_back(makeSuggestion(Kind::possibleRestart, from, marker.time,
                                      QStringLiteral("Marked mistake at ") + formatTime(marker.time),
                                      found ? quoted(spoken->text) : QStringLiteral("You pressed Mark Mistake here."),
                                      kMistakeConfidence));
    }

    for (const TimedWord& word : words) {
        // The duration must exceed 0.08 s strictly, and a NaN duration fails. Example: a word from
        // 1.00 to 1.10 lasts 0.10 s and yields the range 0.96–1.14.
        if (!fillerWords().contains(cleanedWord(word.text)) || !(word.end - word.start > kShortestFiller))
            continue;
        made.push_back(makeSuggestion(Kind::fillerWord, std::max(word.start - kFillerMargin, 0.0),
                                      word.end + kFillerMargin, quoted(word.text), QStringLiteral("Filler word."),
                                      kFillerConfidence));
    }
    return made;
}

}  // namespace rendivo
