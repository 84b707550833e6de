#include "teleprompter/PromptContentView.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "render/SharedDrawing.h"
#include "teleprompter/CuePillView.h"
#include "teleprompter/TeleprompterModel.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace rendivo {

namespace {

constexpr double kPresenterSpeechFactor = 1.15;
constexpr qreal kPresenterDimmed = 0.4;
constexpr qreal kDimmed = 0.55;
constexpr int kCurrentFadeMs = 200;

}  // namespace

struct PromptContentView::Row {
    Row() = default;
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    ~Row() {
        delete fade;
        delete pill;
    }

    int block = 0;
    // Speech rows: the text laid out at `laidOutWidth` (none until then).
    QString text;
    std::unique_ptr<QTextLayout> layout;
    double laidOutWidth = -1;
    double height = 0;
    bool current = false;
    qreal opacity = 1;
    QVariantAnimation* fade = nullptr;
    // Cue rows.
    CuePillView* pill = nullptr;
};

PromptContentView::PromptContentView(TeleprompterModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_style(model.script()) {
    connect(&m_model, &TeleprompterModel::blocksChanged, this, [this] {
        rebuildRows();
        layOut();
    });
    connect(&m_model, &TeleprompterModel::scriptChanged, this, &PromptContentView::scriptChanged);
    connect(&m_model, &TeleprompterModel::scrollOffsetChanged, this, [this] {
        followReadingLine(true);
        // At reading speeds the text moves by less than a pixel per frame:
        // a frame that would draw the same pixels is not drawn.
        if (paintedOffset() == m_placedOffset)
            return;
        placePills();
        update();
    });
    connect(&m_model, &TeleprompterModel::blockFramesChanged, this, [this] { followReadingLine(true); });
    connect(&m_model, &TeleprompterModel::highlightedCueIndexChanged, this, [this] {
        const std::optional<int> highlighted = m_model.highlightedCueIndex();
        for (const auto& row : m_rows)
            if (row->pill)
                row->pill->setHighlighted(highlighted == row->block);
    });
    rebuildRows();
}

PromptContentView::~PromptContentView() = default;

QFont PromptContentView::speechFont() const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const bool presenter = m_style.presenterView;
    setLogicalPixelSize(font, m_style.fontSize * (presenter ? kPresenterSpeechFactor : 1.0), *this);
    font.setWeight(presenter ? QFont::DemiBold : QFont::Normal);
    return font;
}

std::vector<CuePillView*> PromptContentView::pills() const {
    std::vector<CuePillView*> pills;
    for (const auto& row : m_rows)
        if (row->pill)
            pills.push_back(row->pill);
    return pills;
}

std::optional<qreal> PromptContentView::speechOpacity(int blockIndex) const {
    for (const auto& row : m_rows)
        if (row->block == blockIndex && !row->pill)
            return row->opacity;
    return std::nullopt;
}

void PromptContentView::rebuildRows() {
    m_rows.clear();
    const std::vector<ScriptBlock>& blocks = m_model.blocks();
    const std::optional<int> highlighted = m_model.highlightedCueIndex();
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        auto row = std::make_unique<Row>();
        row->block = int(index);
        if (const std::optional<ScriptCue> cue = blocks[index].scriptCue()) {
            row->pill = new CuePillView(*cue, this);
            row->pill->setStyle(m_style.fontSize, m_style.presenterView, m_style.autoTriggerCues);
            row->pill->setHighlighted(highlighted == row->block);
            row->pill->hide();
        } else {
            row->text = blocks[index].speechText();
            row->opacity = dimmedOpacity();
            Row* raw = row.get();
            row->fade = new QVariantAnimation(this);
            row->fade->setDuration(kCurrentFadeMs);
            row->fade->setEasingCurve(QEasingCurve::InOutQuad);
            connect(row->fade, &QVariantAnimation::valueChanged, this, [this, raw](const QVariant& value) {
                raw->opacity = value.toReal();
                // Rows are blocks in order: only this row's place is repainted.
                const std::size_t index = std::size_t(raw->block);
                update(index < m_column.rowFrames.size()
                           ? m_column.rowFrames[index].translated(0, -paintedOffset()).toAlignedRect()
                           : rect());
            });
        }
        m_rows.push_back(std::move(row));
    }
    // A new text is a new set of rows: every frame counts as first known.
    m_reportedFrames.clear();
}

void PromptContentView::scriptChanged() {
    const TeleprompterScript& script = m_model.script();
    const bool relayout = script.fontSize != m_style.fontSize || script.presenterView != m_style.presenterView;
    const bool restyle = relayout || script.autoTriggerCues != m_style.autoTriggerCues;
    m_style = script;
    if (!restyle)
        return;
    for (const auto& row : m_rows) {
        if (row->pill)
            row->pill->setStyle(m_style.fontSize, m_style.presenterView, m_style.autoTriggerCues);
        else if (relayout)
            row->laidOutWidth = -1;
    }
    followReadingLine(false);
    layOut();
}

void PromptContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_shown = true;
    layOut();
}

void PromptContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

