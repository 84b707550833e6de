// Writes a library of projects for the start-up benchmark: <count> project
// folders, each with a "project.json" of ten chapters, in <library>/Projects.
// With <folders>, the projects are filed in that many folders, one after
// another, through the project store, which writes "library.json". With
// <index bytes> too, the index also keeps entries of projects no longer in
// the library (as one does whose projects were removed outside the program),
// until "library.json" is about that large: a long-used library's index.
//
// Usage: startup_write_library <library folder> <count> [<folders> [<index bytes>]]
#include "BenchLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace rendivo;

namespace {

// Files every listed project in one of `folders` new folders, then adds
// entries of absent projects until the index's file is about `indexBytes`.
bool fileInFolders(const QString& projects, int folders, qint64 indexBytes) {
    ProjectStore store(projects);
    std::vector<QUuid> folderIDs;
    for (int f = 0; f < folders; ++f)
        folderIDs.push_back(store.createFolder(QStringLiteral("Folder %1").arg(f + 1)).id);
    LibraryIndex& index = store.mutableIndex();
    const QStringList names = QDir(projects).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QUuid id = ProjectPackage(QDir(projects).filePath(names[i])).loadProject().id;
        index.setFolder(id, folderIDs[std::size_t(i) % folderIDs.size()]);
    }
    store.saveLibraryIndex();
    // One entry takes about 80 bytes of the file.
    const qint64 written = QFileInfo(store.libraryIndexPath()).size();
    for (qint64 extra = (indexBytes - written) / 80, i = 0; i < extra; ++i)
        index.setFolder(QUuid::createUuid(), folderIDs[std::size_t(i) % folderIDs.size()]);
    store.saveLibraryIndex();
    return !store.lastError();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: %s <library folder> <count> [<folders> [<index bytes>]]\n", argv[0]);
        return 2;
    }
    const QString projects = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Projects"));
    if (!bench::writeLibrary(projects, QByteArray(argv[2]).toInt())) {
        std::fprintf(stderr, "cannot write the library in %s\n", qPrintable(projects));
        return 1;
    }
    const int folders = argc > 3 ? QByteArray(argv[3]).toInt() : 0;
    const qint64 indexBytes = argc > 4 ? QByteArray(argv[4]).toLongLong() : 0;
    if (folders > 0 && !fileInFolders(projects, folders, indexBytes)) {
        std::fprintf(stderr, "cannot write the library index of %s\n", qPrintable(projects));
        return 1;
    }
    return 0;
}
