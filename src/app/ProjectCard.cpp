/*
 * Draws one project as a card: a rounded thumbnail with a duration badge and an optional status
 * badge, and under it the name and creation time, with a "…" button beside them. A click, Space,
 * Return or Enter opens the project through the Actions callbacks, but only when it can be opened;
 * the context menu and the "…" menu are built each time they are asked for. m_beingRecorded
 * affects the status badge, the accessible description and whether Rename and Delete are enabled.
 * Hover drives an animation that scales the card and fades in a surface behind it. A left press
 * starts either a drag that carries the project id as text or a click on release. Thumbnails come
 * from the shared ThumbnailLoader, and the card repaints when its own image arrives.
 */
#include "app/ProjectCard.h"
#include "app/MenuScrolling.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "app/ThumbnailLoader.h"
#include "model/Json.h"
#include "model/TimeText.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QToolButton>
#include <QVariantAnimation>

namespace rendivo {


namespace {

// The side of the "…" button, and also the least height of the text row, so the button always fits
// beside the text.
constexpr int kMoreSide = 22;
// The space between the thumbnail and the text row.
constexpr int kTextGap = 8;

// Three dots in the secondary colour on the surface fill: the "…" label.
class MoreButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Ignores the button's pressed and hover states and draws the same look every time. On a
    // 22-pixel button, the 14-pixel symbol sits at (4, 4).
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(RendivoPalette::surface(this));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        const int side = 14;
        painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side),
                           RendivoSymbols::pixmap(QStringLiteral("ellipsis"), side, RendivoPalette::secondaryText(this),
                                                  devicePixelRatioF()));
    }
};

// Assistive tools meet the card as what it is to a person: a button that
// opens the project, named after it, with its length and state described.
class ProjectCardAccessible final : public QAccessibleWidget {
public:
    // Tools see the card with the Button role, whatever widget it is.
    explicit ProjectCardAccessible(ProjectCard* card) : QAccessibleWidget(card, QAccessible::Button) {}

    // Reports the card as disabled when the project cannot open, even if the widget itself is
    // enabled.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.disabled = state.disabled || !card()->isOpenable();
        return state;
    }
    // The press action is offered first, and only when the card can open.
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (card()->isOpenable())
            names.prepend(pressAction());
        return names;
    }
    // A press goes through open(), which checks again that the card can open.
    void doAction(const QString& action) override {
        if (action == pressAction())
            card()->open();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The factory builds this interface only for ProjectCard objects, so the cast holds.
    ProjectCard* card() const { return static_cast<ProjectCard*>(widget()); }
};

// Matches the class name exactly and returns null for every other object, leaving those to other
// factories.
QAccessibleInterface* projectCardAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(ProjectCard::staticMetaObject.className()) && object && object->isWidgetType())
        return new ProjectCardAccessible(static_cast<ProjectCard*>(object));
    return nullptr;
}

}  // namespace