double PromptContentView::measure(Row& row, double innerWidth, int& laidOut) {
    if (row.pill) {
        row.height = row.pill->pillHeight();
        return row.height;
    }
    if (row.layout && row.laidOutWidth == innerWidth)
        return row.height;
    ++laidOut;
    // The script's own line breaks are lines here too.
    row.layout = std::make_unique<QTextLayout>(withLineSeparators(row.text), speechFont(), this);
    QTextOption option(m_style.presenterView ? Qt::AlignHCenter : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    row.layout->setTextOption(option);
    row.layout->setCacheEnabled(true);
    double y = 0;
    row.layout->beginLayout();
    for (QTextLine line = row.layout->createLine(); line.isValid(); line = row.layout->createLine()) {
        line.setLineWidth(innerWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    row.layout->endLayout();
    row.laidOutWidth = innerWidth;
    row.height = std::ceil(y);
    return row.height;
}

void PromptContentView::layOut() {
    if (!m_shown)
        return;
    const double height = this->height();
    const double width = this->width();
    if (m_reportedHeight != height) {
        m_reportedHeight = height;
        m_model.setViewportHeight(height);
    }
    int laidOut = 0;
    m_column = promptColumnLayout(height, width, m_style.fontSize, m_style.presenterView, int(m_rows.size()),
                                  [&](int row, double innerWidth) {
                                      return measure(*m_rows[std::size_t(row)], innerWidth, laidOut);
                                  });
    if (m_reportedColumnHeight != m_column.columnHeight) {
        m_reportedColumnHeight = m_column.columnHeight;
        m_model.setContentHeight(m_column.contentHeight);
    }
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
        const int block = m_rows[index]->block;
        const QRectF& frame = m_column.rowFrames[index];
        const auto reported = m_reportedFrames.find(block);
        if (reported != m_reportedFrames.end() && reported->second == frame)
            continue;
        m_reportedFrames[block] = frame;
        m_model.setBlockFrame(block, frame);
        m_model.checkCues();
    }
    if (laidOut > 0)
        emit rowsLaidOut(laidOut);
    placePills();
    followReadingLine(true);
    update();
}

double PromptContentView::paintedOffset() const {
    const qreal ratio = devicePixelRatioF();
    return std::round(m_model.scrollOffset() * ratio) / ratio;
}

void PromptContentView::placePills() {
    const double offset = paintedOffset();
    m_placedOffset = offset;
    for (std::size_t index = 0; index < m_rows.size() && index < m_column.rowFrames.size(); ++index) {
        CuePillView* pill = m_rows[index]->pill;
        if (!pill)
            continue;
        const QRect place = m_column.rowFrames[index]
                                .translated(0, -offset)
                                .toAlignedRect()
                                .adjusted(-CuePillView::kOverhang, -CuePillView::kOverhang, CuePillView::kOverhang,
                                          CuePillView::kOverhang);
        // Pills out of sight are hidden rather than moved, so a scroll
        // touches only the few on screen.
        if (!place.intersects(rect())) {
            if (pill->isVisibleTo(this))
                pill->hide();
            continue;
        }
        if (pill->geometry() != place)
            pill->setGeometry(place);
        if (!pill->isVisibleTo(this))
            pill->show();
    }
}

qreal PromptContentView::dimmedOpacity() const { return m_style.presenterView ? kPresenterDimmed : kDimmed; }

void PromptContentView::followReadingLine(bool animate) {
    const qreal dimmed = dimmedOpacity();
    for (const auto& row : m_rows) {
        if (row->pill)
            continue;
        const bool current = m_model.isAtReadingLine(row->block);
        const qreal target = current ? 1.0 : dimmed;
        if (current == row->current && (row->fade->state() == QAbstractAnimation::Running
                                            ? row->fade->endValue().toReal() == target
                                            : row->opacity == target))
            continue;
        row->current = current;
        row->fade->stop();
        if (animate) {
            row->fade->setStartValue(row->opacity);
            row->fade->setEndValue(target);
            row->fade->start();
        } else {
            row->opacity = target;
            update();
        }
    }
}

void PromptContentView::paintEvent(QPaintEvent* event) {
    // Moved by whole device pixels, as glyphs are placed anyway.
    const double offset = paintedOffset();
    const QRectF visible = QRectF(event->rect()).translated(0, offset);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(0, -offset);
    const QColor ink = m_style.presenterView ? QColor(Qt::white) : RendivoPalette::primaryText(this);
    for (std::size_t index = 0; index < m_rows.size() && index < m_column.rowFrames.size(); ++index) {
        const Row& row = *m_rows[index];
        const QRectF& frame = m_column.rowFrames[index];
        if (!row.layout || !frame.intersects(visible))
            continue;
        // The row's opacity goes into the pen, not the painter: text under a
        // painter opacity leaves the raster engine's fast glyph path and
        // costs several times as much, at every frame of the scroll.
        painter.setPen(RendivoPalette::withOpacity(ink, ink.alphaF() * row.opacity));
        // A paragraph is often taller than the view: only its lines in the
        // repainted area are drawn.
        row.layout->draw(&painter, frame.topLeft(), {}, visible);
    }
}

}  // namespace rendivo

#include "moc_PromptContentView.cpp"
