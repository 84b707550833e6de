#pragma once

// What a player item or an export draws its pictures with: the render size,
// the time between frames and the instructions that say how each stretch of
// the composition is composed. Ours has one instruction over the whole
// length, a TutorialCompositionInstruction carrying the render plan, and the
// TutorialCompositor draws every frame of it. Immutable once made; shared
// read-only between the GUI thread and the compositor's thread.

#include "model/LiveAnnotationDocument.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"
#include "platform/MediaSample.h"
#include "render/BuiltComposition.h"
#include "render/RenderPlan.h"

#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace rendivo {

struct CompositionTimeRange {
    MediaTime start{0, Composition::kTimescale};
    MediaTime duration{0, Composition::kTimescale};

    MediaTime end() const;
    bool contains(MediaTime time) const { return start <= time && time < end(); }
    bool operator==(const CompositionTimeRange&) const = default;
};

// The properties every instruction answers, whatever composes it.
class VideoCompositionInstruction {
public:
    virtual ~VideoCompositionInstruction() = default;

    virtual CompositionTimeRange timeRange() const = 0;
    virtual bool enablePostProcessing() const = 0;
    virtual bool containsTweening() const = 0;
    virtual std::vector<std::int32_t> requiredSourceTrackIDs() const = 0;
    virtual std::int32_t passthroughTrackID() const = 0;
};

// The only instruction of our compositions: draw every frame of `timeRange`
// from the plan. Never passes a track through and asks for every frame, even
// where no source frame changes.
class TutorialCompositionInstruction final : public VideoCompositionInstruction {
public:
    static constexpr std::int32_t kInvalidTrackID = 0;

    TutorialCompositionInstruction(CompositionTimeRange timeRange, RenderPlan plan);

    CompositionTimeRange timeRange() const override { return m_timeRange; }
    bool enablePostProcessing() const override { return false; }
    bool containsTweening() const override { return true; }
    // The screen, then the camera and the whiteboard when the plan has them.
    std::vector<std::int32_t> requiredSourceTrackIDs() const override { return m_requiredSourceTrackIDs; }
    std::int32_t passthroughTrackID() const override { return kInvalidTrackID; }
    const RenderPlan& plan() const { return m_plan; }

private:
    CompositionTimeRange m_timeRange;
    std::vector<std::int32_t> m_requiredSourceTrackIDs;
    RenderPlan m_plan;
};

struct VideoComposition {
    QSizeF renderSize;
    MediaTime frameDuration{1, 30};
    std::vector<std::shared_ptr<const VideoCompositionInstruction>> instructions;

    // The instruction whose range holds `time`; the last one for a time past
    // the end (the final frame); null without instructions.
    const VideoCompositionInstruction* instruction(MediaTime time) const;
    // The render plan of the first instruction when it is ours.
    const RenderPlan* plan() const;
};

// 1 / frameRate, or 1 s below 2 frames per second.
MediaTime frameDurationFor(int frameRate);

// The video composition of a built project: clicks and zoom markers outside
// the cuts moved to output time and onto the screen canvas for the zoom, the
// render plan with the events at their recording times, one instruction over
// the composition's length. Does not fail. (The composition builder's
// `videoComposition`.)
VideoComposition videoComposition(const BuiltComposition& built, const RecordingProject& project,
                                  const RecordingEvents& events, int frameRate, bool captions,
                                  const std::optional<LiveAnnotationDocument>& annotations, double renderWidth,
                                  double renderHeight);

}  // namespace rendivo
