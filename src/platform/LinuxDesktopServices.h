#pragma once

#include "platform/DesktopServices.h"

#include <optional>

namespace rendivo {

// The freedesktop services: settings pages of the desktops named in
// XDG_CURRENT_DESKTOP, started with fixed arguments (never through a
// shell); the file manager's ShowItems over D-Bus, else the parent folder
// opened as a URL; a file opened as a URL; the clipboard; the bell.
class LinuxDesktopServices : public DesktopServices {
public:
    struct Command {
        QString program;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };

    // The settings program that shows `kind` on `desktops` (the
    // XDG_CURRENT_DESKTOP text, entries separated by ':'), if any.
    static std::optional<Command> settingsCommand(PermissionKind kind, const QString& desktops);
    // What to allow when no page can be opened.
    static QString allowText(PermissionKind kind);

    std::optional<QString> openSettings(PermissionKind kind) override;
    bool showInFolder(const QStringList& paths) override;
    void openFile(const QString& path) override;
    void copyText(const QString& text) override;
    void beep() override;
};

}  // namespace rendivo
