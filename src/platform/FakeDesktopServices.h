#pragma once

#include "platform/DesktopServices.h"

#include <QStringList>

namespace rendivo {

// Records every call ("openSettings <kind>", "showInFolder <paths joined by
// ','>", "openFile <path>", "copyText <text>", "beep"), answers openSettings
// with the text set for it (none by default) and showInFolder with the answer
// set for it (shown by default).
class FakeDesktopServices : public DesktopServices {
public:
    std::optional<QString> openSettings(PermissionKind kind) override;
    bool showInFolder(const QStringList& paths) override;
    void openFile(const QString& path) override;
    void copyText(const QString& text) override;
    void beep() override;

    void setSettingsAnswer(std::optional<QString> answer) { m_settingsAnswer = std::move(answer); }
    void setShowInFolderAnswer(bool shown) { m_showInFolderAnswer = shown; }
    const QStringList& calls() const { return m_calls; }

private:
    std::optional<QString> m_settingsAnswer;
    bool m_showInFolderAnswer = true;
    QStringList m_calls;
};

}  // namespace rendivo
