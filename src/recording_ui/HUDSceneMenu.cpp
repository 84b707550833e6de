/*
 * Draws a button with the active scene's number badge, its label and a chevron, and opens a menu
 * of the coordinator's scenes that is rebuilt each time it opens. The full form's label is the
 * scene name; the compact form's is "S" with the number. refresh keeps the tooltip, accessible
 * name and visibility in step with the three scene signals. sizeHint and paintEvent share
 * textWidth, which caps the label at a width from HUDMetrics and elides the rest.
 */
#include "recording_ui/HUDSceneMenu.h"
#include "recording_ui/HUDMetrics.h"

#include "app/MenuScrolling.h"
#include "app/PopupAccessibility.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "recording/RecordingCoordinator.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

constexpr int kBadgeSide = 15;
constexpr int kChevronSide = 8;
constexpr int kSpacing = 4;
constexpr int kVerticalPadding = 5;
constexpr int kFullTextWidth = 92;
constexpr int kCompactTextWidth = 30;

// A menu item's text shows "&" as itself, not as a mnemonic.
QString menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

HUDSceneMenu::HUDSceneMenu(RecordingCoordinator& coordinator, Form form, HotKey::LayoutKeyName keyNamer,
                           QWidget* parent)
    : QAbstractButton(parent), m_coordinator(coordinator), m_form(form), m_keyNamer(std::move(keyNamer)) {
    makePopupsAccessible(*this);
    setObjectName(form == Form::full ? QStringLiteral("sceneMenu") : QStringLiteral("compactSceneMenu"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_menu = new QMenu(this);
    scrollWhenTallerThanScreen(*m_menu);
    // Items are made again each time the menu opens, so they always show
    // the take as it is then.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { rebuildItems(); });
    connect(this, &QAbstractButton::clicked, this, [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
    const auto refreshAll = [this] { refresh(); };
    connect(&m_coordinator, &CoordinatorProperties::scenesChanged, this, refreshAll);
    connect(&m_coordinator, &CoordinatorProperties::sceneDirectorChanged, this, refreshAll);
    connect(&m_coordinator, &CoordinatorProperties::activeSceneChanged, this, refreshAll);
    refresh();
}

QString HUDSceneMenu::title() const {
    const std::optional<RecordingScene> active = m_coordinator.activeScene();
    return active ? active->name : QStringLiteral("Scenes");
}

std::optional<int> HUDSceneMenu::number() const {
    const SceneSwitcher* director = m_coordinator.sceneDirector();
    return director ? director->activeSceneNumber() : std::nullopt;
}

QString HUDSceneMenu::labelText() const {
    if (m_form == Form::full)
        return title();
    const std::optional<int> n = number();
    // Example: scene 3 gives "S3"; with no number the label is just "S".
    return QStringLiteral("S") + (n ? QString::number(*n) : QString());
}

void HUDSceneMenu::refresh() {
    const std::optional<int> n = number();
    const QString name = title();
    setToolTip(n ? QStringLiteral("Scene ") + QString::number(*n) + QStringLiteral(" · ") + name +
                       QStringLiteral(". Click to switch scenes.")
                 : QStringLiteral("Switch scenes"));
    setAccessibleName(n ? QStringLiteral("Scene ") + QString::number(*n) + QStringLiteral(", ") + name
                        : QStringLiteral("Scenes"));
    setVisible(!m_coordinator.scenes().empty());
    // The size policy is fixed, so the width follows sizeHint, which changes with the label;
    // updateGeometry makes the layout read it again.
    updateGeometry();
    update();
}

void HUDSceneMenu::rebuildItems() {
    m_menu->clear();
    const std::optional<RecordingScene> active = m_coordinator.activeScene();
    const std::vector<RecordingScene>& scenes = m_coordinator.scenes();
    // Items are numbered from 1 in the order of the coordinator's list.
    for (size_t i = 0; i < scenes.size(); ++i) {
        const RecordingScene& scene = scenes[i];
        // The text after the tab is the menu's shortcut column.
        QString text = QString::number(i + 1) + QStringLiteral("  ") + menuText(scene.name);
        if (scene.hotkey)
            text += QLatin1Char('\t') + scene.hotkey->displayString(m_keyNamer);
        QAction* item = m_menu->addAction(text);
        // The id is stored on the action and captured by value, so a triggered item activates its
        // own scene, not whatever now sits at its index.
        item->setData(scene.id);
        // Only the active scene's item is checkable, so the other items show no check mark.
        if (active && active->id == scene.id) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        const QUuid id = scene.id;
        connect(item, &QAction::triggered, this, [this, id] { m_coordinator.activateScene(id); });
    }
}

QFont HUDSceneMenu::textFont() const {
    return HUDMetrics::font(font(), 11, QFont::DemiBold);
}

// Whole pixels rounded up: a width rounded down would elide a label that
// fits ("Screen" drawn as "Scre…").
int HUDSceneMenu::textWidth() const {
    // The limit is in points and converted by HUDMetrics for the current fonts: 92 for the full
    // name, 30 for the compact label.
    const int limit =
        HUDMetrics::textLength(*this, textFont(), m_form == Form::full ? kFullTextWidth : kCompactTextWidth);
    // Example: a limit of 100 px and a label measuring 41.2 px give 42, so a short label takes
    // only its own width and a long one stops at the limit.
    return std::min(limit, int(std::ceil(QFontMetricsF(textFont()).horizontalAdvance(labelText()))));
}

QString HUDSceneMenu::shownText() const {
    // Elides to the same width as paintEvent's text rectangle, so the ellipsis appears exactly
    // when the label would overflow it.
    return QFontMetrics(textFont()).elidedText(labelText(), Qt::ElideRight, textWidth());
}

QSize HUDSceneMenu::sizeHint() const {
    // The padding is 8 px per side in the full form and 6 in the compact one, the same x that
    // paintEvent starts drawing at.
    const int padding = m_form == Form::full ? 8 : 6;
    int width = textWidth() + kSpacing + kChevronSide;
    if (showsBadge())
        width += kBadgeSide + kSpacing;
    // The height fits the tallest of the badge, a text line and the chevron.
    const int height = std::max({kBadgeSide, QFontMetrics(textFont()).height(), kChevronSide});
    return {width + 2 * padding, height + 2 * kVerticalPadding};
}

void HUDSceneMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    const QColor primary = RendivoPalette::primaryText(this);
    painter.fillPath(shape, RendivoPalette::withOpacity(primary, 0.1));

    int x = m_form == Form::full ? 8 : 6;
    if (showsBadge()) {
        const QRect badge(x, (height() - kBadgeSide) / 2, kBadgeSide, kBadgeSide);
        QPainterPath badgeShape;
        badgeShape.addRoundedRect(QRectF(badge), 4, 4);
        painter.fillPath(badgeShape, RendivoPalette::accent(this));
        const QFont badgeFont = HUDMetrics::font(font(), 10, QFont::Bold);
        painter.setFont(badgeFont);
        painter.setPen(RendivoPalette::onAccent(this));
        painter.drawText(badge, Qt::AlignCenter, QString::number(*number()));
        x += kBadgeSide + kSpacing;
    }
    const QFont font = textFont();
    painter.setFont(font);
    painter.setPen(primary);
    const int width = textWidth();
    // The text rectangle is textWidth wide, the width sizeHint reserved, so the chevron lands
    // right after it inside the button.
    painter.drawText(QRect(x, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    x += width + kSpacing;
    painter.drawPixmap(x, (height() - kChevronSide) / 2,
                       RendivoSymbols::pixmap(QStringLiteral("chevron.down"), kChevronSide,
                                              RendivoPalette::secondaryText(this), devicePixelRatioF()));
}

}  // namespace rendivo

#include "moc_HUDSceneMenu.cpp"
