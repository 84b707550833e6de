#pragma once

#include "annotation/hand/HandObservation.h"
#include "model/HandCalibration.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace rendivo {

class DesktopServices;
class HandCalibrationSession;

// The state of the hand calibration screen and its capture rules: which
// screen corner is asked for, the corners captured so far (camera points),
// the fingertip last seen and how long it has held still.
//
// Lives on the GUI thread and owns the screen's camera session; the
// session's tracker delivers observations here on the GUI thread. A corner
// is captured when the fingertip stays within `kStillRadius` of where it is
// for the whole dwell window, no sooner than `kRecaptureGapSeconds` after
// the last capture, or at once by `captureNow`.
class HandCalibrationModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceID READ deviceID CONSTANT)
    Q_PROPERTY(Step step READ step NOTIFY changed)
    Q_PROPERTY(QList<QPointF> captured READ capturedList NOTIFY changed)
    Q_PROPERTY(QVariant fingertip READ fingertipValue NOTIFY changed)
    Q_PROPERTY(double confidence READ confidence NOTIFY changed)
    Q_PROPERTY(double dwellProgress READ dwellProgress NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(double analysisFPS READ analysisFPS NOTIFY changed)
    Q_PROPERTY(int recent READ recentCount NOTIFY changed)
    Q_PROPERTY(double lastCaptureTime READ lastCaptureTime NOTIFY changed)
    Q_PROPERTY(double dwellSeconds READ dwellSeconds CONSTANT)
public:
    enum class Step { topLeft = 0, topRight = 1, bottomRight = 2, bottomLeft = 3, done = 4 };
    Q_ENUM(Step)

    // Seconds on the clock of the observation times (the camera frames' host clock).
    using Clock = std::function<double()>;
    struct Sample {
        double time = 0;
        QPointF point;
    };

    static constexpr double kDwellSeconds = 0.9;
    static constexpr double kMinimumConfidence = 0.5;
    static constexpr double kStillRadius = 0.02;
    static constexpr double kRecaptureGapSeconds = 1.2;
    // The hold is judged once the window is nearly full (95 %), so that
    // frame timing jitter cannot keep it from being judged.
    static constexpr double kJudgedAfterSeconds = 0.855;

    // `clock`: empty for the host clock.
    HandCalibrationModel(QString deviceID, std::unique_ptr<HandCalibrationSession> camera, DesktopServices& desktop,
                         Clock clock = {});
    ~HandCalibrationModel() override;

    const QString& deviceID() const { return m_deviceID; }
    Step step() const { return m_step; }
    const std::vector<QPointF>& captured() const { return m_captured; }
    const std::optional<QPointF>& fingertip() const { return m_fingertip; }
    double confidence() const { return m_confidence; }
    double dwellProgress() const { return m_dwellProgress; }
    const std::optional<QString>& error() const { return m_error; }
    double analysisFPS() const { return m_analysisFPS; }
    const std::vector<Sample>& recent() const { return m_recent; }
    double lastCaptureTime() const { return m_lastCaptureTime; }
    double dwellSeconds() const { return kDwellSeconds; }
    HandCalibrationSession& camera() const { return *m_camera; }

    // The prompt of the step; at `done` it says when the corners cannot be used.
    QString prompt() const;
    static QString promptOf(Step step);
    static QString unusableCornersPrompt();
    bool canRedo() const { return !m_captured.empty() && m_step != Step::topLeft; }
    bool canCaptureNow() const { return m_step != Step::done && m_fingertip.has_value(); }
    // Four corners that outline a screen.
    bool canSave() const;

    // Sets the tracker's observer, then starts the camera; a failure becomes `error`.
    QCoro::Task<> start();
    // Stops the tracker and the camera; ends once the camera has stopped.
    QCoro::Task<> stop();

    void handleObservation(const HandObservation& observation);
    void capture(QPointF point, double time);
    // Captures the shown fingertip now, on the observations' clock.
    void captureNow();
    void redoLast();
    // The calibration of four corners that give a mapping; none otherwise.
    std::optional<HandCalibration> result(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

signals:
    void changed();

private:
    QList<QPointF> capturedList() const { return QList<QPointF>(m_captured.begin(), m_captured.end()); }
    QVariant fingertipValue() const;
    QString errorText() const { return m_error.value_or(QString()); }
    int recentCount() const { return static_cast<int>(m_recent.size()); }

    const QString m_deviceID;
    std::unique_ptr<HandCalibrationSession> m_camera;
    DesktopServices& m_desktop;
    Clock m_clock;
    Step m_step = Step::topLeft;
    std::vector<QPointF> m_captured;
    std::optional<QPointF> m_fingertip;
    double m_confidence = 0;
    double m_dwellProgress = 0;
    std::optional<QString> m_error;
    double m_analysisFPS = 0;
    std::vector<Sample> m_recent;
    double m_lastCaptureTime = 0;
};

}  // namespace rendivo
