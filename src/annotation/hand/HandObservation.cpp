/*
 * Builds one frame's hand observation from detected joints. The index fingertip decides whether
 * there is an observation at all; the other points, the pose flags and the anchor come from
 * classifiers that compare joints' distances from the wrist. Every lookup goes through
 * countingJoint, which finds a joint and applies a confidence floor either strictly above or at or
 * above it. makeHandObservation passes each classifier its own floor constant, so a hand can be
 * observed while none of its poses counts.
 */
#include "annotation/hand/HandObservation.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Applied at or above to the index tip, the thumb tip and the index base knuckle; the other floors
// go to the classifiers and the anchor.
constexpr double kObservationFloor = 0.3;
constexpr double kOpenPalmFloor = 0.3;
constexpr double kFistFloor = 0.4;
constexpr double kIndexExtendedFloor = 0.3;
constexpr double kAnchorFloor = 0.3;

enum class FloorRule { strictlyAbove, atOrAbove };

// Confidences are single precision, as the detector reports them: the floor
// is compared in the same precision, so that a joint reported at exactly
// the floor sits exactly on it.
const HandJoint* countingJoint(const HandJoints& joints, HandJointName name, double floor, FloorRule rule) {
    // A missing joint and one under the floor both give null, so callers treat them alike.
    const auto it = joints.find(name);
    if (it == joints.end())
        return nullptr;
    const float confidence = it->second.confidence;
    // Example: 0.3f is a little above the double 0.3, so in double 0.3f would pass a
    // strictly-above test; as floats both are 0.3f, so strictlyAbove rejects it and atOrAbove
    // accepts it.
    const float limit = static_cast<float>(floor);
    const bool counts = rule == FloorRule::strictlyAbove ? confidence > limit : confidence >= limit;
    return counts ? &it->second : nullptr;
}

// Straight-line distance in the joints' own coordinate units; the classifiers only compare such
// distances with each other or with fixed values.
double handDistance(const HandJoint& a, const HandJoint& b) {
    return std::hypot(a.location.x() - b.location.x(), a.location.y() - b.location.y());
}

std::optional<QPointF> observedPoint(const HandJoints& joints, HandJointName name) {
    if (const HandJoint* joint = countingJoint(joints, name, kObservationFloor, FloorRule::atOrAbove))
        return joint->location;
    return std::nullopt;
}

}  // namespace

HandObservation makeHandObservation(const HandJoints& joints, double timestamp) {
    const HandJoint* indexTip = countingJoint(joints, HandJointName::indexTip, kObservationFloor, FloorRule::atOrAbove);
    // Without a usable fingertip every other field keeps its default, even if other joints were
    // seen.
    if (!indexTip)
        return HandObservation::empty(timestamp);
    HandObservation observation;
    observation.timestamp = timestamp;
    observation.indexTip = indexTip->location;
    observation.confidence = indexTip->confidence;
    observation.thumbTip = observedPoint(joints, HandJointName::thumbTip);
    observation.indexMCP = observedPoint(joints, HandJointName::indexMCP);
    // Each classifier applies its own floor and comparison rule, so these flags can be false on a
    // hand that still gives an indexTip.
    observation.isOpenPalm = classifyOpenPalm(joints, kOpenPalmFloor);
    observation.isFist = classifyFist(joints, kFistFloor);
    observation.anchor = handAnchorPoint(joints);
    observation.isIndexExtended = classifyIndexExtended(joints, kIndexExtendedFloor);
    return observation;
}

