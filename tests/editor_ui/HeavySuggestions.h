#pragma once

// A heavy user's suggestions: hundreds of them, of every kind, over a take
// of `durationS` seconds, with the long titles and quoted captions that a
// long talk in any script brings. For the tests of the suggestions list and
// for trying it by hand (heavysuggestions/HeavySuggestionsProgram.cpp).
// Their source names no rule set, so the analysis that runs when the take
// opens keeps them.

#include "model/EditSuggestion.h"

#include <QString>

#include <algorithm>
#include <array>
#include <vector>

namespace rendivo::test {

inline std::vector<EditSuggestion> heavySuggestions(int count, double durationS) {
    using Kind = EditSuggestion::Kind;
    static constexpr std::array kinds{Kind::longPause,       Kind::possibleRestart, Kind::repeatedPhrase,
                                      Kind::fillerWord,      Kind::retakeAvailable, Kind::suggestedChapter,
                                      Kind::suggestedZoom,   Kind::deadSection};
    const QString spoken[] = {
        QStringLiteral("So before we open the quarterly budget workbook, let me walk you through every approval "
                       "step that the finance team asked us to show in this onboarding recording"),
        QStringLiteral("在打开季度预算工作簿之前，我先带大家完整地走一遍财务团队要求我们在这段入职培训录像中展示的每一个审批步骤"),
        QStringLiteral("Прежде чем открыть квартальную бюджетную книгу, давайте пройдём каждый шаг согласования, "
                       "который финансовый отдел попросил показать в этой записи"),
        QStringLiteral("قبل أن نفتح مصنف الميزانية الفصلية، دعوني أشرح لكم كل خطوة موافقة طلب فريق المالية عرضها في "
                       "هذا التسجيل التعريفي"),
    };
    std::vector<EditSuggestion> made;
    made.reserve(std::size_t(std::max(count, 0)));
    const double step = count > 0 ? durationS / count : 0;
    for (int i = 0; i < count; ++i) {
        EditSuggestion s;
        s.kind = kinds[std::size_t(i) % kinds.size()];
        s.start = i * step;
        s.end = s.kind == Kind::suggestedChapter ? s.start : s.start + step * 0.8;
        const QString& text = spoken[(i / int(kinds.size())) % 4];
        s.title = QStringLiteral("%1. “%2”").arg(i + 1).arg(text);
        s.detail = QStringLiteral("“%1” — %2 looks like a restart. Review the range before removing it.")
                       .arg(text)
                       .arg(i + 1);
        if (s.kind == Kind::suggestedChapter)
            s.chapterTitle = QStringLiteral("Chapter %1: %2").arg(i + 1).arg(text);
        made.push_back(std::move(s));
    }
    return made;
}

}  // namespace rendivo::test
