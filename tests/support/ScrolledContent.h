#pragma once

// Checks for a list or grid that grows with the user's data inside a scroll
// area: its items laid out in the scrolled content at their own height, and
// whether one of them is in view.

#include <QList>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace rendivo::test {

// The height `item` asks for at the width it has.
inline int ownHeight(const QWidget& item) {
    return item.hasHeightForWidth() ? item.heightForWidth(item.width()) : item.sizeHint().height();
}

// `items`, in reading order, lie inside the scrolled content of `area`,
// which is no wider than its view; each is at its own height and none
// overlaps the one before.
inline void expectLaidOutInScrolledContent(const QScrollArea& area, const QList<QWidget*>& items) {
    const QWidget* content = area.widget();
    ASSERT_NE(content, nullptr);
    EXPECT_LE(content->width(), area.viewport()->width());
    QRect previous;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QWidget* item = items[i];
        const QRect inContent(item->mapTo(content, QPoint(0, 0)), item->size());
        EXPECT_TRUE(content->rect().contains(inContent)) << "item " << i << " at " << inContent.y();
        EXPECT_EQ(item->height(), ownHeight(*item)) << "item " << i;
        if (i > 0) {
            EXPECT_FALSE(inContent.intersects(previous)) << "item " << i;
            EXPECT_GE(inContent.top(), previous.top()) << "item " << i;
        }
        previous = inContent;
    }
}

// Whether the whole of `item` is in the visible part of `area`.
inline bool inView(const QScrollArea& area, const QWidget& item) {
    const QRect inViewport(item.mapTo(area.viewport(), QPoint(0, 0)), item.size());
    return area.viewport()->rect().contains(inViewport);
}

}  // namespace rendivo::test
