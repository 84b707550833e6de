#pragma once

// One test of this program run as a child on a private X display, as the
// application would show its window there. The child test shows its
// window, calls `reportShown` and `waitForParent`; the parent test starts
// it with `start` and ends it with `finish`.

#include "platform/ScreenTestDisplay.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>

#include <unistd.h>

namespace rendivo::test {

class WindowChild {
public:
    static bool isChild(const char* variable) { return !qEnvironmentVariableIsEmpty(variable); }

    // Parent side: opens the test's own X server; answers why the test is
    // skipped, or an empty text.
    static QString openPrivateDisplay(ScreenTestDisplay& display) {
        if (QString why = display.open(); !why.isEmpty())
            return why;
        return display.isPrivate() ? QString() : QStringLiteral("needs a private X server");
    }

    // Child side: writes `details` (a line of its own, when not empty),
    // "active" when our process has the focus, then "shown".
    static void reportShown(bool active, const QByteArray& details = {}) {
        QTextStream out(stdout);
        if (!details.isEmpty())
            out << details << '\n';
        if (active)
            out << "active\n";
        out << "shown\n";
        out.flush();
    }
    // Child side: returns once the parent has closed the child's input.
    static void waitForParent() {
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
    }

    // Starts the test `filter` with `variable` set on `display` and waits
    // until it has reported its window shown; false when it did not.
    bool start(const char* variable, const QString& display, const QString& filter) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
        if (!process.waitForStarted(10000))
            return false;
        while (!output.contains("shown") && process.waitForReadyRead(30000))
            output += process.readAllStandardOutput();
        return output.contains("shown");
    }

    // Closes the child's input; true when it then ended.
    bool finish() {
        process.closeWriteChannel();
        return process.waitForFinished(20000);
    }

    QProcess process;
    QByteArray output;
};

}  // namespace rendivo::test
