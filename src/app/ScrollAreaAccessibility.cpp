#include "app/ScrollAreaAccessibility.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace rendivo {

namespace {

// A scroll area as the toolkit presents it (a client area whose children
// are the viewport, then the horizontal and the vertical scroll bar's
// containers and the corner widget while they are on show), with every
// child looked up by an index checked against the children there are now.
class ScrollAreaAccessible final : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

    bool isValid() const override { return QAccessibleWidget::isValid() && area() && area()->viewport(); }

    int childCount() const override { return int(children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QWidgetList shown = children();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object())
            return -1;
        return int(children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        if (!area() || !area()->isVisible())
            return nullptr;
        for (QWidget* shown : children())
            if (QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(shown);
        return nullptr;
    }

private:
    QAbstractScrollArea* area() const { return static_cast<QAbstractScrollArea*>(widget()); }

    QWidgetList children() const {
        QWidgetList shown;
        QAbstractScrollArea* scrollArea = area();
        if (!scrollArea)
            return shown;
        if (QWidget* viewport = scrollArea->viewport())
            shown.append(viewport);
        for (QScrollBar* bar : {scrollArea->horizontalScrollBar(), scrollArea->verticalScrollBar()})
            if (bar && bar->isVisible() && bar->parentWidget())
                shown.append(bar->parentWidget());
        if (QWidget* corner = scrollArea->cornerWidget(); corner && corner->isVisible())
            shown.append(corner);
        return shown;
    }
};

}  // namespace

QAccessibleInterface* scrollAreaAccessible(const QString& className, QObject* object) {
    // The class names at which the toolkit's factory gives its scroll area
    // interface; a subclass it knows better is answered before these.
    if (className != QLatin1String("QAbstractScrollArea") && className != QLatin1String("QScrollArea"))
        return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

void installScrollAreaAccessibility() { QAccessible::installFactory(scrollAreaAccessible); }

}  // namespace rendivo
