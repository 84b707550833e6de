/*
 * Draws a rounded button whose label comes from the binding, and records a new hot key for it.
 * startRecording sets the flag, claims the static s_recording slot (stopping any other recorder)
 * and installs this control as an event filter on the whole application. eventFilter then swallows
 * key events and hands presses to handleKeyDown. That maps the native XKB scan code to a stored
 * key code and Qt's modifiers to the Carbon mask, then writes through the binding. stopRecording
 * undoes these steps.
 */
#include "app/ShortcutRecorderView.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "platform/DesktopServices.h"
#include "platform/KeyPositionTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace rendivo {

namespace {

// Padding around the label in sizeHint; the radius and border width shape the box in paintEvent.
constexpr int kHorizontalPadding = 8;
constexpr int kVerticalPadding = 3;
constexpr qreal kCornerRadius = 6;
constexpr qreal kBorderWidth = 1.5;

}  // namespace

// A QPointer, so it reads null once the recorder it names is destroyed.
QPointer<ShortcutRecorderView> ShortcutRecorderView::s_recording;

ShortcutRecorderView::ShortcutRecorderView(Binding binding, HotKey::LayoutKeyName keyNamer,
                                           DesktopServices& desktop, QWidget* parent)
    : QAbstractButton(parent), m_binding(std::move(binding)), m_keyNamer(std::move(keyNamer)), m_desktop(desktop) {
    setToolTip(QStringLiteral("Click, then press the new shortcut. Esc cancels."));
    setFont(rendivoFont(RendivoTextStyle::body, font(), QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // The control never takes focus; key presses reach it only through the application-wide
    // filter.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &ShortcutRecorderView::startRecording);
}

ShortcutRecorderView::~ShortcutRecorderView() { stopRecording(); }

QString ShortcutRecorderView::label() const {
    return m_recording ? QStringLiteral("Press keys…") : m_binding.get().displayString(m_keyNamer);
}

void ShortcutRecorderView::startRecording() {
    if (m_recording) {
        stopRecording();
        return;
    }
    if (s_recording && s_recording != this)
        s_recording->stopRecording();
    m_recording = true;
    s_recording = this;
    qApp->installEventFilter(this);
    // The label switches between "Press keys…" and the shortcut, so the width hint changes with
    // it.
    updateGeometry();
    update();
}

void ShortcutRecorderView::stopRecording() {
    if (!m_recording)
        return;
    m_recording = false;
    if (s_recording == this)
        s_recording = nullptr;
    qApp->removeEventFilter(this);
    updateGeometry();
    update();
}

std::uint32_t ShortcutRecorderView::carbonModifiers(Qt::KeyboardModifiers modifiers) {
    std::uint32_t mask = 0;
    // Example: Ctrl+Alt gives commandMask | optionMask, 0x900; Shift alone gives 0x200.
    if (modifiers & Qt::ControlModifier)
        mask |= HotKey::commandMask;
    if (modifiers & Qt::ShiftModifier)
        mask |= HotKey::shiftMask;
    if (modifiers & Qt::AltModifier)
        mask |= HotKey::optionMask;
    if (modifiers & Qt::MetaModifier)
        mask |= HotKey::controlMask;
    return mask;
}

bool ShortcutRecorderView::eventFilter(QObject* watched, QEvent* event) {
    if (!m_recording)
        return QAbstractButton::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed so that no menu shortcut fires; the press itself follows.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Taken at its first receiver, so it reaches no widget at all.
        handleKeyDown(*static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease:
        // Releases are swallowed too, so no widget sees the release of a press it never got.
        return true;
    default:
        return QAbstractButton::eventFilter(watched, event);
    }
}

void ShortcutRecorderView::handleKeyDown(const QKeyEvent& event) {
    const std::optional<std::uint32_t> keyCode = macKeyCodeForXkbKeyCode(event.nativeScanCode());
    // Esc is recognised by key code or by Qt key, so it cancels even when the scan code has no
    // entry in the table.
    if ((keyCode && *keyCode == kEscapeKeyCode) || event.key() == Qt::Key_Escape) {
        stopRecording();
        return;
    }
    const std::uint32_t modifiers = carbonModifiers(event.modifiers());
    const std::uint32_t required = HotKey::commandMask | HotKey::optionMask | HotKey::controlMask;
    // Shift is not among the required bits: Shift+A gives 0x200, which beeps and keeps recording,
    // while Ctrl+Shift+R is stored with 0x300.
    if (!(modifiers & required) || !keyCode) {
        m_desktop.beep();
        return;
    }
    m_binding.set(HotKey{.keyCode = *keyCode, .carbonModifiers = modifiers});
    // Stopped after set, so the label drawn next shows the new binding.
    stopRecording();
}

void ShortcutRecorderView::hideEvent(QHideEvent* event) {
    // Stops before hiding, so a control on a tab switched away or in a closed window leaves no
    // application-wide filter behind.
    stopRecording();
    QAbstractButton::hideEvent(event);
}

QSize ShortcutRecorderView::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(label()) + 2 * kHorizontalPadding;
    // Example: a 40 px label gives 56, raised to kMinimumWidth, 72.
    return {std::max(kMinimumWidth, width), metrics.height() + 2 * kVerticalPadding};
}

void ShortcutRecorderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the pen width so the 1.5 px border stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kCornerRadius, kCornerRadius);
    const QColor accent = RendivoPalette::accent(this);
    if (m_recording) {
        painter.fillPath(shape, RendivoPalette::withOpacity(accent, 0.2));
        painter.setPen(QPen(accent, kBorderWidth));
        painter.drawPath(shape);
    } else {
        // The quaternary label colour: the text colour at a tenth, here at 0.4 of that.
        QColor quaternary = palette().color(QPalette::WindowText);
        quaternary.setAlphaF(0.1f);
        painter.fillPath(shape, RendivoPalette::withOpacity(quaternary, 0.4));
    }
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, label());
}

}  // namespace rendivo

#include "moc_ShortcutRecorderView.cpp"
