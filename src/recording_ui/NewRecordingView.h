#pragma once

#include "model/RecordingConfiguration.h"
#include "recording_ui/HandCalibrationSheetFactory.h"
#include "recording_ui/HandControlsSupport.h"
#include "recording_ui/SceneSetupSheetFactory.h"

#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;

namespace rendivo {

class AppModel;
class NewRecordingForm;
class NewRecordingModel;

// The screen of the New Recording route: a "Back" button to the library,
// the title, and a progress indicator until the screen's model exists,
// then the form. The model is made each time the screen is shown (from the
// saved defaults) and goes with the screen. Once the sources are listed, and
// again when another source, quality or the camera is chosen, the recorder
// measures ahead the encoder costs such a take would need (in the
// background: the screen never waits for it). GUI thread.
class NewRecordingView : public QWidget {
    Q_OBJECT
public:
    // `hands`: whether the hand controls can be offered on this system;
    // `sceneSetup`: how the "Scenes" row opens the scene setup sheet.
    explicit NewRecordingView(AppModel& app, HandControlsSupport hands = HandControlsSupport::unavailable(),
                              SceneSetupSheetFactory sceneSetup = {}, QWidget* parent = nullptr);
    ~NewRecordingView() override;

    // Makes the model and the form unless they exist, then lists the
    // devices and sources in a task of its own.
    void prepareSetup();

    // The support once it is known (the screen may be up before the detector answers).
    void setHandControlsSupport(const HandControlsSupport& hands);
    // How the hand-controls row opens the calibration screen; without it
    // the row shows its stand-in sheet.
    void setHandCalibrationFactory(HandCalibrationSheetFactory factory);

    NewRecordingModel* setup() const { return m_setup.get(); }
    NewRecordingForm* form() const { return m_form; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void calibrateAhead();

    AppModel& m_app;
    HandControlsSupport m_hands;
    SceneSetupSheetFactory m_sceneSetup;
    HandCalibrationSheetFactory m_handCalibration;
    std::unique_ptr<NewRecordingModel> m_setup;
    QStackedWidget* m_stack = nullptr;
    NewRecordingForm* m_form = nullptr;
    // The configuration the costs were last asked for.
    std::optional<RecordingConfiguration> m_calibratedFor;
};

}  // namespace rendivo
