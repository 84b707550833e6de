#pragma once

#include "recording_ui/HandCalibrationSheetFactory.h"
#include "recording_ui/HandControlsModel.h"

#include <QPointer>

#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace rendivo {

class HandCalibrationSheet;
class HandSettingsPopover;
class HandStatusLabel;
class RendivoIconButtonLabel;
class RendivoSegmentedControl;

// The controls of the "Hand Controls" row: the mode control ("Off",
// "Pointer", "Draw"), the status (a label, or the "Not calibrated" button
// that opens the calibration sheet) and the "Hand Settings" button that
// toggles the popover hanging from it. It owns the hand-controls model and
// presents the popover and the calibration sheet while the model says they
// are shown: the calibration screen of the factory while hand controls are
// supported, else the stand-in sheet. The calibration screen runs the
// camera itself, so the camera's other user on the screen is asked to let
// it go first and given it back once the sheet has closed. GUI thread.
class HandControlsRow : public QWidget {
    Q_OBJECT
public:
    HandControlsRow(NewRecordingModel& setup, AppSettings& settings, TimeSource& time, HandControlsSupport support,
                    QWidget* parent = nullptr);
    ~HandControlsRow() override;

    HandControlsModel& model() const { return *m_model; }
    HandSettingsPopover* popover() const { return m_popover; }
    // The shown calibration sheet; null while none is.
    HandCalibrationSheet* calibrationSheet() const { return m_sheet; }
    // The shown calibration screen of the factory; null while none is.
    QDialog* calibrationView() const { return m_view; }

    void setCalibrationSheetFactory(HandCalibrationSheetFactory factory) { m_calibrationFactory = std::move(factory); }
    // `release` ends once the camera is free for the calibration screen;
    // `giveBack` is called when that screen has closed.
    void setCameraHandOver(std::function<QCoro::Task<>()> release, std::function<void()> giveBack);

private:
    void refresh();
    void showPopover(bool shown);
    void showCalibration(bool shown);
    QCoro::Task<> openCalibrationView(QString deviceID);
    // Cuts what `sender` still tells the row and the model, before it goes.
    void stopHearing(QObject& sender);

    std::unique_ptr<HandControlsModel> m_model;
    HandControlsModel& m_hands;
    RendivoSegmentedControl* m_mode = nullptr;
    HandStatusLabel* m_status = nullptr;
    QPushButton* m_notCalibrated = nullptr;
    RendivoIconButtonLabel* m_settings = nullptr;
    HandSettingsPopover* m_popover = nullptr;
    HandCalibrationSheet* m_sheet = nullptr;
    HandCalibrationSheetFactory m_calibrationFactory;
    std::function<QCoro::Task<>()> m_releaseCamera;
    std::function<void()> m_giveBackCamera;
    QPointer<QDialog> m_view;
    bool m_openingView = false;
    bool m_cameraLent = false;
};

// A status: a filled 6 × 6 dot of its colour and the text in the caption
// font, 5 px apart, read out as one element. GUI thread.
class HandStatusLabel : public QWidget {
    Q_OBJECT
public:
    explicit HandStatusLabel(QWidget* parent = nullptr);

    void setStatus(const QString& text, const QColor& color);
    QString text() const;
    QColor color() const { return m_color; }

private:
    QLabel* m_dot;
    QLabel* m_text;
    QColor m_color;
};

}  // namespace rendivo
