/*
 * Turns capture-source changes into timeline marker clusters and gives each cluster its midpoint
 * time and tooltip text. Clustering sorts the changes first, then grows each cluster while the
 * next change stays within the pixel threshold of the last member.
 */
#include "editor_ui/SourceMarkerCluster.h"

#include "model/RecordingProject.h"
#include "model/TimeText.h"

#include <QStringList>

#include <cmath>

namespace rendivo {

double SourceMarkerCluster::time() const {
    if (changes.empty())
        return 0;
    // The midpoint of the span, which relies on the changes being in time order: a cluster with
    // changes at 10 s, 11 s and 14 s sits at 12 s.
    return (changes.front().t + changes.back().t) / 2;
}

bool hasApplicationAndTitle(const CaptureSourceChange& change) {
    return change.applicationName && !change.applicationName->isEmpty() && change.windowTitle &&
           !change.windowTitle->isEmpty();
}

QString SourceMarkerCluster::tooltip() const {
    QStringList lines;
    for (const CaptureSourceChange& change : changes) {
        const QString label = change.label();
        QString line = label + QStringLiteral(" · ") + formatTime(change.t);
        if (hasApplicationAndTitle(change) && label != *change.windowTitle)
            line += QStringLiteral(" — ") + *change.windowTitle;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

std::vector<SourceMarkerCluster> clusterSourceChanges(std::vector<CaptureSourceChange> changes, double threshold,
                                                      const std::function<double(double)>& timeMap) {
    sortSourceChangesByTime(changes);
    std::vector<SourceMarkerCluster> clusters;
    SourceMarkerCluster current;
    const auto emitCurrent = [&] {
        if (current.changes.empty())
            return;
        // The id is taken from the first change, so a cluster keeps its id when later changes join
        // it.
        current.id = current.changes.front().id;
        clusters.push_back(std::move(current));
        current = {};
    };
    for (CaptureSourceChange& change : changes) {
        // Measured against the last member, not the first, so clusters chain: with a threshold of
        // 8, changes at 0, 6 and 12 px form one cluster.
        if (!current.changes.empty() &&
            std::abs(timeMap(change.t) - timeMap(current.changes.back().t)) < threshold) {
            current.changes.push_back(std::move(change));
            continue;
        }
        emitCurrent();
        current.changes.push_back(std::move(change));
    }
    emitCurrent();
    return clusters;
}

}  // namespace rendivo
