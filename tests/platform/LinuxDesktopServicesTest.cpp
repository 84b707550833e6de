/*
 * Tests LinuxDesktopServices against fixed expectations. settingsCommand turns a permission kind
 * and a desktop list into a program with arguments, or into none. openSettings and allowText
 * return the same text as the matching RendivoError recovery suggestion. showInFolder reports
 * failure when neither a session bus nor a program to open the folder is reachable.
 */
#include "model/RendivoError.h"
#include "platform/LinuxDesktopServices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace rendivo {
namespace {

using Command = LinuxDesktopServices::Command;

// Desktops are written as a colon-separated list, as in "ubuntu:GNOME". Expected is nullopt where
// no settings page is known.
struct SettingsCase {
    std::string_view name;
    PermissionKind kind;
    QString desktops;
    std::optional<Command> expected;
};

// GNOME matches as one entry of a list. Only GNOME camera, GNOME microphone and KDE microphone
// have a page; other kinds, XFCE and an empty list give none. The text with a semicolon is read as
// one unknown desktop name.
const SettingsCase kSettingsCases[] = {
    {"GnomeCamera", PermissionKind::camera, QStringLiteral("ubuntu:GNOME"),
     Command{QStringLiteral("gnome-control-center"), {QStringLiteral("camera")}}},
    {"GnomeMicrophone", PermissionKind::microphone, QStringLiteral("GNOME"),
     Command{QStringLiteral("gnome-control-center"), {QStringLiteral("microphone")}}},
    {"GnomeScreenRecordingHasNoPage", PermissionKind::screenRecording, QStringLiteral("GNOME"), std::nullopt},
    {"GnomeAccessibilityHasNoPage", PermissionKind::accessibility, QStringLiteral("GNOME"), std::nullopt},
    {"KdeMicrophone", PermissionKind::microphone, QStringLiteral("KDE"),
     Command{QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}}},
    {"KdeCameraHasNoPage", PermissionKind::camera, QStringLiteral("KDE"), std::nullopt},
    {"UnknownDesktop", PermissionKind::camera, QStringLiteral("XFCE"), std::nullopt},
    {"NoDesktop", PermissionKind::microphone, QString(), std::nullopt},
    {"ShellTextIsJustAName", PermissionKind::camera, QStringLiteral("GNOME;rm -rf ~"), std::nullopt},
};

class SettingsCommand : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsCommand, NamesAFixedProgramForKnownDesktops) {
    const SettingsCase& c = GetParam();
    EXPECT_EQ(LinuxDesktopServices::settingsCommand(c.kind, c.desktops), c.expected);
}

INSTANTIATE_TEST_SUITE_P(LinuxDesktopServices, SettingsCommand, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinuxDesktopServices, ScreenRecordingAnswersWhatToAllow) {
    LinuxDesktopServices desktop;
    // For screen recording, openSettings answers with the text telling what to allow rather than
    // opening a page.
    EXPECT_EQ(desktop.openSettings(PermissionKind::screenRecording),
              RendivoError::screenRecordingPermissionDenied().recoverySuggestion());
    EXPECT_EQ(LinuxDesktopServices::allowText(PermissionKind::camera),
              RendivoError::cameraPermissionDenied().recoverySuggestion());
    // Accessibility has no RendivoError to compare against, so only non-empty text is required.
    EXPECT_FALSE(LinuxDesktopServices::allowText(PermissionKind::accessibility).isEmpty());
}

// Without a session bus (so no file manager's ShowItems) and without any
// program to open the folder with, the call says that nothing showed it.
TEST(LinuxDesktopServices, ShowInFolderReportsThatNothingShowedIt) {
    const test::TempDir empty;
    const QByteArray path = qgetenv("PATH");
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // PATH points at an empty folder so that no opener program can be found. The bus address names
    // a socket that does not exist.
    qputenv("PATH", empty.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + empty.filePath(QStringLiteral("no-bus")).toUtf8());
    LinuxDesktopServices desktop;
    EXPECT_FALSE(desktop.showInFolder({empty.filePath(QStringLiteral("Lesson.mp4"))}));
    // An empty list of paths also reports that nothing was shown.
    EXPECT_FALSE(desktop.showInFolder({}));
    // The checks above use EXPECT, which does not return early, so the environment is always
    // restored here.
    qputenv("PATH", path);
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

}  // namespace
}  // namespace rendivo
