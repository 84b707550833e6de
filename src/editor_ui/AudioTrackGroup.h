#pragma once

// One recorded audio track in the audio tab: volume with its silent floor,
// mute, solo, reset and the automation line; on the microphone the voice
// leveling and the clipping notes, on the system audio the ducking. Reads
// everything from the editor model at each of its changes and acts only
// through it. GUI thread; the model outlives the group.

#include "editor_ui/InspectorBlocks.h"
#include "model/AudioTrack.h"

class QCheckBox;
class QPushButton;

namespace rendivo {

class EditorModel;
class RendivoSegmentedControl;

class AudioTrackGroup : public InspectorGroup {
    Q_OBJECT
public:
    AudioTrackGroup(EditorModel& editor, AudioTrack track, QWidget* parent = nullptr);

    AudioTrack track() const { return m_track; }
    LabeledSlider* volume() const { return m_volume; }
    QCheckBox* muteBox() const { return m_mute; }
    QCheckBox* soloBox() const { return m_solo; }
    QPushButton* resetButton() const { return m_reset; }
    // The automation line ("Volume automation: …" and "Clear").
    QWidget* automationRow() const { return m_automationRow; }
    Note* automationNote() const { return m_automationNote; }
    QPushButton* clearKeyframesButton() const { return m_clearKeyframes; }

    // Microphone only (null on the system audio).
    QPushButton* levelButton() const { return m_level; }
    QCheckBox* levelingSwitch() const { return m_levelOn; }
    QPushButton* levelingResetButton() const { return m_levelReset; }
    Note* levelingNote() const { return m_levelNote; }
    // One borderless button per clipped microphone stretch.
    QList<QPushButton*> clippingButtons() const;

    // System audio only (null on the microphone).
    QCheckBox* duckingBox() const { return m_duck; }
    // The amount, attack/release and buttons, shown while ducking is on.
    QWidget* duckingControls() const { return m_duckControls; }
    RendivoSegmentedControl* duckAmount() const { return m_duckAmount; }
    RendivoSegmentedControl* duckAttack() const { return m_duckAttack; }
    RendivoSegmentedControl* duckRelease() const { return m_duckRelease; }
    QWidget* duckButtonRow() const { return m_duckButtons; }
    QPushButton* duckPreviewButton() const { return m_duckPreview; }
    QPushButton* duckConvertButton() const { return m_duckConvert; }
    QPushButton* duckRemoveButton() const { return m_duckRemove; }
    Note* duckingNoteLabel() const { return m_duckNote; }

private:
    void buildLeveling(QVBoxLayout* column);
    void buildClipping(QVBoxLayout* column);
    void buildDucking(QVBoxLayout* column);
    void refresh();
    void refreshLeveling();
    void refreshClipping();
    void refreshDucking();
    void toggleSolo();
    void previewDuck();

    EditorModel& m_editor;
    AudioTrack m_track;
    LabeledSlider* m_volume = nullptr;
    QCheckBox* m_mute = nullptr;
    QCheckBox* m_solo = nullptr;
    QPushButton* m_reset = nullptr;
    QWidget* m_automationRow = nullptr;
    Note* m_automationNote = nullptr;
    QPushButton* m_clearKeyframes = nullptr;

    QPushButton* m_level = nullptr;
    QCheckBox* m_levelOn = nullptr;
    QPushButton* m_levelReset = nullptr;
    Note* m_levelNote = nullptr;
    QWidget* m_clipping = nullptr;
    QVBoxLayout* m_clippingLayout = nullptr;

    QCheckBox* m_duck = nullptr;
    QWidget* m_duckControls = nullptr;
    RendivoSegmentedControl* m_duckAmount = nullptr;
    RendivoSegmentedControl* m_duckAttack = nullptr;
    RendivoSegmentedControl* m_duckRelease = nullptr;
    QWidget* m_duckButtons = nullptr;
    QPushButton* m_duckPreview = nullptr;
    QPushButton* m_duckConvert = nullptr;
    QPushButton* m_duckRemove = nullptr;
    Note* m_duckNote = nullptr;
};

}  // namespace rendivo
