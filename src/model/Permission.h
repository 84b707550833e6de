#pragma once

// The permissions a take needs and what is known of each. The recording
// coordinator, the application shell and the diagnostics report read them;
// each is stored by its raw value (the case name).

#include "model/Json.h"

#include <array>
#include <string_view>
#include <utility>

namespace rendivo {

// In this order the permissions screen lists its rows.
enum class PermissionKind { screenRecording, camera, microphone, accessibility };

constexpr std::array<PermissionKind, 4> allPermissionKinds{PermissionKind::screenRecording, PermissionKind::camera,
                                                           PermissionKind::microphone, PermissionKind::accessibility};

// A kind without a known status counts as notDetermined, never as granted.
enum class PermissionStatus { notDetermined, granted, denied };

}  // namespace rendivo

namespace rendivo::json {

template <>
struct EnumNames<PermissionKind> {
    static constexpr std::array<std::pair<PermissionKind, std::string_view>, 4> values{{
        {PermissionKind::screenRecording, "screenRecording"},
        {PermissionKind::camera, "camera"},
        {PermissionKind::microphone, "microphone"},
        {PermissionKind::accessibility, "accessibility"},
    }};
};

template <>
struct EnumNames<PermissionStatus> {
    static constexpr std::array<std::pair<PermissionStatus, std::string_view>, 3> values{{
        {PermissionStatus::notDetermined, "notDetermined"},
        {PermissionStatus::granted, "granted"},
        {PermissionStatus::denied, "denied"},
    }};
};

}  // namespace rendivo::json
