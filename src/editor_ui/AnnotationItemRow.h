#pragma once

// One recorded mark in the annotations list: the kind's symbol in the
// mark's colour, and a plain button with its time, its kind's label, the
// source it was drawn on and "erased" when it was; then a delete button.
// The selected row lies on the accent colour at 12 %. The row only shows
// and reports: what a click does is the group's. GUI thread.

#include "model/LiveAnnotationItem.h"

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace rendivo {

class AnnotationItemRow : public QWidget {
    Q_OBJECT
public:
    AnnotationItemRow(const LiveAnnotationItem& item, const std::optional<QString>& sourceLabel, bool selected,
                      QWidget* parent = nullptr);

    // The symbol and list label of a kind; a text item shows its text in
    // curly quotation marks, or "Text" without one.
    static QString symbol(LiveAnnotationItem::Kind kind);
    static QString label(const LiveAnnotationItem& item);

    // Shows `item` anew, only when something shown changed.
    void setItem(const LiveAnnotationItem& item, const std::optional<QString>& sourceLabel);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    const LiveAnnotationItem& item() const { return m_item; }

    QToolButton* selectButton() const { return m_select; }
    QToolButton* deleteButton() const { return m_delete; }
    QLabel* timeLabel() const { return m_time; }
    QLabel* kindLabel() const { return m_kind; }
    // Hidden while the row names no source / the item was not erased.
    QLabel* sourceLabel() const { return m_source; }
    QLabel* erasedLabel() const { return m_erased; }

signals:
    void clicked();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void present();

    LiveAnnotationItem m_item;
    std::optional<QString> m_sourceName;
    bool m_selected = false;
    QLabel* m_symbol = nullptr;
    QToolButton* m_select = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_kind = nullptr;
    QLabel* m_source = nullptr;
    QLabel* m_erased = nullptr;
    QToolButton* m_delete = nullptr;
};

}  // namespace rendivo
