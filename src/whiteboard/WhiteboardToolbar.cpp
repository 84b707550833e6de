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

QColor qColorOf(const WhiteboardColor& color) { return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue)); }

// A plain button whose checked state the toolbar sets from the model: a
// click never toggles it on its own, so it cannot disagree with the model.
//
// The toolbar's controls are reached with Tab but take no focus on a click,
// so that the text being typed keeps its field while a colour or a size is
// applied to it.
class WhiteboardToolbarButton : public QAbstractButton {
public:
    WhiteboardToolbarButton(QSize size, const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(size);
        setAccessibleName(name);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void nextCheckState() override {}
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
        painter.drawPixmap(QPointF(width() - kCloseSymbolSide, height() - kCloseSymbolSide) / 2, symbol);
        if (hasFocus()) {
            painter.setPen(QPen(RendivoPalette::accent(this), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }
};

class WhiteboardSwatch : public WhiteboardToolbarButton {
public:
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
            const double inset = kChosenRingWidth / 2;
            painter.setPen(QPen(Qt::white, kChosenRingWidth));
            painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        }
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
        const double diameter = m_width + kLineWidthDotExtra;
        painter.setBrush(RendivoPalette::withOpacity(RendivoPalette::primaryText(this),
                                                     isChecked() ? 1.0 : kDimmedDotOpacity));
        painter.drawEllipse(QRectF(frame.center() - QPointF(diameter, diameter) / 2, QSizeF(diameter, diameter)));
        drawFocus(painter);
    }

private:
    double m_width;
};

QWidget* verticalSeparator(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedSize(1, WhiteboardToolbar::kSeparatorHeight);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, RendivoPalette::hairline(parent));
    line->setPalette(palette);
    return line;
}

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

}  // namespace

