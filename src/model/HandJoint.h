#pragma once

// The joints of one detected hand, as a hand-pose detector reports them and
// as the hand tracker reads them. Locations are camera points: fractions of
// the unmirrored camera image, origin at the lower-left corner, y upwards.

#include "model/Json.h"

#include <QPointF>

#include <array>
#include <map>
#include <string_view>
#include <utility>

namespace rendivo {

enum class HandJointName {
    wrist,
    thumbTip,
    indexTip,
    indexPIP,
    indexMCP,
    middleTip,
    middlePIP,
    middleMCP,
    ringTip,
    ringPIP,
    ringMCP,
    littleTip,
    littlePIP,
    littleMCP,
};

struct HandJoint {
    QPointF location;
    float confidence = 0;  // 0…1

    bool operator==(const HandJoint&) const = default;
};

// A detector leaves out the joints it did not see (confidence 0).
using HandJoints = std::map<HandJointName, HandJoint>;

// Tip, PIP and MCP of one of the four fingers.
struct HandFinger {
    HandJointName tip;
    HandJointName pip;
    HandJointName mcp;
};

// Always walked in this order: index, middle, ring, little.
inline constexpr std::array<HandFinger, 4> kHandFingers{{
    {HandJointName::indexTip, HandJointName::indexPIP, HandJointName::indexMCP},
    {HandJointName::middleTip, HandJointName::middlePIP, HandJointName::middleMCP},
    {HandJointName::ringTip, HandJointName::ringPIP, HandJointName::ringMCP},
    {HandJointName::littleTip, HandJointName::littlePIP, HandJointName::littleMCP},
}};

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<HandJointName> {
    static constexpr std::array<std::pair<HandJointName, std::string_view>, 14> values{{
        {HandJointName::wrist, "wrist"},
        {HandJointName::thumbTip, "thumbTip"},
        {HandJointName::indexTip, "indexTip"},
        {HandJointName::indexPIP, "indexPIP"},
        {HandJointName::indexMCP, "indexMCP"},
        {HandJointName::middleTip, "middleTip"},
        {HandJointName::middlePIP, "middlePIP"},
        {HandJointName::middleMCP, "middleMCP"},
        {HandJointName::ringTip, "ringTip"},
        {HandJointName::ringPIP, "ringPIP"},
        {HandJointName::ringMCP, "ringMCP"},
        {HandJointName::littleTip, "littleTip"},
        {HandJointName::littlePIP, "littlePIP"},
        {HandJointName::littleMCP, "littleMCP"},
    }};
};

}  // namespace rendivo::json
