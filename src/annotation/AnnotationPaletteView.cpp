/*
 * Builds the annotation toolbar: a row of tool buttons, undo and clear, a menu of further tools
 * and colour, width, opacity and pointer-style presets, and a button back to the applications
 * underneath. Every control writes straight into the LiveAnnotationSession, and the listed session
 * signals call refresh, which highlights the current tool, enables undo and clear from session
 * state and updates menu icons. Menu items are stored as an action with a function that names its
 * current symbol, so refresh rebuilds an icon only when that name changes.
 */
#include "annotation/AnnotationPaletteView.h"

#include "annotation/LiveAnnotationSession.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "model/AnnotationPresets.h"
#include "recording_ui/HUDBarButton.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

namespace rendivo {

namespace {

constexpr int kPaletteButtonSide = 28;
constexpr int kPaletteSymbolSide = 12;
// Shared by every row button; m_more gets the same side and symbol size so all controls line up.
const HUDBarButton::Metrics kPaletteButton{kPaletteButtonSide, kPaletteSymbolSide, 0.22};

// Pixel size rather than points, so the label matches pixel-sized symbols.
QFont paletteFont(int pixelSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The way back to the applications underneath: a symbol and a word in the
// accent on a rounded patch of it.
class PaletteInteractButton : public QAbstractButton {
public:
    static constexpr int kSymbolSide = 10;
    static constexpr int kGap = 4;
    static constexpr int kPadX = 9;
    static constexpr int kPadY = 5;

    explicit PaletteInteractButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Interact"));
        setFont(paletteFont(11));
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // With a text advance of 40: 10 + 4 + 40 = 54, plus 9 on each side gives 72 wide; height
        // is the taller of symbol and font plus 5 above and below.
        const int content = kSymbolSide + kGap + metrics.horizontalAdvance(text());
        return {content + 2 * kPadX, std::max(kSymbolSide, metrics.height()) + 2 * kPadY};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = RendivoPalette::accent(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        // The patch is the accent at 20% opacity, under a symbol and text in the full accent.
        painter.fillPath(shape, RendivoPalette::withOpacity(accent, 0.2));
        const QPixmap symbol =
            RendivoSymbols::pixmap(QStringLiteral("cursorarrow.click"), kSymbolSide, accent, devicePixelRatioF());
        // The symbol is centred vertically at the left padding.
        painter.drawPixmap(kPadX, (height() - kSymbolSide) / 2, symbol);
        painter.setPen(accent);
        // Text starts after the padding, symbol and gap, and keeps the right padding.
        const QRect textRect = rect().adjusted(kPadX + kSymbolSide + kGap, 0, -kPadX, 0);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        // The custom paint draws no style focus frame, so keyboard focus gets its own ring, inset
        // half a pixel to fall on whole pixels.
        if (hasFocus()) {
            painter.setPen(QPen(accent, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        }
    }
};

QFrame* paletteDivider(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedSize(1, 18);
    divider->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 40);"));
    return divider;
}

// Preset names are UTF-8 byte strings.
QString text(const char* s) { return QString::fromUtf8(s); }

}  // namespace

AnnotationPaletteView::AnnotationPaletteView(LiveAnnotationSession& session, std::function<void()> onInteract,
                                             QWidget* parent)
    : HUDSurface(12, parent), m_session(session) {
    setObjectName(QStringLiteral("annotationPalette"));
    setAccessibleName(QStringLiteral("Annotation tools"));
    setPalette(RendivoPalette::darkPalette());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.25f));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    // With a fixed-size constraint the widget always takes exactly the layout's size.
    row->setSizeConstraint(QLayout::SetFixedSize);

