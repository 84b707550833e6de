#include "app/MainWindow.h"

#include "app/AppModel.h"
#include "app/ContentView.h"
#include "app/SheetBlock.h"
#include "app/WindowFit.h"
#include "platform/WindowActivation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <utility>

namespace rendivo {

namespace {

// `text` over `background`: secondary and tertiary label colours as plain
// colours, since rich text has no transparency.
QColor blend(const QColor& text, const QColor& background, double textShare) {
    return QColor::fromRgbF(float(text.redF() * textShare + background.redF() * (1 - textShare)),
                            float(text.greenF() * textShare + background.greenF() * (1 - textShare)),
                            float(text.blueF() * textShare + background.blueF() * (1 - textShare)));
}

QString paragraph(const QString& text, const QColor& colour, const QString& fontStyle) {
    return QStringLiteral("<p align=\"center\" style=\"margin-bottom:6px; color:%1; %2\">%3</p>")
        .arg(colour.name(), fontStyle, text.toHtmlEscaped());
}

}  // namespace

MainWindow::MainWindow(AppModel& model, DesktopServices& desktop, RouteScreens screens, QWidget* parent)
    : QMainWindow(parent), m_model(model) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Rendivo"));
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);

    m_content = new ContentView(model, desktop, std::move(screens), this);
    setCentralWidget(m_content);
    buildMenus();
    connect(m_content, &QStackedWidget::currentChanged, this, &MainWindow::followScreenMenus);
    followScreenMenus();

    // A sheet that follows another over the window blocks nothing anew:
    // each is lent Quit when it takes the keys.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::lendQuitToSheet);
    // Permissions are read, never cached: coming back to the application
    // may follow a change in the desktop's settings.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_contentShown)
            m_model.permissions().refresh();
    });
}

