/*
 * A single row for the take's scenes: a count, the names elided to a fixed width, two warnings and
 * a Set Up or Edit button. showScenes keeps the windows, displays and bindings in the request and
 * recomputes the summary, texts and visibility; setSceneSetup supplies the sheet factory and the
 * scene list binding and enables the buttons. Both buttons run openSetup, which passes the request
 * to the factory and keeps at most one sheet open at a time.
 */
#include "recording_ui/SceneSummaryControls.h"

#include "app/RendivoButton.h"
#include "recording_ui/FormLook.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace rendivo {

SceneSummaryControls::SceneSummaryControls(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("sceneCount"));
    layout->addWidget(m_count);

    m_names = new QLabel(this);
    m_names->setObjectName(QStringLiteral("sceneNames"));
    m_names->setMaximumWidth(kNamesMaxWidth);
    FormLook::setTextRole(*m_names, FormLook::TextRole::secondaryCallout);
    layout->addWidget(m_names);

    m_unavailable =
        FormLook::warningLabel(QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("sourcesNotOpen"), this);
    m_unavailable->setToolTip(SceneSummary::unavailableToolTip());
    // warningLabel returns a container; its inner text label is found by object name so showScenes
    // can set the text.
    m_unavailableText = m_unavailable->findChild<QLabel*>(QStringLiteral("sourcesNotOpen"));
    layout->addWidget(m_unavailable);

    m_conflicts = FormLook::warningLabel(QStringLiteral("keyboard"), QStringLiteral("shortcutConflicts"), this);
    m_conflictText = m_conflicts->findChild<QLabel*>(QStringLiteral("shortcutConflicts"));
    layout->addWidget(m_conflicts);

    m_setUp = FormLook::button(QStringLiteral("Set Up…"), RendivoButtonStyle::Role::secondary,
                               RendivoButtonStyle::Size::regular, this);
    m_edit = FormLook::button(QStringLiteral("Edit…"), RendivoButtonStyle::Role::secondary,
                              RendivoButtonStyle::Size::regular, this);
    // Disabled until setSceneSetup hands in a factory and a binding with both get and set.
    m_setUp->setEnabled(false);
    m_edit->setEnabled(false);
    connect(m_setUp, &QPushButton::clicked, this, &SceneSummaryControls::openSetup);
    connect(m_edit, &QPushButton::clicked, this, &SceneSummaryControls::openSetup);
    layout->addWidget(m_setUp);
    layout->addWidget(m_edit);

    // Empty lists show "Off", hide the names and warnings and show Set Up instead of Edit.
    showScenes({}, {}, {}, {});
}

// The sheet's parent is the top-level window rather than this widget, so an open sheet is deleted
// here; a null QPointer makes this delete nothing.
SceneSummaryControls::~SceneSummaryControls() { delete m_sheet.data(); }

void SceneSummaryControls::showScenes(const std::vector<RecordingScene>& scenes,
                                  const std::vector<SceneWindowCandidate>& windows,
                                  const std::vector<SceneDisplayCandidate>& displays, const HotKeyBindings& bindings) {
    m_request.windows = windows;
    m_request.displays = displays;
    m_request.bindings = bindings;
    // The scenes themselves are not kept; the request reaches the list through the binding from
    // setSceneSetup.
    m_summary = SceneSummary::make(scenes, windows, displays, bindings);
    const bool any = m_summary.sceneCount > 0;
    m_count->setText(m_summary.countText());
    FormLook::setTextRole(*m_count, any ? FormLook::TextRole::primaryCallout : FormLook::TextRole::secondaryCallout);
    // Names beyond kNamesMaxWidth are cut off with an ellipsis at the right.
    m_names->setText(m_names->fontMetrics().elidedText(m_summary.names, Qt::ElideRight, kNamesMaxWidth));
    m_names->setVisible(any);
    // Warnings are shown only when there are scenes, even if the summary has counts.
    const std::optional<QString> unavailable = any ? m_summary.unavailableText() : std::nullopt;
    m_unavailableText->setText(unavailable.value_or(QString()));
    m_unavailable->setVisible(unavailable.has_value());
    const std::optional<QString> conflicts = any ? m_summary.conflictText() : std::nullopt;
    m_conflictText->setText(conflicts.value_or(QString()));
    m_conflicts->setVisible(conflicts.has_value());
    // Set Up when there are no scenes, Edit otherwise; both open the same sheet.
    m_setUp->setVisible(!any);
    m_edit->setVisible(any);
}

void SceneSummaryControls::setSceneSetup(SceneSetupSheetFactory factory, SceneListBinding scenes) {
    m_factory = std::move(factory);
    m_request.scenes = std::move(scenes);
    // The sheet is offered only when the factory and both parts of the binding are set.
    const bool offered = m_factory && m_request.scenes.get && m_request.scenes.set;
    m_setUp->setEnabled(offered);
    m_edit->setEnabled(offered);
}

void SceneSummaryControls::openSetup() {
    // A sheet that is still open blocks another; WA_DeleteOnClose and the QPointer clear m_sheet
    // once it closes, so it can be opened again.
    if (!m_factory || !m_request.scenes.get || !m_request.scenes.set || m_sheet)
        return;
    // The factory may return null, in which case nothing opens.
    QDialog* sheet = m_factory(m_request, window());
    if (!sheet)
        return;
    // Nothing happens on closing: every edit is in the list already.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    // open shows the sheet window-modal and returns at once rather than running its own event
    // loop.
    sheet->open();
}

}  // namespace rendivo

#include "moc_SceneSummaryControls.cpp"
