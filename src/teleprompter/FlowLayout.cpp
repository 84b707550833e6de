/*
 * Keeps an owned list of layout items and flows them into lines that wrap at the available width.
 * arrange does both the measuring for heightForWidth and the placing for setGeometry, so the
 * reported height matches what is laid out. sizeHint assumes a single line and minimumSize the
 * widest item; empty items are skipped throughout.
 */
#include "teleprompter/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace rendivo {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items and deletes any still held when it is destroyed.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

int FlowLayout::count() const { return int(m_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// It asks for growth in neither direction; its height comes from heightForWidth.
Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

// A zero-height rect with apply off only measures: each line's height is counted and nothing is
// moved.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// The widest item: any narrower and an item would be cut whatever the lines.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// Everything on one line.
QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    // Spacing falls only between shown items, e.g. three 50-wide items with spacing 8 give 166.
    width += std::max(0, shown - 1) * m_horizontalSpacing;
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Lines are gathered first so that each item can be centred on its line.
    struct Line {
        int begin;
        int end;
        int height;
    };
    QList<Line> lines;
    int x = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const QLayoutItem* item = m_items[i];
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // A new line starts for the first item or when this item would pass the right edge; an
        // item wider than the area still gets a line of its own.
        if (lines.isEmpty() || (x > 0 && x + m_horizontalSpacing + hint.width() > area.width())) {
            lines.append({i, i + 1, hint.height()});
            x = hint.width();
        } else {
            // end is exclusive and may span empty items, which the placing pass skips again.
            lines.last().end = i + 1;
            lines.last().height = std::max(lines.last().height, hint.height());
            x += m_horizontalSpacing + hint.width();
        }
    }
    int y = area.top();
    for (const Line& line : lines) {
        if (apply) {
            int left = area.left();
            for (int i = line.begin; i < line.end; ++i) {
                QLayoutItem* item = m_items[i];
                if (item->isEmpty())
                    continue;
                const QSize hint = item->sizeHint();
                // The width is clamped to the area, but the advance uses the full hint, so the
                // next item's position is unchanged.
                const int width = std::min(hint.width(), area.width());
                item->setGeometry(QRect(left, y + (line.height - hint.height()) / 2, width, hint.height()));
                left += hint.width() + m_horizontalSpacing;
            }
        }
        y += line.height + m_verticalSpacing;
    }
    // The spacing added after the last line is taken off; with no lines the answer is the margins
    // alone.
    const int used = lines.isEmpty() ? 0 : y - m_verticalSpacing - area.top();
    const QMargins margins = contentsMargins();
    return used + margins.top() + margins.bottom();
}

}  // namespace rendivo
