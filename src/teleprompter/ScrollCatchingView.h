#pragma once

#include <QWidget>

#include <functional>

namespace rendivo {

// Hosts one widget, filling it, and takes every wheel movement over it: each
// becomes a scroll amount in logical pixels, positive to move down the
// text, handed to the callback, and none reaches a parent. Wheel events
// that reach the hosted widget, from the window system or sent by hand
// (Qt passes only the former up), are taken before it sees them; the
// prompt column has no use for them. GUI thread.
class ScrollCatchingView : public QWidget {
    Q_OBJECT
public:
    explicit ScrollCatchingView(QWidget* content, QWidget* parent = nullptr);

    // May be replaced at any time; the next event goes to the new one.
    void setOnScroll(std::function<void(double amount)> onScroll);
    QWidget* content() const { return m_content; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take(QWheelEvent& event);

    QWidget* m_content;
    std::function<void(double)> m_onScroll;
};

}  // namespace rendivo
