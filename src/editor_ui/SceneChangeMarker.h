#pragma once

#include "model/SceneChangeEvent.h"

#include <QAbstractButton>

namespace rendivo {

class RendivoStateAnimation;

// A scene applied during the take: a thin line standing exactly at the
// change's time with the scene's name beside its foot. The whole row is the
// hit area; a click asks for a seek to the change.
class SceneChangeMarker : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kLabelMaximumWidth = 72;

    SceneChangeMarker(const SceneChangeEvent& change, int trackHeight, QWidget* parent = nullptr);

    const SceneChangeEvent& change() const { return m_change; }
    void setChange(const SceneChangeEvent& change);
    bool isHovering() const;

    QSize sizeHint() const override;

signals:
    void seekRequested(double time);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    // The name as it fits in the label.
    QString shownName() const;

    SceneChangeEvent m_change;
    int m_trackHeight;
    RendivoStateAnimation* m_hover;
};

}  // namespace rendivo
