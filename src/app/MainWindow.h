#pragma once

#include "app/RouteScreens.h"
#include "app/WindowPlacement.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <optional>

class QAction;
class QMessageBox;

namespace rendivo {

class AppModel;
class ContentView;
class DesktopServices;

// The one main window ("main", titled "Rendivo"): the root view of the
// model's route as its content and the application's menu commands. It
// never ends the process itself: closing it only hides it (the take and the
// library outlive it; nothing while a sheet blocks it, see SheetBlock) and
// Quit is handed to the entry.
//
// Menu actions, found by object name: "about", "newRecording" (Ctrl+N,
// enabled only while the recorder is idle), "settings" (Ctrl+Comma, the
// model's openSettings), "quit" (Ctrl+Q, also in a sheet over the window;
// never blocked)
// and "library"
// (Ctrl+Alt+1, also during a take). The screen on show adds menus of its
// own: every action of the screen widget that carries a menu stands in the
// menu bar before "Help" for as long as the screen is shown (the editor's
// "Project" and "Playback"). Once its first frame is on screen it starts the
// model's library scan of the launch. It opens within the available area of
// its screen: a default or given size larger than that is made smaller, never
// below the minimum size. GUI thread; the model must outlive it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppModel& model, DesktopServices& desktop, RouteScreens screens, QWidget* parent = nullptr);

    ContentView* contentView() const { return m_content; }

    // Shows the window again (also after it was closed or minimized),
    // raises it and gives it the keyboard focus: what a second launch and
    // the start/stop shortcut do while no take runs, and what the end of a
    // take does. A closed window comes back where it was closed, at its
    // size and in its state (see WindowPlacement).
    void bringToFront();

    // The About box (modeless): the application's name and its credits.
    QMessageBox* showAbout();
    // The credits of the About box as rich text in the colours of `palette`.
    static QString aboutCredits(const QPalette& palette);

    static constexpr QSize kMinimumSize{960, 640};
    static constexpr QSize kDefaultSize{1180, 760};
    // What a window manager's frame is taken to add above the content until
    // it has framed the window.
    static constexpr int kAssumedTitleBarHeight = 32;

signals:
    // The Quit action: the entry decides when the process may end.
    void quitRequested();
    // The content was shown for the first time: from now on the model is
    // the one the application acts on (activation refreshes, quits wait).
    void contentShown();
    // The first frame is on screen: start-up work that would compete with
    // it (the library scan of the launch, which this window starts itself)
    // may begin.
    void firstFramePainted();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    // Makes the window, with its frame, fit the available area of its
    // screen, never smaller than its minimum size; one that still reaches
    // past the area's right or bottom edge moves up and left into it.
    void fitToScreen();
    // Puts the menus of the screen on show into the menu bar, in place of
    // those of the screen before.
    void followScreenMenus();
    void followRecorderState();
    void openNewRecording();
    // Gives the sheet now over this window the Quit action's shortcut.
    void lendQuitToSheet();

    AppModel& m_model;
    ContentView* m_content = nullptr;
    QAction* m_newRecording = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_helpMenu = nullptr;
    QPointer<QWidget> m_menuScreen;
    QList<QPointer<QAction>> m_screenMenus;
    QPointer<QMessageBox> m_about;
    bool m_contentShown = false;
    // Where the window was closed, from its close to its next show.
    std::optional<WindowPlacement> m_closedAt;
};

}  // namespace rendivo
