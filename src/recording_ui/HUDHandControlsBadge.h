#pragma once

#include <QWidget>

namespace rendivo {

class RecordingCoordinator;

// The small accent badge of the expanded bar that names the take's
// hand-control mode ("Hand Pointer" or "Hand Draw") while hand controls are
// on; hidden while they are off. Not a button: the mode changes in the More
// menu. The coordinator must outlive it. GUI thread.
class HUDHandControlsBadge : public QWidget {
    Q_OBJECT
public:
    explicit HUDHandControlsBadge(RecordingCoordinator& coordinator, QWidget* parent = nullptr);

    // "Hand Pointer", "Hand Draw", or empty while hand controls are off.
    const QString& text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QFont textFont() const;

    RecordingCoordinator& m_coordinator;
    QString m_text;
};

}  // namespace rendivo
