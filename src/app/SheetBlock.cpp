#include "app/SheetBlock.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

namespace rendivo {

namespace {

// The commands of `menu` and its submenus a blocked window keeps: quitting,
// and what touches nothing (About).
void collectBlockable(const QMenu& menu, QList<QAction*>& into) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (const QMenu* sub = action->menu()) {
            collectBlockable(*sub, into);
            continue;
        }
        const QAction::MenuRole role = action->menuRole();
        // An action already in a group of its own keeps it (a group holds
        // an action only once); none of the menu bar's is today.
        if (role == QAction::QuitRole || role == QAction::AboutRole || action->actionGroup())
            continue;
        into.append(action);
    }
}

}  // namespace

SheetBlock::SheetBlock(QWidget& sheet) : QObject(&sheet), m_sheet(sheet) {
    sheet.installEventFilter(this);
    if (sheet.isVisible())
        block();
}

SheetBlock::~SheetBlock() { unblock(); }

bool SheetBlock::blocks(const QWidget& window) {
    const QList<SheetBlock*> found = window.findChildren<SheetBlock*>();
    return std::any_of(found.begin(), found.end(), [](const SheetBlock* b) { return b->isBlocking(); });
}

bool SheetBlock::eventFilter(QObject* watched, QEvent* event) {
    // Only the program's own showing and hiding: a window manager that
    // hides the sheet with its minimised window changes nothing.
    if (watched == &m_sheet && !event->spontaneous()) {
        if (event->type() == QEvent::Show)
            block();
        else if (event->type() == QEvent::Hide)
            unblock();
    }
    return QObject::eventFilter(watched, event);
}

void SheetBlock::block() {
    QWidget* over = m_sheet.parentWidget();
    if (m_blocking || !over)
        return;
    m_blocking = true;
    if (over->isEnabled()) {
        // Disabling a widget disables the windows it parents too: the
        // sheet is enabled again at once, its focus where it was.
        QWidget* focused = m_sheet.focusWidget();
        m_disabled = over;
        over->setEnabled(false);
        m_sheet.setEnabled(true);
        if (focused)
            focused->setFocus(Qt::OtherFocusReason);
    }

    auto* window = qobject_cast<QMainWindow*>(over->window());
    if (!window || !window->menuBar())
        return;
    QList<QAction*> commands;
    for (QAction* action : window->menuBar()->actions())
        if (const QMenu* menu = action->menu())
            collectBlockable(*menu, commands);
    // A group disables its actions without forgetting the state their
    // owners give them, even while it holds them.
    m_commands = new QActionGroup(this);
    m_commands->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* action : std::as_const(commands))
        m_commands->addAction(action);
    m_commands->setEnabled(false);
}

void SheetBlock::unblock() {
    if (m_commands) {
        m_commands->setEnabled(true);
        for (QAction* action : m_commands->actions())
            m_commands->removeAction(action);
        delete m_commands;
    }
    if (m_disabled)
        m_disabled->setEnabled(true);
    m_disabled = nullptr;
    m_blocking = false;
}

}  // namespace rendivo

#include "moc_SheetBlock.cpp"
