#pragma once

// Trimming rules shared by the caption and script parsers. They differ from
// QString::trimmed(), which also removes line breaks.

#include <QString>

namespace rendivo {

// A space separator of Unicode (U+0020, U+00A0, U+3000, …) or a tab.
inline bool isSpaceOrTab(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

inline QString trimSpacesAndTabs(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace rendivo