void MainWindow::buildMenus() {
    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    m_newRecording = fileMenu->addAction(QStringLiteral("New Recording"));
    m_newRecording->setObjectName(QStringLiteral("newRecording"));
    m_newRecording->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(m_newRecording, &QAction::triggered, this, &MainWindow::openNewRecording);
    connect(&m_model.recorder(), &RecordingCoordinator::stateChanged, this, &MainWindow::followRecorderState);
    followRecorderState();
    fileMenu->addSeparator();
    QAction* settings = fileMenu->addAction(QStringLiteral("Settings…"));
    settings->setObjectName(QStringLiteral("settings"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, [this] { m_model.openSettings(); });
    fileMenu->addSeparator();
    m_quit = fileMenu->addAction(QStringLiteral("Quit Rendivo"));
    m_quit->setObjectName(QStringLiteral("quit"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, this, &MainWindow::quitRequested);

    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    QAction* library = viewMenu->addAction(QStringLiteral("Library"));
    library->setObjectName(QStringLiteral("library"));
    library->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1));
    connect(library, &QAction::triggered, this, [this] { m_model.setRoute(AppRoute::home()); });

    QMenu* helpMenu = menuBar()->addMenu(tr("&Help"));
    m_helpMenu = helpMenu->menuAction();
    QAction* about = helpMenu->addAction(QStringLiteral("About Rendivo"));
    about->setObjectName(QStringLiteral("about"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::followScreenMenus() {
    QWidget* screen = m_content->currentScreen();
    if (screen != m_menuScreen) {
        if (m_menuScreen)
            m_menuScreen->removeEventFilter(this);
        m_menuScreen = screen;
        // A screen may add its menus once it has made its content.
        if (screen)
            screen->installEventFilter(this);
    }
    for (const QPointer<QAction>& menu : std::as_const(m_screenMenus))
        if (menu)
            menuBar()->removeAction(menu);
    m_screenMenus.clear();
    if (!screen)
        return;
    for (QAction* action : screen->actions()) {
        if (!action->menu())
            continue;
        menuBar()->insertAction(m_helpMenu, action);
        m_screenMenus.append(action);
    }
}

void MainWindow::followRecorderState() {
    m_newRecording->setEnabled(m_model.recorder().state().is(RecordingState::Case::idle));
}

void MainWindow::openNewRecording() {
    // A shortcut may still arrive in the moment the state changes.
    if (!m_model.recorder().state().is(RecordingState::Case::idle))
        return;
    m_model.permissions().refresh();
    m_model.setRoute(AppRoute::newRecording());
}

void MainWindow::bringToFront() {
    if (m_closedAt && !isVisible())
        m_closedAt->restore(*this);
    // A minimized window stays so through a show: it leaves that state
    // first, keeping a maximized or full-screen one as it was.
    if (windowState().testFlag(Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // The toolkit's own request alone may be refused or ignored: the
    // person's last action elsewhere may be later than any time it knows.
    if (QWindow* handle = windowHandle())
        WindowActivation::activate(*handle);
}

QString MainWindow::aboutCredits(const QPalette& palette) {
    const QColor label = palette.color(QPalette::WindowText);
    const QColor background = palette.color(QPalette::Window);
    const QString small = QStringLiteral("font-size:small;");
    return paragraph(QStringLiteral("Record. Explain. Create."), label, QStringLiteral("font-weight:600;")) +
           paragraph(QStringLiteral("A native Linux recording and presentation app for creating clear screen videos, "
                                    "tutorials, demonstrations, walkthroughs, and explanations."),
                     blend(label, background, 0.6), small) +
           paragraph(QStringLiteral("Rendivo processes recordings, captions and hand tracking locally on your "
                                    "computer. Your recordings are not uploaded by Rendivo."),
                     blend(label, background, 0.35), small);
}

QMessageBox* MainWindow::showAbout() {
    bringToFront();
    if (m_about) {
        m_about->raise();
        m_about->activateWindow();
        return m_about;
    }
    m_about = new QMessageBox(this);
    m_about->setObjectName(QStringLiteral("aboutBox"));
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    m_about->setWindowTitle(QStringLiteral("About Rendivo"));
    m_about->setTextFormat(Qt::RichText);
    m_about->setText(QStringLiteral("<h3 align=\"center\">Rendivo</h3>") + aboutCredits(palette()));
    m_about->setIconPixmap(windowIcon().pixmap(64, 64));
    m_about->setStandardButtons(QMessageBox::Ok);
    m_about->setWindowModality(Qt::NonModal);
    m_about->show();
    return m_about;
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Whatever showed it, a later show starts from where it is then.
    m_closedAt.reset();
    if (m_contentShown)
        return;
    m_contentShown = true;
    // Before the window is mapped: the default size, or one it was given,
    // may be larger than a small screen.
    fitToScreen();
    // The platform window's first exposure is painted while it is handled.
    windowHandle()->installEventFilter(this);
    emit contentShown();
}

void MainWindow::fitToScreen() {
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect available = shownOn->availableGeometry();
    const QWindow* handle = windowHandle();
    QMargins frame = handle ? handle->frameMargins() : QMargins();
    if (frame.isNull())
        frame = QMargins(0, kAssumedTitleBarHeight, 0, 0);
    const WindowFit fit = WindowFit::within(available, pos(), size(), frame, minimumSize());
    if (fit.contentSize != size())
        resize(fit.contentSize);
    if (fit.framePosition != pos())
        move(fit.framePosition);
}

void MainWindow::lendQuitToSheet() {
    // A sheet over this window takes its keys; Quit stays at hand there.
    // Only sheets opened over the window (window-modal, or blocking it
    // without being modal): a dialog with an event loop of its own must end
    // before the process does.
    QWidget* sheet = QApplication::activeWindow();
    if (!sheet || sheet == this)
        return;
    if (sheet->windowModality() != Qt::WindowModal &&
        !sheet->findChild<SheetBlock*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    if (!sheet->parentWidget() || sheet->parentWidget()->window() != this || sheet->actions().contains(m_quit))
        return;
    sheet->addAction(m_quit);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // While a sheet blocks the window, closing it would leave the sheet
    // over nothing; a modal sheet kept the window from closing too.
    if (SheetBlock::blocks(*this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // Taken before the hide, while the window still has its frame: the
    // window manager lets the window go at the hide.
    if (event->isAccepted())
        m_closedAt = WindowPlacement::of(*this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menuScreen && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved))
        followScreenMenus();
    QWindow* handle = windowHandle();
    if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
        handle->removeEventFilter(this);
        // Queued: it runs once the exposure has been painted and handed to
        // the display.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The window manager has framed it by now: its own frame
                // in place of the one assumed.
                fitToScreen();
                m_model.scanLibraryAtLaunch();
                emit firstFramePainted();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace rendivo

#include "moc_MainWindow.cpp"
