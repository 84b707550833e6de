#include "editor_ui/EditorInputRules.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QWidget>

namespace rendivo {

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
    if (inRootWindow(widget) && qobject_cast<QAbstractButton*>(widget))
        widget->setFocusPolicy(Qt::TabFocus);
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
    default: break;
    }
    return false;
}

}  // namespace rendivo
