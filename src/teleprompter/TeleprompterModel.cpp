#include "teleprompter/TeleprompterModel.h"

#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>

namespace rendivo {

namespace {

// Automatic scrolling moves this many font sizes per second, times the
// script's speed multiplier.
constexpr double kLinesPerSecond = 1.4;
constexpr double kMaxFontSize = 64;
constexpr double kMinFontSize = 18;
constexpr double kFontStep = 2;

// Equal for notification purposes: a non-number written over a non-number
// changes nothing a view could show.
bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The smallest and largest y of a frame, whichever way its height points.
double frameTop(const QRectF& frame) {
    return std::min(frame.top(), frame.bottom());
}

double frameBottom(const QRectF& frame) {
    return std::max(frame.top(), frame.bottom());
}

}  // namespace

TeleprompterModel::TeleprompterModel(TeleprompterScript script, TimeSource& timeSource, QObject* parent)
    : QObject(parent),
      m_timeSource(timeSource),
      m_script(std::move(script)),
      m_blocks(std::make_shared<const std::vector<ScriptBlock>>(ScriptBlock::parse(m_script.text))),
      m_scrollOffset(m_script.lastScrollOffset),
      // The stored offset is where the previous take stopped; the cues it
      // passed were that take's. A fresh take starts with its first row a
      // row spacing below the line, so at 0 nothing is passed yet.
      m_isResumed(m_script.lastScrollOffset > 0) {
    m_publishedProgress = progress();
    m_publishedEndLimit = endLimit();
}

TeleprompterModel::~TeleprompterModel() = default;

double TeleprompterModel::endLimit() const {
    // The column ends one row spacing below its last row, so this lets the
    // bottom of the last row reach the reading line, whatever the viewport.
    const double limit = m_contentHeight - kRowSpacingFactor * m_script.fontSize;
    return limit > 0 ? limit : 0;  // a non-number counts as 0
}

double TeleprompterModel::progress() const {
    const double limit = endLimit();
    if (!(limit > 0))
        return 0;
    return std::min(m_scrollOffset / limit, 1.0);
}

void TeleprompterModel::publishDerived() {
    const double limit = endLimit();
    if (!sameNumber(limit, m_publishedEndLimit)) {
        m_publishedEndLimit = limit;
        emit endLimitChanged();
    }
    const double read = progress();
    if (!sameNumber(read, m_publishedProgress)) {
        m_publishedProgress = read;
        emit progressChanged();
    }
}

void TeleprompterModel::setScript(const TeleprompterScript& script) {
    writeScript(script, Announce::ifChanged);
}

void TeleprompterModel::editScript(const std::function<void(TeleprompterScript&)>& edit) {
    TeleprompterScript edited = m_script;
    edit(edited);
    writeScript(std::move(edited), Announce::always);
}

void TeleprompterModel::writeScript(TeleprompterScript script, Announce announce) {
    const bool changed = announce == Announce::always || !(script == m_script);
    const bool textChanged = script.text != m_script.text;
    m_script = std::move(script);
    // Everything a new text invalidates is settled before anyone hears of
    // it, so a view that reacts to one signal reads a consistent model.
    // Frames, highlight and offset stay: the view reports the new blocks'
    // frames after its next layout.
    bool blocksChangedNow = false;
    bool reachedChangedNow = false;
    if (textChanged) {
        auto parsed = std::make_shared<const std::vector<ScriptBlock>>(ScriptBlock::parse(m_script.text));
        blocksChangedNow = *parsed != *m_blocks;
        m_blocks = std::move(parsed);
        reachedChangedNow = !m_reachedCues.empty();
        m_reachedCues.clear();
        m_isResumed = false;
    }
    if (changed)
        emit scriptChanged();
    if (blocksChangedNow)
        emit blocksChanged();
    if (reachedChangedNow)
        emit reachedCuesChanged();
    publishDerived();
}

void TeleprompterModel::setIsEditing(bool value) {
    if (value == m_isEditing)
        return;
    m_isEditing = value;
    emit isEditingChanged();
}

void TeleprompterModel::setViewportHeight(double value) {
    if (sameNumber(value, m_viewportHeight))
        return;
    m_viewportHeight = value;
    emit viewportHeightChanged();
}

void TeleprompterModel::setContentHeight(double value) {
    if (sameNumber(value, m_contentHeight))
        return;
    m_contentHeight = value;
    emit contentHeightChanged();
    publishDerived();
}

void TeleprompterModel::setBlockFrames(const BlockFrames& value) {
    if (value == m_blockFrames)
        return;
    m_blockFrames = value;
    emit blockFramesChanged();
}

void TeleprompterModel::setBlockFrame(int blockIndex, const QRectF& frame) {
    m_blockFrames.insert_or_assign(blockIndex, frame);
    emit blockFramesChanged();
}

void TeleprompterModel::setOnCueReached(std::function<void(const ScriptCue& cue)> callback) {
    m_onCueReached = std::move(callback);
}

void TeleprompterModel::setScrollOffset(double value) {
    if (sameNumber(value, m_scrollOffset))
        return;
    m_scrollOffset = value;
    emit scrollOffsetChanged();
    publishDerived();
}

void TeleprompterModel::setIsScrolling(bool value) {
    if (value == m_isScrolling)
        return;
    m_isScrolling = value;
    emit isScrollingChanged();
}

void TeleprompterModel::startScrolling() {
    if (m_isScrolling)
        return;
    m_lastTickNs = m_timeSource.nowNs();
    // The timer belongs to the model and dies with it; the weak pointer also
    // covers a tick already on its way when the model goes.
    QPointer<TeleprompterModel> model(this);
    m_timer = m_timeSource.startRepeating(kTickIntervalNs, [model] {
        if (!model)
            return;
        Q_ASSERT(QThread::currentThread() == model->thread());
        model->tick();
    });
    setIsScrolling(true);
}

void TeleprompterModel::stopScrolling() {
    // Destroying the timer stops it; safe from inside its own callback.
    m_timer.reset();
    setIsScrolling(false);
}

void TeleprompterModel::tick() {
    const std::int64_t nowNs = m_timeSource.nowNs();
    // Not bounded: a stalled GUI thread gives one larger step, so the text
    // keeps its pace over time.
    const double dt = m_lastTickNs ? static_cast<double>(nowNs - *m_lastTickNs) / 1e9 : 1.0 / 60.0;
    m_lastTickNs = nowNs;
    const QPointer<TeleprompterModel> alive(this);
    scroll(m_script.fontSize * kLinesPerSecond * m_script.scrollSpeed * dt);
    if (!alive)
        return;  // a cue callback ended the prompter
    // An unmeasured or empty text (end limit 0) never stops by itself.
    const double limit = endLimit();
    if (limit > 0 && m_scrollOffset >= limit)
        stopScrolling();
}

void TeleprompterModel::scroll(double points) {
    m_isResumed = false;
    double candidate = m_scrollOffset + points;
    if (std::isnan(candidate))
        candidate = 0;
    candidate = std::max(candidate, 0.0);
    const double limit = endLimit();
    setScrollOffset(limit < candidate ? limit : candidate);
    checkCues();
}

void TeleprompterModel::checkCues() {
    if (!(m_viewportHeight > 0))
        return;
    const double line = readingLine();
    // The list this check started with, even if a callback changes the text.
    const std::shared_ptr<const std::vector<ScriptBlock>> blocks = m_blocks;
    const QPointer<TeleprompterModel> alive(this);
    for (int index = 0; index < static_cast<int>(blocks->size()); ++index) {
        const ScriptBlock& block = (*blocks)[index];
        if (!block.isCue())
            continue;
        const auto frame = m_blockFrames.find(index);
        if (frame == m_blockFrames.end() || !(frameTop(frame->second) <= line))
            continue;
        if (!m_reachedCues.insert(index).second)
            continue;
        emit reachedCuesChanged();
        if (m_highlightedCueIndex != index) {
            m_highlightedCueIndex = index;
            emit highlightedCueIndexChanged();
        }
        if (!alive)
            return;
        if (m_isResumed || !m_onCueReached)
            continue;
        // A copy: the callback may replace or clear the model's callback.
        const std::function<void(const ScriptCue&)> callback = m_onCueReached;
        callback(*block.scriptCue());
        if (!alive)
            return;
    }
}

void TeleprompterModel::reset() {
    stopScrolling();
    m_isResumed = false;
    setScrollOffset(0);
    if (!m_reachedCues.empty()) {
        m_reachedCues.clear();
        emit reachedCuesChanged();
    }
    if (m_highlightedCueIndex) {
        m_highlightedCueIndex.reset();
        emit highlightedCueIndexChanged();
    }
}

void TeleprompterModel::increaseFontSize() {
    editScript([](TeleprompterScript& script) {
        script.fontSize = std::min(script.fontSize + kFontStep, kMaxFontSize);
    });
}

void TeleprompterModel::decreaseFontSize() {
    editScript([](TeleprompterScript& script) {
        script.fontSize = std::max(script.fontSize - kFontStep, kMinFontSize);
    });
}

bool TeleprompterModel::isAtReadingLine(int blockIndex) const {
    const auto frame = m_blockFrames.find(blockIndex);
    if (frame == m_blockFrames.end())
        return false;
    const double line = readingLine();
    return frameTop(frame->second) <= line && frameBottom(frame->second) > line;
}

}  // namespace rendivo

#include "moc_TeleprompterModel.cpp"
