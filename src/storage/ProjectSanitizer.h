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

RecordingProject sanitizedAfterLoad(const RecordingProject& project);
MediaFiles sanitizedAfterLoad(const MediaFiles& media);
EditDecisions sanitizedAfterLoad(const EditDecisions& edit, double duration);
RecordingEvents sanitizedAfterLoad(const RecordingEvents& events);
LiveAnnotationDocument sanitizedAfterLoad(const LiveAnnotationDocument& document);
// Nothing when the item has no valid time or no finite point.
std::optional<LiveAnnotationItem> sanitizedAfterLoad(const LiveAnnotationItem& item);

}  // namespace rendivo
