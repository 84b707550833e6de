#pragma once

// The accessibility tree as a screen reader walks it, in this process: from
// the application down through each object's children.

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <set>
#include <vector>

namespace rendivo::test {

// Every object reached from the application through children, each once,
// parents before their children.
inline std::vector<QAccessibleInterface*> accessibleTree() {
    std::vector<QAccessibleInterface*> reached;
    std::set<QAccessible::Id> seen;
    std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(qApp)};
    while (!pending.empty()) {
        QAccessibleInterface* node = pending.back();
        pending.pop_back();
        if (!node || !node->isValid() || !seen.insert(QAccessible::uniqueId(node)).second)
            continue;
        reached.push_back(node);
        for (int index = node->childCount() - 1; index >= 0; --index)
            pending.push_back(node->child(index));
    }
    return reached;
}

// The first object of the walk with `role` and `name`; null when none.
inline QAccessibleInterface* findAccessible(QAccessible::Role role, const QString& name) {
    for (QAccessibleInterface* node : accessibleTree())
        if (node->role() == role && node->text(QAccessible::Name) == name)
            return node;
    return nullptr;
}

// Whether `node`'s parent lists it as the child at the index it gives, as
// a screen reader finding its place among its siblings relies on.
inline bool parentListsIt(QAccessibleInterface* node) {
    QAccessibleInterface* parent = node->parent();
    return parent && parent->child(parent->indexOfChild(node)) == node;
}

// The accessibility cache's ids of `widgets`' interfaces (made when missing).
inline std::vector<QAccessible::Id> accessibleIds(const QList<QWidget*>& widgets) {
    std::vector<QAccessible::Id> ids;
    for (QWidget* widget : widgets)
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
            ids.push_back(QAccessible::uniqueId(made));
    return ids;
}

}  // namespace rendivo::test
