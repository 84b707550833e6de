#include "teleprompter/PromptContentView.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "render/SharedDrawing.h"
#include "teleprompter/CuePillView.h"
#include "teleprompter/TeleprompterModel.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rendivo {

namespace {

constexpr double kPresenterSpeechFactor = 1.15;
constexpr qreal kPresenterDimmed = 0.4;
constexpr qreal kDimmed = 0.55;
constexpr int kCurrentFadeMs = 200;
// Rows of device pixels per band of kept text: a few bands cover the view,
// and a band costs little to build when it scrolls into sight.
constexpr int kBandRows = 128;
constexpr std::size_t kSpareBands = 4;

int floorDiv(int value, int divisor) { return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor); }

}  // namespace

// The column's text as drawn over one colour, by band index (band k holds
// the content's device rows [k × kBandRows, (k + 1) × kBandRows)). The
// bands hold while every part of the key does.
struct PromptContentView::Bands {
    struct Key {
        int width = 0;
        QImage::Format format = QImage::Format_Invalid;
        quint32 backdrop = 0;  // the pixel under the text, as the target stores it
        QColor ink;
        bool operator==(const Key&) const = default;
    };
    Key key;
    std::map<int, QImage> images;
    // Images of bands let go, kept for the next bands: a band is made every
    // few seconds of a scroll and every frame of a row's fade.
    std::vector<QImage> spare;

    void release(std::map<int, QImage>::iterator first, std::map<int, QImage>::iterator last) {
        for (auto band = first; band != last; ++band)
            if (spare.size() < kSpareBands)
                spare.push_back(std::move(band->second));
        images.erase(first, last);
    }
    void releaseAll() { release(images.begin(), images.end()); }
    QImage take(QSize size, QImage::Format format) {
        while (!spare.empty()) {
            QImage image = std::move(spare.back());
            spare.pop_back();
            if (image.size() == size && image.format() == format)
                return image;
        }
        return QImage(size, format);
    }
};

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
    // Where each line's glyphs reach, in the layout's coordinates (found
    // when first asked; reset with the layout).
    std::vector<std::optional<QRectF>> lineInk;
    double height = 0;
    bool current = false;
    qreal opacity = 1;
    QVariantAnimation* fade = nullptr;
    // Cue rows.
    CuePillView* pill = nullptr;
};

PromptContentView::PromptContentView(TeleprompterModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_style(model.script()), m_bands(std::make_unique<Bands>()) {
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
                dropBandsOfRow(*raw);
                update(index < m_column.rowFrames.size()
                           ? m_column.rowFrames[index].translated(0, -paintedOffset()).toAlignedRect()
                           : rect());
            });
        }
        m_rows.push_back(std::move(row));
    }
    // A new text is a new set of rows: every frame counts as first known.
    m_reportedFrames.clear();
    m_bands->releaseAll();
}

void PromptContentView::setKeepsDrawnText(bool keeps) {
    m_keepsDrawnText = keeps;
    m_bands->releaseAll();
    update();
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
    row.lineInk.assign(std::size_t(row.layout->lineCount()), std::nullopt);
    row.laidOutWidth = innerWidth;
    row.height = std::ceil(y);
    return row.height;
}

void PromptContentView::layOut() {
    if (!m_shown)
        return;
    // Rows may have moved, wrapped anew or changed their font.
    m_bands->releaseAll();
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
            dropBandsOfRow(*row);
            update();
        }
    }
}

QColor PromptContentView::ink() const {
    return m_style.presenterView ? QColor(Qt::white) : RendivoPalette::primaryText(this);
}

void PromptContentView::drawRows(QPainter& painter, const QRectF& area) const {
    // Lines just outside the area are drawn too (reachOf).
    const QRectF reach = reachOf(area);
    const QColor ink = this->ink();
    for (std::size_t index = 0; index < m_rows.size() && index < m_column.rowFrames.size(); ++index) {
        const Row& row = *m_rows[index];
        const QRectF& frame = m_column.rowFrames[index];
        if (!row.layout || !frame.intersects(reach))
            continue;
        // The row's opacity goes into the pen, not the painter: text under a
        // painter opacity leaves the raster engine's fast glyph path and
        // costs several times as much, at every frame of the scroll.
        painter.setPen(RendivoPalette::withOpacity(ink, ink.alphaF() * row.opacity));
        // A paragraph is often taller than the view: only its lines near the
        // area are drawn.
        row.layout->draw(&painter, frame.topLeft(), {}, reach);
    }
}

