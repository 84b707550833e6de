#pragma once

#include "model/RecordingProject.h"

#include <QStringList>
#include <QUuid>

namespace rendivo {

// One interrupted take repaired by a library scan; held in memory by the
// project store until the user dismisses its banner.
struct RecoveryReport {
    QUuid projectID;
    QString name;
    RecordingProject::Status status = RecordingProject::Status::failed;
    double duration = 0;       // the measured end, seconds
    QStringList droppedTracks;  // labels of the tracks left out

    bool operator==(const RecoveryReport&) const = default;
};

}  // namespace rendivo
