#include "app/SettingsPageArea.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace rendivo {

SettingsPageArea::SettingsPageArea(QWidget* page, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(page);
    // Tab reaches the next control through the scroll area, which shows it;
    // a focus given any other way (a click, a mnemonic, a sheet closing) is
    // brought into view here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now))
            ensureWidgetVisible(now);
    });
}

QSize SettingsPageArea::sizeHint() const {
    QWidget* page = widget();
    if (isHidden() || !page)
        return minimumSizeHint();
    const int frame = 2 * frameWidth();
    const int width = std::max(this->width() - frame, page->minimumSizeHint().width());
    const int height = page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
    return {page->sizeHint().width() + frame, height + frame};
}

bool SettingsPageArea::event(QEvent* event) {
    const bool handled = QScrollArea::event(event);
    // The page's content changed (a row more or less): ask for its new height.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return handled;
}

void SettingsPageArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Wrapped text is as high as the width makes it.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

}  // namespace rendivo

#include "moc_SettingsPageArea.cpp"
