#pragma once

#include "model/RecordingScene.h"

#include <QWidget>

namespace rendivo {

// A small sketch of what the recording looks like while a scene is active:
// the screen as a dark rounded area named after the scene's source, the
// whiteboard panel when the scene shows it, and the webcam circle in its
// corner at its size. It fills whatever size it is given; its accessible
// name is the scene's one-line summary.
class ScenePreview : public QWidget {
    Q_OBJECT
public:
    explicit ScenePreview(const RecordingScene& scene = {}, QWidget* parent = nullptr);

    const RecordingScene& scene() const { return m_scene; }
    void setScene(const RecordingScene& scene);

    // The source's name as written on the screen area, before cutting.
    QString sourceLabel() const;
    // The label as drawn: one line, cut at the end to the label's width.
    QString shownLabel() const;

    static constexpr qreal kCornerRadius = 6;
    static constexpr qreal kWhiteboardRadius = 3;
    static constexpr qreal kLabelPixelSize = 8;
    static constexpr qreal kLabelOpacity = 0.6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    RecordingScene m_scene;
};

}  // namespace rendivo