bool PromptContentView::inkMayReach(const QRectF& area) const {
    // The lines drawRows() draws for the area, each by its glyphs' boxes
    // and a margin for what smoothing adds around them.
    constexpr double kSmoothing = 3;
    const QRectF reach = reachOf(area);
    for (std::size_t index = 0; index < m_rows.size() && index < m_column.rowFrames.size(); ++index) {
        Row& row = *m_rows[index];
        const QRectF& frame = m_column.rowFrames[index];
        if (!row.layout || !frame.intersects(reach))
            continue;
        for (int lineIndex = 0; lineIndex < row.layout->lineCount(); ++lineIndex) {
            const QTextLine line = row.layout->lineAt(lineIndex);
            if (!line.rect().translated(frame.topLeft()).intersects(reach))
                continue;
            std::optional<QRectF>& ink = row.lineInk[std::size_t(lineIndex)];
            if (!ink) {
                QRectF bounds;
                for (const QGlyphRun& run : line.glyphRuns())
                    bounds |= run.boundingRect();
                ink = bounds;
            }
            if (!ink->isEmpty() &&
                ink->translated(frame.topLeft()).adjusted(-kSmoothing, -kSmoothing, kSmoothing, kSmoothing).intersects(area))
                return true;
        }
    }
    return false;
}

void PromptContentView::dropBandsOfRow(const Row& row) {
    if (const std::size_t index = std::size_t(row.block); index < m_column.rowFrames.size())
        dropBandsOver(m_column.rowFrames[index]);
    else
        m_bands->releaseAll();
}

QRectF PromptContentView::reachOf(const QRectF& area) const {
    // A glyph may reach past its line's box, and what shows of it must not
    // depend on where a repaint or a band happens to end: lines within a
    // font size of the area count as drawn there.
    return area.adjusted(0, -m_style.fontSize, 0, m_style.fontSize);
}

void PromptContentView::dropBandsOver(const QRectF& area) {
    if (m_bands->images.empty())
        return;
    const QRectF reach = reachOf(area);
    const auto first = m_bands->images.lower_bound(floorDiv(int(std::floor(reach.top())), kBandRows));
    const auto last = m_bands->images.upper_bound(floorDiv(int(std::ceil(reach.bottom())), kBandRows));
    m_bands->release(first, last);
}

