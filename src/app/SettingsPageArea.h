#pragma once

#include <QScrollArea>

namespace rendivo {

// One page of the settings window in a vertical scroll area, so that a page
// taller than the window gives (a long list of presets, a small screen)
// scrolls inside it instead of growing the window past the screen.
//
// The page shown asks for its whole height, at the width it has, and asks
// again whenever its content or its width changes; a page the window does
// not show asks for no room, so that the window's height follows the page
// shown. Whichever control of the page takes the keyboard focus is
// scrolled into view. GUI thread.
class SettingsPageArea : public QScrollArea {
    Q_OBJECT
public:
    // Takes `page`.
    explicit SettingsPageArea(QWidget* page, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace rendivo
