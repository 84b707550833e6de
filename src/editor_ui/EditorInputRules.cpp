#include "editor_ui/EditorInputRules.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace rendivo {

namespace {

// The controls whose value the wheel would change.
bool takesValueFromWheel(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
}

// A control Tab stops at now.
bool isTabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isVisible() &&
           widget->isEnabled();
}

// The widgets directly under `parent` in reading order: rows from the top
// (widgets whose heights overlap share a row), each row from the left.
QList<QWidget*> inReadingOrder(const QWidget& parent) {
    QList<QWidget*> widgets = parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    widgets.removeIf([](const QWidget* w) { return w->isWindow() || !w->isVisible(); });
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    QList<QWidget*> ordered;
    for (qsizetype start = 0; start < widgets.size();) {
        qsizetype end = start + 1;
        int rowBottom = widgets[start]->geometry().bottom();
        while (end < widgets.size() && widgets[end]->y() <= rowBottom) {
            rowBottom = std::max(rowBottom, widgets[end]->geometry().bottom());
            ++end;
        }
        QList<QWidget*> row = widgets.mid(start, end - start);
        std::stable_sort(row.begin(), row.end(), [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        ordered.append(row);
        start = end;
    }
    return ordered;
}

void collectTabStops(const QWidget& parent, QList<QWidget*>& stops) {
    for (QWidget* child : inReadingOrder(parent)) {
        if (isTabStop(child))
            stops.append(child);
        collectTabStops(*child, stops);
    }
}

}  // namespace

EditorInputRules::EditorInputRules(QWidget& root) : QObject(&root), m_root(root) { watch(&root); }

void EditorInputRules::watch(QWidget* widget) {
    widget->removeEventFilter(this);  // never twice
    widget->installEventFilter(this);
    // A widget that came in already polished gets no Polish event any more.
    if (widget->testAttribute(Qt::WA_WState_Polished))
        apply(widget);
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        watch(child);
}

bool EditorInputRules::inRootWindow(const QWidget* widget) const { return widget->window() == m_root.window(); }

void EditorInputRules::apply(QWidget* widget) const {
    if (!inRootWindow(widget))
        return;
    if (qobject_cast<QAbstractButton*>(widget)) {
        widget->setFocusPolicy(Qt::TabFocus);
    } else if (takesValueFromWheel(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
        widget->setFocusPolicy(Qt::StrongFocus);
    }
}

QWidget* EditorInputRules::nextTabStop(const QWidget& root, const QWidget* from, bool forward) {
    QList<QWidget*> stops;
    collectTabStops(root, stops);
    if (stops.isEmpty())
        return nullptr;
    // From a widget that is no stop (the root itself, or a control inside
    // one), go on from the stop that holds it, else from the start.
    qsizetype at = -1;
    for (const QWidget* w = from; w && at < 0 && w != &root; w = w->parentWidget())
        at = stops.indexOf(const_cast<QWidget*>(w));
    if (at < 0)
        return forward ? stops.first() : stops.last();
    const qsizetype count = stops.size();
    return stops[(at + (forward ? 1 : count - 1)) % count];
}

bool EditorInputRules::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // Made with a parent, a child is no more than a QObject here: its
        // Polish, before it is first shown, applies the rules.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
        break;
    }
    case QEvent::Polish:
        apply(static_cast<QWidget*>(watched));
        break;
    case QEvent::Wheel: {
        auto* widget = static_cast<QWidget*>(watched);
        if (takesValueFromWheel(widget) && !widget->hasFocus() && inRootWindow(widget)) {
            // Ignored, the wheel goes on to the parents: the scroll area
            // around the control scrolls.
            event->ignore();
            return true;
        }
        break;
    }
    default: break;
    }
    return false;
}

}  // namespace rendivo