ProjectCard::ProjectCard(ProjectStore::Entry entry, std::vector<ProjectCollection> folders,
                         std::optional<QUuid> currentFolderID, Actions actions, ThumbnailLoader& thumbnails,
                         QWidget* parent)
    : QWidget(parent),
      m_entry(std::move(entry)),
      m_folders(std::move(folders)),
      m_currentFolderID(std::move(currentFolderID)),
      m_actions(std::move(actions)),
      m_thumbnails(thumbnails) {
    setObjectName(QStringLiteral("projectCard"));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // The cursor is chosen once, from the project's state at construction.
    setCursor(isOpenable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The static runs once per process, on the first card made, so the factory is installed a
    // single time and before setAccessibleName below asks for the interface.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(projectCardAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setAccessibleName(m_entry.project.name);
    updateAccessibleDescription();
    // Without a thumbnail the path stays empty, and paintThumbnail draws the placeholder.
    if (m_entry.project.media.thumbnail)
        m_thumbnailPath = m_entry.package.mediaURL(*m_entry.project.media.thumbnail);

    m_more = new MoreButton(this);
    m_more->setObjectName(QStringLiteral("moreButton"));
    m_more->setFixedSize(kMoreSide, kMoreSide);
    m_more->setAccessibleName(QStringLiteral("More"));
    // Made when asked for: a grid of a thousand cards holds no thousand menus.
    connect(m_more, &QToolButton::clicked, this, [this] {
        QMenu* menu = makeMoreMenu(this);
        // Each menu deletes itself on closing; it opens under the button, with their left edges
        // aligned.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });
    // The "…" menu goes with the card: a project that cannot open offers it not at all.
    m_more->setEnabled(isOpenable());
    // The button is hidden until setHovering shows it.
    m_more->hide();

    // The loader reports every path it finishes, so only this card's image causes a repaint.
    connect(&m_thumbnails, &ThumbnailLoader::loaded, this, [this](const QString& path) {
        if (path == m_thumbnailPath)
            update();
    });
}

// Reads as "Duration <time>, <status>, <created>"; the status part appears only when there is a
// badge.
void ProjectCard::updateAccessibleDescription() {
    QStringList description{QStringLiteral("Duration ") + durationText()};
    if (const std::optional<QString> badge = statusBadgeText())
        description.append(*badge);
    description.append(createdText());
    setAccessibleDescription(description.join(QStringLiteral(", ")));
}

// An unchanged value returns early and causes no repaint.
void ProjectCard::setBeingRecorded(bool beingRecorded) {
    if (beingRecorded == m_beingRecorded)
        return;
    m_beingRecorded = beingRecorded;
    updateAccessibleDescription();
    update();
}

QString ProjectCard::durationText() const { return formatTime(m_entry.project.duration); }

// A project still marked as recording but not being recorded now shows as "Failed". The final
// return covers values outside the listed cases.
std::optional<QString> ProjectCard::statusBadgeText() const {
    switch (m_entry.project.status) {
    case RecordingProject::Status::ready: return std::nullopt;
    case RecordingProject::Status::recovered: return QStringLiteral("Recovered");
    case RecordingProject::Status::failed: return QStringLiteral("Failed");
    case RecordingProject::Status::recording:
        return m_beingRecorded ? QStringLiteral("Recording") : QStringLiteral("Failed");
    }
    return std::nullopt;
}

QString ProjectCard::createdText() const {
    // Abbreviated month, day, and the time as the locale writes it; no year, no seconds.
    const QLocale locale;
    const QDateTime local = m_entry.project.createdAt.toLocalTime();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Removes the seconds field together with the separator before it. For example, "h:mm:ss AP"
    // becomes "h:mm AP", and "HH.mm.ss" becomes "HH.mm".
    timeFormat.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
    return locale.toString(local.date(), QStringLiteral("MMM d")) + QStringLiteral(", ") +
           locale.toString(local.time(), timeFormat.trimmed());
}

QString ProjectCard::thumbnailPath() const { return m_thumbnailPath; }

// True only when there is a path and the loader already holds a non-null image for it.
bool ProjectCard::showsThumbnail() const {
    return !m_thumbnailPath.isEmpty() && !m_thumbnails.image(m_thumbnailPath).isNull();
}

// Shared by both menus. Rename and Delete are disabled while recording. Each action checks its
// callback before calling it, so an empty callback does nothing.
void ProjectCard::addCommonItems(QMenu* menu) {
    QAction* rename = menu->addAction(QStringLiteral("Rename…"), this, [this] {
        if (m_actions.onRename)
            m_actions.onRename();
    });
    rename->setEnabled(!m_beingRecorded);
    menu->addAction(QStringLiteral("Show in Folder"), this, [this] {
        if (m_actions.onReveal)
            m_actions.onReveal();
    });
    // "Move to Folder" appears only when there are folders. The current folder is shown checked,
    // and "Remove from Folder" appears only when the project is in one and sends nullopt.
    if (!m_folders.empty()) {
        QMenu* move = menu->addMenu(QStringLiteral("Move to Folder"));
        scrollWhenTallerThanScreen(*move);
        for (const ProjectCollection& folder : m_folders) {
            QAction* item = move->addAction(folder.name);
            if (m_currentFolderID == folder.id) {
                item->setCheckable(true);
                item->setChecked(true);
            }
            // The id is copied for the lambda instead of referring to the loop's element.
            const QUuid id = folder.id;
            connect(item, &QAction::triggered, this, [this, id] {
                if (m_actions.onMove)
                    m_actions.onMove(id);
            });
        }
        if (m_currentFolderID) {
            move->addSeparator();
            move->addAction(QStringLiteral("Remove from Folder"), this, [this] {
                if (m_actions.onMove)
                    m_actions.onMove(std::nullopt);
            });
        }
    }
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete…"), this, [this] {
        if (m_actions.onDelete)
            m_actions.onDelete();
    });
    remove->setObjectName(QStringLiteral("destructive"));
    remove->setEnabled(!m_beingRecorded);
}

// Adds Open ahead of the common items. Without a parent, the card owns the menu.
QMenu* ProjectCard::makeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent ? parent : this);
    QAction* open = menu->addAction(QStringLiteral("Open"), this, &ProjectCard::open);
    open->setEnabled(isOpenable());
    addCommonItems(menu);
    return menu;
}

