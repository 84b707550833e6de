#pragma once

// A recorded or generated run of hand poses: what a scripted hand-pose
// detector replays in place of a camera's hand. JSON, a list of entries
//     {"t": seconds, "joints": {"indexTip": [x, y, confidence], ...}}
// with the joint names of HandJointName and camera points in 0…1.

#include "model/HandJoint.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace rendivo {

struct HandLandmarkEntry {
    double t = 0;  // seconds
    HandJoints joints;

    bool operator==(const HandLandmarkEntry&) const = default;
};

struct HandLandmarkSequence {
    // Larger files are refused unread.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

    std::vector<HandLandmarkEntry> entries;  // in file order

    bool operator==(const HandLandmarkSequence&) const = default;

    // Throws DecodingError naming the index of the first malformed entry:
    // not an object, a time that is not a finite number, an unknown joint
    // name, a joint that is not three finite numbers, or a coordinate or a
    // confidence outside 0…1. Joints of confidence 0 are left out.
    static HandLandmarkSequence fromJson(const QByteArray& data);
    QByteArray toJson() const;

    // Throws FileError for a missing, unreadable or oversized file, and
    // DecodingError as fromJson.
    static HandLandmarkSequence read(const QString& path);
    // Throws FileError.
    void write(const QString& path) const;
};

}  // namespace rendivo
