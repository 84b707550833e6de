/*
 * Lays out checkable push buttons side by side and keeps them exclusive by hand: every click goes
 * through `setSelected`, which sets the checked state of every button, and `chosen` is emitted
 * only when the index moved.
 */
#include "recording_ui/SegmentedChoice.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace rendivo {

SegmentedChoice::SegmentedChoice(const QStringList& titles, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* segment = new QPushButton(titles[i], this);
        segment->setCheckable(true);
        segment->setMinimumWidth(48);
        layout->addWidget(segment);
        connect(segment, &QPushButton::clicked, this, [this, i] {
            // Read before `setSelected` overwrites `m_selected`; clicking the selected segment
            // re-checks it (the click had toggled it off) and emits nothing.
            const bool change = i != m_selected;
            setSelected(i);
            if (change)
                emit chosen(i);
        });
        m_segments.push_back(segment);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedChoice::setSelected(int index) {
    m_selected = index;
    // An index of -1 or out of range leaves every segment unchecked.
    for (size_t i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(static_cast<int>(i) == index);
}

}  // namespace rendivo
