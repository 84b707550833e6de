#pragma once

// "Selected Range": the range's start and end at the playhead, a gain per
// track applied over the range, and fades per track inside the range (or
// at the trimmed ends without one). The chosen gains and the custom fade
// length are the group's own state, never saved: a group made anew starts
// at its creator's values. GUI thread; the model outlives the group.

#include "editor_ui/InspectorBlocks.h"
#include "model/AudioTrack.h"

#include <map>

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace rendivo {

class EditorModel;

class RangeGroup : public InspectorGroup {
    Q_OBJECT
public:
    static constexpr double kRangeGainMinDB = -72;
    static constexpr double kRangeGainMaxDB = 12;

    RangeGroup(EditorModel& editor, std::map<AudioTrack, double> rangeGain, double customFade,
               QWidget* parent = nullptr);

    double rangeGain(AudioTrack track) const;
    // Steps the track's range gain by whole dB within −72…+12.
    void stepRangeGain(AudioTrack track, int steps);
    double customFade() const { return m_customFade; }

    QPushButton* startButton() const { return m_start; }
    QPushButton* endButton() const { return m_end; }
    QPushButton* clearButton() const { return m_clear; }
    Note* note() const { return m_note; }
    QLabel* fadeHeading() const { return m_fadeHeading; }
    QLineEdit* customFadeField() const { return m_customField; }
    // Null for a track the composition lacks.
    QLabel* rangeGainLabel(AudioTrack track) const;
    QPushButton* applyButton(AudioTrack track) const;
    QMenu* fadeInMenu(AudioTrack track) const;
    QMenu* fadeOutMenu(AudioTrack track) const;

private:
    struct TrackRow {
        QWidget* gainRow = nullptr;
        QLabel* gainLabel = nullptr;
        QPushButton* apply = nullptr;
        QWidget* fadeRow = nullptr;
        QMenu* fadeIn = nullptr;
        QMenu* fadeOut = nullptr;
    };
    void rebuildTracks();
    void refresh();
    void fillFadeMenu(QMenu* menu, AudioTrack track, bool fadeIn);
    void readCustomFade();

    EditorModel& m_editor;
    std::map<AudioTrack, double> m_rangeGain;
    double m_customFade;
    QPushButton* m_start = nullptr;
    QPushButton* m_end = nullptr;
    QPushButton* m_clear = nullptr;
    Note* m_note = nullptr;
    QWidget* m_gainRows = nullptr;
    QLabel* m_fadeHeading = nullptr;
    QWidget* m_fadeRows = nullptr;
    QLineEdit* m_customField = nullptr;
    std::map<AudioTrack, TrackRow> m_rows;
};

}  // namespace rendivo
