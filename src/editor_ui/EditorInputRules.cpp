#include "editor_ui/EditorInputRules.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QScrollBar>
#include <QWidget>

namespace rendivo {

namespace {

// The controls whose value the wheel would change.
bool takesValueFromWheel(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget);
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
