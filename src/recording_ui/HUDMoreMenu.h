#pragma once

#include "recording_ui/HUDBarButton.h"
#include "recording_ui/HandControlsSupport.h"

class QMenu;

namespace rendivo {

class HUDModel;
class RecordingCoordinator;

// The bar's "More" button and its menu of the less frequent actions: zoom
// marker, mistake, the cursor highlight, the teleprompter (only with a
// script), clearing the annotations (enabled only while some are visible
// on the current source), the hand-control mode (only with a camera;
// disabled with the reason where the system cannot follow a hand), the
// webcam thumbnail and collapsing the bar. The items are made each time the
// menu opens, so they show the take as it is then; each calls one
// coordinator operation or sets one field of the bar's model. The
// coordinator and the model must outlive it. GUI thread.
class HUDMoreMenu : public HUDBarButton {
    Q_OBJECT
public:
    HUDMoreMenu(RecordingCoordinator& coordinator, HUDModel& model,
                HandControlsSupport hands = HandControlsSupport::unavailable(), QWidget* parent = nullptr);

    QMenu* menu() const { return m_menu; }
    // Whether some annotation of the take's session is visible now on the
    // session's current source.
    bool hasVisibleAnnotations() const;

private:
    void rebuildItems();

    RecordingCoordinator& m_coordinator;
    HUDModel& m_model;
    const HandControlsSupport m_hands;
    QMenu* m_menu;
    QMenu* m_handControls = nullptr;  // the submenu, when the take has a camera
};

}  // namespace rendivo
