/*
 * Reads and writes timed words and groups a word sequence into caption segments. captionSegments
 * trims each word, clamps its end to its start and measures it in graphemes. Before appending a
 * word, it closes the open group if the word would break the length, duration, pause or sentence
 * rule. Grouper joins each closed group into one line, stretches it to the minimum display time
 * and trims the previous segment so the two do not overlap. finish closes the last group and
 * repeats that trim over the whole list.
 */
#include "model/TimedWord.h"

#include "model/Json.h"
#include "model/NewUuid.h"
#include "model/TextTrimming.h"

#include <QTextBoundaryFinder>

namespace rendivo {

TimedWord TimedWord::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "TimedWord");
    TimedWord word;
    word.text = json::decodeRequired<QString>(o, QStringLiteral("text"));
    word.start = json::decodeRequired<double>(o, QStringLiteral("start"));
    word.end = json::decodeRequired<double>(o, QStringLiteral("end"));
    return word;
}

QJsonValue TimedWord::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("text"), text);
    json::put(o, QStringLiteral("start"), start);
    json::put(o, QStringLiteral("end"), end);
    return o;
}

namespace {

// Characters as a reader counts them (grapheme clusters), not code units.
int perceivedLength(const QString& text) {
    // Counts grapheme boundaries after the start, so a letter followed by a combining accent
    // counts as one.
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

struct GroupWord {
    QString text;
    double start = 0;
    double end = 0;  // effective end: never before start
    int length = 0;  // perceived characters of text
};

class Grouper {
public:
    explicit Grouper(double minDisplayDuration) : m_minDisplay(minDisplayDuration) {}

    const std::vector<GroupWord>& group() const { return m_group; }
    void append(GroupWord word) { m_group.push_back(std::move(word)); }

    void close() {
        if (m_group.empty())
            return;
        QStringList texts;
        texts.reserve(qsizetype(m_group.size()));
        for (const GroupWord& w : m_group)
            texts.append(w.text);
        QString text = texts.join(QLatin1Char(' '));
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
        text = trimSpacesAndTabs(text);
        if (!text.isEmpty()) {
            const double start = m_group.front().start;
            double end = m_group.back().end;
            // Example with minDisplay 0.8: a group spanning 1.0–1.3 s becomes 1.0–1.8 s. A NaN end
            // is also replaced.
            if (!(end > start + m_minDisplay))
                end = start + m_minDisplay;
            // The previous segment, possibly stretched at its own close, is cut back to this
            // start, even if that shortens it below the minimum display time.
            if (!m_output.empty() && m_output.back().end > start)
                m_output.back().end = start;
            // This 0.1 s floor takes effect only when the minimum display time is 0.1 or less.
            if (!(end > start + 0.1))
                end = start + 0.1;
            m_output.push_back(CaptionSegment{newUuid(), start, end, text});
        }
        m_group.clear();
    }

    std::vector<CaptionSegment> finish() {
        close();
        // Repeats the pairwise trim over the finished list, so each segment ends no later than the
        // next one starts.
        for (size_t i = 1; i < m_output.size(); ++i)
            if (m_output[i - 1].end > m_output[i].start)
                m_output[i - 1].end = m_output[i].start;
        // The output is moved out, so finish is meant to be called once.
        return std::move(m_output);
    }

private:
    double m_minDisplay;
    std::vector<GroupWord> m_group;
    std::vector<CaptionSegment> m_output;
};

bool endsSentence(const QString& text) {
    if (text.isEmpty())
        return false;
    const QChar last = text.back();
    return last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?');
}

}  // namespace

std::vector<CaptionSegment> TimedWord::captionSegments(const std::vector<TimedWord>& words, int maxLineLength,
                                                       double maxDuration, double maxPause, double minDisplayDuration) {
    Grouper grouper(minDisplayDuration);
    for (const TimedWord& word : words) {
        GroupWord next;
        next.text = word.text.trimmed();
        if (next.text.isEmpty())
            continue;
        next.start = word.start;
        // A word whose end lies before its start becomes zero-length at its start.
        next.end = word.end > word.start ? word.end : word.start;
        next.length = perceivedLength(next.text);

        const std::vector<GroupWord>& group = grouper.group();
        if (!group.empty()) {
            // Counts the new word plus each grouped word with one joining space. Example: "Hello"
            // (5) and "world." (6) followed by "Next" (4) give 4 + 6 + 7 = 17.
            int lineLength = next.length;
            for (const GroupWord& w : group)
                lineLength += w.length + 1;
            const double span = next.end - group.front().start;
            const double pause = next.start - group.back().end;
            const bool sentenceEnd = endsSentence(group.back().text);
            // The sentence rule uses integer halving. With the default 42, a word after "world."
            // starts a new group once the line would exceed 21 characters.
            if (lineLength > maxLineLength || span > maxDuration || pause > maxPause
                || (sentenceEnd && lineLength > maxLineLength / 2))
                grouper.close();
        }
        grouper.append(std::move(next));
    }
    return grouper.finish();
}

}  // namespace rendivo
