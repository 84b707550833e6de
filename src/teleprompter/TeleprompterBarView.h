#pragma once

#include <QWidget>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QSlider;

namespace rendivo {

class TeleprompterBarState;
class TeleprompterModel;

// The prompter card's row of controls: close, play or pause, back to the
// beginning, back, forward, the speed slider, smaller and larger text, the
// presenter and edit toggles and the settings button, on a translucent
// fill of the window colour. It fades to 6 % while `controlsVisible` is
// false and still takes clicks then. GUI thread.
class TeleprompterBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kFadedOpacity = 0.06;
    static constexpr int kFadeMs = 250;

    TeleprompterBarView(TeleprompterModel& model, TeleprompterBarState& state, qreal cornerRadius,
                        QWidget* parent = nullptr);

    // Play when stopped, pause when scrolling (the play button, the space bar).
    void togglePlay();

    // The opacity of the fill standing for the bar material: lower with the
    // presenter view.
    qreal materialOpacity() const;
    // The opacity the bar fades to or stands at.
    qreal targetOpacity() const;
    QPropertyAnimation* fade() const { return m_fade; }
    QGraphicsOpacityEffect* opacityEffect() const { return m_opacity; }
    QAbstractButton* settingsButton() const { return m_settings; }

signals:
    void closeClicked();
    void settingsClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followModel();

    TeleprompterModel& m_model;
    TeleprompterBarState& m_state;
    qreal m_cornerRadius;
    QAbstractButton* m_play;
    QSlider* m_speed;
    QAbstractButton* m_presenter;
    QAbstractButton* m_edit;
    QAbstractButton* m_settings;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
};

}  // namespace rendivo
