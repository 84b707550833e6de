// Writes a library of projects for the start-up benchmark: <count> project
// folders, each with a "project.json" of ten chapters, in <library>/Projects.
//
// Usage: startup_write_library <library folder> <count>
#include "BenchLibrary.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace rendivo;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <library folder> <count>\n", argv[0]);
        return 2;
    }
    const QString projects = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Projects"));
    if (!bench::writeLibrary(projects, QByteArray(argv[2]).toInt())) {
        std::fprintf(stderr, "cannot write the library in %s\n", qPrintable(projects));
        return 1;
    }
    return 0;
}
