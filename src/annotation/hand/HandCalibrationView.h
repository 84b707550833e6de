#pragma once

#include "annotation/hand/HandCalibrationSession.h"
#include "recording_ui/HandCalibrationSheetFactory.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace rendivo {

class CameraLayerView;
class DesktopServices;
class HandCalibrationModel;

// The preview of the calibration screen: the camera's picture fitted and
// mirrored (black without one), the fingertip marker with its dwell arc,
// the target of the corner asked for, and a hint while no fingertip shows.
class HandCalibrationPreview : public QWidget {
public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 330;

    HandCalibrationPreview(HandCalibrationModel& model, QWidget* parent = nullptr);
    CameraLayerView* layer() const { return m_layer; }
    // Where the marker of a camera point lies in the preview: mirrored in x, y downwards.
    static QPointF markerCentre(QPointF cameraPoint, QSizeF preview);
    // The centre of the target for a step that is not done.
    static QPointF targetCentre(int step, QSizeF preview);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    HandCalibrationModel& m_model;
    CameraLayerView* m_layer = nullptr;
    QWidget* m_overlay = nullptr;
};

// The hand calibration sheet: asks for the four screen corners in turn over
// a mirrored live preview of the camera, captures each when the fingertip
// holds still (or at once with "Capture Now"), and finishes with the
// calibration or none. It starts its camera when first shown; every way out
// ("Cancel", "Skip Calibration", "Save", Escape, the window's close) stops
// the camera before `calibrationFinished`, which is emitted once. GUI thread.
class HandCalibrationView : public QDialog {
    Q_OBJECT
public:
    explicit HandCalibrationView(std::unique_ptr<HandCalibrationModel> model, QWidget* parent = nullptr);
    ~HandCalibrationView() override;

    // Sheets over the application's cameras and detector.
    static HandCalibrationSheetFactory factory(HandCalibrationSession::Services services, DesktopServices& desktop);

    HandCalibrationModel& model() const { return *m_model; }
    HandCalibrationPreview* preview() const { return m_preview; }
    QLabel* promptLabel() const { return m_prompt; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* redoButton() const { return m_redo; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* captureButton() const { return m_captureNow; }
    // The corner dots, green for captured ones.
    QList<QLabel*> cornerDots() const { return m_dots; }

signals:
    void calibrationFinished(const std::optional<rendivo::HandCalibration>& calibration);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void finish(std::optional<HandCalibration> calibration);

    std::unique_ptr<HandCalibrationModel> m_model;
    HandCalibrationPreview* m_preview = nullptr;
    QLabel* m_prompt = nullptr;
    QList<QLabel*> m_dots;
    QLabel* m_status = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_redo = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_captureNow = nullptr;
    bool m_started = false;
    bool m_finishing = false;
};

}  // namespace rendivo
