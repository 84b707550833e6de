/*
 * Presents buttons that open popups, and those popups, to assistive tools as one tree.
 * makePopupsAccessible marks a widget with a dynamic property, installs the factory
 * popupAccessible once per process and attaches a PopupAnnouncer. The factory gives a marked
 * button an OpenerAccessible, which lists its open popup children after its own children and
 * reports expandable and expanded state. A popup child of a marked widget gets a MenuAccessible
 * when it is a QMenu and a PopupAccessible otherwise, each with the opener as parent. Menu items
 * get MenuItemAccessible objects through itemOf. The announcer sends reorder and state events as
 * popups show or hide.
 */
#include "app/PopupAccessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QChildEvent>
#include <QMenu>
#include <QPointer>
#include <QWindow>

namespace rendivo {

namespace {

constexpr char kOpenerProperty[] = "rendivoPopupOpener";

// An object without the property reads as an invalid QVariant, whose toBool is false.
bool isOpener(const QObject* object) { return object && object->property(kOpenerProperty).toBool(); }

bool isPopup(const QObject* object) {
    // Only a widget whose window type is exactly Qt::Popup counts.
    return object && object->isWidgetType() && static_cast<const QWidget*>(object)->windowType() == Qt::Popup;
}

// The popups `opener` owns; only the open ones when `openOnly`.
QList<QWidget*> popupsOf(const QWidget& opener, bool openOnly) {
    QList<QWidget*> popups;
    // Direct children only, so a popup counts for an opener only when it is created with the
    // opener as its parent.
    for (QObject* child : opener.children())
        if (isPopup(child) && (!openOnly || static_cast<QWidget*>(child)->isVisible()))
            popups.append(static_cast<QWidget*>(child));
    return popups;
}

// A menu text as read out: without its mnemonic's "&" ("&&" is one "&")
// and without the shortcut column after a tab.
QString spokenText(const QString& text) {
    // Keeps the part before the first tab: "&Save\tCtrl+S" becomes "&Save".
    const QString label = text.section(QLatin1Char('\t'), 0, 0);
    QString spoken;
    spoken.reserve(label.size());
    // Each "&" is dropped and the character after it kept: "&Save" gives "Save", "Fish && Chips"
    // gives "Fish & Chips", and a trailing "&" is dropped.
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == QLatin1Char('&')) {
            if (++i < label.size())
                spoken += label[i];
            continue;
        }
        spoken += label[i];
    }
    return spoken;
}

QString openerName(const QWidget& popup) {
    // The popup's parent widget's accessible name, or an empty string when it has no interface.
    QAccessibleInterface* opener = QAccessible::queryAccessibleInterface(popup.parentWidget());
    return opener ? opener->text(QAccessible::Name) : QString();
}

