/*
 * Carries out desktop requests on a freedesktop session: a permission's settings page, revealing
 * files, opening a file, the clipboard and the bell. openSettings asks settingsCommand for a
 * program chosen from XDG_CURRENT_DESKTOP and starts it detached; with no program, or one that
 * fails to start, it returns allowText's advice instead. showInFolder tries the file manager's
 * D-Bus ShowItems and falls back to opening the first path's folder.
 */
#include "platform/LinuxDesktopServices.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace rendivo {

std::optional<LinuxDesktopServices::Command> LinuxDesktopServices::settingsCommand(PermissionKind kind,
                                                                                   const QString& desktops) {
    // No settings page grants screen capture or key capture on Linux: both
    // depend on the session (X11 and its extensions), not on a switch.
    if (kind != PermissionKind::camera && kind != PermissionKind::microphone)
        return std::nullopt;
    // toUpper makes the match case-insensitive: "ubuntu:GNOME" gives ["UBUNTU", "GNOME"] and
    // selects gnome-control-center, while an empty or unset variable gives no names and no
    // command.
    const QStringList names = desktops.toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (names.contains(QStringLiteral("GNOME")) || names.contains(QStringLiteral("UNITY")))
        return Command{QStringLiteral("gnome-control-center"),
                       {kind == PermissionKind::camera ? QStringLiteral("camera") : QStringLiteral("microphone")}};
    // On KDE only the microphone has a page; a camera there falls through to nullopt.
    if (names.contains(QStringLiteral("KDE")) && kind == PermissionKind::microphone)
        return Command{QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}};
    return std::nullopt;
}

QString LinuxDesktopServices::allowText(PermissionKind kind) {
    switch (kind) {
    case PermissionKind::screenRecording: return *RendivoError::screenRecordingPermissionDenied().recoverySuggestion();
    case PermissionKind::camera: return *RendivoError::cameraPermissionDenied().recoverySuggestion();
    case PermissionKind::microphone: return *RendivoError::microphonePermissionDenied().recoverySuggestion();
    case PermissionKind::accessibility:
        return QStringLiteral("Log in with an X11 (Xorg) session whose server offers the XInput2 and XKB extensions "
                              "so that pressed keys can be shown.");
    }
    // Reached only for a value outside the enumeration, giving an empty text.
    return {};
}

std::optional<QString> LinuxDesktopServices::openSettings(PermissionKind kind) {
    const std::optional<Command> command = settingsCommand(kind, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    // Nullopt means the program started; whether it showed the page is not checked.
    if (command && QProcess::startDetached(command->program, command->arguments))
        return std::nullopt;
    return allowText(kind);
}

bool LinuxDesktopServices::showInFolder(const QStringList& paths) {
    if (paths.isEmpty())
        return false;
    QStringList uris;
    for (const QString& path : paths)
        uris << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Blocks the calling thread for up to 3000 ms waiting for the reply.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    qCInfo(log::app, "The file manager did not show the items (%s); opening the folder",
           qUtf8Printable(reply.errorMessage()));
    // Only the first path's folder opens, even when the paths lie in several folders.
    const QString folder = QFileInfo(paths.first()).absolutePath();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    qCWarning(log::app, "Nothing opened the folder %s", qUtf8Printable(folder));
    return false;
}

void LinuxDesktopServices::openFile(const QString& path) {
    if (path.isEmpty())
        return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        qCInfo(log::app, "No application opened %s", qUtf8Printable(path));
}

void LinuxDesktopServices::copyText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

void LinuxDesktopServices::beep() { QApplication::beep(); }

}  // namespace rendivo
