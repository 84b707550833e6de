#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace rendivo {

class AppModel;

// The Effects page of the settings window: the pointer and keyboard effects
// and automatic zoom of new recordings. The strength slider and its text are
// greyed while automatic zoom is off; the stored strength is kept.
class EffectsSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit EffectsSettingsTab(AppModel& model, QWidget* parent = nullptr);

    QSlider* strengthSlider() const { return m_strength; }
    QLabel* strengthText() const { return m_strengthText; }

private:
    QSlider* m_strength = nullptr;
    QLabel* m_strengthText = nullptr;
};

}  // namespace rendivo
