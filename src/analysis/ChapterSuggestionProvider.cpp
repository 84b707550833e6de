#include "analysis/ChapterSuggestionProvider.h"

#include "analysis/SuggestionEngine.h"
#include "analysis/SuggestionText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <array>
#include <cmath>

namespace rendivo {

namespace {

constexpr double kEarliestTime = 1.5;  // a chapter must come later than this
constexpr double kSpacing = 10;        // closer to a taken time is refused
constexpr double kCueConfidence = 0.95;
constexpr double kSpokenConfidence = 0.6;
constexpr double kWhiteboardConfidence = 0.35;
constexpr qsizetype kShortestSpokenTitle = 3;  // user-perceived characters

// Spoken transitions, strongest first; group 1 is the title. Unicode
// properties make \w, \s and \b cover every script.
const std::array<QRegularExpression, 3>& transitionExpressions() {
    static const std::array<QRegularExpression, 3> expressions = [] {
        const QRegularExpression::PatternOptions options =
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
        std::array<QRegularExpression, 3> list{
            QRegularExpression(
                QStringLiteral(R"((?:now|next|okay|alright|all right|so)?,?\s*(?:let'?s|let us|we'?ll|we will|i'?ll|i will|i want to)\s+(?:move|look|talk|go|switch|turn|head|jump|take a look)\s+(?:over\s+)?(?:on\s+)?(?:to|at|about|into)\s+(?:the\s+)?([a-z][\w'\- ]{2,40}?)(?=[,.!?;]|\s+(?:and|which|so|because|where|now)\b|$))"),
                options),
            QRegularExpression(
                QStringLiteral(R"((?:moving on to|next up(?: is)?|now for|let'?s cover|turning to|on to)\s+(?:the\s+)?([a-z][\w'\- ]{2,40}?)(?=[,.!?;]|\s+(?:and|which|so|because|where|now)\b|$))"),
                options),
            QRegularExpression(
                QStringLiteral(R"((?:first|second|third|finally|lastly),\s+(?:the\s+)?([a-z][\w'\- ]{2,40}?)(?=[,.!?;]|$))"),
                options),
        };
        // Compile now, while only this thread sees them; later matches only read.
        for (QRegularExpression& expression : list)
            expression.optimize();
        return list;
    }();
    return expressions;
}

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The title of the first expression whose first match gives one of at least
// three characters; none when no expression does.
std::optional<QString> spokenTitle(const QString& text) {
    for (const QRegularExpression& expression : transitionExpressions()) {
        const QRegularExpressionMatch match = expression.match(text);
        if (!match.hasMatch() || !match.hasCaptured(1))
            continue;
        const QString title = chapterTitleCase(match.captured(1));
        if (graphemeCount(title) >= kShortestSpokenTitle)
            return title;
    }
    return std::nullopt;
}

// Chapter times taken by existing chapters and by the suggestions of this run.
class TakenTimes {
public:
    explicit TakenTimes(const std::vector<Chapter>& chapters) {
        for (const Chapter& chapter : chapters)
            times_.push_back(chapter.time);
    }

    // Claims `t` when it is late enough and far enough from every taken time.
    bool take(double t) {
        if (!(t > kEarliestTime))
            return false;
        for (double taken : times_)
            if (!(std::abs(taken - t) >= kSpacing))
                return false;
        times_.push_back(t);
        return true;
    }

private:
    std::vector<double> times_;
};

}  // namespace

std::vector<EditSuggestion> ChapterSuggestionProvider::suggestions(const SuggestionContext& context) const {
    TakenTimes taken(context.project.chapters);
    std::vector<EditSuggestion> made;
    const auto add = [&](double t, const QString& title, const QString& detail, double confidence) {
        EditSuggestion suggestion = makeSuggestion(EditSuggestion::Kind::suggestedChapter, t, t, title, detail, confidence);
        suggestion.chapterTitle = title;
        made.push_back(std::move(suggestion));
    };

    for (const CueEvent& cue : context.events.cueEvents) {
        if (cue.kind != QLatin1String("chapter") || !cue.argument || cue.argument->isEmpty() || !taken.take(cue.t))
            continue;
        add(cue.t, *cue.argument, QStringLiteral("From your script cue [CHAPTER: ") + *cue.argument + QStringLiteral("]."),
            kCueConfidence);
    }

    if (context.project.captions) {
        for (const CaptionSegment& segment : context.project.captions->segments) {
            // A segment with a title is done, whether or not its time is usable.
            const std::optional<QString> title = spokenTitle(segment.text);
            if (title && taken.take(segment.start))
                add(segment.start, *title, quoted(segment.text), kSpokenConfidence);
        }
    }

    for (const ToggleEvent& toggle : context.events.toggles) {
        if (toggle.kind != ToggleEvent::Kind::whiteboard || !toggle.enabled || !taken.take(toggle.t))
            continue;
        add(toggle.t, QStringLiteral("Whiteboard"), QStringLiteral("You opened the whiteboard here."),
            kWhiteboardConfidence);
    }
    return made;
}

}  // namespace rendivo
