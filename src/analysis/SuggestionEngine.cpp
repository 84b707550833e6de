/*
 * Runs the selected providers, gathers their output into one fresh list and merges it into the
 * stored list: pending entries of providers that ran are dropped, everything else is kept, and a
 * fresh entry is appended only when no held entry is a near-duplicate. A stable sort by start then
 * orders the result. The providers are function-local statics, so their addresses stay valid for
 * the whole program and the list is built once. The file also holds two text helpers:
 * chapterTitleCase shapes spoken words into a title, and transcriptWords splits text into
 * lower-cased words for comparison.
 */
#include "analysis/SuggestionEngine.h"

#include "analysis/ActivitySuggestionProvider.h"
#include "analysis/ChapterSuggestionProvider.h"
#include "analysis/PauseSuggestionProvider.h"
#include "analysis/RetakeSuggestionProvider.h"
#include "analysis/TranscriptSuggestionProvider.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>

namespace rendivo {

namespace {

constexpr double kStartTolerance = 0.75;
constexpr double kEndTolerance = 1.5;

// The comparisons are strict, so a start difference of exactly 0.75 is not a duplicate. Kind and
// source must match exactly, so equal ranges from two different providers both stay.
bool isDuplicate(const EditSuggestion& a, const EditSuggestion& b) {
    return a.kind == b.kind && a.source == b.source && std::abs(a.start - b.start) < kStartTolerance &&
           std::abs(a.end - b.end) < kEndTolerance;
}

// These are compared against the lower-cased word, so "The" matches too.
constexpr std::array<QStringView, 11> kStopWords{u"a",  u"an", u"the", u"of", u"and", u"to",
                                                 u"in", u"on", u"at",  u"for", u"vs"};

bool isTitleTrimmed(QChar c) { return QStringView(u" ,.!?;:-").contains(c); }

// Length of the first user-perceived character of a non-empty word.
qsizetype firstGraphemeLength(const QString& word) {
    // Grapheme boundaries keep a base letter together with its combining marks, so the
    // upper-casing below never splits a cluster. A negative result (no boundary found) falls back
    // to the whole word.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? next : word.size();
}

}  // namespace

// Each static is constructed once, on the first call, and C++ makes that initialisation
// thread-safe. The order of the list is the order in which fresh suggestions are produced.
const std::vector<const SuggestionProvider*>& SuggestionEngine::providers() {
    static const PauseSuggestionProvider pauses;
    static const RetakeSuggestionProvider retakes;
    static const TranscriptSuggestionProvider transcript;
    static const ChapterSuggestionProvider chapters;
    static const ActivitySuggestionProvider activity;
    static const std::vector<const SuggestionProvider*> list{&pauses, &retakes, &transcript, &chapters, &activity};
    return list;
}

std::vector<EditSuggestion> SuggestionEngine::suggestions(const std::vector<EditSuggestion>& existing,
                                                          const SuggestionContext& context,
                                                          const std::optional<QSet<QString>>& only) {
    // Only providers that actually ran lose their pending entries. An empty `only` set runs none,
    // so `existing` comes back unchanged apart from sorting.
    QSet<QString> ran;
    std::vector<EditSuggestion> fresh;
    for (const SuggestionProvider* provider : providers()) {
        const QString name = provider->name();
        if (only && !only->contains(name))
            continue;
        ran.insert(name);
        std::vector<EditSuggestion> made = provider->suggestions(context);
        fresh.insert(fresh.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    }

    std::vector<EditSuggestion> result;
    result.reserve(existing.size() + fresh.size());
    // Applied and ignored entries always stay. Pending entries from providers that did not run
    // also stay.
    for (const EditSuggestion& suggestion : existing) {
        if (suggestion.status == EditSuggestion::Status::pending && ran.contains(suggestion.source))
            continue;
        result.push_back(suggestion);
    }
    // `result` already holds the kept entries and the fresh ones appended earlier. A fresh
    // suggestion that matches an applied or ignored one is therefore dropped, which keeps a
    // decision from being proposed again.
    for (EditSuggestion& suggestion : fresh) {
        const bool duplicate = std::any_of(result.begin(), result.end(),
                                           [&](const EditSuggestion& held) { return isDuplicate(held, suggestion); });
        if (!duplicate)
            result.push_back(std::move(suggestion));
    }
    // Because the sort is stable, entries with equal starts keep the order set above.
    std::stable_sort(result.begin(), result.end(),
                     [](const EditSuggestion& a, const EditSuggestion& b) { return a.start < b.start; });
    return result;
}

QString chapterTitleCase(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isTitleTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTitleTrimmed(text.at(end - 1)))
        --end;
    // The text is split at spaces only. Skipping empty parts collapses runs of spaces, so the join
    // leaves single spaces.
    const QStringList words = text.mid(begin, end - begin).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList titled;
    titled.reserve(words.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const QString lower = word.toLower();
        // The first word is always capitalised. Example: "the end of the road" becomes "The End of
        // the Road".
        if (i > 0 && std::find(kStopWords.begin(), kStopWords.end(), QStringView(lower)) != kStopWords.end()) {
            titled << lower;
            continue;
        }
        const qsizetype first = firstGraphemeLength(word);
        // The rest of the word keeps its case, so "hELLO" becomes "HELLO".
        titled << word.left(first).toUpper() + word.mid(first);
    }
    return titled.join(QLatin1Char(' '));
}

QStringList transcriptWords(const QString& text) {
    // Every index below refers to `lower`, so any change in length from lower-casing cannot
    // misalign the slices.
    const QString lower = text.toLower();
    QStringList words;
    qsizetype wordStart = 0;
    const auto flush = [&](qsizetype wordEnd) {
        if (wordEnd > wordStart)
            words << lower.mid(wordStart, wordEnd - wordStart);
    };
    for (qsizetype i = 0; i < lower.size();) {
        // Whole code points, so that letters beyond the basic plane stay in their word.
        char32_t codePoint = lower.at(i).unicode();
        qsizetype length = 1;
        // A lone surrogate stays one unit long. It is neither a letter nor a number, so it splits
        // the word.
        if (QChar::isHighSurrogate(codePoint) && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1));
            length = 2;
        }
        // Example: "don't stop" gives "don", "t", "stop", because the apostrophe is a separator.
        if (!QChar::isLetterOrNumber(codePoint) && !QChar::isMark(codePoint)) {
            flush(i);
            wordStart = i + length;
        }
        i += length;
    }
    // This takes the word that runs to the end of the text, if there is one.
    flush(lower.size());
    return words;
}

}  // namespace rendivo
