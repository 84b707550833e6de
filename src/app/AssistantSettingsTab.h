#pragma once

#include <QWidget>

namespace rendivo {

class AppModel;

// The Assistant page of the settings window: how the editor finds pauses
// to suggest removing. The sliders stay editable while suggestions are off.
class AssistantSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit AssistantSettingsTab(AppModel& model, QWidget* parent = nullptr);
};

}  // namespace rendivo
