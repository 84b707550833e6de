// The yardstick of the start-up benchmark: a Qt Widgets program that opens
// an empty 1180 × 760 main window and does nothing else.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1180, 760);
    window.show();
    return app.exec();
}
