#pragma once

#include "model/AnnotationEnumerations.h"
#include "model/HotKey.h"
#include "recording_ui/HandControlsSupport.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace rendivo {

class HUDBarButton;
class HUDCapsule;
class HUDModel;
class HUDPopover;
class HUDStatusDot;
class RecordingCoordinator;
class SourcePickerView;

// The content of the recording bar: the collapsed row (timer, compact scene
// menu, mode chip, pause, stop, expand) or the expanded row (timer with its
// label, scene menu, mode chip, hand-controls badge, pause, chapter, retake,
// whiteboard, switch source with its source picker, camera, More menu,
// stop) on the bar's surface, always in the dark palette tinted with the
// accent.
// Every control reads the coordinator and calls one of its operations,
// which refuse what the take's state does not allow; controls are disabled
// only for a missing capability. The coordinator and the model must
// outlive the view. GUI thread.
class RecordingHUDView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapseMs = 180;
    static constexpr int kModeChipMs = 150;

    // `keyNamer` names the keys of the scenes' shortcuts in the scene menu;
    // `hands` says whether the More menu's hand-control picker can be used.
    RecordingHUDView(RecordingCoordinator& coordinator, HUDModel& model, QWidget* parent = nullptr,
                     HotKey::LayoutKeyName keyNamer = {},
                     HandControlsSupport hands = HandControlsSupport::unavailable());
    ~RecordingHUDView() override;

    // Pauses a recording take, resumes a paused one, else does nothing.
    void togglePause();
    // Opens a new source picker on the switch-source button, unless one is
    // open or the bar is collapsed (the button is in the expanded row only).
    void openSourcePicker();
    // What the switch-source button does: closes the open picker, else asks for one.
    void toggleSourcePicker();
    // The open source picker; null while none is open.
    SourcePickerView* sourcePicker() const;

signals:
    // The switch-source button or the banner asks for the source picker
    // (which opens it).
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
    HotKey::LayoutKeyName m_keyNamer;
    const HandControlsSupport m_hands;
    QPointer<HUDPopover> m_sourcePicker;
    std::unique_ptr<Row> m_collapsed;
    std::unique_ptr<Row> m_expanded;
    std::optional<bool> m_shownCollapsed;
    std::optional<AnnotationMode> m_shownMode;
};

}  // namespace rendivo
