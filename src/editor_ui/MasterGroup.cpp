/*
 * Builds the Master inspector group: a slider for the project's master gain in dB, a status row
 * fed by the mix plan, and a checkbox for the timeline's audio automation. The slider reads the
 * project through a getter and writes each change through modifyProject, so the widget never holds
 * a value of its own. refresh() is the one place that pulls state back from the model. It runs
 * once at the end of the constructor and again on every project, mix plan or automation change, so
 * the widgets follow the model whoever changed it.
 */
#include "editor_ui/MasterGroup.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/AudioInspectorParts.h"
#include "editor_ui/AudioInspectorRules.h"
#include "model/GainText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// The slider spans -12 to +12 dB in 0.5 dB steps, which gives 24 / 0.5 = 48 steps, or 49 positions
// counting both ends.
constexpr double kMasterGainMinDB = -12;
constexpr double kMasterGainMaxDB = 12;
constexpr double kMasterGainStepDB = 0.5;
constexpr int kStatusIconSide = 12;

}  // namespace

MasterGroup::MasterGroup(EditorModel& editor, QWidget* parent)
    : InspectorGroup(QStringLiteral("Master"), QString(), true, parent), m_editor(editor) {
    setObjectName(QStringLiteral("masterGroup"));
    QVBoxLayout* column = contentLayout();
    QWidget* body = content();

    m_gain = new LabeledSlider(
        QStringLiteral("Master gain"),
        {[this] { return m_editor.project().edit.audio.masterGainDB; },
         [this](double value) {
             // The write raises projectChanged, which runs refresh(), and refresh() re-reads the
             // slider's value from the project.
             m_editor.modifyProject([value](RecordingProject& p) { p.edit.audio.masterGainDB = value; });
         }},
        kMasterGainMinDB, kMasterGainMaxDB, kMasterGainStepDB, [](double value) { return formatGainDB(1, value); },
        body);
    m_gain->slider()->setAccessibleName(QStringLiteral("Master gain"));
    column->addWidget(m_gain);

    m_statusRow = new QWidget(body);
    auto* status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    m_statusIcon = new QLabel(m_statusRow);
    m_statusIcon->setProperty("systemImage", QStringLiteral("shield.lefthalf.filled"));
    m_statusIcon->setFixedSize(kStatusIconSide, kStatusIconSide);
    m_statusText = new Note(QString(), m_statusRow);
    status->addWidget(m_statusIcon, 0, Qt::AlignTop);
    status->addWidget(m_statusText, 1);
    column->addWidget(m_statusRow);

    m_automation = makeAudioCheckBox(QStringLiteral("Show audio automation on the timeline"), body);
    column->addWidget(m_automation);
    // The checkbox uses clicked, not toggled, because clicked fires only on a user's click; the
    // setChecked in refresh() therefore never writes back to the model.
    connect(m_automation, &QCheckBox::clicked, this, [this](bool show) { m_editor.setShowAudioAutomation(show); });

    connect(&editor, &EditorModel::projectChanged, this, &MasterGroup::refresh);
    connect(&editor, &EditorModel::mixPlanChanged, this, &MasterGroup::refresh);
    connect(&editor, &EditorModel::showAudioAutomationChanged, this, &MasterGroup::refresh);
    refresh();
}

void MasterGroup::refresh() {
    m_gain->refresh();
    m_automation->setChecked(m_editor.showAudioAutomation());
    const std::optional<MasterStatus> status = masterStatus(m_editor.mixPlan());
    // Without a status the whole row is hidden and the rest is skipped, so the text and icon keep
    // their last values until a status returns.
    m_statusRow->setVisible(status.has_value());
    if (!status)
        return;
    m_statusText->setText(status->text);
    // The icon shows only for a warning. Its pixmap is drawn only then, in the warning colour and
    // at the widget's device pixel ratio so that it stays sharp on high-density screens.
    m_statusIcon->setVisible(status->warning);
    const QColor color = status->warning ? RendivoPalette::warning(this) : RendivoPalette::secondaryText(this);
    RendivoPalette::setTextColor(m_statusText, color);
    if (status->warning)
        m_statusIcon->setPixmap(RendivoSymbols::pixmap(QStringLiteral("shield.lefthalf.filled"), kStatusIconSide,
                                                       color, devicePixelRatioF()));
}

}  // namespace rendivo

#include "moc_MasterGroup.cpp"
