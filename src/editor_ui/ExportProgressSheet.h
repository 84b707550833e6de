#pragma once

// The sheet over the editor while its export state is not idle: the
// progress with a Cancel while exporting; the written file with "Show in
// Folder", "Open" (both leave the sheet up) and "Done"; or the failure text
// in full with "OK". When nothing on the desktop can show the folder, an
// alert over the sheet names it. Done and OK return the state to idle. The screen
// presents and removes it by the model's state alone, so the sheet cannot
// be dismissed any other way (Escape and the window's close do nothing).
// It is not modal, so the window's menu bar keeps Quit; while it is shown
// the widget it is presented over and the menu bar's other commands are
// disabled (SheetBlock). GUI thread; the model and the desktop outlive the
// sheet.

#include <QDialog>
#include <QPointer>

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace rendivo {

class DesktopServices;
class EditorModel;

class ExportProgressSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 340;
    static constexpr int kBarWidth = 280;
    static constexpr int kMessageWidth = 300;
    static constexpr int kSymbolSize = 34;

    ExportProgressSheet(EditorModel& editor, DesktopServices& desktop, QWidget* parent = nullptr);

    // "42%": the fraction's percentage, truncated, within 0…100.
    static QString percentText(double fraction);

    QLabel* symbolLabel() const { return m_symbol; }
    QLabel* titleLabel() const { return m_title; }
    // The percentage, the file name or the failure text.
    QLabel* messageLabel() const { return m_message; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* showInFolderButton() const { return m_showInFolder; }
    QPushButton* openButton() const { return m_open; }
    // "Done" when finished, "OK" when failed.
    QPushButton* doneButton() const { return m_done; }
    // The alert that says the folder could not be shown, while it is up.
    QMessageBox* showInFolderAlert() const { return m_showInFolderAlert; }

public slots:
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateState();
    void showInFolder();

    EditorModel& m_editor;
    DesktopServices& m_desktop;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_showInFolder = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_done = nullptr;
    QPointer<QMessageBox> m_showInFolderAlert;
};

}  // namespace rendivo
