/*
 * Builds two kinds of suggestions from the recorded activity. First, each silence of at least 15 s
 * becomes a dead-section suggestion spanning it, unless a click falls inside it or more than 19
 * mouse samples do. Then, unless automatic zoom is on, consecutive clicks in list order are
 * grouped into runs. A run of three or more clicks with no zoom marker near its first click
 * becomes a zoom suggestion, and the suggestion carries the clicks' mean position.
 */
#include "analysis/ActivitySuggestionProvider.h"

#include "analysis/SuggestionText.h"
#include "model/NumberText.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

constexpr double kShortestDeadSection = 15;
constexpr std::size_t kMouseSamplesTolerated = 19;
constexpr double kDeadSectionConfidence = 0.5;
constexpr double kClusterWindow = 4;  // from the cluster's first click, inclusive
constexpr std::size_t kSmallestCluster = 3;
constexpr double kMarkerDistance = 5;  // a zoom marker closer than this to the first click suppresses a cluster
constexpr double kZoomConfidence = 0.45;

bool within(double t, const SilenceRegion& region) { return region.start <= t && t <= region.end; }

}  // namespace

std::vector<EditSuggestion> ActivitySuggestionProvider::suggestions(const SuggestionContext& context) const {
    std::vector<EditSuggestion> made;
    const std::vector<ClickEvent>& clicks = context.events.clicks;

    for (const SilenceRegion& silence : context.silences) {
        const double length = silence.end - silence.start;
        // The negated comparison also skips a region whose length is NaN.
        if (!(length >= kShortestDeadSection))
            continue;
        const bool clicked =
            std::any_of(clicks.begin(), clicks.end(), [&](const ClickEvent& click) { return within(click.t, silence); });
        const auto moves = std::count_if(context.events.mouseSamples.begin(), context.events.mouseSamples.end(),
                                         [&](const MouseSample& sample) { return within(sample.t, silence); });
        // Up to 19 samples inside the silence are tolerated, and the 20th counts as activity. A
        // click on either boundary of the silence also counts, because within() is inclusive.
        if (clicked || std::size_t(moves) > kMouseSamplesTolerated)
            continue;
        made.push_back(makeSuggestion(EditSuggestion::Kind::deadSection, silence.start, silence.end,
                                      fixedText(length, 0) + QStringLiteral(" s with nothing happening"),
                                      QStringLiteral("No speech, clicks or cursor movement. Could be removed."),
                                      kDeadSectionConfidence));
    }

    // With automatic zoom on, only the dead-section suggestions are returned.
    if (context.project.edit.zoom.autoZoomEnabled)
        return made;
    for (std::size_t k = 0; k < clicks.size();) {
        const double first = clicks[k].t;
        std::size_t u = k + 1;
        // Each click is measured from the run's first click, not from the previous one. For clicks
        // at 0, 3, 4 and 6 s, the run is 0, 3 and 4, and the click at 6 starts the next run.
        while (u < clicks.size() && clicks[u].t - first <= kClusterWindow)
            ++u;
        const std::size_t count = u - k;
        // Only a marker strictly less than 5 s from the first click suppresses the run.
        const bool nearMarker = std::any_of(context.project.zoomMarkers.begin(), context.project.zoomMarkers.end(),
                                            [&](const ZoomMarker& marker) { return std::abs(marker.time - first) < kMarkerDistance; });
        if (count >= kSmallestCluster && !nearMarker) {
            // The position is the mean of the run's clicks. For example, (100, 200), (110, 220)
            // and (120, 240) average to 110 and 220.
            double sumX = 0, sumY = 0;
            for (std::size_t i = k; i < u; ++i) {
                sumX += clicks[i].x;
                sumY += clicks[i].y;
            }
            EditSuggestion suggestion =
                makeSuggestion(EditSuggestion::Kind::suggestedZoom, first, clicks[u - 1].t,
                               QString::number(count) + QStringLiteral(" clicks close together"),
                               QStringLiteral("Zooming in here would make the clicks easier to follow."), kZoomConfidence);
            // The zoom centre, read back by the editor when the suggestion is applied.
            suggestion.chapterTitle = shortestRoundTripText(sumX / double(count)) + QLatin1Char(',') +
                                      shortestRoundTripText(sumY / double(count));
            made.push_back(std::move(suggestion));
        }
        // Jumping to u puts every click in exactly one run, including runs that were skipped as
        // too small or near a marker. Since u is at least k + 1, the loop always advances.
        k = u;
    }
    return made;
}

}  // namespace rendivo
