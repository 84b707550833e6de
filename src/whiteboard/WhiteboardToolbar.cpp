/*
 * Builds the whiteboard's toolbar: a close button, the tool picker, the colour swatches, one row
 * of text sizes or line widths, and the undo, clear and tray actions, arranged by a flow layout
 * that wraps groups onto further rows when the bar is narrow. Clicks call the model, and some also
 * switch the tool. Each connected model signal calls refresh, which reads the model again and sets
 * every button's checked or enabled state, which size row is visible, and the tray's icon. The
 * custom buttons never change their own checked state, so only refresh decides what they show.
 */
#include "whiteboard/WhiteboardToolbar.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "whiteboard/WhiteboardModel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace rendivo {

namespace {

constexpr int kCloseSide = 26;
constexpr int kCloseSymbolSide = 12;
constexpr int kSwatchSpacing = 6;
constexpr double kSwatchDiameter = 18;
constexpr double kSwatchPadding = 2;
constexpr double kChosenRingWidth = 2.5;
constexpr double kEdgeRingWidth = 0.5;
constexpr double kEdgeRingOpacity = 0.25;
constexpr int kTextSizeSpacing = 4;
constexpr QSize kTextSizeButton{26, 24};
constexpr double kTextSizeCornerRadius = 6;
constexpr int kLineWidthSpacing = 6;
constexpr int kLineWidthSide = 24;
constexpr double kLineWidthDotExtra = 6;
constexpr double kDimmedDotOpacity = 0.45;
constexpr double kCurrentBackdropOpacity = 0.15;
constexpr int kActionSymbolSide = 16;

// Gives the label for each tool in the picker; an enum value outside the switch gets an empty
// string.
QString toolTitle(WhiteboardTool tool) {
    switch (tool) {
    case WhiteboardTool::select: return WhiteboardToolbar::tr("Select");
    case WhiteboardTool::pen: return WhiteboardToolbar::tr("Pen");
    case WhiteboardTool::eraser: return WhiteboardToolbar::tr("Eraser");
    case WhiteboardTool::text: return WhiteboardToolbar::tr("Text");
    case WhiteboardTool::arrow: return WhiteboardToolbar::tr("Arrow");
    case WhiteboardTool::rectangle: return WhiteboardToolbar::tr("Rectangle");
    }
    return {};
}

// Gives the symbol name for each picker segment, with the same empty fallback.
QString toolSymbol(WhiteboardTool tool) {
    switch (tool) {
    case WhiteboardTool::select: return QStringLiteral("cursorarrow");
    case WhiteboardTool::pen: return QStringLiteral("pencil.tip");
    case WhiteboardTool::eraser: return QStringLiteral("eraser");
    case WhiteboardTool::text: return QStringLiteral("textformat");
    case WhiteboardTool::arrow: return QStringLiteral("arrow.up.right");
    case WhiteboardTool::rectangle: return QStringLiteral("rectangle");
    }
    return {};
}

// Screen readers name the swatches, which show no text.
const std::array<const char*, 6> kSwatchNames{"Black", "Red", "Orange", "Green", "Blue", "Violet"};

// The result is always opaque, because only the three channels are passed and fromRgbF's alpha
// stays at 1.
QColor qColorOf(const WhiteboardColor& color) { return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue)); }

