#pragma once

#include <QMainWindow>

namespace rendivo {

// The one main window ("main"): it shows the screen of the current route.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

signals:
    // The Quit action: the entry decides when the process may end.
    void quitRequested();
};

}  // namespace rendivo
