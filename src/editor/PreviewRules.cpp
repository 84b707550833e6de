/*
 * Derives the preview's frame rate and size from the recording alone.
 */
#include "editor/PreviewRules.h"

#include "render/RenderPlan.h"

#include <algorithm>

namespace rendivo {

int PreviewRules::frameRate(const CaptureSourceInfo& source) {
    // For example, a 120 fps recording previews at 60, and a 15 fps one at 24.
    return std::clamp(source.frameRate, kSlowestRate, kFastestRate);
}

QSizeF PreviewRules::renderSize(const CaptureSourceInfo& source) {
    return outputSize(ExportResolution::p1080, source);
}

}  // namespace rendivo
