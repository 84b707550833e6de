#pragma once

#include "model/CutTimeline.h"
#include "render/Composition.h"

#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>

namespace rendivo {

// One project folder made playable: the composition with the cut ranges
// already removed, its track ids, the screen's natural size, the edited
// length and the cuts that were removed. A value; the composition inside is
// shared read-only by whoever plays or exports it.
struct BuiltComposition {
    static constexpr std::int32_t kScreenTrackID = 1;
    static constexpr std::int32_t kCameraTrackID = 2;
    static constexpr std::int32_t kMicrophoneTrackID = 3;
    static constexpr std::int32_t kSystemAudioTrackID = 4;
    static constexpr std::int32_t kWhiteboardTrackID = 5;

    std::shared_ptr<const Composition> composition;
    std::int32_t screenTrackID = kScreenTrackID;
    std::optional<std::int32_t> cameraTrackID;
    std::optional<std::int32_t> whiteboardTrackID;
    std::optional<std::int32_t> microphoneTrackID;
    std::optional<std::int32_t> systemAudioTrackID;
    // The first segment's picture size, or the project's source pixel size
    // when that segment's file does not open.
    QSizeF screenNaturalSize;
    // Seconds of the edited recording: the composition's length after the
    // cuts (the trim is applied by the export, not here).
    double duration = 0;
    CutTimeline timeline;
};

}  // namespace rendivo
