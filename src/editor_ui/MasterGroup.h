#pragma once

// "Master": the master gain, the export's safety ceiling as the current mix
// plan predicts it, and whether the timeline shows the volume automation.
// GUI thread; the model outlives the group.

#include "editor_ui/InspectorBlocks.h"

class QCheckBox;

namespace rendivo {

class EditorModel;

class MasterGroup : public InspectorGroup {
    Q_OBJECT
public:
    explicit MasterGroup(EditorModel& editor, QWidget* parent = nullptr);

    LabeledSlider* masterGain() const { return m_gain; }
    // The status line: hidden without a mix plan.
    QWidget* statusRow() const { return m_statusRow; }
    QLabel* statusIcon() const { return m_statusIcon; }
    QLabel* statusText() const { return m_statusText; }
    QCheckBox* automationBox() const { return m_automation; }

private:
    void refresh();

    EditorModel& m_editor;
    LabeledSlider* m_gain = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QCheckBox* m_automation = nullptr;
};

}  // namespace rendivo
