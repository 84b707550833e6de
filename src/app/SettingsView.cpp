/*
 * Builds the settings window from seven page widgets, each wrapped in a SettingsPageArea and added
 * as a tab in SettingsTab order, so a tab's index is its SettingsTab value. fitToPage gives the
 * window a fixed size from the tab widget's size hint and the screen's room. It runs at
 * construction, on a tab change, on each layout request the page areas cause, on a screen change
 * and on each show. A requested tab is taken from the model on show, or at once while the window
 * is visible, and then cleared.
 */
#include "app/SettingsView.h"

#include "app/AppModel.h"
#include "app/AssistantSettingsTab.h"
#include "app/EffectsSettingsTab.h"
#include "app/ExportSettingsTab.h"
#include "app/RecordingSettingsTab.h"
#include "app/PresetsSettingsTab.h"
#include "app/RendivoPalette.h"
#include "app/SettingsPageArea.h"
#include "app/ShortcutsSettingsTab.h"
#include "app/StorageSettingsTab.h"

#include <QEvent>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace rendivo {

SettingsView::SettingsView(AppModel& model, DesktopServices& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window), m_model(model), m_tabs(new QTabWidget) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    QPalette tinted = palette();
    RendivoPalette::applyAccentTint(tinted);
    setPalette(tinted);

    // A fixed tab width keeps fitToPage's width constant; only the height follows the page.
    m_tabs->setFixedWidth(kWidth);
    const auto addPage = [this](QWidget* page, const QString& title) {
        m_tabs->addTab(new SettingsPageArea(page), title);
    };
    addPage(new RecordingSettingsTab(model), QStringLiteral("Recording"));
    addPage(new EffectsSettingsTab(model), QStringLiteral("Effects"));
    addPage(new ExportSettingsTab(model), QStringLiteral("Export"));
    addPage(new StorageSettingsTab(model, desktop), QStringLiteral("Storage"));
    addPage(new ShortcutsSettingsTab(model, desktop), QStringLiteral("Shortcuts"));
    addPage(new AssistantSettingsTab(model), QStringLiteral("Assistant"));
    addPage(new PresetsSettingsTab(model), QStringLiteral("Presets"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(m_tabs);
    // The size is the window's own choice (fitToPage), not the layout's.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    connect(m_tabs, &QTabWidget::currentChanged, this, &SettingsView::fitToPage);
    connect(&model, &AppModel::requestedSettingsTabChanged, this, [this] {
        if (isVisible())
            applyRequestedTab();
    });
    // Sized before it first shows; not yet visible, so it is only resized, not moved.
    fitToPage();
}

SettingsTab SettingsView::selection() const { return SettingsTab(m_tabs->currentIndex()); }

void SettingsView::setSelection(SettingsTab tab) { m_tabs->setCurrentIndex(int(tab)); }

void SettingsView::applyRequestedTab() {
    const std::optional<SettingsTab> requested = m_model.requestedSettingsTab();
    if (!requested)
        return;
    setSelection(*requested);
    m_model.setRequestedSettingsTab(std::nullopt);
}

void SettingsView::open() {
    show();
    raise();
    activateWindow();
}

bool SettingsView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The page shown asks for another height: its content or width changed.
    if (event->type() == QEvent::LayoutRequest)
        fitToPage();
    return handled;
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window handle may not exist before the first show, and showEvent runs on every show, so
    // UniqueConnection keeps the connection single.
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::screenChanged, this, &SettingsView::fitToPage, Qt::UniqueConnection);
    applyRequestedTab();
    fitToPage();
}

int SettingsView::roomOnScreen() const {
    const QScreen* shownOn = screen();
    if (!shownOn)
        return QWIDGETSIZE_MAX;
    // Zero until a window manager has framed the window, in which case kAssumedFrameHeight is used
    // instead. Example: an available height of 1080 with a frame of 28 leaves 1052.
    const int frame = frameGeometry().height() - height();
    return shownOn->availableGeometry().height() - (frame > 0 ? frame : kAssumedFrameHeight);
}

void SettingsView::fitToPage() {
    const QMargins margins = layout()->contentsMargins();
    const int wanted = m_tabs->sizeHint().height() + margins.top() + margins.bottom();
    const int least = m_tabs->minimumSizeHint().height() + margins.top() + margins.bottom();
    // The screen's room caps the wanted height, but the tabs' minimum wins over the cap: wanted
    // 900 with room 800 gives 800, unless the minimum is 850, which gives 850.
    const int fitted = std::max(least, std::min(wanted, roomOnScreen()));
    const QSize size(kWidth + margins.left() + margins.right(), fitted);
    // Skipped when the size and both bounds already match, since this runs on every layout
    // request.
    if (size != this->size() || minimumSize() != size || maximumSize() != size)
        setFixedSize(size);
    if (!isVisible() || !screen())
        return;
    // A window that grew past the screen's bottom moves up.
    const QRect available = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const int bottom = frame.top() + frame.height();
    if (bottom > available.top() + available.height())
        move(frame.left(), std::max(available.top(), available.top() + available.height() - frame.height()));
}

}  // namespace rendivo

#include "moc_SettingsView.cpp"