// Every finger's tip must lie more than 1.45 times as far from the wrist as its base knuckle.
// Example: a knuckle 0.10 from the wrist needs the tip beyond 0.145. The thumb and index tips must
// also be more than 0.08 apart.
bool classifyOpenPalm(const HandJoints& joints, double floor) {
    const auto joint = [&](HandJointName name) {
        return countingJoint(joints, name, floor, FloorRule::strictlyAbove);
    };
    const HandJoint* wrist = joint(HandJointName::wrist);
    if (!wrist)
        return false;
    for (const HandFinger& finger : kHandFingers) {
        const HandJoint* tip = joint(finger.tip);
        const HandJoint* mcp = joint(finger.mcp);
        // Written as a negated comparison so that a NaN distance also fails.
        if (!tip || !mcp || !(handDistance(*tip, *wrist) > 1.45 * handDistance(*mcp, *wrist)))
            return false;
    }
    const HandJoint* thumbTip = joint(HandJointName::thumbTip);
    const HandJoint* indexTip = joint(HandJointName::indexTip);
    return thumbTip && indexTip && handDistance(*thumbTip, *indexTip) > 0.08;
}

// A fist needs a palm (wrist to middle base knuckle) longer than 0.03. Each fingertip must lie
// within the curl ratio of its knuckle's distance and within 1.45 palms, and each middle joint
// within 1.6 knuckle distances. Example: palm 0.10 with an index knuckle 0.09 from the wrist puts
// the index tip within min(1.3 × 0.09, 1.45 × 0.10) = 0.117.
bool classifyFist(const HandJoints& joints, double floor) {
    const auto joint = [&](HandJointName name) { return countingJoint(joints, name, floor, FloorRule::atOrAbove); };
    const HandJoint* wrist = joint(HandJointName::wrist);
    const HandJoint* middleMCP = joint(HandJointName::middleMCP);
    const HandJoint* thumbTip = joint(HandJointName::thumbTip);
    const HandJoint* indexMCP = joint(HandJointName::indexMCP);
    if (!wrist || !middleMCP || !thumbTip || !indexMCP)
        return false;
    const double palm = handDistance(*wrist, *middleMCP);
    if (!(palm > 0.03))
        return false;
    for (const HandFinger& finger : kHandFingers) {
        const HandJoint* tip = joint(finger.tip);
        const HandJoint* pip = joint(finger.pip);
        const HandJoint* mcp = joint(finger.mcp);
        if (!tip || !pip || !mcp)
            return false;
        const double base = handDistance(*mcp, *wrist);
        const double reach = handDistance(*tip, *wrist);
        const double curl = finger.tip == HandJointName::indexTip ? 1.3 : 1.2;
        if (!(reach <= curl * base) || !(reach <= 1.45 * palm) || !(handDistance(*pip, *wrist) <= 1.6 * base))
            return false;
    }
    // The thumb must rest near the knuckles: the nearer of the index and middle knuckle lies
    // within 0.9 palms.
    const double thumbToKnuckle = std::min(handDistance(*thumbTip, *indexMCP), handDistance(*thumbTip, *middleMCP));
    if (!(thumbToKnuckle <= 0.9 * palm))
        return false;
    // Thumb on the index tip is a pinch, however curled the fingers look.
    const HandJoint* indexTip = joint(HandJointName::indexTip);
    // Example: palm 0.10, so a thumb within 0.016 of the index tip rules out a fist.
    return !(indexTip && handDistance(*thumbTip, *indexTip) < 0.16 * palm);
}

bool classifyIndexExtended(const HandJoints& joints, double floor) {
    const auto joint = [&](HandJointName name) {
        return countingJoint(joints, name, floor, FloorRule::strictlyAbove);
    };
    const HandJoint* wrist = joint(HandJointName::wrist);
    const HandJoint* tip = joint(HandJointName::indexTip);
    const HandJoint* mcp = joint(HandJointName::indexMCP);
    // Example: index knuckle 0.10 from the wrist, so the tip must be beyond 0.155.
    return wrist && tip && mcp && handDistance(*tip, *wrist) > 1.55 * handDistance(*mcp, *wrist);
}

std::optional<QPointF> handAnchorPoint(const HandJoints& joints) {
    // The middle knuckle is tried first; the index knuckle is used only when the middle one does
    // not count.
    for (const HandJointName name : {HandJointName::middleMCP, HandJointName::indexMCP})
        if (const HandJoint* joint = countingJoint(joints, name, kAnchorFloor, FloorRule::strictlyAbove))
            return joint->location;
    return std::nullopt;
}

}  // namespace rendivo
