#pragma once

#include "model/Permission.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace rendivo {

// What the screens ask of the desktop around them. GUI thread.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Opens the desktop's settings page where the user can allow `kind`.
    // Where no page grants it (screen recording, always) or none can be
    // started, answers the text that says what to allow instead, for the
    // caller to show; answers nothing when a page was opened.
    virtual std::optional<QString> openSettings(PermissionKind kind) = 0;
    // Shows the files selected in the file manager, or else the first one's
    // folder; false when nothing on the desktop could show either.
    virtual bool showInFolder(const QStringList& paths) = 0;
    // Opens the file with the desktop's default application for its type.
    virtual void openFile(const QString& path) = 0;
    virtual void copyText(const QString& text) = 0;
    virtual void beep() = 0;
};

}  // namespace rendivo