QRegion PromptContentView::paintFromBands(QPainter& painter, const QRegion& region, double offset) {
    // Bands are copied pixel for pixel into the image being painted: only
    // where one pixel of the view is one pixel there, whole-pixel moves
    // apart, and in the formats whose pixels a band can be filled with.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform toDevice = painter.deviceTransform();
    // A painter handed down by whoever renders this view may come with its
    // own opacity or mode; then the text is drawn as usual.
    if (!device || device->devType() != QInternal::Image || devicePixelRatioF() != 1.0 ||
        painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        toDevice.type() > QTransform::TxTranslate || toDevice.dx() != std::round(toDevice.dx()) ||
        toDevice.dy() != std::round(toDevice.dy()) || offset != std::round(offset))
        return region;
    const QImage& target = *static_cast<const QImage*>(device);
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied)
        return region;
    const QPoint shift(int(toDevice.dx()), int(toDevice.dy()));
    const int scrolled = int(offset);
    const QRect inside = rect() & target.rect().translated(-shift);

    // Copies the bands over `part`, whose pixels in the target are all
    // `backdrop` now.
    auto copyBands = [&](const QRect& part, quint32 backdrop) {
        const Bands::Key key{width(), target.format(), backdrop, ink()};
        if (!(m_bands->key == key)) {
            m_bands->releaseAll();
            m_bands->key = key;
        }
        const int lastBand = floorDiv(part.bottom() + scrolled, kBandRows);
        for (int band = floorDiv(part.top() + scrolled, kBandRows); band <= lastBand; ++band) {
            auto found = m_bands->images.find(band);
            if (found == m_bands->images.end()) {
                QImage image = m_bands->take(QSize(width(), kBandRows), target.format());
                for (int y = 0; y < image.height(); ++y) {
                    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
                    std::fill(line, line + image.width(), backdrop);
                }
                QPainter bandPainter(&image);
                bandPainter.setRenderHint(QPainter::TextAntialiasing);
                bandPainter.translate(0, -band * kBandRows);
                drawRows(bandPainter, QRectF(0, band * kBandRows, width(), kBandRows));
                bandPainter.end();
                found = m_bands->images.emplace(band, std::move(image)).first;
            }
            const int bandTop = band * kBandRows - scrolled;
            const QRect piece = part & QRect(0, bandTop, width(), kBandRows);
            painter.drawImage(piece.topLeft(), found->second, piece.translated(0, -bandTop));
        }
    };

    // Each row of pixels of a part is taken from the bands over the widest
    // span around its middle that is one colour; the rest of it (the
    // card's rounded corners, anything beneath that is not flat) is drawn
    // afresh.
    struct Span {
        bool flat = false;
        quint32 colour = 0;
        int left = 0;
        int right = 0;  // past the end
        bool operator==(const Span&) const = default;
    };
    std::vector<quint32> flatLine;
    QRegion rest;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& asked : region) {
        const QRect part = asked & inside;
        if (part.isEmpty())
            continue;
        int runTop = part.top();
        Span run;
        auto endRun = [&](int end) {
            if (end <= runTop)
                return;
            if (!run.flat) {
                rest += QRect(part.left(), runTop, part.width(), end - runTop);
                return;
            }
            copyBands(QRect(run.left, runTop, run.right - run.left, end - runTop), run.colour);
            rest += QRect(part.left(), runTop, run.left - part.left(), end - runTop);
            rest += QRect(run.right, runTop, part.right() + 1 - run.right, end - runTop);
        };
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto* line =
                reinterpret_cast<const quint32*>(target.constScanLine(y + shift.y())) + part.left() + shift.x();
            const int width = part.width();
            const quint32 middle = line[width / 2];
            if (flatLine.size() != std::size_t(width) || flatLine.front() != middle)
                flatLine.assign(std::size_t(width), middle);
            Span span{true, middle, part.left(), part.right() + 1};
            if (std::memcmp(line, flatLine.data(), std::size_t(width) * sizeof(quint32)) != 0) {
                int left = width / 2;
                int right = width / 2 + 1;
                while (left > 0 && line[left - 1] == middle)
                    --left;
                while (right < width && line[right] == middle)
                    ++right;
                // A narrow span is not worth a band's copy.
                span = right - left >= width / 2 ? Span{true, middle, part.left() + left, part.left() + right} : Span{};
            }
            const bool whole = span.flat && span.left == part.left() && span.right == part.right() + 1;
            const bool runWhole = run.flat && run.left == part.left() && run.right == part.right() + 1;
            if (y > part.top() && span.flat && run.flat && !whole && !runWhole && span.colour == run.colour &&
                std::min(span.right, run.right) - std::max(span.left, run.left) >= width / 2) {
                // Rows of a rounded corner share the narrowest of their
                // spans: one copy for them all, the rest drawn afresh.
                run.left = std::max(span.left, run.left);
                run.right = std::min(span.right, run.right);
            } else if (!(span == run) || y == part.top()) {
                endRun(y);
                runTop = y;
                run = span;
            }
        }
        endRun(part.bottom() + 1);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Bands far from sight are let go: a long script never holds more than
    // the view's height and a band on each side.
    const int keepFirst = floorDiv(scrolled, kBandRows) - 1;
    const int keepLast = floorDiv(scrolled + height() - 1, kBandRows) + 1;
    m_bands->release(m_bands->images.begin(), m_bands->images.lower_bound(keepFirst));
    m_bands->release(m_bands->images.upper_bound(keepLast), m_bands->images.end());
    return rest;
}

void PromptContentView::paintEvent(QPaintEvent* event) {
    // Moved by whole device pixels, as glyphs are placed anyway.
    const double offset = paintedOffset();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!m_keepsDrawnText) {
        painter.translate(0, -offset);
        drawRows(painter, QRectF(event->rect()).translated(0, offset));
        return;
    }
    const QRegion rest = paintFromBands(painter, event->region(), offset);
    painter.translate(0, -offset);
    for (const QRect& part : rest) {
        const QRectF area = QRectF(part).translated(0, offset);
        // Most of what is left lies beside the text, in the card's corners.
        if (!inkMayReach(area))
            continue;
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
        drawRows(painter, area);
        painter.restore();
    }
}

}  // namespace rendivo

#include "moc_PromptContentView.cpp"
