/*
 * Funnels wheel events from two paths into one handler: the view's own wheelEvent, and an event
 * filter on the hosted widget that swallows them before that widget sees them. Both paths go
 * through take, which accepts the event and converts its deltas with wheelScrollAmount.
 */
#include "teleprompter/ScrollCatchingView.h"

#include "teleprompter/PrompterRules.h"

#include <QVBoxLayout>
#include <QWheelEvent>

namespace rendivo {

ScrollCatchingView::ScrollCatchingView(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    m_content->installEventFilter(this);
}

void ScrollCatchingView::setOnScroll(std::function<void(double)> onScroll) { m_onScroll = std::move(onScroll); }

void ScrollCatchingView::wheelEvent(QWheelEvent* event) { take(*event); }

bool ScrollCatchingView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_content || event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    take(*static_cast<QWheelEvent*>(event));
    // Returning true keeps the hosted widget from handling the event at all.
    return true;
}

void ScrollCatchingView::take(QWheelEvent& event) {
    event.accept();
    // Copied: the callback may replace itself.
    const std::function<void(double)> onScroll = m_onScroll;
    if (onScroll)
        onScroll(wheelScrollAmount(event.pixelDelta(), event.angleDelta()));
}

}  // namespace rendivo

#include "moc_ScrollCatchingView.cpp"
