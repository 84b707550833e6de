#pragma once

// The sheet over the editor while its export state is not idle: the
// progress with a Cancel while exporting, then the written file or the
// failure message in full with a Done that returns the state to idle. The
// screen presents and removes it by the model's state alone, so the sheet
// cannot be dismissed any other way (Escape and the window's close do
// nothing). The export sheets of the inspector views replace this class
// under the same constructor. GUI thread; the model outlives the sheet.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace rendivo {

class EditorModel;

class ExportProgressSheet : public QDialog {
    Q_OBJECT
public:
    explicit ExportProgressSheet(EditorModel& editor, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* doneButton() const { return m_done; }

public slots:
    void reject() override {}

private:
    void updateState();

    EditorModel& m_editor;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_done = nullptr;
};

}  // namespace rendivo
