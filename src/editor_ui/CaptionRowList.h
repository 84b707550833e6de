#pragma once

// The caption rows of the Captions tab. A long take has a thousand
// segments or more, and a row with its text field is costly to make, so the
// list keeps a slot per segment and makes a segment's row only when its slot
// comes into view (or near it); slots without a row take the height of a
// one-line row. Rows are kept by segment id and updated in place, so a
// caption being typed keeps its text and its focus. GUI thread.

#include "model/CaptionSegment.h"

#include <QHash>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <vector>

class QAbstractScrollArea;
class QToolButton;

namespace rendivo {

class EditorModel;

// A borderless text field with a placeholder that grows with its text from
// one to three lines, then scrolls.
class GrowingTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaximumLines = 3;

    explicit GrowingTextField(const QString& placeholder, QWidget* parent = nullptr);

    int shownLines() const { return m_lines; }

signals:
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int m_lines = 1;
};

// One segment: its times (a click moves the playhead to its start), its
// delete button and its text field. The field is filled once, when the row
// is made; every edit that makes it differ from the segment's text stores a
// copy of the segment with the new text.
class CaptionRow : public QWidget {
    Q_OBJECT
public:
    CaptionRow(EditorModel& editor, const CaptionSegment& segment, QWidget* parent = nullptr);

    // The segment as the project holds it now; the field keeps its text.
    void setSegment(const CaptionSegment& segment);
    const CaptionSegment& segment() const { return m_segment; }

    QToolButton* timeButton() const { return m_time; }
    QToolButton* deleteButton() const { return m_delete; }
    GrowingTextField* textField() const { return m_text; }

signals:
    void heightChanged();

private:
    EditorModel& m_editor;
    CaptionSegment m_segment;
    QToolButton* m_time = nullptr;
    QToolButton* m_delete = nullptr;
    GrowingTextField* m_text = nullptr;
};

class CaptionRowList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowSpacing = 10;
    // How far beyond the visible part rows are made ahead of scrolling.
    static constexpr int kMakeAheadPx = 240;

    explicit CaptionRowList(EditorModel& editor, QWidget* parent = nullptr);

    // Shows `segments` in their order.
    void setSegments(const std::vector<CaptionSegment>& segments);

    int count() const { return int(m_slots.size()); }
    // The row of a segment, none while it has not been made.
    CaptionRow* row(QUuid id) const;
    CaptionRow* rowAt(int index) const { return m_slots.at(std::size_t(index)).row; }
    // How many rows have been made.
    int madeRows() const;
    // Makes the rows of the slots that are in view now.
    void makeVisibleRows();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Slot {
        CaptionSegment segment;
        CaptionRow* row = nullptr;
        int top = 0;
        int height = 0;
    };

    void placeRows();
    int estimatedRowHeight();
    void followScrolling();

    EditorModel& m_editor;
    std::vector<Slot> m_slots;
    QHash<QUuid, std::size_t> m_index;
    int m_totalHeight = 0;
    int m_estimate = 0;
    QPointer<QAbstractScrollArea> m_followed;
};

}  // namespace rendivo
