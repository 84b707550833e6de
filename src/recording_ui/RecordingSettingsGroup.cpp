/*
 * Builds a disclosure button over a content widget of captioned rows whose controls edit the New
 * Recording configuration. Each control writes one field through
 * NewRecordingModel::updateConfiguration, or, for the script and cue auto-triggering, through
 * NewRecordingScript with the app settings. The controls do not hold their own values: refresh
 * reads everything back from the model and the settings and runs whenever either reports a change.
 * Signal blockers in setExpanded and refresh keep these programmatic updates from firing the
 * handlers that would write back into the model. The constructor ends with setExpanded(false) and
 * then refresh, so the group starts collapsed and shows the current configuration.
 */
#include "recording_ui/RecordingSettingsGroup.h"

#include "app/AppModel.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoTextStyle.h"
#include "recording_ui/CornerPicker.h"
#include "recording_ui/NewRecordingModel.h"
#include "recording_ui/NewRecordingScript.h"
#include "teleprompter/PrompterRules.h"
#include "teleprompter/ScriptEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// Gap between a row's caption and its stack of controls.
constexpr int kItemSpacing = 12;
// Gap between controls stacked in one row; the Effects row overrides it with kEffectSpacing.
constexpr int kControlSpacing = 8;
constexpr int kEffectSpacing = 6;
// Pushes the caption down so it lines up with the first control beside it rather than with the
// row's top edge.
constexpr int kCaptionTopInset = 3;

// A control over the cases of an enumeration, kept as their numbers.
template <typename Enum>
RendivoSegmentedControl* segmented(const char* name, const std::vector<std::pair<Enum, QString>>& cases,
                                   QWidget* parent) {
    // Each option's data is the enum case cast to int, with an empty third field; the activated
    // handlers turn it back with Enum(v.toInt()), so the control never stores the enum type
    // itself.
    auto* control = new RendivoSegmentedControl(parent);
    control->setObjectName(QString::fromLatin1(name));
    QList<RendivoSegmentedControl::Option> options;
    for (const auto& [value, title] : cases)
        options.append({QVariant(int(value)), title, QString()});
    control->setOptions(options);
    return control;
}

// The subheadline style applied to the application font, with a Normal weight unless one is given.
QFont subheadline(QFont::Weight weight = QFont::Normal) {
    return rendivoFont(RendivoTextStyle::subheadline, QApplication::font(), weight);
}

}  // namespace

