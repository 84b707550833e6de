#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QActionGroup;
class QWidget;

namespace rendivo {

// What a sheet that is not modal keeps out of reach while it is shown:
// the widget it is presented over (disabled with every control in it,
// still named to a screen reader) and, when that widget's window is a main
// window, every command of its menu bar but Quit and About. A modal sheet
// would block the menu bar too, and with it the one command a person must
// keep: quitting. The block is lifted when the sheet is hidden or
// destroyed; a command's own enabled state, changed meanwhile by whoever
// owns it, is what it returns to. Made as a child of the sheet, which must
// go before the widget it is presented over. GUI thread.
class SheetBlock : public QObject {
    Q_OBJECT
public:
    explicit SheetBlock(QWidget& sheet);
    ~SheetBlock() override;

    bool isBlocking() const { return m_blocking; }
    // Whether a sheet over `window` (or any widget in it) blocks it now.
    static bool blocks(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void block();
    void unblock();

    QWidget& m_sheet;
    bool m_blocking = false;
    QPointer<QWidget> m_disabled;  // the sheet's parent, when the block disabled it
    QPointer<QActionGroup> m_commands;  // the menu bar's commands held disabled
};

}  // namespace rendivo
