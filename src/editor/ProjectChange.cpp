/*
 * Compares two project states to decide which follow-up work one edit needs.
 */
#include "editor/ProjectChange.h"

#include "editor/EffectiveCuts.h"

namespace rendivo {

ProjectChange ProjectChange::between(const RecordingProject& previous, const RecordingProject& current) {
    ProjectChange change;
    if (previous == current)
        return change;
    change.save = true;
    // A change in cuts returns early: the rebuild covers the rest, so render and audioMix stay
    // false.
    if (!EffectiveCuts::sameCuts(EffectiveCuts::timeline(previous), EffectiveCuts::timeline(current))) {
        change.rebuild = true;
        return change;
    }
    EditDecisions previousEdit = previous.edit;
    // Copying the new audio into the old edit makes this comparison ignore audio, so an audio-only
    // change sets audioMix but not render.
    previousEdit.audio = current.edit.audio;
    change.render = previousEdit != current.edit || previous.zoomMarkers != current.zoomMarkers ||
                    previous.captions != current.captions;
    change.audioMix = previous.edit.audio != current.edit.audio;
    return change;
}

}  // namespace rendivo
