/*
 * Builds the More button's menu anew each time it opens, from the coordinator and the bar's model
 * as they are then. Most items call one coordinator operation through a helper that adds a symbol
 * and connects triggered. The hand-control submenu exists only with a camera and offers three
 * exclusive modes; it is greyed with a reason when hands cannot be followed. The thumbnail and
 * collapse items write to the model instead.
 */
#include "recording_ui/HUDMoreMenu.h"

#include "app/RendivoSymbols.h"
#include "recording/RecordingCoordinator.h"
#include "recording_ui/HUDModel.h"
#include "recording_ui/HandControlsModel.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <array>
#include <utility>

namespace rendivo {

namespace {

// A symbol of the style's table in the menu's own text colour.
QIcon menuSymbol(const QMenu* menu, const char* symbol) {
    // Drawn at 16 logical pixels in the menu's text colour and at its device pixel ratio, so the
    // icon matches the item text at any scale.
    return QIcon(RendivoSymbols::pixmap(QString::fromLatin1(symbol), 16, menu->palette().color(QPalette::Text),
                                        menu->devicePixelRatioF()));
}

}  // namespace

HUDMoreMenu::HUDMoreMenu(RecordingCoordinator& coordinator, HUDModel& model, HandControlsSupport hands,
                         QWidget* parent)
    : HUDBarButton(QStringLiteral("ellipsis"), QStringLiteral("More"), parent),
      m_coordinator(coordinator),
      m_model(model),
      m_hands(hands) {
    setObjectName(QStringLiteral("moreMenu"));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("moreMenuItems"));
    // The disabled hand-control picker says why in its tooltip.
    m_menu->setToolTipsVisible(true);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { rebuildItems(); });
    // The menu pops up below the button's bottom-left corner.
    connect(this, &QAbstractButton::clicked, this, [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
}

bool HUDMoreMenu::hasVisibleAnnotations() const {
    const AnnotationSession* session = m_coordinator.annotationSession();
    if (!session)
        return false;
    // The session's clock is the take's media clock.
    return !session->document().visibleItems(m_coordinator.clockTime(), session->currentSourceID()).empty();
}

void HUDMoreMenu::rebuildItems() {
    m_menu->clear();
    // Clearing drops the submenu's item, not the submenu itself.
    if (m_handControls)
        m_handControls->deleteLater();
    m_handControls = nullptr;
    RecordingCoordinator* c = &m_coordinator;
    // Returns the new action so a caller can make it checkable or disable it.
    const auto add = [this](QMenu* menu, const QString& text, const char* symbol, auto action) {
        QAction* item = menu->addAction(menuSymbol(menu, symbol), text);
        connect(item, &QAction::triggered, this, action);
        return item;
    };

    add(m_menu, QStringLiteral("Add Zoom Marker"), "plus.magnifyingglass", [c] { c->addZoomMarker(); });
    add(m_menu, QStringLiteral("Mark Mistake"), "exclamationmark.triangle", [c] { c->markMistake(); });
    QAction* highlight =
        add(m_menu, QStringLiteral("Cursor Highlight"), "cursorarrow.rays", [c] { c->recordCursorHighlightToggle(); });
    highlight->setCheckable(true);
    // The checked state is read once per opening; the item itself only asks the coordinator to
    // toggle, and the next opening shows the result.
    highlight->setChecked(c->cursorHighlightEnabled());
    if (c->hasScript())
        add(m_menu,
            c->isTeleprompterVisible() ? QStringLiteral("Hide Teleprompter") : QStringLiteral("Show Teleprompter"),
            "text.viewfinder", [c] { c->toggleTeleprompter(); });
    QAction* clear = add(m_menu, QStringLiteral("Clear Annotations"), "trash", [c] { c->clearAnnotations(); });
    clear->setEnabled(hasVisibleAnnotations());

    if (c->cameraAvailable()) {
        QMenu* hands = m_menu->addMenu(menuSymbol(m_menu, "hand.point.up.left"), QStringLiteral("Hand Controls"));
        m_handControls = hands;
        if (!m_hands.isAvailable) {
            // As on the New Recording screen: the picker is there, greyed, with the reason.
            const QString reason = HandControlsModel::statusText(HandControlsModel::Status::unsupported);
            hands->menuAction()->setEnabled(false);
            hands->menuAction()->setToolTip(reason);
            hands->menuAction()->setStatusTip(reason);
        }
        // The group makes the three options exclusive and belongs to the submenu, so it goes when
        // the submenu is deleted.
        auto* group = new QActionGroup(hands);
        const std::array options{std::pair{HandControlMode::off, QStringLiteral("Off")},
                                 std::pair{HandControlMode::pointer, QStringLiteral("Pointer")},
                                 std::pair{HandControlMode::pointerDraw, QStringLiteral("Draw")}};
        for (const auto& [mode, text] : options) {
            QAction* option = hands->addAction(text);
            option->setCheckable(true);
            option->setChecked(c->handControls() == mode);
            group->addAction(option);
            // mode = mode copies the structured binding, which a lambda cannot capture by name
            // before C++20.
            connect(option, &QAction::triggered, this, [c, mode = mode] { c->setHandControls(mode); });
        }
        // When unsupported, the options are disabled as well as the submenu entry.
        group->setEnabled(m_hands.isAvailable);
    }

    m_menu->addSeparator();
    QAction* thumbnail =
        m_menu->addAction(menuSymbol(m_menu, "person.crop.circle"), QStringLiteral("Webcam Thumbnail"));
    thumbnail->setCheckable(true);
    thumbnail->setChecked(m_model.showsCameraThumbnail());
    connect(thumbnail, &QAction::toggled, this, [this](bool on) { m_model.setShowsCameraThumbnail(on); });
    // Only sets the model's flag; the model signals only if the bar was expanded.
    add(m_menu, QStringLiteral("Collapse"), "chevron.right.2", [this] { m_model.setIsCollapsed(true); });
}

}  // namespace rendivo

#include "moc_HUDMoreMenu.cpp"
