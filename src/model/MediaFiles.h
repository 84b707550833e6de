#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace rendivo {

// The file names of a project, relative to its folder (never paths; the
// project package resolves them through its safe-name rule). A name is
// absent when the project has no such file.
struct MediaFiles {
    std::optional<QString> screen;  // the first screen movie
    std::optional<QString> camera;
    std::optional<QString> microphone;
    std::optional<QString> systemAudio;
    std::optional<QString> events;  // the input-event sidecar
    std::optional<QString> thumbnail;
    std::optional<QString> whiteboard;          // the whiteboard movie
    std::optional<QString> whiteboardDocument;  // the whiteboard's JSON document
    std::vector<QString> screenSegments;        // every screen movie of the take
    std::optional<QString> annotations;

    bool operator==(const MediaFiles&) const = default;

    // The nine names are optional but strict (a non-text value fails the
    // whole record); `screenSegments` reads as an empty list when it is not
    // a list of texts.
    static MediaFiles fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo
