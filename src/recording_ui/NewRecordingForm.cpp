/*
 * Builds the new-recording screen as a scrollable, centred column: error banner, Capture, Camera &
 * Presentation with the hand-controls row, Audio, Preset, the Start section and the recording
 * settings. Controls write through `NewRecordingModel` (`updateConfiguration`,
 * `chooseSourceMode`). The model's signals, the recorder's state, the settings and the permission
 * statuses then drive `refresh*` methods that reread everything and set controls with their
 * signals blocked, so no write loops back. The camera preview is lent to the hand calibration
 * screen through a suspend/resume hand-over, and it resumes whenever the recorder returns to idle.
 */
#include "recording_ui/NewRecordingForm.h"

#include "app/AppModel.h"
#include "capture/CaptureSources.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "platform/DesktopServices.h"
#include "platform/KeyboardLayout.h"
#include "app/RendivoButton.h"
#include "app/RendivoCardModifier.h"
#include "app/RendivoIconButtonLabel.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "recording_ui/CameraPreviewView.h"
#include "recording_ui/DevicePicker.h"
#include "recording_ui/FormGroup.h"
#include "recording_ui/FormLook.h"
#include "recording_ui/HandControlsRow.h"
#include "recording_ui/NewRecordingModel.h"
#include "recording_ui/NewRecordingStart.h"
#include "recording_ui/PresetControls.h"
#include "recording_ui/RecordingSettingsGroup.h"
#include "recording_ui/SceneSummaryControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <functional>

namespace rendivo {

namespace {

using Mode = NewRecordingModel::SourceMode;

// Fills a picker with entries (text, value) and selects the entry equal to
// `current`, or none; emits nothing.
template <typename Value>
void fillPicker(QComboBox& picker, const std::vector<std::pair<QString, Value>>& entries, const Value& current) {
    // Every selection change made while filling is silenced. If several entries equal `current`,
    // the last one wins. Example: entries (A,1), (B,2) with current 2 select index 1. With current
    // 3 the index is -1, which leaves the picker blank.
    const QSignalBlocker blocker(&picker);
    picker.clear();
    int selected = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        picker.addItem(entries[i].first);
        if (entries[i].second == current)
            selected = static_cast<int>(i);
    }
    picker.setCurrentIndex(selected);
}

// The white dot and the title of the Start button, drawn over its face.
class StartButtonLabel : public QWidget {
public:
    // Mouse events pass through to the Start button underneath, so the overlay never takes a
    // click.
    explicit StartButtonLabel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The parent is the Start button. Its current look supplies the opacity and label colour,
        // so the painted dot and title dim and change along with the button's state.
        const auto* button = static_cast<const RendivoButton*>(parentWidget());
        const RendivoButtonStyle::Look look = button->currentLook();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(look.opacity);
        painter.setFont(button->buttonStyle().font(button->font()));
        const QString title = QStringLiteral("Start Recording");
        const int textWidth = painter.fontMetrics().horizontalAdvance(title);
        constexpr int kDot = 9;
        constexpr int kGap = 8;
        // Centres the dot, the gap and the text as one group. Example: width 300 and text 120 give
        // a group of 137, so left is 81. The dot spans 81–90 and the text starts at 98.
        const int left = (width() - (kDot + kGap + textWidth)) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(left, (height() - kDot) / 2.0, kDot, kDot));
        painter.setPen(look.label);
        painter.drawText(QRect(left + kDot + kGap, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         title);
    }
};

// The preview lets its camera go for the calibration screen.
QCoro::Task<> releasePreview(QPointer<CameraPreviewView> preview) {
    // A preview that no longer exists finishes the task at once, so the calibration screen can
    // open anyway.
    if (preview) {
        QCoro::Task<> released = preview->suspend();
        co_await released;
    }
}

}  // namespace

