#pragma once

// The sheet that starts an export. For now it offers no options: "Export…"
// closes it and asks the editor to export into the library's "Exports"
// folder; the options sheet of the inspector views replaces this class
// under the same constructor. It never closes itself: Cancel, Escape and
// "Export…" call the close action, which the screen answers by removing
// the sheet. GUI thread; the models and the dialog outlive the sheet.

#include <QDialog>

#include <functional>

class QPushButton;

namespace rendivo {

class AppModel;
class AppSettings;
class EditorModel;
class SaveDialogService;

class ExportOptionsSheet : public QDialog {
    Q_OBJECT
public:
    ExportOptionsSheet(EditorModel& editor, AppModel& app, SaveDialogService& dialog, std::function<void()> close,
                       QWidget* parent = nullptr);

    // The library's "Exports" folder, proposed to the save dialog.
    static QString exportsFolder(const AppSettings& settings);

    QPushButton* exportButton() const { return m_export; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    void reject() override;

private:
    void startExport();

    EditorModel& m_editor;
    AppModel& m_app;
    SaveDialogService& m_dialog;
    std::function<void()> m_close;
    QPushButton* m_export = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace rendivo
