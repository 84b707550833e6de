#pragma once

// The audio tab: the meters, a group per recorded audio track, the selected
// range, the master, and the pause detection settings last. Made anew each
// time the tab is shown, so the range gains, the custom fade and the held
// peaks start again. GUI thread; the model outlives the view.

#include "model/AudioTrack.h"

#include <QWidget>

#include <map>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace rendivo {

class AudioMetersView;
class AudioTrackGroup;
class EditorModel;
class InspectorGroup;
class LabeledSlider;
class MasterGroup;
class RangeGroup;

class AudioInspector : public QWidget {
    Q_OBJECT
public:
    explicit AudioInspector(EditorModel& editor, QWidget* parent = nullptr);

    // Shown alone (before the pause detection) when the take has no audio track.
    QLabel* noTracksLabel() const { return m_noTracks; }
    // Null while the take has no audio track.
    AudioMetersView* meters() const { return m_meters; }
    AudioTrackGroup* trackGroup(AudioTrack track) const;
    std::vector<AudioTrackGroup*> trackGroups() const;
    RangeGroup* rangeGroup() const { return m_range; }
    MasterGroup* masterGroup() const { return m_master; }

    InspectorGroup* pauseGroup() const { return m_pause; }
    QCheckBox* pauseEnabledBox() const { return m_pauseEnabled; }
    LabeledSlider* minimumSilenceSlider() const { return m_minimumSilence; }
    LabeledSlider* speechPaddingSlider() const { return m_speechPadding; }
    LabeledSlider* sensitivitySlider() const { return m_sensitivity; }
    QPushButton* reanalyzeButton() const { return m_reanalyze; }

private:
    void buildPauseDetection();
    void rebuildTracks();
    void refreshPause();

    EditorModel& m_editor;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_tracksPart = nullptr;
    std::vector<AudioTrack> m_shownTracks;
    QLabel* m_noTracks = nullptr;
    AudioMetersView* m_meters = nullptr;
    std::map<AudioTrack, AudioTrackGroup*> m_groups;
    RangeGroup* m_range = nullptr;
    MasterGroup* m_master = nullptr;
    InspectorGroup* m_pause = nullptr;
    QCheckBox* m_pauseEnabled = nullptr;
    LabeledSlider* m_minimumSilence = nullptr;
    LabeledSlider* m_speechPadding = nullptr;
    LabeledSlider* m_sensitivity = nullptr;
    QPushButton* m_reanalyze = nullptr;
};

}  // namespace rendivo
