#pragma once

// Plausible hands for tests of hand tracking: a skeleton of 21 points in the
// usual landmark order (wrist; thumb CMC, MCP, IP, tip; then MCP, PIP, DIP,
// tip of the index, middle, ring and little fingers) for a few poses, placed
// anywhere in the camera image at any size and rotation. Camera points:
// 0…1, origin lower-left, y up.

#include "model/HandJoint.h"
#include "model/HandLandmarkSequence.h"

#include <QPointF>

#include <array>
#include <cmath>
#include <numbers>

namespace rendivo::test {

enum class GeneratedHandPose { openPalm, fist, pointing, pinch };

struct HandPlacement {
    QPointF wrist{0.5, 0.3};
    double size = 0.15;            // wrist to middle knuckle, camera units
    double rotationDegrees = 0;    // counter-clockwise; 0: fingers up
};

using HandSkeleton = std::array<QPointF, 21>;

namespace handpose_detail {

// Palm units (wrist to middle knuckle = 1), wrist at the origin, fingers up.
inline constexpr std::array<QPointF, 4> kKnuckles{{{-0.35, 0.95}, {0, 1.0}, {0.3, 0.93}, {0.55, 0.8}}};
inline constexpr std::array<std::array<double, 3>, 4> kSegments{
    {{0.4, 0.25, 0.22}, {0.45, 0.28, 0.24}, {0.4, 0.26, 0.22}, {0.3, 0.18, 0.17}}};

inline std::array<QPointF, 4> straightFinger(int finger) {
    const QPointF mcp = kKnuckles[finger];
    const QPointF direction = mcp / std::hypot(mcp.x(), mcp.y());
    const auto& s = kSegments[finger];
    return {mcp, mcp + direction * s[0], mcp + direction * (s[0] + s[1]), mcp + direction * (s[0] + s[1] + s[2])};
}

// Out to the middle knuckle, then folded back into the palm.
inline std::array<QPointF, 4> curledFinger(int finger) {
    const QPointF mcp = kKnuckles[finger];
    const QPointF direction = mcp / std::hypot(mcp.x(), mcp.y());
    return {mcp, mcp + direction * 0.3, mcp * 0.95, mcp * 0.72};
}

inline std::array<QPointF, 4> thumb(GeneratedHandPose pose) {
    switch (pose) {
    case GeneratedHandPose::openPalm: return {{{-0.3, 0.3}, {-0.6, 0.45}, {-0.85, 0.6}, {-1.0, 0.75}}};
    case GeneratedHandPose::pinch: return {{{-0.3, 0.3}, {-0.5, 0.55}, {-0.62, 0.85}, {-0.68, 1.12}}};
    case GeneratedHandPose::fist:
    case GeneratedHandPose::pointing: break;
    }
    return {{{-0.3, 0.3}, {-0.35, 0.5}, {-0.15, 0.6}, {0.05, 0.6}}};  // tucked across the palm
}

// The index finger bent so that its tip meets the pinching thumb.
inline std::array<QPointF, 4> pinchingIndex() { return {{{-0.35, 0.95}, {-0.488, 1.326}, {-0.6, 1.3}, {-0.65, 1.15}}}; }

inline std::array<QPointF, 21> localSkeleton(GeneratedHandPose pose) {
    std::array<QPointF, 21> points{};
    points[0] = QPointF(0, 0);
    const auto thumbPoints = thumb(pose);
    for (int i = 0; i < 4; ++i)
        points[1 + i] = thumbPoints[i];
    for (int finger = 0; finger < 4; ++finger) {
        std::array<QPointF, 4> chain;
        switch (pose) {
        case GeneratedHandPose::openPalm: chain = straightFinger(finger); break;
        case GeneratedHandPose::fist: chain = curledFinger(finger); break;
        case GeneratedHandPose::pointing: chain = finger == 0 ? straightFinger(finger) : curledFinger(finger); break;
        case GeneratedHandPose::pinch: chain = finger == 0 ? pinchingIndex() : straightFinger(finger); break;
        }
        for (int i = 0; i < 4; ++i)
            points[5 + 4 * finger + i] = chain[i];
    }
    return points;
}

inline QPointF placed(QPointF local, const HandPlacement& placement) {
    const double angle = placement.rotationDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const QPointF scaled = local * placement.size;
    return placement.wrist + QPointF(c * scaled.x() - s * scaled.y(), s * scaled.x() + c * scaled.y());
}

}  // namespace handpose_detail

inline HandSkeleton handSkeleton(GeneratedHandPose pose, const HandPlacement& placement) {
    HandSkeleton skeleton{};
    const auto local = handpose_detail::localSkeleton(pose);
    for (std::size_t i = 0; i < local.size(); ++i)
        skeleton[i] = handpose_detail::placed(local[i], placement);
    return skeleton;
}

// The placement whose skeleton has its index fingertip at `indexTip`.
inline HandPlacement placementWithIndexTipAt(GeneratedHandPose pose, QPointF indexTip, double size = 0.15,
                                             double rotationDegrees = 0) {
    HandPlacement placement{QPointF(0, 0), size, rotationDegrees};
    const QPointF tipFromWrist = handSkeleton(pose, placement)[8];
    placement.wrist = indexTip - tipFromWrist;
    return placement;
}

// The 14 joints a detector reports, all at `confidence`.
inline HandJoints handJoints(const HandSkeleton& skeleton, float confidence = 0.9f) {
    HandJoints joints;
    joints[HandJointName::wrist] = {skeleton[0], confidence};
    joints[HandJointName::thumbTip] = {skeleton[4], confidence};
    for (int finger = 0; finger < 4; ++finger) {
        const HandFinger& names = kHandFingers[static_cast<std::size_t>(finger)];
        joints[names.mcp] = {skeleton[static_cast<std::size_t>(5 + 4 * finger)], confidence};
        joints[names.pip] = {skeleton[static_cast<std::size_t>(6 + 4 * finger)], confidence};
        joints[names.tip] = {skeleton[static_cast<std::size_t>(8 + 4 * finger)], confidence};
    }
    return joints;
}

inline HandJoints handJoints(GeneratedHandPose pose, const HandPlacement& placement, float confidence = 0.9f) {
    return handJoints(handSkeleton(pose, placement), confidence);
}

// A sequence entry: the pose at time `t`, or no hand.
inline HandLandmarkEntry handEntry(double t, const HandJoints& joints = {}) { return {t, joints}; }

}  // namespace rendivo::test
