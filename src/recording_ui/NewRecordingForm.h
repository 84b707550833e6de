#pragma once

#include "capture/MediaDevice.h"
#include "model/Permission.h"
#include "model/RecordingConfiguration.h"
#include "recording_ui/HandControlsSupport.h"
#include "recording_ui/SceneSetupSheetFactory.h"

#include <QScrollArea>
#include <QStringList>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace rendivo {

class AppModel;
class CameraPreviewView;
class FormGroup;
class FormHint;
class FormRow;
class HandControlsRow;
class NewRecordingModel;
class PresetControls;
class RecordingSettingsGroup;
class SceneSummaryControls;
class RendivoSegmentedControl;

// The New Recording form: one scrolling column (at most 900 px wide, 40 px
// in from the sides, 34 px from top and bottom, groups 34 px apart) on
// which the user puts the next take together and starts it. It keeps no
// state of its own: every control reads the screen's model, the settings,
// the permission statuses and the recorder's state, and redraws when they
// change. GUI thread.
class NewRecordingForm : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 900;
    static constexpr int kSideInset = 40;
    static constexpr int kEndInset = 34;
    static constexpr int kGroupSpacing = 34;
    static constexpr int kSourcePickerMaxWidth = 300;
    static constexpr int kCameraPickerMaxWidth = 220;
    static constexpr int kMicrophonePickerMaxWidth = 240;
    static constexpr int kPreviewWidth = 56;
    static constexpr int kPreviewHeight = 36;

    // `hands`: whether the hand controls can be offered on this system.
    NewRecordingForm(AppModel& app, NewRecordingModel& setup, QWidget* parent = nullptr,
                     HandControlsSupport hands = HandControlsSupport::unavailable());


    // How the "Scenes" row opens the scene setup sheet on the take's scenes.
    void setSceneSetupFactory(SceneSetupSheetFactory factory);
    SceneSummaryControls* sceneSummary() const { return m_scenes; }

    // Starts a take from the form (the Start button's action).
    void startRecording();
    // Lists the devices and sources again in a task of its own.
    void retryLoad();

    // The column the groups stand in, and the groups a later row joins.
    QWidget* content() const { return m_content; }
    FormGroup* cameraGroup() const { return m_cameraGroup; }
    // The (empty) place of the hand-controls row and of the camera preview.
    FormRow* handControlsRow() const { return m_handControlsRow; }
    QWidget* previewSlot() const { return m_previewSlot; }
    CameraPreviewView* preview() const { return m_preview; }
    HandControlsRow* handControls() const { return m_handControls; }
    // The "Preset" row's controls and the "Recording Settings" group.
    PresetControls* presetControls() const { return m_presetControls; }
    RecordingSettingsGroup* recordingSettings() const { return m_recordingSettings; }

private:
    void buildBanner(QVBoxLayout* column);
    void buildCaptureGroup(QVBoxLayout* column);
    void buildCameraGroup(QVBoxLayout* column);
    void buildAudioGroup(QVBoxLayout* column);
    void buildPresetRow(QVBoxLayout* column);
    void buildStartSection(QVBoxLayout* column);
    using DeviceList = const std::vector<MediaDevice>& (NewRecordingModel::*)() const;
    // A switch bound to one flag of the configuration.
    QCheckBox* addSwitch(FormRow* row, const char* name, const QString& label, bool RecordingConfiguration::*flag);
    // A picker of the model's devices bound to one device choice.
    QComboBox* addDevicePicker(FormRow* row, const char* name, const QString& label, int maxWidth,
                               DeviceList devices, std::optional<QString> RecordingConfiguration::*choice);
    // Lists the devices by name and selects the chosen one; emits nothing.
    static void showDevices(QComboBox& picker, const std::vector<MediaDevice>& devices,
                            const std::optional<QString>& chosen);
    QPushButton* makePermissionHint(PermissionKind kind);
    void openPermissionSettings(PermissionKind kind);

    void refreshBanner();
    void refreshSourcePickers();
    void refreshCamera();
    void refreshAudio();
    void refreshScenes();
    void refreshPermissionHints();
    void refreshStart();

    AppModel& m_app;
    NewRecordingModel& m_setup;
    QWidget* m_content = nullptr;

    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;

    RendivoSegmentedControl* m_sourceMode = nullptr;
    QComboBox* m_windowPicker = nullptr;
    QAbstractButton* m_refreshWindows = nullptr;
    QComboBox* m_displayPicker = nullptr;

    FormGroup* m_cameraGroup = nullptr;
    QCheckBox* m_cameraToggle = nullptr;
    QLabel* m_cameraName = nullptr;
    QComboBox* m_cameraPicker = nullptr;
    QWidget* m_previewSlot = nullptr;
    CameraPreviewView* m_preview = nullptr;
    QPushButton* m_cameraPermission = nullptr;
    FormRow* m_handControlsRow = nullptr;
    HandControlsRow* m_handControls = nullptr;
    SceneSummaryControls* m_scenes = nullptr;
    FormHint* m_scenesHint = nullptr;

    QCheckBox* m_microphoneToggle = nullptr;
    QComboBox* m_microphonePicker = nullptr;
    QPushButton* m_microphonePermission = nullptr;
    QCheckBox* m_systemAudioToggle = nullptr;
    PresetControls* m_presetControls = nullptr;
    RecordingSettingsGroup* m_recordingSettings = nullptr;

    QPushButton* m_start = nullptr;
    QProgressBar* m_preparing = nullptr;
    QLabel* m_startHint = nullptr;
};

}  // namespace rendivo
