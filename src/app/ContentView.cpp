/*
 * Shows one screen per AppRoute in a stacked widget. On each route change it builds a new screen,
 * fades it in and removes the old one. Screens come from the RouteScreens factories when they are
 * set, otherwise from plain placeholders, or from PermissionsView for the permissions route.
 * Application-wide alerts are queued so that only one message box is open at a time.
 * presentNextAlert is the single entry point: every signal that may add an alert, and every
 * alert's dismissal, calls it. A quit note label sits over the stack and is raised after each
 * route change and stretched to the width on each resize.
 */
#include "app/ContentView.h"

#include "app/AppModel.h"
#include "app/PermissionsView.h"
#include "app/RendivoPalette.h"
#include "platform/DesktopServices.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace rendivo {

namespace {

// The screen has no parent until the caller adds it to the stack, and its object name tells the
// route's screens apart.
QWidget* placeholder(const QString& title, const QString& objectName) {
    auto* screen = new QWidget;
    screen->setObjectName(objectName);
    auto* layout = new QVBoxLayout(screen);
    auto* label = new QLabel(title, screen);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return screen;
}

// With no suggestion the message is only the description; otherwise the two are joined by a blank
// line.
QString errorMessage(const RendivoError& error) {
    QString message = error.errorDescription();
    if (const std::optional<QString> suggestion = error.recoverySuggestion())
        message += QStringLiteral("\n\n") + *suggestion;
    return message;
}

}  // namespace

ContentView::ContentView(AppModel& model, DesktopServices& desktop, RouteScreens screens, QWidget* parent)
    : QStackedWidget(parent), m_model(model), m_desktop(desktop), m_screens(std::move(screens)) {
    setObjectName(QStringLiteral("content"));
    applyAccentTint();
    m_quitNote = new QLabel(QStringLiteral("Saving the recording before quitting…"), this);
    m_quitNote->setObjectName(QStringLiteral("quitNote"));
    m_quitNote->setAlignment(Qt::AlignCenter);
    m_quitNote->setAutoFillBackground(true);
    m_quitNote->setMargin(8);
    m_quitNote->hide();

    connect(&m_model, &AppModel::routeChanged, this, &ContentView::showRoute);
    // A rescan or a deletion can take the open project away.
    connect(&m_model.projectStore(), &ProjectStore::entriesChanged, this, [this] {
        const AppRoute& route = m_model.route();
        // Only an editor route depends on a store entry; showRoute rebuilds it, and
        // makeEditorScreen then finds the entry gone.
        if (route.is(AppRoute::Case::editor) && !m_model.projectStore().entry(route.projectID()))
            showRoute();
    });
    connect(&m_model, &AppModel::recordingNoticeChanged, this, &ContentView::presentNextAlert);
    connect(&m_model, &AppModel::presentedErrorChanged, this, &ContentView::presentNextAlert);
    connect(&m_model.projectStore(), &ProjectStore::writeRefused, this, [this](const QString& message) {
        // An editor saves again after each change: one alert says it for all.
        if (!m_refusedWrites.contains(message) && !(m_alert && m_alert->text() == message))
            m_refusedWrites << message;
        // This runs even when the message was dropped as a duplicate; presentNextAlert returns at
        // once while an alert is up.
        presentNextAlert();
    });
    connect(&m_model.projectStore(), &ProjectStore::isIndexUnreadChanged, this, [this] {
        // Clearing the flag once the index reads again lets a later failure be told anew.
        if (!m_model.projectStore().isIndexUnread())
            m_unreadIndexTold = false;
        presentNextAlert();
    });
    // Both run here so the first screen and any alert already pending appear without waiting for a
    // signal.
    showRoute();
    presentNextAlert();
}

