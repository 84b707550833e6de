// Test entry: every test program runs inside a QApplication (offscreen unless
// a display is asked for), in Qt's test mode so that standard paths point at
// test locations and never at the user's library or settings.
#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "TestZygote.h"

int main(int argc, char** argv) {
    serveTestZygoteIfAsked(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("RendivoTests"));
    QApplication::setApplicationName(QStringLiteral("RendivoTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