// Has the common items only: the "…" button is enabled only when the project can open, so an Open
// item would be redundant here.
QMenu* ProjectCard::makeMoreMenu(QWidget* parent) {
    auto* menu = new QMenu(parent ? parent : this);
    addCommonItems(menu);
    return menu;
}

// The drop target receives the project's id as text.
QMimeData* ProjectCard::makeDragData() const {
    auto* data = new QMimeData;
    data->setText(json::uuidToText(m_entry.project.id));
    return data;
}

void ProjectCard::open() {
    if (isOpenable() && m_actions.onOpen)
        m_actions.onOpen();
}

// Fills the width inside the padding, and its height follows kAspectRatio. A card narrower than
// twice the padding gets a zero-size box.
QRectF ProjectCard::thumbnailRect() const {
    const double width = std::max(0, this->width() - 2 * kPadding);
    return QRectF(kPadding, kPadding, width, width / kAspectRatio);
}

// Holds the name line, a 2-pixel gap and the caption line, and is never less than kMoreSide.
int ProjectCard::textRowHeight() const {
    const QFontMetrics name(rendivoFont(RendivoTextStyle::subheadline, this->font()));
    const QFontMetrics caption(rendivoFont(RendivoTextStyle::caption, this->font()));
    return std::max(name.height() + 2 + caption.height(), kMoreSide);
}

// Adds padding, picture, gap, text row and padding again, rounded up so the text row is never
// clipped.
int ProjectCard::heightForWidth(int width) const {
    const double picture = std::max(0, width - 2 * kPadding) / kAspectRatio;
    return int(std::ceil(kPadding + picture + kTextGap + textRowHeight() + kPadding));
}

QSize ProjectCard::sizeHint() const { return {260, heightForWidth(260)}; }

// Places the button against the right padding, centred vertically in the text row, the same row
// that paintEvent draws the text into.
void ProjectCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRectF picture = thumbnailRect();
    const int rowTop = int(picture.bottom()) + kTextGap;
    m_more->move(width() - kPadding - kMoreSide, rowTop + (textRowHeight() - kMoreSide) / 2);
}

void ProjectCard::paintThumbnail(QPainter& painter, const QRectF& box) {
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    painter.save();
    painter.setClipPath(clip);
    // The image is fetched from the loader on every paint. An empty path gives a null image and
    // the placeholder.
    const QImage image = m_thumbnailPath.isEmpty() ? QImage() : m_thumbnails.image(m_thumbnailPath);
    if (!image.isNull()) {
        // Filling the box, cropping what overflows; scaled once per size and
        // kept in the pixmap cache, so that scrolling only copies pixels.
        const qreal ratio = devicePixelRatioF();
        // The target size is in device pixels. The key includes the image's cacheKey and the size,
        // so a new image or a resize gets its own entry. For example, a 1920×1080 image for a
        // 300×200 target scales to about 356×200, and 28 pixels are cropped from each side.
        const QSize target = (box.size() * ratio).toSize();
        const QString key = QStringLiteral("rendivo-card:%1:%2x%3")
                                .arg(image.cacheKey())
                                .arg(target.width())
                                .arg(target.height());
        QPixmap picture;
        if (!QPixmapCache::find(key, &picture)) {
            const QImage scaled = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            picture = QPixmap::fromImage(scaled.copy((scaled.width() - target.width()) / 2,
                                                     (scaled.height() - target.height()) / 2, target.width(),
                                                     target.height()));
            QPixmapCache::insert(key, picture);
        }
        // Draws the device-pixel pixmap at the box's logical size.
        picture.setDevicePixelRatio(ratio);
        painter.drawPixmap(box.topLeft(), picture);
    } else {
        // The quaternary fill with the secondary symbol at the title-2 size.
        painter.fillRect(box, RendivoPalette::withOpacity(palette().color(QPalette::WindowText), 0.05));
        const int side = QFontMetrics(rendivoFont(RendivoTextStyle::title2, font())).height();
        const QPointF c = box.center();
        painter.drawPixmap(QRectF(c.x() - side / 2.0, c.y() - side / 2.0, side, side).toRect(),
                           RendivoSymbols::pixmap(QStringLiteral("rectangle.on.rectangle"), side,
                                                  RendivoPalette::secondaryText(this), devicePixelRatioF()));
    }
    painter.restore();
}

