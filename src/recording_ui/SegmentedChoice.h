#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QPushButton;

namespace rendivo {

// A row of joined, exclusive text segments; at most one is selected.
// `chosen` reports a user's click on a segment that was not selected;
// `setSelected` changes the look only.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedChoice(const QStringList& titles, QWidget* parent = nullptr);

    // The selected segment, -1 for none.
    int selected() const { return m_selected; }
    void setSelected(int index);
    QPushButton* segment(int index) const { return m_segments.at(static_cast<size_t>(index)); }

signals:
    void chosen(int index);

private:
    std::vector<QPushButton*> m_segments;
    int m_selected = -1;
};

}  // namespace rendivo