// A plain button whose checked state the toolbar sets from the model: a
// click never toggles it on its own, so it cannot disagree with the model.
//
// The toolbar's controls are reached with Tab but take no focus on a click,
// so that the text being typed keeps its field while a colour or a size is
// applied to it.
class WhiteboardToolbarButton : public QAbstractButton {
public:
    // The button is checkable so that isChecked can show the model's state, and only Tab gives it
    // focus.
    WhiteboardToolbarButton(QSize size, const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(size);
        setAccessibleName(name);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Left empty so that a click emits clicked but leaves the checked state alone; refresh sets
    // that state from the model.
    void nextCheckState() override {}
    // Not virtual: each subclass calls it last in its paintEvent so the ring lies over its
    // drawing. The ring is inset by half of the 1.5 pen width so the stroke stays inside the
    // button.
    void drawFocus(QPainter& painter) {
        if (!hasFocus())
            return;
        painter.setPen(QPen(RendivoPalette::accent(this), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
};

class WhiteboardCloseButton : public WhiteboardToolbarButton {
public:
    explicit WhiteboardCloseButton(QWidget* parent)
        : WhiteboardToolbarButton(QSize(kCloseSide, kCloseSide), WhiteboardToolbar::tr("Hide whiteboard"), parent) {
        // Not a toggle, so it never draws or reports a checked state.
        setCheckable(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(RendivoPalette::controlFill(this));
        painter.drawEllipse(QRectF(rect()));
        const QPixmap symbol = RendivoSymbols::pixmap(QStringLiteral("xmark"), kCloseSymbolSide,
                                                      RendivoPalette::primaryText(this), devicePixelRatioF());
        // Centres the 12-pixel symbol, at (26 − 12) / 2 = 7 on each axis.
        painter.drawPixmap(QPointF(width() - kCloseSymbolSide, height() - kCloseSymbolSide) / 2, symbol);
        // Draws its own round ring instead of drawFocus's rounded rectangle, so the ring follows
        // the button's circle.
        if (hasFocus()) {
            painter.setPen(QPen(RendivoPalette::accent(this), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }
};

class WhiteboardSwatch : public WhiteboardToolbarButton {
public:
    // A square of 18 + 2 × 2 = 22 pixels, with the circle inset by the padding.
    WhiteboardSwatch(const WhiteboardColor& color, const QString& name, QWidget* parent)
        : WhiteboardToolbarButton(QSize(int(kSwatchDiameter + 2 * kSwatchPadding),
                                        int(kSwatchDiameter + 2 * kSwatchPadding)),
                                  name, parent),
          m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(kSwatchPadding, kSwatchPadding, kSwatchDiameter, kSwatchDiameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(qColorOf(m_color));
        painter.drawEllipse(circle);
        painter.setBrush(Qt::NoBrush);
        if (isChecked()) {
            // Inset by half the ring width so the white ring lies wholly inside the colour circle.
            const double inset = kChosenRingWidth / 2;
            painter.setPen(QPen(Qt::white, kChosenRingWidth));
            painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        }
        // The faint edge is drawn on every swatch, after the chosen ring.
        const double edge = kEdgeRingWidth / 2;
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, float(kEdgeRingOpacity)), kEdgeRingWidth));
        painter.drawEllipse(circle.adjusted(edge, edge, -edge, -edge));
        drawFocus(painter);
    }

private:
    WhiteboardColor m_color;
};

class WhiteboardTextSizeButton : public WhiteboardToolbarButton {
public:
    // The name shows the rounded size, and the tooltip repeats the name.
    WhiteboardTextSizeButton(double size, QWidget* parent)
        : WhiteboardToolbarButton(kTextSizeButton, WhiteboardToolbar::tr("Text size %1").arg(qRound(size)), parent),
          m_size(size) {
        setToolTip(accessibleName());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(RendivoPalette::withOpacity(RendivoPalette::accent(this), kCurrentBackdropOpacity));
            painter.drawRoundedRect(QRectF(rect()), kTextSizeCornerRadius, kTextSizeCornerRadius);
        }
        QFont letter = font();
        // The letter grows with the size it stands for: a size of 24 gives 10 + 24 / 8 = 13.
        setLogicalPixelSize(letter, 10 + m_size / 8, *this);
        letter.setWeight(QFont::DemiBold);
        painter.setFont(letter);
        painter.setPen(RendivoPalette::primaryText(this));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("A"));
        drawFocus(painter);
    }

private:
    double m_size;
};

class WhiteboardLineWidthButton : public WhiteboardToolbarButton {
public:
    WhiteboardLineWidthButton(double width, QWidget* parent)
        : WhiteboardToolbarButton(QSize(kLineWidthSide, kLineWidthSide),
                                  WhiteboardToolbar::tr("Line width %1").arg(qRound(width)), parent),
          m_width(width) {
        setToolTip(accessibleName());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF frame(rect());
        if (isChecked()) {
            painter.setBrush(RendivoPalette::withOpacity(RendivoPalette::accent(this), kCurrentBackdropOpacity));
            painter.drawEllipse(frame);
        }
        // The dot is the width plus 6, so a width of 2 gives an 8-pixel dot. It is drawn at full
        // opacity when chosen and at 0.45 otherwise.
        const double diameter = m_width + kLineWidthDotExtra;
        painter.setBrush(RendivoPalette::withOpacity(RendivoPalette::primaryText(this),
                                                     isChecked() ? 1.0 : kDimmedDotOpacity));
        painter.drawEllipse(QRectF(frame.center() - QPointF(diameter, diameter) / 2, QSizeF(diameter, diameter)));
        drawFocus(painter);
    }

private:
    double m_width;
};

// A 1-pixel line filled through the palette's Window role; its colour is read from the parent
// once, when the line is made.
QWidget* verticalSeparator(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedSize(1, WhiteboardToolbar::kSeparatorHeight);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, RendivoPalette::hairline(parent));
    line->setPalette(palette);
    return line;
}

// A flat tool button that raises on hover and is reached by Tab like the other controls; its tip
// doubles as its accessible name.
QToolButton* actionButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIconSize(QSize(kActionSymbolSide, kActionSymbolSide));
    button->setIcon(RendivoSymbols::icon(symbol));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}


// The toolbar's groups of controls, left to right on one row while they fit
// and flowed onto further rows when the window is narrower, so that the
// window keeps its share of a small screen and every control stays in
// reach. The trailing group (undo, clear, the tray) always ends the first
// row at its right edge. A separator stands between two groups of a row; at
// the start of a row it takes no room.
class ToolbarFlowLayout : public QLayout {
public:
    // `spacing` separates the groups on a row, a separator from its neighbours, and the rows from
    // each other.
    ToolbarFlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing) {}
    ~ToolbarFlowLayout() override {
        // takeAt(0) walks the flat list until it is empty, so every wrapped group, separator,
        // trailing item and loose separator is deleted.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    // `separator`, when given, stands before the group on its row.
    void addGroup(QWidget* group, QWidget* separator = nullptr) {
        // wrap makes each widget a child of the bar and gives the layout a QWidgetItem that it
        // owns.
        m_flow.push_back({wrap(group), separator ? wrap(separator) : nullptr});
        invalidate();
    }
    void setTrailing(QWidget* group) {
        m_trailing = wrap(group);
        invalidate();
    }

    // Items that Qt adds directly become groups with no separator.
    void addItem(QLayoutItem* item) override { m_flow.push_back({item, nullptr}); }
    int count() const override { return int(items().size()); }
    QLayoutItem* itemAt(int index) const override {
        // Rebuilds the flat order on each call: for each entry its separator then its group, then
        // the trailing group, then the loose separators.
        const std::vector<QLayoutItem*> all = items();
        return index >= 0 && index < int(all.size()) ? all[size_t(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        QLayoutItem* taken = itemAt(index);
        if (!taken)
            return nullptr;
        if (taken == m_trailing)
            m_trailing = nullptr;
        // A removed separator is unlinked from its entry. A removed group takes its entry out but
        // keeps its separator as a loose item, which is still counted and later deleted but never
        // placed.
        for (auto it = m_flow.begin(); it != m_flow.end(); ++it) {
            if (it->separator == taken)
                it->separator = nullptr;
            if (it->group == taken) {
                if (it->separator)  // goes with its group, as a lone item
                    m_loose.push_back(it->separator);
                m_flow.erase(it);
                break;
            }
        }
        // Also drops the item when it was itself loose.
        std::erase(m_loose, taken);
        invalidate();
        return taken;
    }

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Measures by arranging without placing anything; the 0 height is unused.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // Puts everything on one row. For example, with a spacing of 8, a 26-wide group followed by a
    // 200-wide group behind a 1-wide separator gives 26 + 8 + 1 + 8 + 200 = 243 before the
    // trailing group and the margins. The first shown group's separator is not counted, because
    // arrange collapses a separator that starts a row.
    QSize sizeHint() const override {
        int width = 0;
        for (const Entry& entry : m_flow) {
            if (entry.group->isEmpty())
                continue;
            if (width > 0)
                width += m_spacing + separatorWidth(entry) + (entry.separator ? m_spacing : 0);
            width += entry.group->sizeHint().width();
        }
        if (m_trailing && !m_trailing->isEmpty())
            width += m_spacing + m_trailing->sizeHint().width();
        width += horizontalMargins();
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override {
        // The widest group, and the first beside the trailing one.
        int width = 0;
        // Stays -1 until a shown group is found; with no shown group, only the spacing and the
        // trailing width count.
        int first = -1;
        for (const Entry& entry : m_flow) {
            if (entry.group->isEmpty())
                continue;
            width = std::max(width, entry.group->sizeHint().width());
            if (first < 0)
                first = entry.group->sizeHint().width();
        }
        // arrange always puts the first group on the first row whatever its limit, so a bar
        // narrower than this would overlap that group with the trailing one.
        if (m_trailing && !m_trailing->isEmpty())
            width = std::max(width, std::max(first, 0) + m_spacing + m_trailing->sizeHint().width());
        width += horizontalMargins();
        return {width, heightForWidth(width)};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // A group and the separator that stands before it, or null when there is none.
    struct Entry {
        QLayoutItem* group = nullptr;
        QLayoutItem* separator = nullptr;
    };

    QLayoutItem* wrap(QWidget* widget) {
        addChildWidget(widget);
        return new QWidgetItem(widget);
    }
    std::vector<QLayoutItem*> items() const {
        std::vector<QLayoutItem*> all;
        for (const Entry& entry : m_flow) {
            if (entry.separator)
                all.push_back(entry.separator);
            all.push_back(entry.group);
        }
        if (m_trailing)
            all.push_back(m_trailing);
        all.insert(all.end(), m_loose.begin(), m_loose.end());
        return all;
    }
    static int separatorWidth(const Entry& entry) { return entry.separator ? entry.separator->sizeHint().width() : 0; }
    int horizontalMargins() const {
        const QMargins margins = contentsMargins();
        return margins.left() + margins.right();
    }

    // Places the items within `rect` (when `apply`), and answers the height
    // they take with the margins.
    int arrange(const QRect& rect, bool apply) const {
        const QRect area = rect.marginsRemoved(contentsMargins());
        const bool hasTrailing = m_trailing && !m_trailing->isEmpty();
        const QSize trailing = hasTrailing ? m_trailing->sizeHint() : QSize();
        struct Placed {
            QLayoutItem* item;
            int x;
            int width;
        };
        std::vector<std::vector<Placed>> rows(1);
        int x = 0;
        for (const Entry& entry : m_flow) {
            if (entry.group->isEmpty()) {
                // A hidden group takes no room, and its separator is collapsed so it does not stay
                // at an old place.
                if (apply && entry.separator)
                    entry.separator->setGeometry(QRect());
                continue;
            }
            const int width = entry.group->sizeHint().width();
            // The first row loses the trailing group's width plus one spacing; later rows get the
            // full width.
            const int limit = area.width() - (rows.size() == 1 && hasTrailing ? trailing.width() + m_spacing : 0);
            // The space before a group on a row that is not empty: one spacing, plus the separator
            // and a second spacing when the group has a separator.
            const int before = m_spacing + separatorWidth(entry) + (entry.separator ? m_spacing : 0);
            // Wraps only a row that already holds something, so a group wider than the area still
            // gets a row of its own. For example, with an area of 300, a trailing group of 90 and
            // a spacing of 8, the limit is 202; after a 26-wide group, 26 + 17 + 200 = 243 > 202
            // sends a 200-wide group with a 1-wide separator to the next row.
            if (!rows.back().empty() && x + before + width > limit) {
                rows.emplace_back();
                x = 0;
            }
            if (!rows.back().empty()) {
                if (entry.separator)
                    rows.back().push_back({entry.separator, x + m_spacing, separatorWidth(entry)});
                x += before;
            } else if (apply && entry.separator) {
                entry.separator->setGeometry(QRect());
            }
            rows.back().push_back({entry.group, x, width});
            x += width;
        }
        // Pinned to the right edge of the first row after all the other groups have been placed.
        if (hasTrailing)
            rows.front().push_back({m_trailing, area.width() - trailing.width(), trailing.width()});

        int y = area.top();
        for (size_t r = 0; r < rows.size(); ++r) {
            int height = 0;
            // A row is as tall as its tallest item, and shorter items are centred in it.
            for (const Placed& placed : rows[r])
                height = std::max(height, placed.item->sizeHint().height());
            if (apply) {
                for (const Placed& placed : rows[r]) {
                    const int itemHeight = placed.item->sizeHint().height();
                    placed.item->setGeometry(
                        QRect(area.left() + placed.x, y + (height - itemHeight) / 2, placed.width, itemHeight));
                }
            }
            // Adds spacing between rows only, not after the last row.
            y += height + (r + 1 < rows.size() ? m_spacing : 0);
        }
        // Returns the height used, with the top and bottom margins added back.
        return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
    }

    int m_spacing;
    std::vector<Entry> m_flow;
    QLayoutItem* m_trailing = nullptr;
    std::vector<QLayoutItem*> m_loose;
};

// A bare container with a margin-free horizontal row, which is returned through `row` for the
// caller to fill.
QWidget* controlGroup(QWidget* parent, int spacing, QHBoxLayout** row) {
    auto* group = new QWidget(parent);
    *row = new QHBoxLayout(group);
    (*row)->setContentsMargins(0, 0, 0, 0);
    (*row)->setSpacing(spacing);
    return group;
}
}  // namespace

WhiteboardToolbar::WhiteboardToolbar(WhiteboardModel& model, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* flow = new ToolbarFlowLayout(this, kSpacing);
    // Margins of 12 on the left and right and 8 above and below, which the flow counts in its
    // sizes.
    flow->setContentsMargins(12, 8, 12, 8);

    m_close = new WhiteboardCloseButton(this);
    m_close->setToolTip(tr("Hide whiteboard"));
    // Moves the callback into the lambda; an empty callback makes the button do nothing.
    connect(m_close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    flow->addGroup(m_close);

    m_toolPicker = new RendivoSegmentedControl(this);
    m_toolPicker->setAccessibleName(tr("Tool"));
    QList<RendivoSegmentedControl::Option> tools;
    for (WhiteboardTool tool : kAllWhiteboardTools)
        tools.append({QVariant(int(tool)), toolTitle(tool), toolSymbol(tool)});
    m_toolPicker->setOptions(tools);
    // A fixed width, shared out evenly among the segments, in place of the
    // control's own fitted size.
    m_toolPicker->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    for (RendivoSegment* segment : m_toolPicker->segments()) {
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setFocusPolicy(Qt::TabFocus);
    }
    // The height follows the picker's own hint, taken after the segments changed their size
    // policy.
    m_toolPicker->setFixedSize(kToolPickerWidth, m_toolPicker->sizeHint().height());
    connect(m_toolPicker, &RendivoSegmentedControl::activated, this,
            [this](const QVariant& value) { m_model.setTool(WhiteboardTool(value.toInt())); });
    flow->addGroup(m_toolPicker, verticalSeparator(this));

    QHBoxLayout* swatchRow = nullptr;
    QWidget* swatches = controlGroup(this, kSwatchSpacing, &swatchRow);
    // Swatch i takes name i from kSwatchNames, so the palette must match that order and have no
    // more than its six entries.
    for (size_t i = 0; i < kPalette.size(); ++i) {
        const WhiteboardColor color = kPalette[i];
        auto* swatch = new WhiteboardSwatch(color, tr(kSwatchNames[i]), swatches);
        // Captures the colour by value for the click.
        connect(swatch, &QAbstractButton::clicked, this, [this, color] { chooseColor(color); });
        swatchRow->addWidget(swatch);
        m_swatches.append(swatch);
    }
    flow->addGroup(swatches, verticalSeparator(this));

    // The text sizes or the line widths, one row shown at a time.
    QHBoxLayout* sizeRows = nullptr;
    // Spacing 0, because only one of the two rows is visible at a time; this group also has no
    // separator before it.
    QWidget* sizeGroup = controlGroup(this, 0, &sizeRows);
    QHBoxLayout* sizes = nullptr;
    m_textSizeRow = controlGroup(sizeGroup, kTextSizeSpacing, &sizes);
    for (double size : kTextSizes) {
        auto* button = new WhiteboardTextSizeButton(size, m_textSizeRow);
        // Text sizes go straight to the model, while line widths go through chooseLineWidth, which
        // may also switch the tool.
        connect(button, &QAbstractButton::clicked, this, [this, size] { m_model.applyFontSize(size); });
        sizes->addWidget(button);
        m_textSizeButtons.append(button);
    }
    sizeRows->addWidget(m_textSizeRow);
    QHBoxLayout* widths = nullptr;
    m_lineWidthRow = controlGroup(sizeGroup, kLineWidthSpacing, &widths);
    for (double width : kLineWidths) {
        auto* button = new WhiteboardLineWidthButton(width, m_lineWidthRow);
        connect(button, &QAbstractButton::clicked, this, [this, width] { chooseLineWidth(width); });
        widths->addWidget(button);
        m_lineWidthButtons.append(button);
    }
    sizeRows->addWidget(m_lineWidthRow);
    flow->addGroup(sizeGroup);

    QHBoxLayout* actions = nullptr;
    QWidget* actionGroup = controlGroup(this, kSpacing, &actions);
    m_undo = actionButton(QStringLiteral("arrow.uturn.backward"), tr("Undo"), actionGroup);
    // Ctrl+Z triggers the same click as the button.
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(m_undo, &QToolButton::clicked, &m_model, &WhiteboardModel::undo);
    actions->addWidget(m_undo);
    m_clear = actionButton(QStringLiteral("trash"), tr("Clear whiteboard"), actionGroup);
    connect(m_clear, &QToolButton::clicked, &m_model, &WhiteboardModel::clear);
    actions->addWidget(m_clear);
    m_tray = actionButton(QStringLiteral("photo.on.rectangle"), tr("Show image library"), actionGroup);
    // Flips the tray flag; refresh then swaps the icon and the tip.
    connect(m_tray, &QToolButton::clicked, this, [this] { m_model.setShowsAssetTray(!m_model.showsAssetTray()); });
    actions->addWidget(m_tray);
    // The actions become the trailing group, pinned to the right of the first row.
    flow->setTrailing(actionGroup);

    for (auto signal : {&WhiteboardModel::toolChanged, &WhiteboardModel::colorChanged,
                        &WhiteboardModel::lineWidthChanged, &WhiteboardModel::fontSizeChanged,
                        &WhiteboardModel::selectedItemIDChanged, &WhiteboardModel::undoStackChanged,
                        &WhiteboardModel::documentChanged, &WhiteboardModel::showsAssetTrayChanged})
        connect(&model, signal, this, &WhiteboardToolbar::refresh);
    // Sets every control from the model's state at construction.
    refresh();
}

void WhiteboardToolbar::chooseColor(const WhiteboardColor& color) {
    m_model.applyColor(color);
    // Picking a colour while erasing switches to the pen.
    if (m_model.tool() == WhiteboardTool::eraser)
        m_model.setTool(WhiteboardTool::pen);
}

void WhiteboardToolbar::chooseLineWidth(double width) {
    m_model.applyLineWidth(width);
    // Switches to the pen only when the current tool uses no line width and no item is selected;
    // with a selection, the tool stays as it is.
    if (!usesLineWidth(m_model.tool()) && !m_model.selectedItem())
        m_model.setTool(WhiteboardTool::pen);
}

void WhiteboardToolbar::refresh() {
    m_toolPicker->setSelection(QVariant(int(m_model.tool())));
    for (size_t i = 0; i < kPalette.size(); ++i) {
        auto* swatch = m_swatches[qsizetype(i)];
        // Uses exact colour equality, so a colour outside the palette checks no swatch.
        swatch->setChecked(m_model.color() == kPalette[i]);
        swatch->update();
    }

    const std::optional<WhiteboardItem> selected = m_model.selectedItem();
    // The text sizes show for the text tool or a selected text item; otherwise the line widths
    // show, whatever the tool.
    const bool showsSizes =
        m_model.tool() == WhiteboardTool::text || (selected && selected->text());
    m_textSizeRow->setVisible(showsSizes);
    m_lineWidthRow->setVisible(!showsSizes);
    for (size_t i = 0; i < kTextSizes.size(); ++i)
        m_textSizeButtons[qsizetype(i)]->setChecked(m_model.fontSize() == kTextSizes[i]);
    for (size_t i = 0; i < kLineWidths.size(); ++i)
        m_lineWidthButtons[qsizetype(i)]->setChecked(m_model.lineWidth() == kLineWidths[i]);

    // Undo follows the undo stack and clear follows the document, and both are refreshed on their
    // change signals.
    m_undo->setEnabled(!m_model.undoStack().isEmpty());
    m_clear->setEnabled(!m_model.document().isEmpty());

    const bool trayShown = m_model.showsAssetTray();
    const QString tip = trayShown ? tr("Hide image library") : tr("Show image library");
    // The icon and the tip name what the next click would do.
    m_tray->setIcon(RendivoSymbols::icon(trayShown ? QStringLiteral("sidebar.trailing")
                                                   : QStringLiteral("photo.on.rectangle")));
    m_tray->setToolTip(tip);
    m_tray->setAccessibleName(tip);
}

void WhiteboardToolbar::paintEvent(QPaintEvent*) {
    // The bar's material: the window's surface a shade apart from the stage.
    QPainter painter(this);
    // Fills the whole bar, because the layout leaves gaps between the groups.
    painter.fillRect(rect(), RendivoPalette::surface(this));
}

}  // namespace rendivo

#include "moc_WhiteboardToolbar.cpp"
