#include "app/MainWindow.h"
#include "model/LogCategories.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Rendivo"));
    QApplication::setApplicationName(QStringLiteral("Rendivo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Rendivo"));
    // The take and the library outlive the window: only Quit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    qCInfo(rendivo::log::app, "Rendivo launched (%s)", qUtf8Printable(rendivo::bundleIdentifier()));

    rendivo::MainWindow window;
    window.show();
    return app.exec();
}
