#pragma once

// An indeterminate spinner: a ring of ticks whose bright end turns round.
// It animates only while it is visible, so a hidden one costs nothing.
// GUI thread.

#include <QTimer>
#include <QWidget>

namespace rendivo {

class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLargeSize = 32;
    static constexpr int kTickCount = 12;
    static constexpr int kStepMs = 80;

    explicit BusyIndicator(int diameter = kLargeSize, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }
    bool isSpinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_step = 0;
    QTimer m_timer;
};

}  // namespace rendivo