WhiteboardToolbar::WhiteboardToolbar(WhiteboardModel& model, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* row = new QHBoxLayout(this);
    row->setSpacing(kSpacing);
    row->setContentsMargins(12, 8, 12, 8);

    m_close = new WhiteboardCloseButton(this);
    m_close->setToolTip(tr("Hide whiteboard"));
    connect(m_close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    row->addWidget(m_close);
    row->addWidget(verticalSeparator(this));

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
    m_toolPicker->setFixedSize(kToolPickerWidth, m_toolPicker->sizeHint().height());
    connect(m_toolPicker, &RendivoSegmentedControl::activated, this,
            [this](const QVariant& value) { m_model.setTool(WhiteboardTool(value.toInt())); });
    row->addWidget(m_toolPicker);
    row->addWidget(verticalSeparator(this));

    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(kSwatchSpacing);
    for (size_t i = 0; i < kPalette.size(); ++i) {
        const WhiteboardColor color = kPalette[i];
        auto* swatch = new WhiteboardSwatch(color, tr(kSwatchNames[i]), this);
        connect(swatch, &QAbstractButton::clicked, this, [this, color] { chooseColor(color); });
        swatchRow->addWidget(swatch);
        m_swatches.append(swatch);
    }
    row->addLayout(swatchRow);

    m_textSizeRow = new QWidget(this);
    auto* sizes = new QHBoxLayout(m_textSizeRow);
    sizes->setContentsMargins(0, 0, 0, 0);
    sizes->setSpacing(kTextSizeSpacing);
    for (double size : kTextSizes) {
        auto* button = new WhiteboardTextSizeButton(size, m_textSizeRow);
        connect(button, &QAbstractButton::clicked, this, [this, size] { m_model.applyFontSize(size); });
        sizes->addWidget(button);
        m_textSizeButtons.append(button);
    }
    row->addWidget(m_textSizeRow);

    m_lineWidthRow = new QWidget(this);
    auto* widths = new QHBoxLayout(m_lineWidthRow);
    widths->setContentsMargins(0, 0, 0, 0);
    widths->setSpacing(kLineWidthSpacing);
    for (double width : kLineWidths) {
        auto* button = new WhiteboardLineWidthButton(width, m_lineWidthRow);
        connect(button, &QAbstractButton::clicked, this, [this, width] { chooseLineWidth(width); });
        widths->addWidget(button);
        m_lineWidthButtons.append(button);
    }
    row->addWidget(m_lineWidthRow);

    row->addStretch(1);

    m_undo = actionButton(QStringLiteral("arrow.uturn.backward"), tr("Undo"), this);
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(m_undo, &QToolButton::clicked, &m_model, &WhiteboardModel::undo);
    row->addWidget(m_undo);
    m_clear = actionButton(QStringLiteral("trash"), tr("Clear whiteboard"), this);
    connect(m_clear, &QToolButton::clicked, &m_model, &WhiteboardModel::clear);
    row->addWidget(m_clear);
    m_tray = actionButton(QStringLiteral("photo.on.rectangle"), tr("Show image library"), this);
    connect(m_tray, &QToolButton::clicked, this, [this] { m_model.setShowsAssetTray(!m_model.showsAssetTray()); });
    row->addWidget(m_tray);

    for (auto signal : {&WhiteboardModel::toolChanged, &WhiteboardModel::colorChanged,
                        &WhiteboardModel::lineWidthChanged, &WhiteboardModel::fontSizeChanged,
                        &WhiteboardModel::selectedItemIDChanged, &WhiteboardModel::undoStackChanged,
                        &WhiteboardModel::documentChanged, &WhiteboardModel::showsAssetTrayChanged})
        connect(&model, signal, this, &WhiteboardToolbar::refresh);
    refresh();
}

void WhiteboardToolbar::chooseColor(const WhiteboardColor& color) {
    m_model.applyColor(color);
    if (m_model.tool() == WhiteboardTool::eraser)
        m_model.setTool(WhiteboardTool::pen);
}

void WhiteboardToolbar::chooseLineWidth(double width) {
    m_model.applyLineWidth(width);
    if (!usesLineWidth(m_model.tool()) && !m_model.selectedItem())
        m_model.setTool(WhiteboardTool::pen);
}

void WhiteboardToolbar::refresh() {
    m_toolPicker->setSelection(QVariant(int(m_model.tool())));
    for (size_t i = 0; i < kPalette.size(); ++i) {
        auto* swatch = m_swatches[qsizetype(i)];
        swatch->setChecked(m_model.color() == kPalette[i]);
        swatch->update();
    }

    const std::optional<WhiteboardItem> selected = m_model.selectedItem();
    const bool showsSizes =
        m_model.tool() == WhiteboardTool::text || (selected && selected->text());
    m_textSizeRow->setVisible(showsSizes);
    m_lineWidthRow->setVisible(!showsSizes);
    for (size_t i = 0; i < kTextSizes.size(); ++i)
        m_textSizeButtons[qsizetype(i)]->setChecked(m_model.fontSize() == kTextSizes[i]);
    for (size_t i = 0; i < kLineWidths.size(); ++i)
        m_lineWidthButtons[qsizetype(i)]->setChecked(m_model.lineWidth() == kLineWidths[i]);

    m_undo->setEnabled(!m_model.undoStack().isEmpty());
    m_clear->setEnabled(!m_model.document().isEmpty());

    const bool trayShown = m_model.showsAssetTray();
    const QString tip = trayShown ? tr("Hide image library") : tr("Show image library");
    m_tray->setIcon(RendivoSymbols::icon(trayShown ? QStringLiteral("sidebar.trailing")
                                                   : QStringLiteral("photo.on.rectangle")));
    m_tray->setToolTip(tip);
    m_tray->setAccessibleName(tip);
}

void WhiteboardToolbar::paintEvent(QPaintEvent*) {
    // The bar's material: the window's surface a shade apart from the stage.
    QPainter painter(this);
    painter.fillRect(rect(), RendivoPalette::surface(this));
}

}  // namespace rendivo

#include "moc_WhiteboardToolbar.cpp"
