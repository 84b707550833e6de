#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace rendivo {

class HUDModel;
class RecordingCoordinator;

// The note under the recording bar while the take's source is lost
// ("Capture source unavailable") or a scene's source could not be found
// ("Scene source unavailable" with the source's label, at most 140 px),
// with "Choose Source" to open the source picker. Shown only while the bar
// is expanded; drawn on the bar's surface with radius 9. The coordinator
// and the model must outlive it. GUI thread.
class HUDSourceBanner : public QWidget {
    Q_OBJECT
public:
    HUDSourceBanner(RecordingCoordinator& coordinator, HUDModel& model, QWidget* parent = nullptr);

    // Whether the banner's conditions hold (it is then shown).
    bool isWanted() const;

signals:
    void chooseSourceRequested();
    // The banner was shown or hidden.
    void wantedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    RecordingCoordinator& m_coordinator;
    HUDModel& m_model;
    QLabel* m_title;
    QLabel* m_detail;
    QPushButton* m_choose;
};

}  // namespace rendivo
