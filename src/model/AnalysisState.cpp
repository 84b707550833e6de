/*
 * Reads and writes the analysis record as a flat JSON object whose keys are the field names, so
 * fromJson and toJson mirror each other key for key.
 */
#include "model/AnalysisState.h"

#include "model/Json.h"

namespace rendivo {

AnalysisState AnalysisState::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "AnalysisState");
    AnalysisState state;
    state.pausesAnalyzedAt = json::decodeIfPresent<QDateTime>(o, QStringLiteral("pausesAnalyzedAt"));
    state.transcriptAnalyzedAt = json::decodeIfPresent<QDateTime>(o, QStringLiteral("transcriptAnalyzedAt"));
    state.transcriptVersion = json::decodeIfPresent<QDateTime>(o, QStringLiteral("transcriptVersion"));
    // The empty list is the fallback here, so a record written before banners existed still loads
    // with no dismissals.
    state.dismissedBanners = json::decode<std::vector<QString>>(o, QStringLiteral("dismissedBanners"), {});
    return state;
}

QJsonValue AnalysisState::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("pausesAnalyzedAt"), pausesAnalyzedAt);
    json::put(o, QStringLiteral("transcriptAnalyzedAt"), transcriptAnalyzedAt);
    json::put(o, QStringLiteral("transcriptVersion"), transcriptVersion);
    json::put(o, QStringLiteral("dismissedBanners"), dismissedBanners);
    return o;
}

}  // namespace rendivo
