#pragma once

#include "platform/TimeSource.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace rendivo {

class AppModel;
class DesktopServices;

// The Storage page of the settings window: where the library lives (choose
// another folder, go back to the default one, show it in the file manager),
// the privacy statement and the diagnostics report.
//
// Changing the folder points the project store and the image library at
// the new one; nothing is moved. While a take is under way (from its
// preparation to its stop) the folder cannot change, so the take is saved
// into the library it started in and is listed there.
class StorageSettingsTab : public QWidget {
    Q_OBJECT
public:
    // Asks for a folder, starting in `start`; none when the user cancels.
    using FolderChooser = std::function<std::optional<QString>(QWidget* parent, const QString& start)>;

    StorageSettingsTab(AppModel& model, DesktopServices& desktop, QWidget* parent = nullptr);
    ~StorageSettingsTab() override;

    // Replaces the folder dialog (tests script the answer).
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    void chooseLibraryFolder();
    void useDefaultLibraryFolder();
    void revealLibraryFolder();
    void copyDiagnostics();

    QLabel* pathText() const { return m_path; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* useDefaultButton() const { return m_useDefault; }
    QPushButton* copyButton() const { return m_copy; }

    static constexpr std::int64_t kCopiedNs = 2'000'000'000;

private:
    bool takeUnderWay() const;
    void repointLibrary();
    void readState();
    void setCopied(bool copied);

    AppModel& m_model;
    DesktopServices& m_desktop;
    FolderChooser m_chooseFolder;
    QLabel* m_path;
    QPushButton* m_choose;
    QPushButton* m_useDefault;
    QPushButton* m_copy;
    std::vector<std::unique_ptr<TimeSource::Timer>> m_copiedTimers;
};

}  // namespace rendivo
