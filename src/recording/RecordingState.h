#pragma once

#include <QMetaType>
#include <QString>

namespace rendivo {

// Where the take stands. A countdown carries the number the countdown
// window shows; two states are equal when their cases are and, for a
// countdown, their numbers are.
class RecordingState {
public:
    enum class Case { idle, preparing, countdown, recording, paused, stopping };

    RecordingState() = default;
    static RecordingState idle() { return RecordingState(Case::idle, 0); }
    static RecordingState preparing() { return RecordingState(Case::preparing, 0); }
    static RecordingState countdown(int number) { return RecordingState(Case::countdown, number); }
    static RecordingState recording() { return RecordingState(Case::recording, 0); }
    static RecordingState paused() { return RecordingState(Case::paused, 0); }
    static RecordingState stopping() { return RecordingState(Case::stopping, 0); }

    Case kind() const { return m_case; }
    bool is(Case c) const { return m_case == c; }
    // recording or paused: a take that runs.
    bool isRunning() const { return m_case == Case::recording || m_case == Case::paused; }
    // The number a countdown shows; 0 for every other case.
    int countdownNumber() const { return m_number; }

    // "idle", "preparing", "countdown(3)", "recording", "paused", "stopping".
    QString description() const;

    bool operator==(const RecordingState&) const = default;

private:
    RecordingState(Case c, int number) : m_case(c), m_number(number) {}

    Case m_case = Case::idle;
    int m_number = 0;
};

}  // namespace rendivo

Q_DECLARE_METATYPE(rendivo::RecordingState)
