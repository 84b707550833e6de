#pragma once

// The Captions tab of the inspector: the generate button with its spinner
// and the status line, the display settings of a caption track, and the
// segments for correction. Transcription and every change belong to the
// editor model; the tab shows its caption state and the project's track.
// Rows are kept by segment id and made as they come into view (see
// CaptionRowList). GUI thread; the model outlives the view.

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace rendivo {

class BusyIndicator;
class CaptionRowList;
class EditorModel;
class InspectorGroup;
class LabeledSlider;
class Note;

class CaptionsInspector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpinnerSize = 16;
    static constexpr double kMinimumFontScale = 0.024;
    static constexpr double kMaximumFontScale = 0.06;
    static constexpr double kFontScaleStep = 0.002;

    explicit CaptionsInspector(EditorModel& editor, QWidget* parent = nullptr);

    QPushButton* generateButton() const { return m_generate; }
    BusyIndicator* spinner() const { return m_spinner; }
    // The status line while nothing failed.
    Note* statusNote() const { return m_status; }
    // The failure line: icon and text, shown in place of the note.
    QWidget* failureLine() const { return m_failure; }
    QLabel* failureIcon() const { return m_failureIcon; }
    QLabel* failureText() const { return m_failureText; }
    // None without a caption track.
    InspectorGroup* displayGroup() const { return m_display; }
    QCheckBox* showCaptionsSwitch() const { return m_show; }
    QCheckBox* burnInSwitch() const { return m_burnIn; }
    LabeledSlider* textSizeSlider() const { return m_textSize; }
    // None without a segment.
    InspectorGroup* editGroup() const { return m_edit; }
    CaptionRowList* rows() const { return m_rows; }

private:
    void showProject();
    void showState();
    void showDisplay();
    void showSegments();

    EditorModel& m_editor;
    QVBoxLayout* m_column = nullptr;
    QPushButton* m_generate = nullptr;
    BusyIndicator* m_spinner = nullptr;
    Note* m_status = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureIcon = nullptr;
    QLabel* m_failureText = nullptr;
    InspectorGroup* m_display = nullptr;
    QCheckBox* m_show = nullptr;
    QCheckBox* m_burnIn = nullptr;
    LabeledSlider* m_textSize = nullptr;
    InspectorGroup* m_edit = nullptr;
    CaptionRowList* m_rows = nullptr;
};

}  // namespace rendivo