NewRecordingForm::NewRecordingForm(AppModel& app, NewRecordingModel& setup, QWidget* parent,
                                   HandControlsSupport hands)
    : QScrollArea(parent), m_app(app), m_setup(setup) {
    setObjectName(QStringLiteral("newRecordingForm"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The column, at most 900 px wide, centred in the whole width.
    auto* frame = new QWidget;
    QPalette background = frame->palette();
    background.setColor(QPalette::Window, RendivoPalette::background(this));
    frame->setPalette(background);
    frame->setAutoFillBackground(true);
    auto* centring = new QHBoxLayout(frame);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    m_content = new QWidget(frame);
    m_content->setObjectName(QStringLiteral("formColumn"));
    m_content->setMaximumWidth(kMaxContentWidth);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The side stretches have factor 1 and the column 100, so the column takes nearly all the
    // width until it reaches `kMaxContentWidth`. The two stretches then share what is left
    // equally, which centres the column.
    centring->addWidget(m_content, 100);
    centring->addStretch(1);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(kSideInset, kEndInset, kSideInset, kEndInset);
    column->setSpacing(kGroupSpacing);

    buildBanner(column);
    buildCaptureGroup(column);
    buildCameraGroup(column);
    // The parent row was created and hidden by `buildCameraGroup`, so that call must come first.
    // The row is shown only after its controls are in place.
    m_handControls = new HandControlsRow(m_setup, m_app.settings(), m_app.platform().recording.timeSource, hands,
                                         m_handControlsRow);
    m_handControlsRow->addControl(m_handControls);
    // A guarded pointer, so both hand-over lambdas do nothing once the preview is destroyed.
    const QPointer<CameraPreviewView> preview(m_preview);
    m_handControls->setCameraHandOver([preview] { return releasePreview(preview); },
                                      [preview] {
                                          if (preview)
                                              preview->resume();
                                      });
    m_handControlsRow->show();
    buildAudioGroup(column);
    buildPresetRow(column);
    buildStartSection(column);
    m_recordingSettings = new RecordingSettingsGroup(m_app, m_setup, m_content);
    column->addWidget(m_recordingSettings);
    column->addStretch(1);
    setWidget(frame);

    // A load error changes both the banner and whether Start is allowed.
    connect(&m_setup, &NewRecordingModel::loadErrorChanged, this, [this] {
        refreshBanner();
        refreshStart();
    });
    // Scene summaries name windows and displays, so new lists redraw them too.
    connect(&m_setup, &NewRecordingModel::displaysChanged, this, [this] {
        refreshSourcePickers();
        refreshScenes();
    });
    connect(&m_setup, &NewRecordingModel::windowsChanged, this, [this] {
        refreshSourcePickers();
        refreshScenes();
    });
    connect(&m_setup, &NewRecordingModel::sourceModeChanged, this, &NewRecordingForm::refreshSourcePickers);
    connect(&m_setup, &NewRecordingModel::camerasChanged, this, &NewRecordingForm::refreshCamera);
    connect(&m_setup, &NewRecordingModel::microphonesChanged, this, &NewRecordingForm::refreshAudio);
    // A configuration change can touch any control, so every configuration-dependent part is
    // redrawn.
    connect(&m_setup, &NewRecordingModel::configurationChanged, this, [this] {
        refreshSourcePickers();
        refreshCamera();
        refreshAudio();
        refreshScenes();
        refreshPermissionHints();
    });
    // Two connections to the same signal. Qt calls them in the order they were connected.
    connect(&m_app.recorder(), &RecordingCoordinator::stateChanged, this, &NewRecordingForm::refreshStart);
    // The camera comes back to the preview once a take has let it go.
    connect(&m_app.recorder(), &RecordingCoordinator::stateChanged, this, [this] {
        // Only the idle state gives the camera back. Preparing or recording leaves the preview
        // suspended.
        if (m_app.recorder().state().is(RecordingState::Case::idle))
            m_preview->resume();
    });
    connect(&m_app.settings(), &AppSettings::dataChanged, this, [this] {
        refreshScenes();
        refreshStart();
    });
    connect(&m_app.permissions(), &PermissionManager::statusesChanged, this,
            &NewRecordingForm::refreshPermissionHints);

    // One pass of every refresh puts the freshly built controls into step with the model.
    refreshBanner();
    refreshSourcePickers();
    refreshCamera();
    refreshAudio();
    refreshScenes();
    refreshPermissionHints();
    refreshStart();
}

// Hidden unless the model reports a load error. Retry reloads the sources, and Permissions
// switches the app route.
void NewRecordingForm::buildBanner(QVBoxLayout* column) {
    auto* banner = new RendivoCardModifier(RendivoPalette::warning(m_content), RendivoCardModifier::kDefaultRadius,
                                           m_content);
    banner->setObjectName(QStringLiteral("loadErrorBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* icon = new QLabel(banner);
    icon->setPixmap(RendivoSymbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 16,
                                           RendivoPalette::warning(banner), banner->devicePixelRatioF()));
    row->addWidget(icon);
    m_bannerText = new QLabel(banner);
    m_bannerText->setObjectName(QStringLiteral("loadErrorText"));
    m_bannerText->setWordWrap(true);
    m_bannerText->setFont(rendivoFont(RendivoTextStyle::callout, QApplication::font()));
    row->addWidget(m_bannerText, 1);
    QPushButton* permissions =
        FormLook::button(QStringLiteral("Permissions"), RendivoButtonStyle::Role::secondary,
                         RendivoButtonStyle::Size::regular, banner);
    QPushButton* retry = FormLook::button(QStringLiteral("Retry"), RendivoButtonStyle::Role::secondary,
                                          RendivoButtonStyle::Size::regular, banner);
    retry->setObjectName(QStringLiteral("retry"));
    row->addWidget(permissions);
    row->addWidget(retry);
    connect(permissions, &QPushButton::clicked, this, [this] { m_app.setRoute(AppRoute::permissions()); });
    connect(retry, &QPushButton::clicked, this, &NewRecordingForm::retryLoad);
    m_banner = banner;
    column->addWidget(banner);
}

void NewRecordingForm::buildCaptureGroup(QVBoxLayout* column) {
    auto* group = new FormGroup(QStringLiteral("Capture"), m_content);
    FormRow* source = group->addRow(QStringLiteral("Source"));

    // Each segment carries the integer of a `SourceMode`, in the order of `allSourceModes()`.
    m_sourceMode = new RendivoSegmentedControl(source);
    m_sourceMode->setObjectName(QStringLiteral("sourceMode"));
    QList<RendivoSegmentedControl::Option> modes;
    for (const Mode mode : NewRecordingModel::allSourceModes())
        modes.append({QVariant(int(mode)), NewRecordingModel::sourceModeText(mode), QString()});
    m_sourceMode->setOptions(modes);
    source->addControl(m_sourceMode);
    connect(m_sourceMode, &RendivoSegmentedControl::activated, this,
            [this](const QVariant& value) { m_setup.chooseSourceMode(Mode(value.toInt())); });

    // Each entry of a source picker stands for a source selection.
    const auto makePicker = [&](const char* name, const QString& label,
                                std::function<CaptureSourceSelection(size_t)> selectionAt) {
        auto* picker = new QComboBox(source);
        picker->setObjectName(QString::fromLatin1(name));
        picker->setAccessibleName(label);
        picker->setMaximumWidth(kSourcePickerMaxWidth);
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(18);
        source->addControl(picker);
        connect(picker, &QComboBox::activated, this, [this, selectionAt](int index) {
            const CaptureSourceSelection chosen = selectionAt(size_t(index));
            // Only the source changes. The model's `configurationChanged` then redraws the
            // pickers.
            m_setup.updateConfiguration([&](RecordingConfiguration& c) { c.source = chosen; });
        });
        return picker;
    };
    m_windowPicker = makePicker("windowPicker", QStringLiteral("Window"),
                                [this](size_t i) { return m_setup.windows().at(i).selection(); });

    auto* refresh = new RendivoIconButtonLabel(QStringLiteral("arrow.clockwise"), 24, source);
    refresh->setObjectName(QStringLiteral("refreshWindows"));
    refresh->setToolTip(QStringLiteral("Refresh windows"));
    refresh->setAccessibleName(QStringLiteral("Refresh windows"));
    source->addControl(refresh);
    // Refreshing windows reruns the whole source load, the same as the banner's Retry.
    connect(refresh, &QAbstractButton::clicked, this, &NewRecordingForm::retryLoad);
    m_refreshWindows = refresh;

    m_displayPicker = makePicker("displayPicker", QStringLiteral("Display"), [this](size_t i) {
        return NewRecordingModel::displaySelection(m_setup.displays().at(i));
    });

    group->addHint(QStringLiteral("Switch sources anytime while recording."));
    column->addWidget(group);
}

void NewRecordingForm::buildCameraGroup(QVBoxLayout* column) {
    m_cameraGroup = new FormGroup(QStringLiteral("Camera & Presentation"), m_content);
    FormRow* camera = m_cameraGroup->addRow(QStringLiteral("Camera"));

    // The switch writes to the configuration flag given by the member pointer.
    m_cameraToggle = addSwitch(camera, "cameraToggle", QStringLiteral("Camera"), &RecordingConfiguration::cameraEnabled);

    m_cameraName = new QLabel(camera);
    m_cameraName->setObjectName(QStringLiteral("cameraName"));
    FormLook::setTextRole(*m_cameraName, FormLook::TextRole::secondaryCallout);
    camera->addControl(m_cameraName);

    // The picker is shown only when there are two or more cameras. With fewer, `m_cameraName`
    // takes its place.
    m_cameraPicker = addDevicePicker(camera, "cameraPicker", QStringLiteral("Camera"), kCameraPickerMaxWidth,
                                     &NewRecordingModel::cameras, &RecordingConfiguration::cameraDeviceID);

    // The live preview of the chosen camera takes this place.
    m_previewSlot = new QWidget(camera);
    m_previewSlot->setObjectName(QStringLiteral("cameraPreviewSlot"));
    m_previewSlot->setAccessibleName(QStringLiteral("Camera preview"));
    m_previewSlot->setFixedSize(kPreviewWidth, kPreviewHeight);
    camera->addControl(m_previewSlot);
    // The preview fills a fixed-size slot, which `refreshCamera` hides while no camera is chosen.
    m_preview = new CameraPreviewView(CameraPreviewView::servicesOf(m_app), m_previewSlot);
    auto* previewFill = new QHBoxLayout(m_previewSlot);
    previewFill->setContentsMargins(0, 0, 0, 0);
    previewFill->addWidget(m_preview);

    m_cameraPermission = makePermissionHint(PermissionKind::camera);
    camera->addControl(m_cameraPermission);

    // Filled by the hand-controls row when hand tracking can be offered.
    m_handControlsRow = m_cameraGroup->addRow(QStringLiteral("Hand Controls"));
    m_handControlsRow->setObjectName(QStringLiteral("handControlsRow"));
    m_handControlsRow->hide();

    FormRow* scenes = m_cameraGroup->addRow(QStringLiteral("Scenes"));
    m_scenes = new SceneSummaryControls(scenes);
    m_scenes->setObjectName(QStringLiteral("sceneSummary"));
    scenes->addControl(m_scenes);
    m_scenesHint = m_cameraGroup->addHint(
        QStringLiteral("Recording starts in Scene 1. Switch scenes with their shortcuts or from the recording bar."));
    m_scenesHint->setObjectName(QStringLiteral("scenesHint"));

    column->addWidget(m_cameraGroup);
}

void NewRecordingForm::buildAudioGroup(QVBoxLayout* column) {
    auto* group = new FormGroup(QStringLiteral("Audio"), m_content);
    group->setObjectName(QStringLiteral("audioGroup"));
    FormRow* microphone = group->addRow(QStringLiteral("Microphone"));
    m_microphoneToggle = addSwitch(microphone, "microphoneToggle", QStringLiteral("Microphone"),
                                   &RecordingConfiguration::microphoneEnabled);
    m_microphonePicker =
        addDevicePicker(microphone, "microphonePicker", QStringLiteral("Microphone"), kMicrophonePickerMaxWidth,
                        &NewRecordingModel::microphones, &RecordingConfiguration::microphoneDeviceID);

    m_microphonePermission = makePermissionHint(PermissionKind::microphone);
    microphone->addControl(m_microphonePermission);

    FormRow* systemAudio = group->addRow(QStringLiteral("System Audio"));
    m_systemAudioToggle = addSwitch(systemAudio, "systemAudioToggle", QStringLiteral("System Audio"),
                                    &RecordingConfiguration::systemAudioEnabled);
    m_systemAudioToggle->setToolTip(QStringLiteral("Captured natively from the system. No virtual audio driver needed."));
    column->addWidget(group);
}

void NewRecordingForm::buildPresetRow(QVBoxLayout* column) {
    // The row stands on its own, between the audio group and the Start section.
    auto* preset = new FormRow(QStringLiteral("Preset"), m_content);
    m_presetControls = new PresetControls(m_app, m_setup, preset);
    m_presetControls->setObjectName(QStringLiteral("presetControls"));
    preset->addControl(m_presetControls);
    column->addWidget(preset);
}

// Both switches are set with signals blocked. The microphone switch is disabled when no microphone
// exists, and the picker works only while the microphone is on and at least one is listed.
void NewRecordingForm::refreshAudio() {
    const RecordingConfiguration& configuration = m_setup.configuration();
    const std::vector<MediaDevice>& microphones = m_setup.microphones();
    {
        const QSignalBlocker blocker(m_microphoneToggle);
        m_microphoneToggle->setChecked(configuration.microphoneEnabled);
    }
    m_microphoneToggle->setEnabled(!microphones.empty());
    showDevices(*m_microphonePicker, microphones, configuration.microphoneDeviceID);
    m_microphonePicker->setEnabled(configuration.microphoneEnabled && !microphones.empty());
    // This blocker lasts to the end of the function, which covers the system-audio switch.
    const QSignalBlocker blocker(m_systemAudioToggle);
    m_systemAudioToggle->setChecked(configuration.systemAudioEnabled);
}

void NewRecordingForm::buildStartSection(QVBoxLayout* column) {
    auto* section = new QWidget(m_content);
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The button has no text. `StartButtonLabel`, placed in a layout that fills the button, paints
    // the dot and the title.
    m_start = FormLook::button(QString(), RendivoButtonStyle::Role::recording, RendivoButtonStyle::Size::large, section);
    m_start->setObjectName(QStringLiteral("startRecording"));
    m_start->setAccessibleName(QStringLiteral("Start Recording"));
    m_start->setDefault(true);
    m_start->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* label = new StartButtonLabel(m_start);
    auto* labelLayout = new QHBoxLayout(m_start);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->addWidget(label);
    row->addWidget(m_start, 1);
    connect(m_start, &QPushButton::clicked, this, &NewRecordingForm::startRecording);
    // The default button: Return starts a take whenever the button is enabled.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_start->isEnabled())
                m_start->click();
        });
    }

    // Preparing opens the camera and the microphone, which can take a moment.
    m_preparing = new QProgressBar(section);
    m_preparing->setObjectName(QStringLiteral("preparing"));
    // A range of 0…0 turns the bar into a busy indicator with no progress value.
    m_preparing->setRange(0, 0);
    m_preparing->setTextVisible(false);
    m_preparing->setFixedSize(40, 8);
    row->addWidget(m_preparing, 0, Qt::AlignVCenter);
    stack->addLayout(row);

    m_startHint = new QLabel(section);
    m_startHint->setObjectName(QStringLiteral("startHint"));
    m_startHint->setAlignment(Qt::AlignCenter);
    FormLook::setTextRole(*m_startHint, FormLook::TextRole::caption);
    stack->addWidget(m_startHint);
    column->addWidget(section);
}

