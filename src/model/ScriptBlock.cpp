#include "model/ScriptBlock.h"

#include "model/TextTrimming.h"

#include <QRegularExpression>

namespace rendivo {

namespace {

// Compiled once (thread-safe static initialisation) and then only matched:
// the prompter re-parses the whole script on every edit.
const QRegularExpression& cuePattern() {
    static const QRegularExpression pattern = [] {
        QRegularExpression p(QStringLiteral("\\[([^\\[\\]\\n]{1,80})\\]"));
        p.optimize();
        return p;
    }();
    return pattern;
}

void appendSpeech(std::vector<ScriptBlock>& blocks, const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        blocks.push_back(ScriptBlock::speech(trimmed));
}

}  // namespace

std::vector<ScriptBlock> ScriptBlock::parse(const QString& text) {
    std::vector<ScriptBlock> blocks;
    qsizetype cursor = 0;
    int nextCueID = 0;
    QRegularExpressionMatchIterator matches = cuePattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString raw = trimSpacesAndTabs(match.captured(1));
        std::optional<ScriptCue> cue = ScriptCue::make(nextCueID, raw);
        if (!cue)
            continue;  // not a cue: the brackets stay in the speech around them
        appendSpeech(blocks, text.mid(cursor, match.capturedStart(0) - cursor));
        blocks.push_back(ScriptBlock::cue(std::move(*cue)));
        ++nextCueID;
        cursor = match.capturedEnd(0);
    }
    appendSpeech(blocks, text.mid(cursor));
    return blocks;
}

}  // namespace rendivo
