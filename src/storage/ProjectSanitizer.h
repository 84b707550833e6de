#pragma once

#include "model/EditDecisions.h"
#include "model/LiveAnnotationDocument.h"
#include "model/MediaFiles.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"

#include <optional>

namespace rendivo {

// Repairs applied to every record read from a project folder, so that the
// rest of the system can rely on finite, non-negative times, markers inside
// the recording, sane effect values and safe media names without checking
// again. Values are repaired or dropped; nothing is reported.
//
// The records are taken by value and repaired in place: a record read from
// a large file is handed over, so that its lists are never held twice.

RecordingProject sanitizedAfterLoad(RecordingProject project);
MediaFiles sanitizedAfterLoad(MediaFiles media);
EditDecisions sanitizedAfterLoad(EditDecisions edit, double duration);
RecordingEvents sanitizedAfterLoad(RecordingEvents events);
LiveAnnotationDocument sanitizedAfterLoad(LiveAnnotationDocument document);
// Nothing when the item has no valid time or no finite point.
std::optional<LiveAnnotationItem> sanitizedAfterLoad(LiveAnnotationItem item);

}  // namespace rendivo
