/*
 * Builds the Recording settings page and keeps its two device pickers in step with the stored
 * default device ids. When the user activates an item, the picker writes that device's id into the
 * settings, or no id for "System default". A callback handed to the binder selects the stored id
 * again. The device lists are read from the platform each time the page is shown, and both pickers
 * are refilled under a signal blocker. The four toggles and the frame rate and quality pickers are
 * bound straight to settings fields through the binder.
 */
#include "app/RecordingSettingsTab.h"

#include "app/AppModel.h"
#include "app/SettingsBinder.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// Each device entry keeps its id under this item data role. The "System default" entry has no data
// here, which is how it is told apart.
constexpr int kDeviceIDRole = Qt::UserRole;

}  // namespace

RecordingSettingsTab::RecordingSettingsTab(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_binder(new SettingsBinder(model.settings(), this)) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    m_camera = new QComboBox;
    m_camera->setObjectName(QStringLiteral("defaultCamera"));
    form->addRow(QStringLiteral("Default camera"), m_camera);
    m_microphone = new QComboBox;
    m_microphone->setObjectName(QStringLiteral("defaultMicrophone"));
    form->addRow(QStringLiteral("Default microphone"), m_microphone);
    // DeviceField is a pointer to member, so one loop wires both pickers: the camera picker to
    // defaultCameraDeviceID and the microphone picker to defaultMicrophoneDeviceID.
    for (const auto& entry : {std::pair{m_camera, &AppSettingsData::defaultCameraDeviceID},
                              std::pair{m_microphone, &AppSettingsData::defaultMicrophoneDeviceID}}) {
        QComboBox* picker = entry.first;
        const DeviceField field = entry.second;
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so
        // refilling and selecting the stored id never write back to the settings.
        connect(picker, &QComboBox::activated, this, [this, picker, field](int index) {
            const QVariant id = picker->itemData(index, kDeviceIDRole);
            // "System default" carries no id: the field holds none, never "".
            m_model.settings().update([&](AppSettingsData& d) {
                // For example, activating index 0 reads an invalid QVariant and stores nullopt,
                // while activating a device stores its id string.
                d.*field = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
            });
        });
        m_binder->follow([this, picker, field] { selectStored(picker, field); });
    }

    using D = AppSettingsData;
    m_binder->toggle(form, QStringLiteral("Camera on by default"), [](D& d) -> bool& { return d.cameraEnabledByDefault; });
    m_binder->toggle(form, QStringLiteral("Microphone on by default"),
                     [](D& d) -> bool& { return d.microphoneEnabledByDefault; });
    m_binder->toggle(form, QStringLiteral("System audio on by default"),
                     [](D& d) -> bool& { return d.systemAudioEnabledByDefault; });
    m_binder->toggle(form, QStringLiteral("Microphone protection (peak limiter)"),
                     [](D& d) -> bool& { return d.microphoneProtectionEnabled; });
    m_binder->picker<CaptureFrameRate>(form, QStringLiteral("Frame rate"),
                                       [](D& d) -> CaptureFrameRate& { return d.frameRate; },
                                       {{QStringLiteral("30 FPS"), CaptureFrameRate::fps30},
                                        {QStringLiteral("60 FPS"), CaptureFrameRate::fps60}});
    m_binder->picker<RecordingQuality>(form, QStringLiteral("Quality"),
                                       [](D& d) -> RecordingQuality& { return d.quality; },
                                       {{QStringLiteral("1080p"), RecordingQuality::hd1080},
                                        {QStringLiteral("Native"), RecordingQuality::native}});

    auto* appearance = new QGroupBox(QStringLiteral("Appearance"));
    auto* appearanceLayout = new QVBoxLayout(appearance);
    auto* follows = new QLabel(QStringLiteral("Rendivo follows the system appearance (light / dark)."));
    follows->setWordWrap(true);
    follows->setForegroundRole(QPalette::PlaceholderText);
    appearanceLayout->addWidget(follows);
    layout->addWidget(appearance);
    layout->addStretch(1);
    // The device lists are read when the page shows, not when the window is made.
}

void RecordingSettingsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readDevices();
}

void RecordingSettingsTab::readDevices() {
    fillPicker(m_camera, MediaDevice::cameras(m_model.platform().devices), &AppSettingsData::defaultCameraDeviceID);
    fillPicker(m_microphone, MediaDevice::microphones(m_model.platform().devices),
               &AppSettingsData::defaultMicrophoneDeviceID);
}

// The blocker keeps clear() and addItem from emitting index changes while the list is rebuilt.
// Index 0 is always "System default", and the devices follow in the order the platform returns
// them.
void RecordingSettingsTab::fillPicker(QComboBox* picker, const std::vector<MediaDevice>& devices, DeviceField field) {
    const QSignalBlocker block(picker);
    picker->clear();
    picker->addItem(QStringLiteral("System default"));
    for (const MediaDevice& device : devices)
        picker->addItem(device.name, device.id);
    selectStored(picker, field);
}

void RecordingSettingsTab::selectStored(QComboBox* picker, DeviceField field) {
    const QSignalBlocker block(picker);
    // A device that is not connected matches no option and stays stored.
    const std::optional<QString>& stored = m_model.settings().data().*field;
    // With no stored id the picker shows index 0. A stored id that is missing from the list makes
    // findData return -1, which leaves the picker with no selection and does not touch the
    // setting.
    picker->setCurrentIndex(stored ? picker->findData(*stored, kDeviceIDRole) : 0);
}

}  // namespace rendivo

#include "moc_RecordingSettingsTab.cpp"