void ContentView::showRoute() {
    // The new screen is added and made current before the old one is removed, so the stack never
    // shows an empty page.
    QWidget* previous = currentWidget();
    QWidget* screen = makeScreen();
    addWidget(screen);
    setCurrentWidget(screen);
    // The first screen has nothing to fade from, so it appears at once.
    if (previous) {
        removeWidget(previous);
        // The old screen is deleted later, not now, because this may run from a slot of a widget
        // on it: Back to Library's click sets the route, whose signal lands here.
        previous->deleteLater();
        auto* effect = new QGraphicsOpacityEffect(screen);
        screen->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", screen);
        fade->setDuration(kFadeMs);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // The effect goes with the fade: an opacity effect costs a render pass.
        connect(fade, &QPropertyAnimation::finished, screen, [screen] { screen->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // An added screen stacks above earlier children, so the note must be raised again.
    m_quitNote->raise();
}

QWidget* ContentView::makeScreen() {
    const AppRoute& route = m_model.route();
    switch (route.kind()) {
    case AppRoute::Case::home:
        return m_screens.home ? m_screens.home(m_model) : placeholder(QStringLiteral("Library"), QStringLiteral("home"));
    case AppRoute::Case::newRecording:
        return m_screens.newRecording ? m_screens.newRecording(m_model)
                                      : placeholder(QStringLiteral("New Recording"), QStringLiteral("newRecording"));
    case AppRoute::Case::permissions:
        return m_screens.permissions ? m_screens.permissions(m_model) : new PermissionsView(m_model);
    case AppRoute::Case::editor: return makeEditorScreen();
    }
    // Reached only for a route kind outside the cases above.
    return placeholder(QString(), QString());
}

QWidget* ContentView::makeEditorScreen() {
    // Read again: another program may have changed it since it was listed.
    const std::optional<ProjectStore::Entry> entry = m_model.projectStore().refreshEntry(m_model.route().projectID());
    if (!entry) {
        // The project went away (deleted, or gone after a rescan): say so,
        // then go home as soon as the placeholder is up.
        QWidget* missing = placeholder(QStringLiteral("Project not found"), QStringLiteral("projectNotFound"));
        // The route change waits a turn of the event loop; setting it now would re-enter showRoute
        // through routeChanged before this screen is added.
        QTimer::singleShot(0, this, [this] { m_model.setRoute(AppRoute::home()); });
        return missing;
    }
    if (m_screens.editor)
        return m_screens.editor(m_model, *entry);
    QWidget* screen = placeholder(entry->project.name, QStringLiteral("editor"));
    auto* back = new QPushButton(QStringLiteral("Back to Library"), screen);
    screen->layout()->addWidget(back);
    connect(back, &QPushButton::clicked, this, [this] { m_model.setRoute(AppRoute::home()); });
    return screen;
}

// While an alert is up nothing more opens. Each dismissal calls this again, so pending alerts come
// one after another in this priority. For example, a notice and an error pending at once show the
// notice first, then the error.
void ContentView::presentNextAlert() {
    if (m_alert)
        return;
    if (m_model.recordingNotice())
        showNoticeAlert(*m_model.recordingNotice());
    else if (m_model.presentedError())
        showErrorAlert();
    else if (m_model.projectStore().isIndexUnread() && !m_unreadIndexTold)
        showUnreadIndexAlert();
    else if (!m_refusedWrites.isEmpty())
        showRefusedWriteAlert();
}

void ContentView::showRefusedWriteAlert() {
    // takeFirst removes the message as it is shown. Duplicates were kept out on arrival, so each
    // distinct message waits only once.
    openAlert(QMessageBox::Warning, QStringLiteral("Something went wrong"), m_refusedWrites.takeFirst(), QString(),
              [](bool) {});
}

void ContentView::showNoticeAlert(const QString& notice) {
    openAlert(QMessageBox::Information, QStringLiteral("Recording saved with a note"), notice, QString(),
              [this](bool) { m_model.setRecordingNotice(std::nullopt); });
}

void ContentView::showErrorAlert() {
    const RendivoError error = *m_model.presentedError();
    // Only screen recording has a place to send the user to.
    const QString settingsButton = error.errorCase() == RendivoError::Case::screenRecordingPermissionDenied
                                       ? QStringLiteral("Open Settings")
                                       : QString();
    openAlert(QMessageBox::Warning, QStringLiteral("Something went wrong"), errorMessage(error), settingsButton,
              [this](bool settingsChosen) {
                  // The error is cleared before settings open. The settings answer, if any, then
                  // becomes the current alert, and the presentNextAlert that follows finds it up
                  // and waits.
                  m_model.setPresentedError(std::nullopt);
                  if (settingsChosen)
                      openScreenRecordingSettings();
              });
}

void ContentView::showUnreadIndexAlert() {
    // The flag is set before the alert opens, so dismissing it does not pick this alert again;
    // only a successful read resets it.
    m_unreadIndexTold = true;
    QString text;
    switch (m_model.projectStore().indexProblem()) {
    // No problem reported shares the out-of-memory wording.
    case ProjectStore::IndexProblem::none:
    case ProjectStore::IndexProblem::outOfMemory:
        text = QStringLiteral("Rendivo could not read your library’s folders this time (the computer may be short of "
                              "memory), so they are not shown. Nothing was changed: they show again the next time "
                              "Rendivo opens with enough memory. Folders made or changed before then are not kept.");
        break;
    case ProjectStore::IndexProblem::unreadable:
        text = QStringLiteral("Rendivo could not open your library’s folder list (library.json), so the folders are "
                              "not shown. Nothing was changed: they show again once Rendivo can open the file. "
                              "Folders made or changed before then are not kept.");
        break;
    case ProjectStore::IndexProblem::tooLarge:
        text = QStringLiteral("Your library’s folder list (library.json) is larger than Rendivo reads, so the folders "
                              "are not shown. Nothing was changed: the file is left as it is. Folders made or changed "
                              "now are not kept.");
        break;
    case ProjectStore::IndexProblem::malformed:
        text = QStringLiteral("Your library’s folder list (library.json) is damaged, so the folders are not shown. "
                              "Nothing was changed: the file is left as it is, and its folders show again once it is "
                              "mended. Folders made or changed before then are not kept.");
        break;
    }
    openAlert(QMessageBox::Warning, QStringLiteral("Folders not read"), text, QString(), [](bool) {});
}

void ContentView::openScreenRecordingSettings() {
    // Only when an answer comes back is it shown, as an information alert; with no answer nothing
    // is shown.
    const std::optional<QString> answer = m_desktop.openSettings(PermissionKind::screenRecording);
    if (answer)
        openAlert(QMessageBox::Information, QStringLiteral("Open Settings"), *answer, QString(), [](bool) {});
}

void ContentView::openAlert(QMessageBox::Icon icon, const QString& title, const QString& text,
                            const QString& extraButton, std::function<void(bool extraChosen)> dismissed) {
    // NoButton leaves only the buttons added below.
    auto* alert = new QMessageBox(icon, title, text, QMessageBox::NoButton, this);
    QPushButton* extra = extraButton.isEmpty() ? nullptr : alert->addButton(extraButton, QMessageBox::ActionRole);
    // OK takes the reject role, so closing the alert any other way counts as OK rather than the
    // extra button.
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    // The box frees itself once closed, and the QPointer m_alert then becomes null on its own.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // m_alert is reset before `dismissed` runs. An alert that `dismissed` opens then becomes
    // current, and presentNextAlert leaves it in place.
    connect(alert, &QMessageBox::finished, this, [this, alert, extra, dismissed = std::move(dismissed)] {
        const bool extraChosen = extra && alert->clickedButton() == extra;
        m_alert = nullptr;
        dismissed(extraChosen);
        presentNextAlert();
    });
    m_alert = alert;
    // open() does not block, so the slot that asked for the alert returns at once.
    alert->open();
}

// The screen on show is destroyed after this view as its child; the editor
// saves its project as it closes, and what the store then signals must not
// reach a view that is half gone.
ContentView::~ContentView() {
    disconnect(&m_model.projectStore(), nullptr, this, nullptr);
    disconnect(&m_model, nullptr, this, nullptr);
}

void ContentView::setQuitNoteVisible(bool visible) {
    // The note is placed before it is raised, so it spans the current width when it appears.
    m_quitNote->setVisible(visible);
    if (visible) {
        placeQuitNote();
        m_quitNote->raise();
    }
}

// isHidden is used, not isVisible, so the note counts as shown even while this view itself is not
// on screen.
bool ContentView::isQuitNoteVisible() const { return !m_quitNote->isHidden(); }

void ContentView::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    // Keeps the note across the full width after every resize.
    placeQuitNote();
}

void ContentView::changeEvent(QEvent* event) {
    QStackedWidget::changeEvent(event);
    // A change of the desktop's colours may switch the appearance.
    if (event->type() == QEvent::PaletteChange)
        applyAccentTint();
}

void ContentView::applyAccentTint() {
    QPalette tinted = palette();
    RendivoPalette::applyAccentTint(tinted);
    // Setting an equal palette would only come back here.
    if (tinted != palette())
        setPalette(tinted);
}

void ContentView::placeQuitNote() {
    // adjustSize updates the size hint, whose height then sets the note's strip at the top edge.
    m_quitNote->adjustSize();
    m_quitNote->setGeometry(0, 0, width(), m_quitNote->sizeHint().height());
}

}  // namespace rendivo

#include "moc_ContentView.cpp"
