#pragma once

// A fresh copy of the running test program as a child process that the test
// drives (a window shown by a process of its own, say). Under ctest with
// zygotes (scripts/test) the copy is forked from the program's zygote through
// the test launcher, as the suites are, instead of loading and setting up the
// instrumented libraries once more; the QProcess is then the launcher's, so a
// test that needs the copy's process id asks the copy for it.

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace rendivo::test {

inline void startCopyOfThisProgram(QProcess& process, const QStringList& arguments) {
    const QString launcher = qEnvironmentVariable("RENDIVO_TEST_LAUNCHER");
    if (launcher.isEmpty() || qEnvironmentVariableIsEmpty("RENDIVO_TEST_ZYGOTES"))
        process.start(QCoreApplication::applicationFilePath(), arguments);
    else
        process.start(launcher, QStringList{QCoreApplication::applicationFilePath()} + arguments);
}

}  // namespace rendivo::test
