#pragma once

// The sheet that starts an export: the codec, resolution and frame rate of
// the edit's export settings, the caption burn-in when the take has
// captions, and the one-line summary of what will be written. Each choice
// is written into the project at once (the sheet keeps nothing of its
// own), and the summary follows every change of the project. "Export…"
// closes the sheet and asks the editor to export into the library's
// "Exports" folder. It never closes itself: Cancel, Escape and "Export…"
// call the close action, which the screen answers by removing the sheet.
// GUI thread; the models and the dialog outlive the sheet.

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace rendivo {

class AppModel;
class AppSettings;
class EditorModel;
class SaveDialogService;

class ExportOptionsSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    ExportOptionsSheet(EditorModel& editor, AppModel& app, SaveDialogService& dialog, std::function<void()> close,
                       QWidget* parent = nullptr);

    // The library's "Exports" folder, proposed to the save dialog.
    static QString exportsFolder(const AppSettings& settings);

    QComboBox* codecChoice() const { return m_codec; }
    QComboBox* resolutionChoice() const { return m_resolution; }
    QComboBox* frameRateChoice() const { return m_frameRate; }
    // Hidden while the take has no captions.
    QCheckBox* burnInSwitch() const { return m_burnIn; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    void reject() override;

private:
    void startExport();
    void showProject();

    EditorModel& m_editor;
    AppModel& m_app;
    SaveDialogService& m_dialog;
    std::function<void()> m_close;
    QComboBox* m_codec = nullptr;
    QComboBox* m_resolution = nullptr;
    QComboBox* m_frameRate = nullptr;
    QCheckBox* m_burnIn = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace rendivo
