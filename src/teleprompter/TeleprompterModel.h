#pragma once

#include "model/ScriptBlock.h"
#include "model/ScriptCue.h"
#include "model/TeleprompterScript.h"
#include "platform/TimeSource.h"
#include "recording/PrompterPanel.h"

#include <QObject>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace rendivo {

// The row spacing of the prompt column is this factor times the script's
// font size: between every two neighbouring rows and around the insets. The
// model's end limit and the view's column layout both use it.
inline constexpr double kRowSpacingFactor = 0.55;

// The prompter of one take: the script with its display settings, the blocks
// parsed from its text, the scroll position, the layout the prompter view
// measures and reports, and the cue blocks already reached.
//
// Owned by the prompter panel; lives on the GUI thread, as do its timer and
// its cue callback. The view binds to the properties, reports its layout in
// the coordinates of the prompt column ("promptContent": y grows downward,
// 0 is the top of the column's top inset) and calls the operations.
//
// Invariants:
// - `blocks` is always the parse of the script's current text.
// - A cue block fires (enters `reachedCues`, takes the highlight, reaches
//   `onCueReached`) at most once until the text changes or `reset()`.
// - `scrollOffset` is moved only by `scroll(by)` (clamped to 0...`endLimit`)
//   and `reset()`; layout reports never re-clamp it. Until the first scroll
//   it is the script's stored `lastScrollOffset`, unchecked.
// - The timer exists exactly while `isScrolling`; it holds the model weakly.
// - Whole-value writes equal to the current value notify nobody; in-place
//   changes (one script member, one frame, one reached cue) always notify.
class TeleprompterModel : public QObject, public PrompterModel {
    Q_OBJECT
    Q_PROPERTY(rendivo::TeleprompterScript script READ script WRITE setScript NOTIFY scriptChanged)
    Q_PROPERTY(std::vector<rendivo::ScriptBlock> blocks READ blocks NOTIFY blocksChanged)
    Q_PROPERTY(bool isScrolling READ isScrolling NOTIFY isScrollingChanged)
    Q_PROPERTY(double scrollOffset READ scrollOffset NOTIFY scrollOffsetChanged)
    Q_PROPERTY(bool isEditing READ isEditing WRITE setIsEditing NOTIFY isEditingChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportHeightChanged)
    Q_PROPERTY(double contentHeight READ contentHeight WRITE setContentHeight NOTIFY contentHeightChanged)
    Q_PROPERTY(rendivo::TeleprompterModel::BlockFrames blockFrames READ blockFrames WRITE setBlockFrames NOTIFY
                   blockFramesChanged)
    Q_PROPERTY(std::optional<int> highlightedCueIndex READ highlightedCueIndex NOTIFY highlightedCueIndexChanged)
    Q_PROPERTY(rendivo::TeleprompterModel::BlockIndexSet reachedCues READ reachedCues NOTIFY reachedCuesChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(double endLimit READ endLimit NOTIFY endLimitChanged)
public:
    // Block index → the row's frame in "promptContent".
    using BlockFrames = std::map<int, QRectF>;
    using BlockIndexSet = std::set<int>;

    // One tick of automatic scrolling every 1/60 s.
    static constexpr std::int64_t kTickIntervalNs = 16'666'667;
    // The reading line lies this fraction of the viewport below its top.
    static constexpr double kReadingLineFactor = 0.3;

    // Starts at the script's stored offset, stopped. A stored offset above 0
    // makes the model resumed (see `checkCues`). `timeSource` times the
    // scrolling and must outlive the model.
    TeleprompterModel(TeleprompterScript script, TimeSource& timeSource, QObject* parent = nullptr);
    ~TeleprompterModel() override;

    const TeleprompterScript& script() const override { return m_script; }
    const std::vector<ScriptBlock>& blocks() const { return *m_blocks; }
    bool isScrolling() const { return m_isScrolling; }
    double scrollOffset() const override { return m_scrollOffset; }
    bool isEditing() const { return m_isEditing; }
    double viewportHeight() const { return m_viewportHeight; }
    double contentHeight() const { return m_contentHeight; }
    const BlockFrames& blockFrames() const { return m_blockFrames; }
    std::optional<int> highlightedCueIndex() const { return m_highlightedCueIndex; }
    const BlockIndexSet& reachedCues() const { return m_reachedCues; }

    // How far the text has been read: offset ÷ end limit, at most 1, 0 when
    // the end limit is 0. Not bounded below (a stored negative offset).
    double progress() const;
    // The largest offset scrolling reaches: the bottom of the last row then
    // lies on the reading line. Never negative; 0 for an unmeasured text.
    double endLimit() const;
    // Where the reading line lies in "promptContent".
    double readingLine() const { return m_scrollOffset + kReadingLineFactor * m_viewportHeight; }

    // Replaces the script; notifies only when it differs. Either way a new
    // text is parsed again and forgets the reached cues.
    void setScript(const TeleprompterScript& script);
    // Changes members of the script in place (the panel's size, a setting);
    // always notifies, as any member write does, and treats the text as
    // `setScript` does.
    void editScript(const std::function<void(TeleprompterScript&)>& edit);

    // Plain writes by the view; nothing else follows (no re-clamp, no check).
    void setIsEditing(bool value);
    void setViewportHeight(double value);
    void setContentHeight(double value);
    void setBlockFrames(const BlockFrames& value);
    // Stores one row's frame in place; always notifies. The view calls
    // `checkCues()` after it.
    void setBlockFrame(int blockIndex, const QRectF& frame);

    void setOnCueReached(std::function<void(const ScriptCue& cue)> callback) override;

    // Starts the 1/60 s timer unless it runs already.
    void startScrolling();
    // Stops and drops the timer; the time of the last tick is kept.
    void stopScrolling() override;
    // One step of automatic scrolling by the time since the previous tick
    // (1/60 s when there was none), unbounded; stops at the end limit.
    void tick();
    // Moves the text by `points` (down the text when positive), clamped to
    // 0...end limit, a non-number landing at 0; then checks the cues. Ends
    // the resumed state.
    void scroll(double points);
    // Fires, in block order, every cue block whose reported frame top has
    // reached the reading line and that has not fired yet. Nothing while the
    // viewport is unmeasured. While resumed the cues are marked reached and
    // highlighted but the callback is not called: they belong to the take
    // that scrolled past them.
    void checkCues();
    // Back to the beginning: stopped, offset 0, nothing reached, no highlight.
    void reset();
    // Font steps of 2 points, bounded only in the direction taken (64, 18).
    void increaseFontSize();
    void decreaseFontSize();
    // Whether the block's reported frame spans the reading line (top on or
    // above it, bottom below it).
    bool isAtReadingLine(int blockIndex) const;

signals:
    void scriptChanged();
    void blocksChanged();
    void isScrollingChanged();
    void scrollOffsetChanged();
    void isEditingChanged();
    void viewportHeightChanged();
    void contentHeightChanged();
    void blockFramesChanged();
    void highlightedCueIndexChanged();
    void reachedCuesChanged();
    void progressChanged();
    void endLimitChanged();

private:
    enum class Announce { ifChanged, always };

    void writeScript(TeleprompterScript script, Announce announce);
    void setScrollOffset(double value);
    void setIsScrolling(bool value);
    // Re-reads progress and end limit after one of their inputs changed.
    void publishDerived();

    TimeSource& m_timeSource;
    TeleprompterScript m_script;
    // Shared so that a check walks the list it started with even when a cue
    // callback changes the text.
    std::shared_ptr<const std::vector<ScriptBlock>> m_blocks;
    bool m_isScrolling = false;
    double m_scrollOffset = 0;
    bool m_isEditing = false;
    double m_viewportHeight = 0;
    double m_contentHeight = 0;
    BlockFrames m_blockFrames;
    std::optional<int> m_highlightedCueIndex;
    BlockIndexSet m_reachedCues;
    std::unique_ptr<TimeSource::Timer> m_timer;
    std::optional<std::int64_t> m_lastTickNs;
    std::function<void(const ScriptCue&)> m_onCueReached;
    // Made at a stored offset above 0 and not yet scrolled, reset or given a
    // new text.
    bool m_isResumed = false;
    double m_publishedProgress = 0;
    double m_publishedEndLimit = 0;
};

}  // namespace rendivo