RecordingSettingsGroup::RecordingSettingsGroup(AppModel& app, NewRecordingModel& setup, QWidget* parent)
    : QWidget(parent), m_app(app), m_setup(setup) {
    setObjectName(QStringLiteral("recordingSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Checkable, so its checked state is the group's only record of being expanded; toggled drives
    // setExpanded.
    m_disclosure = new QToolButton(this);
    m_disclosure->setObjectName(QStringLiteral("recordingSettingsDisclosure"));
    m_disclosure->setText(QStringLiteral("Recording Settings"));
    m_disclosure->setCheckable(true);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setFont(subheadline(QFont::Medium));
    RendivoPalette::setTextColor(m_disclosure, RendivoPalette::secondaryText(this));
    layout->addWidget(m_disclosure, 0, Qt::AlignLeft);
    connect(m_disclosure, &QToolButton::toggled, this, &RecordingSettingsGroup::setExpanded);

    // Everything below the disclosure, hidden and shown as one widget, with kTopInset above the
    // first row and kRowSpacing between rows.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("recordingSettingsContent"));
    auto* rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(0, kTopInset, 0, 0);
    rows->setSpacing(kRowSpacing);
    layout->addWidget(m_content);

    // The Quality row stacks two controls: resolution, then frame rate.
    QVBoxLayout* quality = addRow(rows, QStringLiteral("Quality"));
    m_quality = segmented<RecordingQuality>(
        "quality", {{RecordingQuality::hd1080, QStringLiteral("1080p")}, {RecordingQuality::native, QStringLiteral("Native")}},
        m_content);
    quality->addWidget(m_quality, 0, Qt::AlignLeft);
    connect(m_quality, &RendivoSegmentedControl::activated, this, [this](const QVariant& v) {
        m_setup.updateConfiguration([&](RecordingConfiguration& c) { c.quality = RecordingQuality(v.toInt()); });
    });
    // One option per entry of allCaptureFrameRates, in that order; a rate whose framesPerSecond is
    // 60 is titled "60 FPS".
    std::vector<std::pair<CaptureFrameRate, QString>> rates;
    for (const CaptureFrameRate rate : allCaptureFrameRates)
        rates.emplace_back(rate, QString::number(framesPerSecond(rate)) + QStringLiteral(" FPS"));
    m_frameRate = segmented<CaptureFrameRate>("frameRate", rates, m_content);
    quality->addWidget(m_frameRate, 0, Qt::AlignLeft);
    connect(m_frameRate, &RendivoSegmentedControl::activated, this, [this](const QVariant& v) {
        m_setup.updateConfiguration([&](RecordingConfiguration& c) { c.frameRate = CaptureFrameRate(v.toInt()); });
    });

    QVBoxLayout* webcam = addRow(rows, QStringLiteral("Webcam"));
    m_webcamShape = segmented<WebcamShape>(
        "webcamShape",
        {{WebcamShape::circle, QStringLiteral("Circle")}, {WebcamShape::roundedRectangle, QStringLiteral("Rounded")}},
        m_content);
    webcam->addWidget(m_webcamShape, 0, Qt::AlignLeft);
    connect(m_webcamShape, &RendivoSegmentedControl::activated, this, [this](const QVariant& v) {
        m_setup.updateConfiguration([&](RecordingConfiguration& c) { c.webcamShape = WebcamShape(v.toInt()); });
    });
    // Starts on the configuration's current corner; refresh later moves it under a signal blocker
    // so cornerChanged does not fire back.
    m_corner = new CornerPicker(m_setup.configuration().webcamCorner, m_content);
    m_corner->setObjectName(QStringLiteral("webcamCorner"));
    webcam->addWidget(m_corner, 0, Qt::AlignLeft);
    connect(m_corner, &CornerPicker::cornerChanged, this, [this](Corner corner) {
        m_setup.updateConfiguration([&](RecordingConfiguration& c) { c.webcamCorner = corner; });
    });

    QVBoxLayout* effects = addRow(rows, QStringLiteral("Effects"));
    effects->setSpacing(kEffectSpacing);
    // Each effect checkbox is bound to one bool of RecordingConfiguration through a pointer to
    // that member.
    m_cursorHighlight = addToggle(effects, QStringLiteral("Cursor highlight"), "cursorHighlight",
                                  &RecordingConfiguration::cursorHighlightEnabled);
    m_clickEffects = addToggle(effects, QStringLiteral("Click effects"), "clickEffects",
                               &RecordingConfiguration::clickEffectsEnabled);
    m_autoZoom = addToggle(effects, QStringLiteral("Automatic zoom around clicks"), "autoZoom",
                           &RecordingConfiguration::autoZoomEnabled);
    m_microphoneProtection = addToggle(effects, QStringLiteral("Microphone protection (peak limiter)"),
                                       "microphoneProtection", &RecordingConfiguration::microphoneProtectionEnabled);

    QVBoxLayout* script = addRow(rows, QStringLiteral("Script"));
    // The editor gets a getter and a setter: text is read from the setup and written to both the
    // app settings and the setup by NewRecordingScript.
    m_script = new ScriptEditor({[this] { return NewRecordingScript::scriptText(m_setup); },
                                 [this](const QString& text) {
                                     NewRecordingScript::setScriptText(m_app.settings(), m_setup, text);
                                 }},
                                scriptCueTemplates(), m_content);
    m_script->setObjectName(QStringLiteral("scriptEditor"));
    script->addWidget(m_script);
    // Not a configuration field: its value comes from NewRecordingScript using the app settings,
    // which is why refresh also follows the settings' dataChanged.
    m_autoTrigger = new QCheckBox(QStringLiteral("Automatically trigger supported script cues"), m_content);
    m_autoTrigger->setObjectName(QStringLiteral("autoTriggerCues"));
    script->addWidget(m_autoTrigger, 0, Qt::AlignLeft);
    connect(m_autoTrigger, &QCheckBox::toggled, this, [this](bool on) {
        NewRecordingScript::setAutoTriggerCues(m_app.settings(), m_setup, on);
    });

    // Configuration and settings changes both rerun refresh, keeping every control in step with
    // the model whoever edits it.
    connect(&m_setup, &NewRecordingModel::configurationChanged, this, &RecordingSettingsGroup::refresh);
    connect(&m_app.settings(), &AppSettings::dataChanged, this, &RecordingSettingsGroup::refresh);
    // Sets the arrow and hides the content even though the button starts unchecked, so the group
    // is collapsed from the start.
    setExpanded(false);
    refresh();
}

// Expansion lives only in the disclosure's checked state; no separate flag is kept.
bool RecordingSettingsGroup::isExpanded() const { return m_disclosure->isChecked(); }

void RecordingSettingsGroup::setExpanded(bool expanded) {
    {
        // Blocked so that a call from outside does not make toggled re-enter setExpanded; when the
        // user clicks, the state is already set and setChecked changes nothing.
        const QSignalBlocker blocker(m_disclosure);
        m_disclosure->setChecked(expanded);
    }
    m_disclosure->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(expanded);
}

// Adds a caption fixed at kCaptionWidth and top-aligned, then a stack given stretch 1 so it takes
// the remaining width; the caller fills the returned stack.
QVBoxLayout* RecordingSettingsGroup::addRow(QVBoxLayout* rows, const QString& caption) {
    auto* row = new QHBoxLayout;
    row->setSpacing(kItemSpacing);
    auto* label = new QLabel(caption, m_content);
    label->setFixedWidth(kCaptionWidth);
    label->setFont(subheadline());
    label->setContentsMargins(0, kCaptionTopInset, 0, 0);
    RendivoPalette::setTextColor(label, RendivoPalette::secondaryText(m_content));
    row->addWidget(label, 0, Qt::AlignTop);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(kControlSpacing);
    row->addLayout(stack, 1);
    rows->addLayout(row);
    return stack;
}

QCheckBox* RecordingSettingsGroup::addToggle(QVBoxLayout* stack, const QString& text, const char* name,
                                             bool RecordingConfiguration::*flag) {
    auto* toggle = new QCheckBox(text, m_content);
    toggle->setObjectName(QString::fromLatin1(name));
    stack->addWidget(toggle, 0, Qt::AlignLeft);
    // The member pointer is captured by value, so &RecordingConfiguration::autoZoomEnabled makes a
    // click set c.autoZoomEnabled = on.
    connect(toggle, &QCheckBox::toggled, this, [this, flag](bool on) {
        m_setup.updateConfiguration([&](RecordingConfiguration& c) { c.*flag = on; });
    });
    return toggle;
}

// Pushes every value of the configuration and settings into its control; checkboxes and the corner
// picker are updated under signal blockers so showing a value does not call updateConfiguration
// again.
void RecordingSettingsGroup::refresh() {
    const RecordingConfiguration& c = m_setup.configuration();
    m_quality->setSelection(QVariant(int(c.quality)));
    m_frameRate->setSelection(QVariant(int(c.frameRate)));
    m_webcamShape->setSelection(QVariant(int(c.webcamShape)));
    {
        const QSignalBlocker blocker(m_corner);
        m_corner->setCorner(c.webcamCorner);
    }
    const auto show = [](QCheckBox* toggle, bool on) {
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(on);
    };
    show(m_cursorHighlight, c.cursorHighlightEnabled);
    show(m_clickEffects, c.clickEffectsEnabled);
    show(m_autoZoom, c.autoZoomEnabled);
    show(m_microphoneProtection, c.microphoneProtectionEnabled);
    // Its value stays as it was while there is no microphone to protect.
    m_microphoneProtection->setEnabled(c.microphoneEnabled);
    // The script editor reads its text again through the getter it was given.
    m_script->refresh();
    show(m_autoTrigger, NewRecordingScript::autoTriggerCues(m_app.settings(), m_setup));
}

}  // namespace rendivo

#include "moc_RecordingSettingsGroup.cpp"
