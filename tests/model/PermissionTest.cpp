// The permission kinds and statuses are stored by their raw values; an
// unknown raw value reads as no value.

#include "model/Permission.h"

#include <gtest/gtest.h>

using namespace rendivo;

TEST(Permission, RawValuesRoundTripAndUnknownOnesReadAsNothing) {
    const std::pair<PermissionKind, const char*> kinds[] = {
        {PermissionKind::screenRecording, "screenRecording"},
        {PermissionKind::camera, "camera"},
        {PermissionKind::microphone, "microphone"},
        {PermissionKind::accessibility, "accessibility"},
    };
    for (const auto& [kind, raw] : kinds) {
        EXPECT_EQ(json::enumName(kind), QString::fromLatin1(raw));
        EXPECT_EQ(json::enumFromName<PermissionKind>(QString::fromLatin1(raw)), kind);
    }
    // The list of all kinds is the permissions screen's row order.
    EXPECT_EQ(allPermissionKinds[0], PermissionKind::screenRecording);
    EXPECT_EQ(allPermissionKinds[3], PermissionKind::accessibility);

    const std::pair<PermissionStatus, const char*> statuses[] = {
        {PermissionStatus::notDetermined, "notDetermined"},
        {PermissionStatus::granted, "granted"},
        {PermissionStatus::denied, "denied"},
    };
    for (const auto& [status, raw] : statuses)
        EXPECT_EQ(json::enumFromName<PermissionStatus>(QString::fromLatin1(raw)), status);
    EXPECT_EQ(json::enumFromName<PermissionStatus>(QStringLiteral("restricted")), std::nullopt);
    EXPECT_EQ(json::enumFromName<PermissionKind>(QStringLiteral("Camera")), std::nullopt);
}
