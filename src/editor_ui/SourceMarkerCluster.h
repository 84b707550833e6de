#pragma once

#include "model/CaptureSourceChange.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <vector>

namespace rendivo {

// Source changes that lie so close on the timeline that they share one
// marker. Identified by its first change, so that a marker's hover and
// popover state stay with it while later changes join or leave.
struct SourceMarkerCluster {
    QUuid id;
    std::vector<CaptureSourceChange> changes;  // in time order, never empty when made by clustering

    // Halfway between the first and the last change; 0 without changes.
    double time() const;
    // One line per change: its label, " · " and its time, then " — " and
    // the window title when the label does not already say it.
    QString tooltip() const;

    bool operator==(const SourceMarkerCluster&) const = default;
};

// Whether the change names both an application and a window title, so
// that the title is worth a line of its own.
bool hasApplicationAndTitle(const CaptureSourceChange& change);

// The changes sorted by time (stored order kept between equal times),
// gathered while each lies less than `threshold` px (through `timeMap`) from
// the previous member; a chain of close changes is one cluster however long.
std::vector<SourceMarkerCluster> clusterSourceChanges(std::vector<CaptureSourceChange> changes, double threshold,
                                                      const std::function<double(double)>& timeMap);

}  // namespace rendivo
