/*
 * Lays out the permissions screen inside a scroll area: a column centred by equal stretches and
 * capped at kMaximumColumnWidth, holding the header, one PermissionRow per kind, a tip and the two
 * buttons. The rows redraw themselves from the permission manager. This view only asks for
 * refreshes, from "Refresh Status" and on each show that the program causes. "Continue" writes the
 * onboarding flag to the settings and then routes home. Palette-derived colours are applied at
 * construction and again on every palette change.
 */
#include "app/PermissionsView.h"

#include "app/AppModel.h"
#include "app/PermissionRow.h"
#include "app/RendivoButton.h"
#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "app/RendivoWordmark.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace rendivo {

PermissionsView::PermissionsView(AppModel& model, QWidget* parent) : QScrollArea(parent), m_model(model) {
    setObjectName(QStringLiteral("permissions"));
    setWindowTitle(QStringLiteral("Permissions"));
    // The page follows the viewport's width, so wrapped labels reflow instead of scrolling
    // sideways; the horizontal bar is therefore always off.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(page);
    column->setMaximumWidth(kMaximumColumnWidth);
    centring->addStretch(1);
    // Below the cap, the 100-to-1 stretches give nearly all width to the column. Once it reaches
    // 720, the rest is split evenly: a 1000-pixel viewport leaves about 140 on each side.
    centring->addWidget(column, 100);
    centring->addStretch(1);

    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(32, 32, 32, 32);
    stack->setSpacing(24);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(new RendivoWordmark(RendivoWordmark::Scale::toolbar, column), 0, Qt::AlignLeft);
    header->addSpacing(6);
    auto* title = new QLabel(QStringLiteral("Welcome to Rendivo"), column);
    title->setObjectName(QStringLiteral("welcome"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(28);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    auto* intro = new QLabel(QStringLiteral("Linux desktops decide whether an app may record the screen, camera or "
                                            "microphone. Here is what Rendivo uses and why."),
                             column);
    intro->setObjectName(QStringLiteral("intro"));
    intro->setWordWrap(true);
    header->addWidget(intro);
    stack->addLayout(header);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    // The rows share the model, and each one subscribes to the manager's signal itself.
    for (PermissionKind kind : allPermissionKinds)
        rows->addWidget(new PermissionRow(model, kind, column));
    stack->addLayout(rows);

    auto* tip = new QLabel(
        QStringLiteral("Tip: screen recording needs an X11 (Xorg) desktop; after logging in to one, reopen Rendivo."),
        column);
    tip->setObjectName(QStringLiteral("tip"));
    tip->setWordWrap(true);
    tip->setFont(rendivoFont(RendivoTextStyle::callout, tip->font()));
    stack->addWidget(tip);

    auto* buttons = new QHBoxLayout;
    auto* refresh = new RendivoButton(QStringLiteral("Refresh Status"), RendivoButtonStyle::Role::secondary,
                                      RendivoButtonStyle::Size::regular, column);
    refresh->setObjectName(QStringLiteral("refreshStatus"));
    m_continue = new RendivoButton(QStringLiteral("Continue"), RendivoButtonStyle::Role::primary,
                                   RendivoButtonStyle::Size::regular, column);
    m_continue->setObjectName(QStringLiteral("continue"));
    m_continue->setDefault(true);
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    buttons->addWidget(m_continue);
    stack->addLayout(buttons);
    // The trailing stretch keeps the content at the top when the window is taller than it.
    stack->addStretch(1);

    setWidget(page);
    // Only the intro and the tip take the secondary text colour; applyColours walks this list.
    m_secondaryTexts = {intro, tip};
    // Without auto-fill the viewport would not paint the Window colour that applyColours sets.
    viewport()->setAutoFillBackground(true);
    applyColours();

    // Only a refresh: the rows update from the statusesChanged signal that follows.
    connect(refresh, &QAbstractButton::clicked, this, [this] { m_model.permissions().refresh(); });
    connect(m_continue, &QAbstractButton::clicked, this, &PermissionsView::finishOnboarding);
}

void PermissionsView::finishOnboarding() {
    // The flag is written before the route changes, so it is stored by the time home is shown.
    m_model.settings().update([](AppSettingsData& data) { data.hasCompletedOnboarding = true; });
    m_model.setRoute(AppRoute::home());
}

void PermissionsView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only
    // shows the program causes, such as a route change to this screen, read the statuses again.
    if (!event->spontaneous())
        m_model.permissions().refresh();
}

void PermissionsView::keyPressEvent(QKeyEvent* event) {
    // Return reaches here from any child that does not take it itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_continue->isEnabled()) {
        m_continue->click();
        return;
    }
    // Every other key goes to the scroll area, which scrolls on arrows and page keys.
    QScrollArea::keyPressEvent(event);
}

void PermissionsView::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // The base handles the event first; then the background and secondary texts are recomputed
    // from the new palette.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void PermissionsView::applyColours() {
    // The screen's background; only the viewport's own palette changes, so
    // this does not come back here.
    QPalette page = viewport()->palette();
    page.setColor(QPalette::Window, RendivoPalette::background(this));
    viewport()->setPalette(page);
    for (QLabel* label : m_secondaryTexts)
        RendivoPalette::setTextColor(label, RendivoPalette::secondaryText(this));
}

}  // namespace rendivo

#include "moc_PermissionsView.cpp"
