/*
 * Lays the caption rows out by hand as a column of slots and makes each row only when it is
 * needed. setSegments rebuilds the slots from the project's segments and reuses rows by id.
 * placeRows gives every slot a top and a height, measured for made rows and estimated for the
 * rest, and it publishes the total height. makeVisibleRows creates rows for slots near the visible
 * region. GrowingTextField reports its own height changes, and CaptionRow passes them on so the
 * list places its rows again.
 */
#include "editor_ui/CaptionRowList.h"

#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/ChapterCaptionTexts.h"
#include "editor_ui/InspectorRowParts.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace rendivo {

namespace {

constexpr int kCaptionRowPadding = 2;
constexpr int kCaptionLineSpacing = 3;

}  // namespace

// --- GrowingTextField ---

GrowingTextField::GrowingTextField(const QString& placeholder, QWidget* parent) : QPlainTextEdit(parent) {
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &GrowingTextField::fitHeight);
    fitHeight();
}

void GrowingTextField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void GrowingTextField::fitHeight() {
    // The plain text layout counts its height in lines (wrapped ones included).
    const int laidOut = int(document()->documentLayout()->documentSize().height());
    // An empty document still gets one line's height, and a five-line text is capped at three
    // lines.
    const int lines = std::clamp(laidOut, 1, kMaximumLines);
    const QMargins margins = contentsMargins();
    // Two pixels spare: the editor's own line count rounds the viewport down.
    const int height = lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + margins.top() +
                       margins.bottom() + 2;
    m_lines = lines;
    // Only a text longer than the field's largest height scrolls.
    setVerticalScrollBarPolicy(laidOut > kMaximumLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Without this check every resize would emit heightChanged and make the list place every row
    // again.
    if (height == this->height() && minimumHeight() == height)
        return;
    setFixedHeight(height);
    emit heightChanged();
}

// --- CaptionRow ---

CaptionRow::CaptionRow(EditorModel& editor, const CaptionSegment& segment, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_segment(segment) {
    setObjectName(QStringLiteral("captionRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kCaptionRowPadding, 0, kCaptionRowPadding);
    column->setSpacing(kCaptionLineSpacing);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    // The start is read through a lambda, so after setSegment a click seeks to the new start.
    m_time = makeSeekButton(
        editor, [this] { return m_segment.start; }, RendivoTextStyle::caption2, QFont::Normal, this);
    line->addWidget(m_time, 0, Qt::AlignVCenter);
    line->addStretch(1);
    m_delete = makeDeleteButton(QStringLiteral("Delete caption"), this);
    line->addWidget(m_delete, 0, Qt::AlignVCenter);
    column->addLayout(line);

    m_text = new GrowingTextField(QStringLiteral("Caption"), this);
    m_text->setFont(rendivoFont(RendivoTextStyle::callout, font()));
    // Filled once: typing is the row's own state from here on.
    m_text->setPlainText(segment.text);
    column->addWidget(m_text);

    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_text->toPlainText();
        // The text is compared with the segment last handed to the row. The new text reaches
        // m_segment only when the list passes the updated segment back through setSegment.
        if (text == m_segment.text)
            return;
        CaptionSegment changed = m_segment;
        changed.text = text;
        m_editor.updateCaption(changed);
    });
    connect(m_text, &GrowingTextField::heightChanged, this, &CaptionRow::heightChanged);
    connect(m_delete, &QToolButton::clicked, this, [this] { m_editor.deleteCaption(m_segment.id); });
    // setSegment also writes the time text, so the constructor uses it rather than setting the
    // label itself.
    setSegment(segment);
}

void CaptionRow::setSegment(const CaptionSegment& segment) {
    m_segment = segment;
    setSeekButtonText(m_time, captionTimeText(segment));
}

// --- CaptionRowList ---

CaptionRowList::CaptionRowList(EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("captionRows"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Builds the new slots in the order of segments. A row whose id was shown before moves across and
// is updated only when its segment differs, so a field being typed in keeps its text and focus.
void CaptionRowList::setSegments(const std::vector<CaptionSegment>& segments) {
    std::vector<Slot> entries;
    entries.reserve(segments.size());
    QHash<QUuid, std::size_t> index;
    index.reserve(qsizetype(segments.size()));
    for (const CaptionSegment& segment : segments) {
        Slot slot{segment, nullptr, 0, 0};
        if (const auto found = m_index.constFind(segment.id); found != m_index.constEnd()) {
            // Taken once: a second segment with the same id gets a row of its own.
            slot.row = std::exchange(m_slots[*found].row, nullptr);
            if (slot.row && !(slot.row->segment() == segment))
                slot.row->setSegment(segment);
        }
        // With duplicate ids, insert keeps the position of the last one, so row(id) finds that
        // slot.
        index.insert(segment.id, entries.size());
        entries.push_back(std::move(slot));
    }
    // Rows left in the old slots belong to segments that are gone: they are hidden now and deleted
    // later.
    for (const Slot& gone : m_slots)
        if (gone.row) {
            gone.row->hide();
            gone.row->deleteLater();
        }
    m_slots = std::move(entries);
    m_index = std::move(index);
    // placeRows must run first, so that makeVisibleRows picks slots by their new tops.
    placeRows();
    makeVisibleRows();
}

CaptionRow* CaptionRowList::row(QUuid id) const {
    const auto found = m_index.constFind(id);
    return found == m_index.constEnd() ? nullptr : m_slots[*found].row;
}

int CaptionRowList::madeRows() const {
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return slot.row != nullptr; }));
}

QSize CaptionRowList::sizeHint() const { return QSize(0, m_totalHeight); }

int CaptionRowList::estimatedRowHeight() {
    // The estimate is computed once and cached, so a later font change does not alter it.
    if (m_estimate == 0) {
        // A one-line row: the time line, the field and the paddings.
        const QFont time = rendivoFont(RendivoTextStyle::caption2, font());
        const QFont text = rendivoFont(RendivoTextStyle::callout, font());
        m_estimate = QFontMetrics(time).height() + 8 + QFontMetrics(text).lineSpacing() + 8 + kCaptionLineSpacing +
                     2 * kCaptionRowPadding;
    }
    return m_estimate;
}

void CaptionRowList::placeRows() {
    const int estimate = estimatedRowHeight();
    int y = 0;
    for (Slot& slot : m_slots) {
        slot.top = y;
        // A slot without a row takes the estimate; a made row takes its own size hint.
        slot.height = slot.row ? slot.row->sizeHint().height() : estimate;
        if (slot.row)
            slot.row->setGeometry(0, y, width(), slot.height);
        // Three 50 px slots get tops 0, 60 and 120; y ends at 180, and the total drops the last
        // spacing to give 170.
        y += slot.height + kRowSpacing;
    }
    const int total = m_slots.empty() ? 0 : y - kRowSpacing;
    // updateGeometry runs only when the total changes, so the enclosing layouts ask sizeHint
    // again.
    if (total != m_totalHeight) {
        m_totalHeight = total;
        updateGeometry();
    }
}

void CaptionRowList::makeVisibleRows() {
    // A hidden list makes nothing; showEvent calls this again when the list appears.
    if (m_slots.empty() || !isVisible())
        return;
    // The scroll area is looked up on every call, so the list follows whichever scroll area holds
    // it now.
    followScrolling();
    // Made rows may be shorter than the slots' estimate and bring further
    // slots into view; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        QRect visible = visibleRegion().boundingRect();
        if (visible.isEmpty())
            return;
        // Rows are made for the visible part widened by kMakeAheadPx above and below.
        visible.adjust(0, -kMakeAheadPx, 0, kMakeAheadPx);
        // partition_point needs the slots ordered by top, which placeRows keeps. It finds the
        // first slot whose bottom reaches the widened top.
        const auto first = std::partition_point(m_slots.begin(), m_slots.end(), [&](const Slot& slot) {
            return slot.top + slot.height < visible.top();
        });
        bool made = false;
        for (auto slot = first; slot != m_slots.end() && slot->top <= visible.bottom(); ++slot) {
            if (slot->row)
                continue;
            auto* row = new CaptionRow(m_editor, slot->segment, this);
            connect(row, &CaptionRow::heightChanged, this, &CaptionRowList::placeRows);
            // The row takes its own height here; the placeRows that follows moves the later slots
            // to fit it.
            row->setGeometry(0, slot->top, width(), row->sizeHint().height());
            row->show();
            slot->row = row;
            made = true;
        }
        // A round that made nothing ends the loop; otherwise at most four rounds run.
        if (!made)
            return;
        placeRows();
    }
}

void CaptionRowList::followScrolling() {
    // Walks up to the nearest QAbstractScrollArea ancestor, if there is one.
    QWidget* ancestor = parentWidget();
    while (ancestor && !qobject_cast<QAbstractScrollArea*>(ancestor))
        ancestor = ancestor->parentWidget();
    auto* area = qobject_cast<QAbstractScrollArea*>(ancestor);
    if (area == m_followed)
        return;
    // Drops every connection from the old scroll bar to this list before attaching to the new one.
    if (m_followed)
        m_followed->verticalScrollBar()->disconnect(this);
    m_followed = area;
    if (!area)
        return;
    // valueChanged covers scrolling, and rangeChanged covers content that grows or shrinks under
    // the viewport.
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &CaptionRowList::makeVisibleRows);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CaptionRowList::makeVisibleRows);
}

void CaptionRowList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    makeVisibleRows();
}

void CaptionRowList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width change can rewrap the fields, so the rows are placed again before more are made.
    placeRows();
    makeVisibleRows();
}

}  // namespace rendivo

#include "moc_CaptionRowList.cpp"
