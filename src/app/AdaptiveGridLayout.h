#pragma once

#include <QLayout>
#include <QList>

namespace rendivo {

// A grid of as many equal columns as fit the width, each between a minimum
// and a maximum width, the items filled in row by row in the order added.
// A row is as high as its highest item (heightForWidth when the item has
// one); a column narrower than its maximum takes the room left, and the
// columns are centred when even the maximum leaves room.
class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(int minimumColumnWidth, int maximumColumnWidth, int columnSpacing, int rowSpacing,
                       QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns and their width for a given width of the contents.
    struct Columns {
        int count = 1;
        int width = 0;
    };
    Columns columnsFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    int m_minimumColumnWidth;
    int m_maximumColumnWidth;
    int m_columnSpacing;
    int m_rowSpacing;
    QList<QLayoutItem*> m_items;
};

}  // namespace rendivo
