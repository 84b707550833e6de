#pragma once

#include "model/HotKey.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

namespace rendivo {

class DesktopServices;

// The control that shows one shortcut and records a new one: a click starts
// recording ("Press keys…"), the next key press with Ctrl, Alt or Super
// becomes the shortcut, Esc (with or without modifiers) cancels, a second
// click stops without a change. A press without Ctrl, Alt or Super, or of a
// key that has no stored key code, beeps and keeps recording.
//
// While recording, an application-wide event filter takes every key press,
// whichever widget it was aimed at; it is removed when recording stops,
// including when the control is hidden or destroyed. Only one recorder
// records at a time: starting one stops any other.
//
// The shortcut is read through `Binding::get` whenever the control is drawn
// and written through `Binding::set`; what the owner does with it is its
// business. GUI thread; the desktop services must outlive the control.
class ShortcutRecorderView : public QAbstractButton {
    Q_OBJECT
public:
    struct Binding {
        std::function<HotKey()> get;
        std::function<void(const HotKey&)> set;
    };

    ShortcutRecorderView(Binding binding, HotKey::LayoutKeyName keyNamer, DesktopServices& desktop,
                         QWidget* parent = nullptr);
    ~ShortcutRecorderView() override;

    bool isRecording() const { return m_recording; }
    // The label: "Press keys…" while recording, else the shortcut.
    QString label() const;

    void startRecording();
    void stopRecording();

    // Qt's modifiers as the Carbon mask: Ctrl 0x100, Shift 0x200, Alt 0x800,
    // Super (Meta) 0x1000; others are ignored.
    static std::uint32_t carbonModifiers(Qt::KeyboardModifiers modifiers);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kMinimumWidth = 72;
    static constexpr std::uint32_t kEscapeKeyCode = 53;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void handleKeyDown(const QKeyEvent& event);

    Binding m_binding;
    HotKey::LayoutKeyName m_keyNamer;
    DesktopServices& m_desktop;
    bool m_recording = false;

    static QPointer<ShortcutRecorderView> s_recording;
};

}  // namespace rendivo
