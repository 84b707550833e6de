#pragma once

#include "platform/CancelToken.h"

#include <QObject>

#include <cstdint>

namespace rendivo {

class TeleprompterModel;
class TimeSource;

// Whether the prompter card's control bar shows: always while the text
// stands still, while the script is edited, while the pointer is over the
// card and until 2.2 s after the last activity (a nudge). Nudges: the card
// first shown, the pointer entering it, every start or stop of the
// scrolling (followed here), every wheel movement.
//
// Owned by the prompter card; GUI thread. Only one idle sleep is pending at
// a time: each nudge cancels the one before, and a cancelled sleep never
// sets `idle`.
class TeleprompterBarState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hovering READ hovering NOTIFY hoveringChanged)
    Q_PROPERTY(bool idle READ idle NOTIFY idleChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
public:
    static constexpr std::int64_t kIdleDelayNs = 2'200'000'000;

    // `model` and `time` must outlive the state.
    TeleprompterBarState(TeleprompterModel& model, TimeSource& time, QObject* parent = nullptr);
    ~TeleprompterBarState() override;

    bool hovering() const { return m_hovering; }
    bool idle() const { return m_idle; }
    bool controlsVisible() const { return m_controlsVisible; }

    // The pointer entered the card (hovering, and a nudge) or left it.
    void pointerEntered();
    void pointerLeft();
    // Activity: not idle now, and idle again 2.2 s later unless nudged again.
    void nudgeIdle();

signals:
    void hoveringChanged();
    void idleChanged();
    void controlsVisibleChanged();

private:
    void setIdle(bool value);
    void publishVisible();

    TeleprompterModel& m_model;
    TimeSource& m_time;
    bool m_hovering = false;
    bool m_idle = false;
    bool m_controlsVisible = true;
    CancelToken m_idleTask;
};

}  // namespace rendivo
