/*
 * Shows a "Saving recording…" note when a stop lasts longer than kDelayNs. followState runs on
 * every coordinator state change: when the state turns to stopping it records the take's screen
 * and starts a one-shot timer; any other state drops the timer and hides the note. The timer calls
 * showNote, which checks again that the state is still stopping before it builds the window on
 * first use, places it on the recorded screen and shows it. The window is made once and reused by
 * later stops.
 */
#include "recording_ui/SavingRecordingNote.h"

#include "app/RendivoTextStyle.h"
#include "platform/FloatingPanelHints.h"
#include "recording/RecordingCoordinator.h"
#include "recording_ui/HUDSurface.h"
#include "recording_ui/RecordingHUDController.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace rendivo {

namespace {

// The note on the bar's surface, in the bar's dark colours.
class NoteWindow : public QWidget {
public:
    // A click-through, non-focusable tool window that stays on top; the translucent background
    // lets the rounded surface painted below show its corners as transparent.
    NoteWindow() {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("Saving recording…"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 8, 14, 8);
        auto* text = new QLabel(QStringLiteral("Saving recording…"), this);
        text->setObjectName(QStringLiteral("savingText"));
        text->setFont(rendivoFont(RendivoTextStyle::callout, text->font(), QFont::Medium));
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        text->setPalette(palette);
        layout->addWidget(text);
    }

protected:
    // Fills the whole window with the bar's surface, using a corner radius of 9.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        HUDSurface::paintSurface(painter, QRectF(rect()), 9);
    }
};

}  // namespace

SavingRecordingNote::SavingRecordingNote(RecordingCoordinator& coordinator, QObject* parent)
    : QObject(parent), m_coordinator(coordinator) {
    // Connects first and then reads the state once, so a coordinator already stopping when the
    // note is made still starts the timer.
    connect(&m_coordinator, &CoordinatorProperties::stateChanged, this, &SavingRecordingNote::followState);
    followState();
}

SavingRecordingNote::~SavingRecordingNote() = default;

QWidget* SavingRecordingNote::window() const { return m_window.get(); }

bool SavingRecordingNote::isShown() const { return m_window && m_window->isVisible(); }

void SavingRecordingNote::followState() {
    if (m_coordinator.state().is(RecordingState::Case::stopping)) {
        // An existing timer means this stop is already being timed; later state changes inside the
        // same stop neither restart the delay nor read the screen again.
        if (m_timer)
            return;
        // Read as stopping begins, while the take's configuration is still there to ask.
        m_screen = m_coordinator.takeScreen();
        m_timer = m_coordinator.platform().timeSource.startTimer(
            kDelayNs, [this] { showNote(); }, TimerRepeat::once);
        return;
    }
    // Leaving stopping drops the pending timer and hides the note, but keeps the window for the
    // next stop.
    m_timer.reset();
    if (m_window)
        m_window->hide();
}

void SavingRecordingNote::showNote() {
    // The stop may have finished before the timer fired; then nothing is shown.
    if (!m_coordinator.state().is(RecordingState::Case::stopping))
        return;
    if (!m_window)
        m_window = std::make_unique<NoteWindow>();
    // Sizes the window to its label first, so placement works with the real size.
    m_window->adjustSize();
    // Falls back to the primary screen when no screen was recorded or that screen has gone, which
    // clears the QPointer.
    QScreen* screen = m_screen ? m_screen.data() : QGuiApplication::primaryScreen();
    if (screen) {
        m_window->move(RecordingHUDController::placement(screen->availableGeometry(), m_window->size()));
        // windowHandle stays null until the native window exists, so the screen is set only when
        // there is a handle.
        if (m_window->windowHandle())
            m_window->windowHandle()->setScreen(screen);
    }
    // winId creates the native window, so windowHandle is non-null for FloatingPanelHints::apply.
    m_window->winId();
    FloatingPanelHints::apply(*m_window->windowHandle());
    m_window->show();
    m_window->raise();
}

}  // namespace rendivo

#include "moc_SavingRecordingNote.cpp"
