#pragma once

// A library of `count` projects ("Lesson 0" …, newest first, ten chapters
// each, a 300 s screen recording named but not written) in `projects`, as
// the library scan and the start-up benchmark read it.

#include "model/Json.h"
#include "model/RecordingProject.h"
#include "storage/ProjectStore.h"

#include <QDir>

namespace rendivo::bench {

// False when a folder cannot be made.
inline bool writeLibrary(const QString& projects, int count) {
    const ProjectFileWriter write = defaultProjectFileWriter();
    for (int i = 0; i < count; ++i) {
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Lesson %1").arg(i);
        project.createdAt = QDateTime::currentDateTimeUtc().addSecs(-i);
        project.modifiedAt = project.createdAt;
        project.duration = 300;
        project.source.title = QStringLiteral("Screen");
        project.source.pixelWidth = 1920;
        project.source.pixelHeight = 1080;
        project.source.frameRate = 60;
        project.media.screen = QStringLiteral("screen.mov");
        for (int c = 0; c < 10; ++c)
            project.chapters.push_back(Chapter{QUuid::createUuid(), c * 25.0, QStringLiteral("Chapter %1").arg(c)});
        const QString folder = QDir(projects).filePath(project.name);
        if (!QDir().mkpath(folder))
            return false;
        write(folder + QStringLiteral("/project.json"), json::encodeDocument(project));
    }
    return true;
}

}  // namespace rendivo::bench
