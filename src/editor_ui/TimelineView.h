#pragma once

// The editor's timeline under the transport bar. For now a plain strip:
// the take from side to side with the trimmed-away ends and the cuts
// shaded, and the playhead as a line; the timeline and audio-lane views
// replace this class under the same constructor. It draws in whatever
// height the screen gives it. GUI thread; the model outlives the view.

#include <QWidget>

namespace rendivo {

class EditorModel;

class TimelineView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripTop = 12;
    static constexpr int kStripHeight = 28;

    // `sidePadding` keeps the take clear of the edges; `trimHandleWidth` is
    // the width of the trim handles at its ends.
    TimelineView(EditorModel& editor, int sidePadding, int trimHandleWidth, QWidget* parent = nullptr);

    // The x of `time` seconds of the recording in a view `width` wide.
    double xOfTime(double time, int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditorModel& m_editor;
    int m_sidePadding;
    int m_trimHandleWidth;
};

}  // namespace rendivo
