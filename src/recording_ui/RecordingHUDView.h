#pragma once

#include "model/AnnotationEnumerations.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace rendivo {

class HUDBarButton;
class HUDCapsule;
class HUDModel;
class HUDStatusDot;
class RecordingCoordinator;

// The content of the recording bar: the collapsed row (timer, mode chip,
// pause, stop, expand) or the expanded row (timer with its label, mode
// chip, pause, chapter, retake, whiteboard, switch source, camera, stop) on
// the bar's surface, always in the dark palette tinted with the accent.
// Every control reads the coordinator and calls one of its operations,
// which refuse what the take's state does not allow; controls are disabled
// only for a missing capability. The coordinator and the model must
// outlive the view. GUI thread.
class RecordingHUDView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapseMs = 180;
    static constexpr int kModeChipMs = 150;

    RecordingHUDView(RecordingCoordinator& coordinator, HUDModel& model, QWidget* parent = nullptr);
    ~RecordingHUDView() override;

    // Pauses a recording take, resumes a paused one, else does nothing.
    void togglePause();

signals:
    // The switch-source button or the banner asks for the source picker.
    void sourcePickerRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Row;

    std::unique_ptr<Row> makeRow(bool compact);
    void refresh();
    void refreshRow(Row& row);

    RecordingCoordinator& m_coordinator;
    HUDModel& m_model;
    std::unique_ptr<Row> m_collapsed;
    std::unique_ptr<Row> m_expanded;
    std::optional<bool> m_shownCollapsed;
    std::optional<AnnotationMode> m_shownMode;
};

}  // namespace rendivo