// `flag` names a configuration member, for example `&RecordingConfiguration::cameraEnabled`. Each
// user toggle writes that flag through the model.
QCheckBox* NewRecordingForm::addSwitch(FormRow* row, const char* name, const QString& label,
                                       bool RecordingConfiguration::*flag) {
    auto* toggle = new QCheckBox(row);
    toggle->setObjectName(QString::fromLatin1(name));
    toggle->setAccessibleName(label);
    row->addControl(toggle);
    connect(toggle, &QCheckBox::toggled, this, [this, flag](bool on) {
        m_setup.updateConfiguration([&](RecordingConfiguration& c) { c.*flag = on; });
    });
    return toggle;
}

// `devices` is called on the model when the user picks, and the index is read in the order
// `showDevices` listed that same list. Only the device's id is stored.
QComboBox* NewRecordingForm::addDevicePicker(FormRow* row, const char* name, const QString& label, int maxWidth,
                                             DeviceList devices, std::optional<QString> RecordingConfiguration::*choice) {
    auto* picker = new DevicePicker(maxWidth, row);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setAccessibleName(label);
    row->addControl(picker);
    connect(picker, &QComboBox::activated, this, [this, devices, choice](int index) {
        const QString id = (m_setup.*devices)().at(size_t(index)).id;
        m_setup.updateConfiguration([&](RecordingConfiguration& c) { c.*choice = id; });
    });
    return picker;
}