// The badge is the text plus 12 pixels wide and 4 pixels tall, inset 7 pixels from the chosen
// corner of the box.
void ProjectCard::paintBadge(QPainter& painter, const QString& text, const QColor& fill, const QRectF& box,
                             Qt::Alignment corner) {
    QFont font = rendivoFont(RendivoTextStyle::caption2, this->font());
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 12, metrics.height() + 4);
    const double x = (corner & Qt::AlignRight) ? box.right() - 7 - size.width() : box.left() + 7;
    const double y = (corner & Qt::AlignBottom) ? box.bottom() - 7 - size.height() : box.top() + 7;
    const QRectF badge(QPointF(x, y), size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(badge, 5, 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

void ProjectCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect());
    // The scale and the surface alpha both grow with the hover progress, and the scale is taken
    // around the card's centre.
    if (m_hoverProgress > 0) {
        const double scale = 1 + (kHoverScale - 1) * m_hoverProgress;
        painter.translate(whole.center());
        painter.scale(scale, scale);
        painter.translate(-whole.center());
        QColor surface = RendivoPalette::surface(this);
        surface.setAlphaF(surface.alphaF() * float(m_hoverProgress));
        painter.setPen(Qt::NoPen);
        painter.setBrush(surface);
        painter.drawRoundedRect(whole, 12, 12);
    }
    // Everything drawn after this point is drawn at 60% opacity.
    if (!isOpenable())
        painter.setOpacity(0.6);

    const QRectF picture = thumbnailRect();
    paintThumbnail(painter, picture);
    paintBadge(painter, durationText(), QColor(0, 0, 0, 140), picture, Qt::AlignRight | Qt::AlignBottom);
    if (const std::optional<QString> status = statusBadgeText()) {
        // Recovered uses the warning colour, and a live recording uses the accent. "Failed",
        // including a stale recording, stays in the destructive colour.
        QColor fill = RendivoPalette::destructive(this);
        if (m_entry.project.status == RecordingProject::Status::recovered)
            fill = RendivoPalette::warning(this);
        else if (m_entry.project.status == RecordingProject::Status::recording && m_beingRecorded)
            fill = RendivoPalette::accent(this);
        paintBadge(painter, *status, fill, picture, Qt::AlignLeft | Qt::AlignTop);
    }

    const double rowTop = picture.bottom() + kTextGap;
    // The text leaves room for the "…" button plus 4 pixels.
    const double textWidth = width() - 2 * kPadding - kMoreSide - 4;
    QFont nameFont = rendivoFont(RendivoTextStyle::subheadline, this->font());
    nameFont.setWeight(QFont::Medium);
    const QFontMetricsF nameMetrics(nameFont);
    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(kPadding, rowTop, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_entry.project.name, Qt::ElideRight, textWidth));
    const QFont captionFont = rendivoFont(RendivoTextStyle::caption, this->font());
    painter.setFont(captionFont);
    painter.setPen(RendivoPalette::secondaryText(this));
    painter.drawText(QRectF(kPadding, rowTop + nameMetrics.height() + 2, textWidth, QFontMetricsF(captionFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, createdText());
}

void ProjectCard::setHovering(bool hovering) {
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_more->setVisible(hovering);
    // The animation is made on the first hover. Each change restarts it from the current progress,
    // so a reversal mid-way does not jump.
    if (!m_hoverAnimation) {
        m_hoverAnimation = new QVariantAnimation(this);
        m_hoverAnimation->setDuration(kHoverMs);
        m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_hoverProgress = value.toDouble();
            update();
        });
    }
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hoverProgress);
    m_hoverAnimation->setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void ProjectCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void ProjectCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

// The press position is kept only for the left button. The move handler uses it to start a drag,
// and the release handler to detect a click.
void ProjectCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void ProjectCard::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressPosition || !(event->buttons() & Qt::LeftButton))
        return;
    // Nothing happens until the pointer has moved the platform's drag distance.
    if ((event->position().toPoint() - *m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Clearing the press position means the release after the drag does not open the project.
    m_pressPosition.reset();
    auto* drag = new QDrag(this);
    drag->setMimeData(makeDragData());
    // The drag image is the card at half its width, never less than 1 pixel wide.
    drag->setPixmap(grab().scaledToWidth(std::max(1, width() / 2), Qt::SmoothTransformation));
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void ProjectCard::mouseReleaseEvent(QMouseEvent* event) {
    // Counts as a click only when a press was recorded and the left button is released inside the
    // card.
    const bool clicked = m_pressPosition && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressPosition.reset();
    if (clicked)
        open();
}

void ProjectCard::keyPressEvent(QKeyEvent* event) {
    // These keys open the project, and every other key goes to the base class.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProjectCard::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu opens at the pointer and deletes itself on closing.
    menu->popup(event->globalPos());
}

}  // namespace rendivo

#include "moc_ProjectCard.cpp"
