#pragma once

// The small parts the list rows of the Chapters and Captions tabs share:
// the time button that moves the playhead, the borderless delete button,
// and the bookkeeping that keeps rows by their record's id so that a row
// being typed in survives every change of the project. GUI thread.

#include "app/RendivoTextStyle.h"

#include <QFont>
#include <QLayout>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QToolButton;

namespace rendivo {

class EditorModel;

// A plain button in the secondary colour with digits of one width; a click
// moves the playhead to what `time` returns then.
QToolButton* makeSeekButton(EditorModel& editor, std::function<double()> time, RendivoTextStyle style,
                            QFont::Weight weight, QWidget* parent);
// Names the seek button after the time it shows.
void setSeekButtonText(QToolButton* button, const QString& text);

// A mini borderless button showing "xmark" in the destructive colour.
QToolButton* makeDeleteButton(const QString& accessibleName, QWidget* parent);

// Takes a row out of its layout at once and deletes it once the event that
// removed it (often its own button's click) has been handled.
void discardRow(QWidget* row);

// Shows `items` as rows of `layout` from `firstIndex` on, in their order:
// a kept row (same id) gets the item through `update` when it differs from
// what `shown` says it shows, a new id gets a row from `make`, and rows of
// ids no longer listed are discarded.
template <class Row, class Item, class Shown, class Update, class Make>
void showKeyedRows(std::map<QUuid, Row*>& rows, const std::vector<Item>& items, QBoxLayout* layout, int firstIndex,
                   Shown shown, Update update, Make make) {
    std::map<QUuid, Row*> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        Row* row = nullptr;
        if (const auto found = rows.find(item.id); found != rows.end()) {
            row = found->second;
            rows.erase(found);
            if (!(shown(*row) == item))
                update(*row, item);
        } else {
            row = make(item);
        }
        kept.emplace(item.id, row);
        const int position = firstIndex + int(i);
        QLayoutItem* at = layout->itemAt(position);
        if (!at || at->widget() != row) {
            layout->removeWidget(row);
            layout->insertWidget(position, row);
        }
    }
    for (const auto& [id, gone] : rows)
        discardRow(gone);
    rows = std::move(kept);
}

}  // namespace rendivo
