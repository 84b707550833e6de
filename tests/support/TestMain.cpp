// Test entry: every test program runs inside a QApplication (offscreen unless
// a display is asked for), in Qt's test mode so that standard paths point at
// test locations and never at the user's library or settings.
#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "TestZygote.h"

namespace rendivo {
// Defined by the platform library, where the long-job pools live; a program
// that does not link it has no such pools.
[[gnu::weak]] void waitForWorkPools();
}  // namespace rendivo

int main(int argc, char** argv) {
    serveTestZygoteIfAsked(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("RendivoTests"));
        QApplication::setApplicationName(QStringLiteral("RendivoTests"));
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        // No job may still run while the application and its libraries are
        // torn down around it.
        if (rendivo::waitForWorkPools)
            rendivo::waitForWorkPools();
        // ctest runs a suite per process and tells a skipped suite by its exit
        // code: every test it ran was skipped and none failed.
        const auto& unit = *::testing::UnitTest::GetInstance();
        const int skippedCode = qEnvironmentVariableIntValue("RENDIVO_ALL_SKIPPED_EXIT_CODE");
        if (result == 0 && skippedCode > 0 && unit.skipped_test_count() > 0 && unit.successful_test_count() == 0)
            result = skippedCode;
    }
    // The result is known and the application is gone: end here, without the
    // static destructors. Under AddressSanitizer they unregister every
    // instrumented global of every library, which costs a test process more
    // than most of its tests take.
    rendivo::test::removeProgramEndFolders();
    std::fflush(nullptr);
    std::_Exit(result);
}
