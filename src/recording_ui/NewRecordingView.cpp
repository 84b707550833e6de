/*
 * The screen builds the toolbar and a stack whose first page is a busy indicator. On every show, a
 * zero-delay timer calls `prepareSetup`. That call makes the model and the form once, puts the
 * form on top of the stack, ties `calibrateAhead` to the model's loading and configuration
 * signals, and starts the listing. `calibrateAhead` then asks the recorder for encoder costs only
 * once the listing is done, and only when the take-relevant fields have changed.
 */
#include "recording_ui/NewRecordingView.h"

#include "app/AppModel.h"
#include "app/RendivoButton.h"
#include "capture/CaptureSources.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "recording_ui/FormLook.h"
#include "recording_ui/HandControlsRow.h"
#include "recording_ui/NewRecordingForm.h"
#include "recording_ui/NewRecordingModel.h"
#include "recording_ui/NewRecordingStart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace rendivo {

NewRecordingView::NewRecordingView(AppModel& app, HandControlsSupport hands, SceneSetupSheetFactory sceneSetup,
                                   QWidget* parent)
    : QWidget(parent), m_app(app), m_hands(hands), m_sceneSetup(std::move(sceneSetup)) {
    setObjectName(QStringLiteral("newRecording"));
    setWindowTitle(QStringLiteral("New Recording"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(12, 8, 12, 8);
    RendivoButton* back = FormLook::button(QStringLiteral("Back"), RendivoButtonStyle::Role::tertiary,
                                           RendivoButtonStyle::Size::regular, toolbar);
    back->setSymbol(QStringLiteral("chevron.left"));
    back->setObjectName(QStringLiteral("back"));
    bar->addWidget(back);
    auto* title = new QLabel(QStringLiteral("New Recording"), toolbar);
    FormLook::setTextRole(*title, FormLook::TextRole::headline);
    bar->addWidget(title);
    bar->addStretch(1);
    layout->addWidget(toolbar);
    // Leaving the route ends the screen, and the model goes with it.
    connect(back, &QPushButton::clicked, this, [this] { m_app.setRoute(AppRoute::home()); });

    m_stack = new QStackedWidget(this);
    auto* waiting = new QWidget(m_stack);
    auto* centred = new QVBoxLayout(waiting);
    auto* progress = new QProgressBar(waiting);
    progress->setObjectName(QStringLiteral("setupProgress"));
    // A range of 0 to 0 makes Qt's progress bar an indeterminate busy indicator.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(120);
    centred->addWidget(progress, 0, Qt::AlignCenter);
    // The waiting page is the stack's only page until `prepareSetup` adds the form and makes it
    // current.
    m_stack->addWidget(waiting);
    layout->addWidget(m_stack, 1);
}

NewRecordingView::~NewRecordingView() {
    // The form goes before the model it shows.
    delete m_form;
}

void NewRecordingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // As a task of the screen: the progress indicator is up first.
    QTimer::singleShot(0, this, &NewRecordingView::prepareSetup);
}

void NewRecordingView::setHandControlsSupport(const HandControlsSupport& hands) {
    m_hands = hands;
    // Without a form yet, the support is only stored; `prepareSetup` hands `m_hands` to the form
    // it makes.
    if (m_form)
        m_form->handControls()->model().setSupport(hands);
}

void NewRecordingView::setHandCalibrationFactory(HandCalibrationSheetFactory factory) {
    m_handCalibration = std::move(factory);
    if (m_form)
        m_form->handControls()->setCalibrationSheetFactory(m_handCalibration);
}

void NewRecordingView::prepareSetup() {
    // A later show keeps the first model and form, so the choices made on the screen survive
    // hiding and showing it again.
    if (m_setup)
        return;
    // The model is made before the form, because the form is built on a reference to it.
    m_setup = std::make_unique<NewRecordingModel>(NewRecordingModel::initialConfiguration(m_app),
                                                  NewRecordingModel::servicesOf(m_app));
    m_form = new NewRecordingForm(m_app, *m_setup, m_stack, m_hands);
    m_form->setSceneSetupFactory(m_sceneSetup);
    m_form->handControls()->setCalibrationSheetFactory(m_handCalibration);
    m_stack->addWidget(m_form);
    m_stack->setCurrentWidget(m_form);
    // Both signals trigger a calibration: the end of a load (isLoading turning false) and any edit
    // of the configuration. `calibrateAhead` filters out the rest.
    connect(m_setup.get(), &NewRecordingModel::isLoadingChanged, this, &NewRecordingView::calibrateAhead);
    connect(m_setup.get(), &NewRecordingModel::configurationChanged, this, &NewRecordingView::calibrateAhead);
    // The load runs detached and resumes on the GUI thread; its failures end up in `loadError`,
    // not here.
    runDetached(m_setup->load(), log::app(), "Listing the capture sources");
}

void NewRecordingView::calibrateAhead() {
    // While loading, or after a listing error, the lists may be stale or empty, so nothing is
    // asked.
    if (!m_setup || m_setup->isLoading() || m_setup->loadError())
        return;
    // The take's configuration is used, so a scene 1 source that resolves counts as the source.
    const RecordingConfiguration configuration = NewRecordingStart::takeConfiguration(*m_setup);
    // Only these decide which costs a take looks up.
    if (m_calibratedFor && m_calibratedFor->source == configuration.source &&
        m_calibratedFor->quality == configuration.quality &&
        m_calibratedFor->cameraEnabled == configuration.cameraEnabled)
        return;
    // This is recorded before the request, so repeated signals with the same three fields ask only
    // once.
    m_calibratedFor = configuration;
    m_app.recorder().calibrateAhead(configuration, CaptureSources::Content{m_setup->displays(), m_setup->windows(), {}});
}

}  // namespace rendivo

#include "moc_NewRecordingView.cpp"
