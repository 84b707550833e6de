/*
 * Builds the fixed top of the Captions tab once: the generate button, the spinner, the status note
 * and the failure line. It then adds or drops two optional groups to match the editor model. A
 * project change runs showState, showDisplay and showSegments; a caption state change runs only
 * showState. The Display group exists while the project has a caption track, and the Edit group
 * while that track has segments. Each is made on first need and discarded when its condition ends,
 * and every edit goes back through the model.
 */
#include "editor_ui/CaptionsInspector.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "app/SystemImageLabel.h"
#include "editor/EditorModel.h"
#include "editor_ui/BusyIndicator.h"
#include "editor_ui/CaptionRowList.h"
#include "editor_ui/ChapterCaptionTexts.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/InspectorRowParts.h"
#include "editor_ui/InspectorView.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace rendivo {

namespace {

constexpr int kFailureSpacing = 4;

// Signals are blocked so that showing the model's value does not fire toggled and write the same
// value back through modifyProject.
void showChecked(QCheckBox* box, bool checked) {
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

}  // namespace

CaptionsInspector::CaptionsInspector(EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("captionsInspector"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(InspectorView::kColumnSpacing);

    auto* top = new QHBoxLayout;
    m_generate = new QPushButton(this);
    systemImageLabel(generateCaptionsTitle(false), QStringLiteral("waveform.badge.mic")).applyTo(*m_generate);
    m_generate->setAccessibleName(m_generate->text());
    top->addWidget(m_generate, 0, Qt::AlignVCenter);
    m_spinner = new BusyIndicator(kSpinnerSize, this);
    m_spinner->setAccessibleName(QStringLiteral("Generating captions"));
    top->addWidget(m_spinner, 0, Qt::AlignVCenter);
    top->addStretch(1);
    m_column->addLayout(top);

    m_status = new Note(QString(), this);
    m_status->setWordWrap(true);
    m_column->addWidget(m_status);
    m_failure = new QWidget(this);
    m_failure->setObjectName(QStringLiteral("captionFailure"));
    auto* failure = new QHBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(kFailureSpacing);
    m_failureIcon = new QLabel(m_failure);
    m_failureText = new QLabel(m_failure);
    m_failureText->setTextFormat(Qt::PlainText);
    m_failureText->setWordWrap(true);
    m_failureText->setFont(rendivoFont(RendivoTextStyle::caption, font()));
    const QColor orange = RendivoPalette::warning(this);
    RendivoPalette::setTextColor(m_failureText, orange);
    // The icon is as tall as one line of the caption font, so it lines up with the failure text's
    // first line.
    const int side = QFontMetrics(m_failureText->font()).height();
    m_failureIcon->setPixmap(
        RendivoSymbols::pixmap(QStringLiteral("exclamationmark.triangle"), side, orange, devicePixelRatioF()));
    m_failureIcon->setProperty("systemImage", QStringLiteral("exclamationmark.triangle"));
    m_failureIcon->setAccessibleName(QStringLiteral("Failed"));
    failure->addWidget(m_failureIcon, 0, Qt::AlignTop);
    failure->addWidget(m_failureText, 1);
    m_column->addWidget(m_failure);

    connect(m_generate, &QPushButton::clicked, this,
            [this] { runDetached(m_editor.transcribe(), log::captions(), "Caption generation"); });
    connect(&editor, &EditorModel::projectChanged, this, &CaptionsInspector::showProject);
    connect(&editor, &EditorModel::captionStateChanged, this, &CaptionsInspector::showState);
    // Fills the whole tab once from the current project.
    showProject();
}

void CaptionsInspector::showProject() {
    showState();
    showDisplay();
    showSegments();
}

void CaptionsInspector::showState() {
    const CaptionState& state = m_editor.captionState();
    const std::optional<CaptionTrack>& track = m_editor.project().captions;
    // Busy covers both model preparation and transcription: the button is disabled and the spinner
    // shows.
    const bool busy = isCaptionStateBusy(state);
    const QString title = generateCaptionsTitle(track.has_value());
    if (m_generate->text() != title) {
        m_generate->setText(title);
        m_generate->setAccessibleName(title);
    }
    m_generate->setEnabled(!busy);
    m_spinner->setVisible(busy);
    // The note and the failure line never show together; on failure the message moves to the
    // failure label, and otherwise that label is emptied.
    const CaptionStatusLine line = captionStatusLine(state, track);
    m_status->setText(line.text);
    m_status->setVisible(!line.failed);
    m_failureText->setText(line.failed ? line.text : QString());
    m_failure->setVisible(line.failed);
}

void CaptionsInspector::showDisplay() {
    if (!m_editor.project().captions) {
        if (m_display) {
            // The group goes with all its controls, so every pointer into it is cleared and the
            // accessors return null.
            discardRow(m_display);
            m_display = nullptr;
            m_show = m_burnIn = nullptr;
            m_textSize = nullptr;
        }
        return;
    }
    if (!m_display) {
        m_display = new InspectorGroup(QStringLiteral("Display"), QString(), true, this);
        m_display->setObjectName(QStringLiteral("captionDisplayGroup"));
        QWidget* content = m_display->content();
        m_show = new QCheckBox(QStringLiteral("Show captions"), content);
        m_show->setAccessibleName(m_show->text());
        m_burnIn = new QCheckBox(QStringLiteral("Burn into export"), content);
        m_burnIn->setAccessibleName(m_burnIn->text());
        m_textSize = new LabeledSlider(
            QStringLiteral("Text size"),
            {[this] { return m_editor.project().edit.captions.fontScale; },
             [this](double scale) {
                 m_editor.modifyProject([scale](RecordingProject& p) { p.edit.captions.fontScale = scale; });
             }},
            kMinimumFontScale, kMaximumFontScale, kFontScaleStep, &captionTextSizeText, content);
        m_display->contentLayout()->addWidget(m_show);
        m_display->contentLayout()->addWidget(m_burnIn);
        m_display->contentLayout()->addWidget(m_textSize);
        connect(m_show, &QCheckBox::toggled, this, [this](bool on) {
            m_editor.modifyProject([on](RecordingProject& p) { p.edit.captions.enabled = on; });
        });
        connect(m_burnIn, &QCheckBox::toggled, this, [this](bool on) {
            m_editor.modifyProject([on](RecordingProject& p) { p.edit.captions.burnIn = on; });
        });
        // After the button row, the note and the failure line.
        m_column->insertWidget(3, m_display);
    }
    const CaptionSettings& settings = m_editor.project().edit.captions;
    // The switches and the slider are set from the model on every call, not just when the group is
    // made.
    showChecked(m_show, settings.enabled);
    showChecked(m_burnIn, settings.burnIn);
    // Disabled, the switch keeps showing the stored value.
    m_burnIn->setEnabled(settings.enabled);
    m_textSize->refresh();
}

void CaptionsInspector::showSegments() {
    const std::optional<CaptionTrack>& track = m_editor.project().captions;
    // A track with no segments drops the Edit group, the same as having no track.
    if (!track || track->segments.empty()) {
        if (m_edit) {
            discardRow(m_edit);
            m_edit = nullptr;
            m_rows = nullptr;
        }
        return;
    }
    if (!m_edit) {
        m_edit = new InspectorGroup(QStringLiteral("Edit"), QString(), true, this);
        m_edit->setObjectName(QStringLiteral("captionEditGroup"));
        m_rows = new CaptionRowList(m_editor, m_edit->content());
        m_edit->contentLayout()->addWidget(m_rows);
        // Appended last; a Display group made later is inserted at index 3, which still lands
        // before it.
        m_column->addWidget(m_edit);
    }
    // The subtitle is the segment count.
    m_edit->setSubtitle(QString::number(track->segments.size()));
    // setSegments reuses rows by id, so a caption being typed keeps its field.
    m_rows->setSegments(track->segments);
}

}  // namespace rendivo

#include "moc_CaptionsInspector.cpp"
