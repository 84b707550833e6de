#pragma once

#include "model/RecordingConfiguration.h"

#include <QWidget>

class QCheckBox;
class QToolButton;
class QVBoxLayout;

namespace rendivo {

class AppModel;
class CornerPicker;
class NewRecordingModel;
class RendivoSegmentedControl;
class ScriptEditor;

// "Recording Settings" of the New Recording form: a disclosure group,
// collapsed when made (the form is made each time the screen opens), whose
// rows edit the quality, the frame rate, the webcam's shape and corner, the
// effects and the script of the screen's configuration. Rows are a caption
// in a 180 px column and the row's controls stacked under each other. It
// keeps no state but whether it is expanded. GUI thread.
class RecordingSettingsGroup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCaptionWidth = 180;
    static constexpr int kRowSpacing = 18;
    static constexpr int kTopInset = 14;

    RecordingSettingsGroup(AppModel& app, NewRecordingModel& setup, QWidget* parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);

    QToolButton* disclosure() const { return m_disclosure; }
    QWidget* contentWidget() const { return m_content; }
    ScriptEditor* scriptEditor() const { return m_script; }

private:
    // A row: its caption, then a stack for its controls.
    QVBoxLayout* addRow(QVBoxLayout* rows, const QString& caption);
    // A checkbox bound to one flag of the configuration.
    QCheckBox* addToggle(QVBoxLayout* stack, const QString& text, const char* name,
                         bool RecordingConfiguration::*flag);
    void refresh();

    AppModel& m_app;
    NewRecordingModel& m_setup;
    QToolButton* m_disclosure = nullptr;
    QWidget* m_content = nullptr;
    RendivoSegmentedControl* m_quality = nullptr;
    RendivoSegmentedControl* m_frameRate = nullptr;
    RendivoSegmentedControl* m_webcamShape = nullptr;
    CornerPicker* m_corner = nullptr;
    QCheckBox* m_cursorHighlight = nullptr;
    QCheckBox* m_clickEffects = nullptr;
    QCheckBox* m_autoZoom = nullptr;
    QCheckBox* m_microphoneProtection = nullptr;
    ScriptEditor* m_script = nullptr;
    QCheckBox* m_autoTrigger = nullptr;
};

}  // namespace rendivo
