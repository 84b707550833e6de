#pragma once

// The level meters at the top of the audio tab: "Mic" and "System" for the
// tracks the composition has, and "Master", read from the editor model at
// the playhead. Peaks are held for 1.2 s on the model's clock; the hold
// lives as long as the view. GUI thread; the model outlives the view.

#include "editor/AudioMeterLevel.h"
#include "editor_ui/AudioInspectorRules.h"

#include <QWidget>

#include <map>

class QLabel;
class QVBoxLayout;

namespace rendivo {

class EditorModel;

// One meter's bar: the track, the RMS gradient and the peak tick.
class AudioMeterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 6;

    explicit AudioMeterBar(QWidget* parent = nullptr);
    void setReading(const AudioMeterLevel& reading, std::optional<double> heldPeakDB);
    // What the bar draws at its present width.
    MeterBarGeometry geometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AudioMeterLevel m_reading;
    std::optional<double> m_held;
};

class AudioMetersView : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QWidget* row = nullptr;
        QLabel* label = nullptr;
        AudioMeterBar* bar = nullptr;
        QLabel* dot = nullptr;  // its help says "Clipping" or "No clipping"
        QLabel* value = nullptr;
        AudioMeterLevel reading;
    };

    explicit AudioMetersView(EditorModel& editor, QWidget* parent = nullptr);

    // The rows shown, top to bottom.
    std::vector<MeterRow> rows() const;
    // Null for a row not shown.
    const Row* row(MeterRow which) const;
    const PeakHold& peakHold() const { return m_hold; }

private:
    void rebuildRows();
    void playheadMoved();
    void showReadings();

    EditorModel& m_editor;
    QVBoxLayout* m_column = nullptr;
    std::map<MeterRow, Row> m_rows;
    std::vector<MeterRow> m_order;
    PeakHold m_hold;
};

}  // namespace rendivo
