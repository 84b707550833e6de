#pragma once

#include "capture/MediaDevice.h"
#include "model/AppSettingsData.h"

#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;

namespace rendivo {

class AppModel;
class SettingsBinder;

// The Recording page of the settings window: default devices, what is on by
// default, frame rate and quality. The device lists are read again each
// time the page is shown; "System default" stores no device, and a stored
// device that is not connected selects nothing and stays stored.
class RecordingSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit RecordingSettingsTab(AppModel& model, QWidget* parent = nullptr);

    QComboBox* cameraPicker() const { return m_camera; }
    QComboBox* microphonePicker() const { return m_microphone; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    using DeviceField = std::optional<QString> AppSettingsData::*;
    void readDevices();
    void fillPicker(QComboBox* picker, const std::vector<MediaDevice>& devices, DeviceField field);
    void selectStored(QComboBox* picker, DeviceField field);

    AppModel& m_model;
    SettingsBinder* m_binder;
    QComboBox* m_camera;
    QComboBox* m_microphone;
};

}  // namespace rendivo
