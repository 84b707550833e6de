#pragma once

#include "app/RouteScreens.h"

#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>

#include <functional>

class QLabel;

namespace rendivo {

class AppModel;
class DesktopServices;

// The main window's root view: the screen of the model's route, faded in
// over 0.2 s at every change, and the application-wide alerts ("Recording
// saved with a note", "Something went wrong", and "Folders not read" once
// for a library whose index could not be read) over any screen, and "Something
// went wrong" too for each write of a project the store left undone to keep
// what another program wrote or records. They may be asked for at once: the
// note is shown first, then the error, then the folders', then the writes
// left undone (the same one once while it waits); each is cleared only by
// its own dismissal. GUI thread.
class ContentView : public QStackedWidget {
    Q_OBJECT
public:
    ContentView(AppModel& model, DesktopServices& desktop, RouteScreens screens, QWidget* parent = nullptr);
    ~ContentView() override;

    // The screen of the current route.
    QWidget* currentScreen() const { return currentWidget(); }
    // The alert on screen, if any.
    QMessageBox* currentAlert() const { return m_alert; }
    // The note shown while a quit waits for the recording to be saved.
    void setQuitNoteVisible(bool visible);
    bool isQuitNoteVisible() const;

    static constexpr int kFadeMs = 200;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The accent as the highlight of every screen, for the appearance of
    // the present palette.
    void applyAccentTint();
    void showRoute();
    QWidget* makeScreen();
    QWidget* makeEditorScreen();
    void presentNextAlert();
    void showNoticeAlert(const QString& notice);
    void showErrorAlert();
    void showUnreadIndexAlert();
    void showRefusedWriteAlert();
    void openScreenRecordingSettings();
    // Opens an alert with `extraButton` (when not empty) and "OK"; once it
    // is dismissed, `dismissed` learns whether the extra button was chosen
    // and the next pending alert is shown.
    void openAlert(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& extraButton,
                   std::function<void(bool extraChosen)> dismissed);
    void placeQuitNote();

    AppModel& m_model;
    DesktopServices& m_desktop;
    RouteScreens m_screens;
    QPointer<QMessageBox> m_alert;
    QLabel* m_quitNote = nullptr;
    // The index that could not be read was told of (until a read succeeds).
    bool m_unreadIndexTold = false;
    // What the store said of writes it left undone, not yet shown.
    QStringList m_refusedWrites;
};

}  // namespace rendivo
