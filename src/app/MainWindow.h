#pragma once

#include <QMainWindow>

namespace rendivo {

// The one main window ("main"): it shows the screen of the current route.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace rendivo