    // Each button gets an object name so buttons of one kind can be found together.
    const auto addButton = [this, row](const QString& symbol, const QString& help, const char* name) {
        auto* button = new HUDBarButton(symbol, help, kPaletteButton, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::TabFocus);
        row->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    const auto addDivider = [this, row] {
        row->addSpacing(2);
        row->addWidget(paletteDivider(this), 0, Qt::AlignVCenter);
        row->addSpacing(2);
    };

    for (AnnotationTool tool : AnnotationPresets::rowTools) {
        HUDBarButton* button =
            addButton(AnnotationPresets::symbol(tool), AnnotationPresets::title(tool), "annotationToolButton");
        // Also for the tool held: the session ends text editing and redraws.
        connect(button, &QAbstractButton::clicked, this, [this, tool] { m_session.setTool(tool); });
        // Kept with its tool so refresh can highlight the button of the session's tool.
        m_toolButtons.emplace_back(button, tool);
    }
    addDivider();
    m_undo = addButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo (Ctrl+Z)"), "annotationUndo");
    connect(m_undo, &QAbstractButton::clicked, this, [this] { m_session.undo(); });
    m_clear = addButton(QStringLiteral("trash"), QStringLiteral("Clear annotations"), "annotationClear");
    connect(m_clear, &QAbstractButton::clicked, this,
            [this] { m_session.clear(LiveAnnotationClear::Reason::manual); });

    m_more = new QToolButton(this);
    m_more->setObjectName(QStringLiteral("annotationMore"));
    const QString moreHelp = QStringLiteral("Color, width, opacity, pointer style");
    m_more->setToolTip(moreHelp);
    m_more->setAccessibleName(moreHelp);
    m_more->setAutoRaise(true);
    m_more->setFixedSize(kPaletteButtonSide, kPaletteButtonSide);
    m_more->setIconSize(QSize(kPaletteSymbolSide, kPaletteSymbolSide));
    m_more->setIcon(RendivoSymbols::pixmap(QStringLiteral("ellipsis"), kPaletteSymbolSide,
                                           RendivoPalette::primaryText(this), devicePixelRatioF()));
    // The menu opens on the first click, not after a press and hold.
    m_more->setPopupMode(QToolButton::InstantPopup);
    // The default arrow indicator is hidden so the button shows only its ellipsis.
    m_more->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                         "QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_more->setFocusPolicy(Qt::TabFocus);
    m_menu = new QMenu(m_more);
    m_menu->setObjectName(QStringLiteral("annotationMoreItems"));
    // A popup is a window of its own and takes no colours from its parent.
    m_menu->setPalette(RendivoPalette::darkPalette());
    m_more->setMenu(m_menu);
    row->addWidget(m_more, 0, Qt::AlignVCenter);

    // The menu lambdas below capture the session through this plain pointer.
    LiveAnnotationSession* s = &m_session;
    addMenuSection(QStringLiteral("More tools"));
    for (AnnotationTool tool : AnnotationPresets::menuTools) {
        // A tool of the menu shows its own symbol, never a mark.
        const QString symbol = AnnotationPresets::symbol(tool);
        // The symbol is captured once, so this item's icon never changes.
        addMenuItem(AnnotationPresets::title(tool), [symbol] { return symbol; }, [s, tool] { s->setTool(tool); });
    }
    addMenuSection(QStringLiteral("Color"));
    for (const auto& preset : AnnotationPresets::colorPresets) {
        const WhiteboardColor color = preset.color;
        addMenuItem(
            text(preset.name),
            [s, color] {
                // The chosen colour's item shows a filled checkmark circle; the others a plain
                // filled circle.
                return s->color() == color ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.fill");
            },
            [s, color] { s->setColor(color); });
    }
    addMenuSection(QStringLiteral("Stroke width"));
    for (const auto& preset : AnnotationPresets::strokeWidthPresets) {
        const double width = preset.width;
        addMenuItem(
            text(preset.name),
            [s, width] { return s->lineWidth() == width ? QStringLiteral("checkmark") : QStringLiteral("lineweight"); },
            [s, width] { s->setLineWidth(width); });
    }
    addMenuSection(QStringLiteral("Opacity"));
    for (double opacity : AnnotationPresets::opacityPresets) {
        addMenuItem(
            AnnotationPresets::opacityLabel(opacity),
            [s, opacity] {
                // Opacity counts as chosen within 0.01 of a preset, so a nearby value still checks
                // its item.
                return std::abs(s->opacity() - opacity) < 0.01 ? QStringLiteral("checkmark")
                                                                : QStringLiteral("circle.lefthalf.filled");
            },
            [s, opacity] { s->setOpacity(opacity); });
    }
    addMenuSection(QStringLiteral("Pointer style"));
    for (const auto& info : AnnotationPresets::pointerStyles) {
        const PointerStyle style = info.style;
        addMenuItem(
            text(info.label),
            [s, style] { return s->pointerStyle() == style ? QStringLiteral("checkmark") : QStringLiteral("dot.circle"); },
            [s, style] { s->setPointerStyle(style); });
    }

    addDivider();
    auto* interact = new PaletteInteractButton(this);
    interact->setObjectName(QStringLiteral("annotationInteract"));
    const QString interactHelp = QStringLiteral("Back to controlling the app (Super+Shift+A)");
    interact->setToolTip(interactHelp);
    interact->setAccessibleName(interactHelp);
    // The callback moves into the connection; an empty one makes the button do nothing.
    connect(interact, &QAbstractButton::clicked, this, [action = std::move(onInteract)] {
        if (action)
            action();
    });
    row->addWidget(interact, 0, Qt::AlignVCenter);

    // Each of these changes can alter a highlight, an enabled state or a menu checkmark.
    for (auto changed : {&LiveAnnotationSession::toolChanged, &LiveAnnotationSession::colorChanged,
                         &LiveAnnotationSession::lineWidthChanged, &LiveAnnotationSession::opacityChanged,
                         &LiveAnnotationSession::pointerStyleChanged, &LiveAnnotationSession::documentChanged,
                         &LiveAnnotationSession::currentSourceIDChanged, &LiveAnnotationSession::undoStackChanged})
        connect(&m_session, changed, this, &AnnotationPaletteView::refresh);
    // Sets highlights, enabled states and every menu icon before first showing.
    refresh();
    // Exactly its content's size, also before it is first shown.
    adjustSize();
}

void AnnotationPaletteView::addMenuSection(const QString& title) {
    // QMenu::addSection draws no title in the Fusion style, so the heading
    // is a label of its own; disabled, so that it cannot be chosen and the
    // keyboard passes over it.
    auto* heading = new QLabel(title, m_menu);
    heading->setObjectName(QStringLiteral("annotationMenuHeading"));
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    heading->setContentsMargins(8, 4, 8, 2);
    // The widget action shows the label in place of a text row.
    auto* action = new QWidgetAction(m_menu);
    action->setDefaultWidget(heading);
    action->setText(title);
    // Disabled so it cannot be chosen and keyboard navigation skips it.
    action->setEnabled(false);
    m_menu->addAction(action);
}

void AnnotationPaletteView::addMenuItem(const QString& text, std::function<QString()> symbol,
                                        std::function<void()> choose) {
    QAction* action = m_menu->addAction(text);
    connect(action, &QAction::triggered, this, [choose = std::move(choose)] { choose(); });
    // The symbol function is kept for refresh; the action has no icon until refresh sets one.
    m_menuItems.push_back({action, std::move(symbol)});
}

void AnnotationPaletteView::refresh() {
    const AnnotationTool tool = m_session.tool();
    for (const auto& [button, buttonTool] : m_toolButtons)
        button->setHighlighted(buttonTool == tool);
    // Undo is offered only while the session has undo steps.
    m_undo->setEnabled(!m_session.undoStack().empty());
    // Clear is offered only when items are visible at the session's current time and source.
    m_clear->setEnabled(
        !m_session.document().visibleItems(m_session.now(), m_session.currentSourceID()).empty());
    // Icons use the menu's text colour, which comes from the dark palette set on it.
    const QColor ink = m_menu->palette().color(QPalette::Text);
    for (const MenuItem& item : m_menuItems) {
        const QString symbol = item.symbol();
        // The last symbol name is stored on the action, so an icon is rendered again only when its
        // symbol changes.
        if (item.action->property("symbol").toString() == symbol)
            continue;
        item.action->setProperty("symbol", symbol);
        item.action->setIcon(QIcon(RendivoSymbols::pixmap(symbol, 16, ink, devicePixelRatioF())));
    }
}

}  // namespace rendivo

#include "moc_AnnotationPaletteView.cpp"
