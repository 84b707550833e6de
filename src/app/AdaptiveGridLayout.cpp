/*
 * Lays out items in equal columns. columnsFor derives the count and width from the contents width.
 * arrange walks the items row by row: for heightForWidth it only measures, and for setGeometry it
 * also places them. minimumSize and sizeHint are built from the column bounds.
 */
#include "app/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace rendivo {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int maximumColumnWidth, int columnSpacing,
                                       int rowSpacing, QWidget* parent)
    : QLayout(parent),
      m_minimumColumnWidth(minimumColumnWidth),
      m_maximumColumnWidth(maximumColumnWidth),
      m_columnSpacing(columnSpacing),
      m_rowSpacing(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    // The layout owns its items and deletes each one it still holds.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

AdaptiveGridLayout::Columns AdaptiveGridLayout::columnsFor(int width) const {
    // Example: width 500, minimum 150, spacing 10 gives (510) / (160) = 3 columns with (500 − 20)
    // / 3 = 160 each, capped at the maximum and never below 1.
    const int count = std::max(1, (width + m_columnSpacing) / (m_minimumColumnWidth + m_columnSpacing));
    const int room = (width - (count - 1) * m_columnSpacing) / count;
    return {count, std::max(1, std::min(room, m_maximumColumnWidth))};
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const Columns columns = columnsFor(area.width());
    const int used = columns.count * columns.width + (columns.count - 1) * m_columnSpacing;
    // Centres the columns when capping at the maximum leaves room.
    const int left = area.left() + std::max(0, (area.width() - used) / 2);
    int top = area.top();
    int rowHeight = 0;
    int column = 0;
    for (QLayoutItem* item : m_items) {
        const int height = item->hasHeightForWidth() ? item->heightForWidth(columns.width) : item->sizeHint().height();
        if (apply)
            item->setGeometry(QRect(left + column * (columns.width + m_columnSpacing), top, columns.width, height));
        rowHeight = std::max(rowHeight, height);
        if (++column == columns.count) {
            column = 0;
            top += rowHeight + m_rowSpacing;
            rowHeight = 0;
        }
    }
    // A full last row has already added row spacing, so that spacing is taken back. With no items,
    // only the margins remain.
    if (column == 0 && !m_items.isEmpty())
        top -= m_rowSpacing;  // no spacing after the last row
    else
        top += rowHeight;
    // top began at the top margin, so this height includes both margins.
    return top - rect.top() + margins.bottom();
}

int AdaptiveGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize AdaptiveGridLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    return {m_minimumColumnWidth + m.left() + m.right(), m.top() + m.bottom()};
}

QSize AdaptiveGridLayout::sizeHint() const {
    // The preferred width fits three columns at their maximum.
    const int width = 3 * m_maximumColumnWidth + 2 * m_columnSpacing;
    return {width, heightForWidth(width)};
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

}  // namespace rendivo