// A button that opens popups: the popups while open after its own
// children, and the state of a button that opens something.
class OpenerAccessible final : public QAccessibleWidget {
public:
    explicit OpenerAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::Role role() const override {
        // ButtonMenu when any child popup, open or closed, is a QMenu.
        for (QWidget* popup : popupsOf(*button(), false))
            if (qobject_cast<QMenu*>(popup))
                return QAccessible::ButtonMenu;
        return QAccessible::Button;
    }

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // The button's text, with its mnemonic removed, is used only when the base gives no name.
        if (kind == QAccessible::Name && text.isEmpty())
            text = spokenText(button()->text());
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        // Any popup child, even a closed one, makes the button expandable. It is expanded while
        // one is visible, and collapsed is always the opposite, so exactly one of the two holds.
        if (!popupsOf(*button(), false).isEmpty()) {
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = !popupsOf(*button(), true).isEmpty();
            state.collapsed = !state.expanded;
        }
        return state;
    }

    int childCount() const override {
        // Open popups are numbered after the button's own children. With 2 own children and one
        // open popup, index 2 is the popup and index 3 returns null.
        return QAccessibleWidget::childCount() + int(popupsOf(*button(), true).size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const QList<QWidget*> open = popupsOf(*button(), true);
        return index - own < open.size() ? QAccessible::queryAccessibleInterface(open.at(index - own)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int own = QAccessibleWidget::indexOfChild(child);
        // The base's answer stands for its own children and for a null child; otherwise the child
        // is looked up among the open popups.
        if (own >= 0 || !child)
            return own;
        const qsizetype open = popupsOf(*button(), true).indexOf(qobject_cast<QWidget*>(child->object()));
        return open < 0 ? -1 : QAccessibleWidget::childCount() + int(open);
    }

    QStringList actionNames() const override {
        QStringList names;
        if (button()->isEnabled())
            names << (button()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // All three names act as one click while the button is enabled, and do nothing while it is
        // disabled.
        if (action == pressAction() || action == toggleAction() || action == showMenuAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    // widget() is the button passed to the constructor.
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A popup: its opener is its parent, and lends it its name when it has
// none of its own.
class PopupAccessible : public QAccessibleWidget {
public:
    PopupAccessible(QWidget* popup, QAccessible::Role role) : QAccessibleWidget(popup, role) {}

    QAccessibleInterface* parent() const override {
        // The parent is the opener, not the popup's own window, matching where OpenerAccessible
        // lists the popup.
        return QAccessible::queryAccessibleInterface(widget()->parentWidget());
    }
    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // The name is the first non-empty of the base's name, ownName, which a menu gives as its
        // title, and the opener's name.
        if (kind == QAccessible::Name && text.isEmpty())
            text = ownName();
        if (kind == QAccessible::Name && text.isEmpty())
            text = openerName(*widget());
        return text;
    }

protected:
    virtual QString ownName() const { return {}; }
};

// Declared here because MenuAccessible uses it before it is defined.
QAccessibleInterface* itemOf(QMenu* menu, QAction* action);

// An item of a menu that a button opens: the action's text, its check,
// its submenu as its one child, and a press that chooses it.
class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QMenu* menu, QAction* action) : m_menu(menu), m_action(action) {}

    // Both pointers become null when their object is deleted. From then on text and rect answer
    // empty, and state answers invalid.
    bool isValid() const override { return m_menu && m_action; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_menu); }
    int childCount() const override { return submenu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && submenu() ? QAccessible::queryAccessibleInterface(submenu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && submenu() && child->object() == submenu() ? 0 : -1;
    }

    QString text(QAccessible::Text kind) const override {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: return spokenText(m_action->text());
        // The tooltip is left out when it says the same as the name, so it is not read out twice.
        case QAccessible::Description: return m_action->toolTip() == spokenText(m_action->text()) ? QString()
                                                                                                  : m_action->toolTip();
        case QAccessible::Accelerator: {
            // The text after the tab, if any; otherwise the action's shortcut in the platform's
            // own notation.
            const QString column = m_action->text().section(QLatin1Char('\t'), 1);
            return column.isEmpty() ? m_action->shortcut().toString(QKeySequence::NativeText) : column;
        }
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect place = m_menu->actionGeometry(m_action);
        // actionGeometry is in the menu's coordinates; the top left is mapped to screen
        // coordinates.
        return QRect(m_menu->mapToGlobal(place.topLeft()), place.size());
    }
    QAccessible::Role role() const override {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.invisible = !m_action->isVisible() || !m_menu->isVisible();
        state.disabled = !m_action->isEnabled();
        state.focusable = !m_action->isSeparator();
        // Focus and hot-tracking both follow the menu's active action.
        state.focused = state.hotTracked = m_menu->activeAction() == m_action;
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        state.hasPopup = submenu() != nullptr;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override {
        if (!isValid() || m_action->isSeparator() || !m_action->isEnabled())
            return {};
        // One action per item: show menu for an item with a submenu and press otherwise.
        // Separators and disabled items have none.
        return {submenu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& action) override {
        if (!actionNames().contains(action))
            return;
        if (action == showMenuAction()) {
            // Makes the item the menu's active action instead of triggering it.
            m_menu->setActiveAction(m_action);
            return;
        }
        // As a click on it: the menu closes, then the item acts.
        QPointer<QAction> chosen = m_action;
        m_menu->hide();
        if (chosen)
            chosen->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QMenu* submenu() const { return m_action ? m_action->menu() : nullptr; }

    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// A menu that a button opens: its items are its children.
class MenuAccessible final : public PopupAccessible {
public:
    explicit MenuAccessible(QMenu* menu) : PopupAccessible(menu, QAccessible::PopupMenu) {}

    // Every action is a child, separators and hidden ones included, so indices match
    // menu()->actions().
    int childCount() const override { return int(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = menu()->actions();
        return index >= 0 && index < actions.size() ? itemOf(menu(), actions.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(menu()->actions().indexOf(qobject_cast<QAction*>(child->object()))) : -1;
    }
    QAccessibleInterface* focusChild() const override {
        QAction* active = menu()->activeAction();
        return active ? itemOf(menu(), active) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Tools give screen coordinates; actionAt wants the menu's own.
        QAction* at = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return at ? itemOf(menu(), at) : nullptr;
    }

protected:
    QString ownName() const override { return spokenText(menu()->title()); }

private:
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
};

// The item's interface: the one already made for the action (the toolkit
// makes one when a submenu asks for its parent), or a new one the
// accessibility cache owns and drops with the action.
QAccessibleInterface* itemOf(QMenu* menu, QAction* action) {
    // Reusing an existing interface keeps one interface per action.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(action))
        return made;
    auto* item = new MenuItemAccessible(menu, action);
    QAccessible::registerAccessibleInterface(item);
    return item;
}

QAccessibleInterface* popupAccessible(const QString& className, QObject* object) {
    // Only for the class the object is, so that one interface is made for it.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (isOpener(widget)) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        // A marked widget that is not a button gets no interface from here.
        return button ? new OpenerAccessible(button) : nullptr;
    }
    if (isPopup(widget) && isOpener(widget->parentWidget())) {
        if (auto* menu = qobject_cast<QMenu*>(widget))
            return new MenuAccessible(menu);
        // Popups that are not menus are presented as dialogs.
        return new PopupAccessible(widget, QAccessible::Dialog);
    }
    return nullptr;
}

// Tells assistive tools, as a popup of the opener opens or closes, that the
// opener's children and its expanded state changed. Only while the opener
// is on screen: a window that is closing is not announced about.
class PopupAnnouncer final : public QObject {
public:
    explicit PopupAnnouncer(QWidget& opener) : QObject(&opener), m_opener(opener) { opener.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_opener) {
            if (event->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                // Children added after marking are watched, so popups made later are seen.
                if (child != this)
                    child->installEventFilter(this);
            }
            // The opener's own events are never consumed.
            return false;
        }
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && isPopup(watched) &&
            QAccessible::isActive() && m_opener.isVisible()) {
            QAccessibleEvent reorder(&m_opener, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&reorder);
            QAccessible::State expanded;
            // The change event names the expanded state as changed; tools read its new value from
            // OpenerAccessible::state.
            expanded.expanded = true;
            QAccessibleStateChangeEvent change(&m_opener, expanded);
            QAccessible::updateAccessibility(&change);
        }
        return false;
    }

private:
    QWidget& m_opener;
};

}  // namespace

void makePopupsAccessible(QWidget& opener) {
    // A function-local static is set up once, even across threads, so the factory is installed
    // once for any number of openers.
    static const bool installed = [] {
        QAccessible::installFactory(popupAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // A widget that is already marked gets no second announcer.
    if (isOpener(&opener))
        return;
    opener.setProperty(kOpenerProperty, true);
    // The announcer is the opener's child and is destroyed with it.
    new PopupAnnouncer(opener);
}

}  // namespace rendivo
