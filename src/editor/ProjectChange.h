#pragma once

#include "model/RecordingProject.h"

namespace rendivo {

// What one change of the open project needs after it: nothing for an equal
// project; otherwise a save, and then either a composition rebuild (the
// effective cuts changed, which makes a new item with a new video
// composition and audio mix) or a preview refresh (the edit apart from its
// audio, the zoom markers or the captions changed) and an audio-mix rebuild
// (the audio settings changed).
struct ProjectChange {
    bool save = false;
    bool rebuild = false;
    bool render = false;
    bool audioMix = false;

    bool operator==(const ProjectChange&) const = default;

    static ProjectChange between(const RecordingProject& previous, const RecordingProject& current);
};

}  // namespace rendivo
