#pragma once

// When the analyses of a project last ran and which suggestion banners the
// author dismissed, so that the editor reruns analysis only when it is due.

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace rendivo {

struct AnalysisState {
    std::optional<QDateTime> pausesAnalyzedAt;
    std::optional<QDateTime> transcriptAnalyzedAt;
    // `generatedAt` of the caption track the transcript rules ran on.
    std::optional<QDateTime> transcriptVersion;
    // Stored names of the suggestion kinds whose banner was dismissed.
    std::vector<QString> dismissedBanners;

    bool operator==(const AnalysisState&) const = default;

    // A date that is present but not a date fails the whole record;
    // `dismissedBanners` falls back to an empty list on any bad value.
    static AnalysisState fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
