/*
 * Each call adds one line to the call log. openSettings and showInFolder then return whatever the
 * test last set; the other three calls only log.
 */
#include "platform/FakeDesktopServices.h"

namespace rendivo {

std::optional<QString> FakeDesktopServices::openSettings(PermissionKind kind) {
    m_calls << QStringLiteral("openSettings ") + json::enumName(kind);
    return m_settingsAnswer;
}

bool FakeDesktopServices::showInFolder(const QStringList& paths) {
    // An empty list logs "showInFolder " with nothing after it.
    m_calls << QStringLiteral("showInFolder ") + paths.join(QLatin1Char(','));
    return m_showInFolderAnswer;
}

void FakeDesktopServices::openFile(const QString& path) { m_calls << QStringLiteral("openFile ") + path; }

void FakeDesktopServices::copyText(const QString& text) { m_calls << QStringLiteral("copyText ") + text; }

void FakeDesktopServices::beep() { m_calls << QStringLiteral("beep"); }

}  // namespace rendivo
