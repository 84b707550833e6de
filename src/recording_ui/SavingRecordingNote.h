#pragma once

#include "platform/TimeSource.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QScreen;
class QWidget;

namespace rendivo {

class RecordingCoordinator;

// "Saving recording…": the stop closes the bar at once, but finishing the
// track files of a long take can take several seconds in which nothing of
// ours is on screen. When the recorder stays in `stopping` for more than
// 1 s (on the coordinator's time source), this small frameless,
// non-activating window shows at the bottom centre of the capture screen
// until the recorder leaves `stopping`. Like every window of our process
// it is left out of display captures. The coordinator must outlive it;
// the application keeps one for its whole run. GUI thread.
class SavingRecordingNote : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kDelayNs = 1'000'000'000;

    explicit SavingRecordingNote(RecordingCoordinator& coordinator, QObject* parent = nullptr);
    ~SavingRecordingNote() override;

    // The note's window; made on the first stop that lasts, null before.
    QWidget* window() const;
    bool isShown() const;

private:
    void followState();
    void showNote();

    RecordingCoordinator& m_coordinator;
    std::unique_ptr<TimeSource::Timer> m_timer;
    // The screen of the take that stops, read while its configuration is there.
    QPointer<QScreen> m_screen;
    std::unique_ptr<QWidget> m_window;
};

}  // namespace rendivo