// Entry values are device ids. When `chosen` is empty, no id equals it, so nothing is selected.
void NewRecordingForm::showDevices(QComboBox& picker, const std::vector<MediaDevice>& devices,
                                   const std::optional<QString>& chosen) {
    std::vector<std::pair<QString, std::optional<QString>>> entries;
    for (const MediaDevice& device : devices)
        entries.emplace_back(device.name, std::optional<QString>(device.id));
    fillPicker(picker, entries, chosen);
}

// Any kind other than camera gets the microphone object name.
QPushButton* NewRecordingForm::makePermissionHint(PermissionKind kind) {
    QPushButton* hint = FormLook::warningButton(QStringLiteral("Permission needed"), m_content);
    hint->setObjectName(kind == PermissionKind::camera ? QStringLiteral("cameraPermissionHint")
                                                       : QStringLiteral("microphonePermissionHint"));
    connect(hint, &QPushButton::clicked, this, [this, kind] { openPermissionSettings(kind); });
    return hint;
}

// `openSettings` may return a message to show. With no message, nothing more happens. The box is
// opened without blocking and deletes itself once closed.
void NewRecordingForm::openPermissionSettings(PermissionKind kind) {
    const std::optional<QString> answer = m_app.platform().desktop.openSettings(kind);
    if (!answer)
        return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Permission needed"), *answer,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Both the button and the keyboard shortcut come here. The check is repeated because state may
// have changed since the button was last refreshed.
void NewRecordingForm::startRecording() {
    if (!NewRecordingStart::canStart(m_app.recorder().state(), m_setup.loadError()))
        return;
    NewRecordingStart::start(m_app, m_setup, m_preview);
}

// The load runs detached and is logged under the app category. Its results come back through the
// model's change signals.
void NewRecordingForm::retryLoad() { runDetached(m_setup.load(), log::app(), "Listing the capture sources"); }

void NewRecordingForm::refreshBanner() {
    const std::optional<RendivoError>& error = m_setup.loadError();
    m_banner->setVisible(error.has_value());
    m_bannerText->setText(error ? error->errorDescription() : QString());
}

// Only the mode's own picker is visible, but both are always refilled. Only a picker with an entry
// equal to the current source shows a selection. The other stays blank.
void NewRecordingForm::refreshSourcePickers() {
    const Mode mode = m_setup.sourceMode();
    m_sourceMode->setSelection(QVariant(int(mode)));
    const bool windowMode = mode == Mode::window;
    m_windowPicker->setVisible(windowMode);
    m_refreshWindows->setVisible(windowMode);
    m_displayPicker->setVisible(!windowMode);

    const CaptureSourceSelection& source = m_setup.configuration().source;
    std::vector<std::pair<QString, CaptureSourceSelection>> windows;
    for (const WindowSource& window : m_setup.windows())
        windows.emplace_back(window.displayName(), window.selection());
    fillPicker(*m_windowPicker, windows, source);
    std::vector<std::pair<QString, CaptureSourceSelection>> displays;
    for (const DisplaySource& display : m_setup.displays())
        displays.emplace_back(NewRecordingModel::displayEntryText(display), NewRecordingModel::displaySelection(display));
    fillPicker(*m_displayPicker, displays, source);
}

// With no camera the name reads "No camera found"; with one it shows that camera's name; with two
// or more the picker appears instead. The preview runs only while the camera is on and a device id
// is set. Otherwise it is given no id.
void NewRecordingForm::refreshCamera() {
    const RecordingConfiguration& configuration = m_setup.configuration();
    const std::vector<MediaDevice>& cameras = m_setup.cameras();
    {
        const QSignalBlocker blocker(m_cameraToggle);
        m_cameraToggle->setChecked(configuration.cameraEnabled);
    }
    m_cameraToggle->setEnabled(!cameras.empty());
    m_cameraName->setVisible(cameras.size() < 2);
    m_cameraName->setText(cameras.empty() ? QStringLiteral("No camera found") : cameras.front().name);
    m_cameraPicker->setVisible(cameras.size() >= 2);
    m_cameraPicker->setEnabled(configuration.cameraEnabled);
    showDevices(*m_cameraPicker, cameras, configuration.cameraDeviceID);
    const bool preview = configuration.cameraEnabled && configuration.cameraDeviceID.has_value();
    m_previewSlot->setVisible(preview);
    m_preview->setDeviceID(preview ? configuration.cameraDeviceID : std::nullopt);
}

void NewRecordingForm::setSceneSetupFactory(SceneSetupSheetFactory factory) {
    // The sheet reads and writes the configuration's list as a whole; each
    // write redraws the row through configurationChanged.
    m_scenes->setSceneSetup(std::move(factory),
                            {.get = [this] { return m_setup.configuration().scenes; },
                             .set = [this](const SceneList& scenes) {
                                 m_setup.updateConfiguration(
                                     [&scenes](RecordingConfiguration& configuration) { configuration.scenes = scenes; });
                             }});
}

// The hint about Scene 1 appears only when at least one scene exists.
void NewRecordingForm::refreshScenes() {
    const std::vector<RecordingScene>& scenes = m_setup.configuration().scenes;
    m_scenes->showScenes(scenes, CaptureSources::windowCandidates(m_setup.windows()),
                     CaptureSources::displayCandidates(m_setup.displays()), m_app.settings().data().hotKeys);
    m_scenesHint->setVisible(!scenes.empty());
}

void NewRecordingForm::refreshPermissionHints() {
    const RecordingConfiguration& configuration = m_setup.configuration();
    // A kind with no recorded status does not count as denied.
    const auto denied = [this](PermissionKind kind) {
        const PermissionManager::Statuses& statuses = m_app.permissions().statuses();
        const auto status = statuses.find(kind);
        return status != statuses.end() && status->second == PermissionStatus::denied;
    };
    // A hint appears only for a device that is switched on and whose permission is denied.
    m_cameraPermission->setVisible(configuration.cameraEnabled && denied(PermissionKind::camera));
    m_microphonePermission->setVisible(configuration.microphoneEnabled && denied(PermissionKind::microphone));
}

// Start is enabled from the recorder state and the load error. The busy bar shows only while
// preparing. The hint depends on the hot keys and the keyboard layout's key names, and is hidden
// when none is produced.
void NewRecordingForm::refreshStart() {
    const RecordingState& state = m_app.recorder().state();
    m_start->setEnabled(NewRecordingStart::canStart(state, m_setup.loadError()));
    m_preparing->setVisible(state.is(RecordingState::Case::preparing));
    const std::optional<QString> hint =
        NewRecordingStart::hint(m_app.settings().data().hotKeys, m_app.platform().keyboardLayout.keyNamer());
    m_startHint->setVisible(hint.has_value());
    m_startHint->setText(hint.value_or(QString()));
}

}  // namespace rendivo

#include "moc_NewRecordingForm.cpp"
